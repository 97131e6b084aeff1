/*
 * Follows a provider job from its request up to, but not including, its submission: preparing it
 * against a device, deciding its cost, offering it to the planner as a route, and planning it
 * under a contract. The scripted client lists the calls made to it, so the tests can show that
 * some refusals come before any call and that planning submits nothing. open_lab builds a provider
 * for the tests that go through the client; route_job fills in a prepared job by hand for those
 * that only read one. What the provider says of its device arrives with its billing statement and
 * steers the layout.
 */
#include "jobs/prepare.hpp"
#include "jobs/records.hpp"
#include "jobs/route.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_client.hpp"
#include "secret_forms.hpp"

namespace vop::qpu {
namespace {

using testing::ScriptedClient;

const char* kBellProgram = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// The places and couplings match those in line_describe, so the provider's description and the
// device agree unless a test changes one of them.
DeviceDescription line_device() {
    DeviceDescription d;
    d.device = "line";
    d.map = targets::coupling_map(3, {{0, 1}, {1, 2}}).value();
    return d;
}

// `client` points into the object that `provider` owns. Returning the struct by value keeps the
// pointer good, since only the owner moves.
struct Opened {
    OpenedProvider provider;
    ScriptedClient* client = nullptr;
    ProviderMember member;
};

Opened open_lab(Json describe) {
    Opened o;
    auto client = std::make_unique<ScriptedClient>();
    o.client = client.get();
    BillingStatement described;
    described.device = std::move(describe);
    o.client->billing_answer = described;
    o.provider.name = "lab";
    // The second credential has no hyphens, so it can be written as a name inside a program and be
    // quoted back by the program check.
    o.provider.secrets = {"sekrit-key-9", "sekritkey9"};
    o.provider.record = R"({"kind":"http"})";
    o.provider.client = std::move(client);
    o.member = ProviderMember{line_device(), "remote/qpu-line-000000000000"};
    return o;
}

// States no calibration, hence no errors: a test that wants a layout chosen by placement has to
// add some.
Json line_describe() {
    return Json::parse(R"({"qubits": 3, "native_gates": ["rz", "sx", "x", "cz"], "connectivity": [[0, 1], [1, 2]]})");
}

Json bell_request() { return Json{{"qasm", kBellProgram}, {"shots", 100}}; }

TEST(PrepareProviderJob, AnotherProviderIsRefusedBeforeAnyCall) {
    auto o = open_lab(line_describe());
    Json request = bell_request();
    request["provider"] = "other";
    auto job = prepare_provider_job(o.provider, o.member, request);
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error(), "the job names the provider other, and this is lab");
    EXPECT_TRUE(o.client->calls.empty());
}

DeviceDescription line_of(std::uint16_t n) {
    std::vector<targets::PlacePair> pairs;
    // `a + 1` is worked out as int, so the loop ends properly even for 65535 places. It gives one
    // coupling fewer than there are places.
    for (std::uint16_t a = 0; a + 1 < n; ++a) pairs.emplace_back(a, static_cast<std::uint16_t>(a + 1));
    DeviceDescription d;
    d.device = "line-" + std::to_string(n);
    d.map = targets::coupling_map(n, pairs).value();
    return d;
}

// A result over more classical bits than an outcome index holds could not be sealed: the job
// is refused before the provider is asked anything, naming the bound; up to it, it goes on.
TEST(PrepareProviderJob, MoreClassicalBitsThanASealHoldsAreRefusedBeforeAnyCall) {
    for (unsigned width : {64u, 65u, 128u}) {
        SCOPED_TRACE(width);
        auto o = open_lab(line_describe());
        // Only the first and the last bit are measured, so two qubits are enough to reach a
        // register of any width. What is counted is the declared bits, not the measured ones.
        const std::string qasm = "OPENQASM 3.0; qubit[2] q; bit[" + std::to_string(width) + "] c; h q[0]; c[0] = measure q[0]; c[" +
                                 std::to_string(width - 1) + "] = measure q[1];";
        auto job = prepare_provider_job(o.provider, o.member, Json{{"qasm", qasm}, {"shots", 100}});
        // 64 is the last width allowed. That job goes on to ask the provider, so the check for an
        // empty call list applies only to the refused widths.
        if (width == 64) {
            EXPECT_TRUE(job) << job.error();
            continue;
        }
        ASSERT_FALSE(job);
        EXPECT_EQ(job.error(), "the program has " + std::to_string(width) +
                                   " classical bits, and a provider job is sealed over at most 64: declare and measure into "
                                   "at most 64 bits");
        EXPECT_TRUE(o.client->calls.empty());
    }
}

TEST(PrepareProviderJob, ADevicePastTheBoundsIsRefusedBeforeAnyCall) {
    auto o = open_lab(line_describe());
    // Replaces the small device after opening, so the refusal rests on the member's own
    // description and not on what the provider would answer.
    o.member.description = line_of(65535);
    auto job = prepare_provider_job(o.provider, o.member, bell_request());
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error(),
              "line-65535 has 65535 places and 65534 couplings: compiling for a device here keeps route tables of four "
              "bytes for every pair of its places and walks every coupling from every place, so it takes devices of at "
              "most 8192 places whose places times couplings stay within 2147483648; choose a smaller device of the "
              "provider's");
    EXPECT_TRUE(o.client->calls.empty());
    // The other bound: all connected, within the places, past the steps.
    DeviceDescription complete;
    complete.device = "all-2048";
    // 2048 places, all connected, have 2048 × 2047 / 2 = 2096128 couplings. Times the places that
    // is 4292870144, over the bound of 2147483648, although 2048 is well under 8192 places. With
    // 1024 places the product is 536346624, which passes.
    complete.map = complete_coupling_map(2048);
    EXPECT_TRUE(device_past_compile_bounds(complete));
    complete.map = complete_coupling_map(1024);
    EXPECT_FALSE(device_past_compile_bounds(complete));
    // 8192 places in a line pass both bounds, with a product of only 67100672. One more place is
    // refused for the number of places alone.
    EXPECT_FALSE(device_past_compile_bounds(line_of(8192)));
    EXPECT_TRUE(device_past_compile_bounds(line_of(8193)));
}

TEST(PrepareProviderJob, ACheckMessageLosesTheCredential) {
    auto o = open_lab(line_describe());
    // The program uses the credential as an undeclared name, so the error that quotes it comes
    // from the check made here, not from the provider. The mark "…" must be present, which proves
    // that the name was quoted and then replaced.
    auto job = prepare_provider_job(o.provider, o.member, Json{{"qasm", "OPENQASM 3.0; qubit[1] q; x sekritkey9[0];"}});
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error().find("sekritkey9"), std::string::npos) << job.error();
    EXPECT_NE(job.error().find("…"), std::string::npos) << job.error();
}

TEST(PrepareProviderJob, LayoutRoads) {
    // An empty `chosen` marks the rows whose text is not compared whole. "not a target" is told
    // apart by its name below, since its text goes on with the reader's reason. A T2 for one qubit
    // is enough to take the placement road, but not when the description's gates differ from the
    // device's: the same figure is then passed over.
    struct Case {
        const char* name;
        Json describe;
        std::string chosen;  // empty: the placement road
    } cases[] = {
        {"not a target", Json::parse(R"({"qubits": "three"})"), ""},
        {"no errors", line_describe(), "the compiler's own layout, the fewest swaps: the description states no errors"},
        {"a T2 alone", [] {
             Json d = line_describe();
             d["calibration"] = Json::parse(R"({"qubits": [{"qubit": 1, "t2_us": 80}]})");
             return d;
         }(), ""},
        {"another basis", [] {
             Json d = line_describe();
             d["native_gates"] = Json::parse(R"(["prx", "cz"])");
             d["calibration"] = Json::parse(R"({"qubits": [{"qubit": 1, "t2_us": 80}]})");
             return d;
         }(), "the compiler's own layout, the fewest swaps: the description's gates are not the device's"},
    };
    for (auto& c : cases) {
        auto o = open_lab(c.describe);
        auto job = prepare_provider_job(o.provider, o.member, bell_request());
        ASSERT_TRUE(job) << c.name << ": " << job.error();
        const Json& placement = job->dry_run["plan"]["placement"];
        if (std::string(c.name) == "not a target") {
            // An unreadable description does not stop the job. It falls back to the compiler's
            // layout, and the reason is the only thing recorded.
            ASSERT_EQ(placement.size(), 1u);
            EXPECT_EQ(placement["chosen"].get<std::string>().rfind(
                          "the compiler's own layout, the fewest swaps: the description does not read as a device target (", 0),
                      0u)
                << placement.dump();
        } else if (c.chosen.empty()) {
            EXPECT_TRUE(placement.contains("target")) << c.name << placement.dump();
            EXPECT_EQ(placement["target_is"],
                      "BLAKE3 of the description read as a device target (vop.rodavar.target/1), in its RFC 8785 text");
        } else {
            Json want = Json::object();
            want["chosen"] = c.chosen;
            // The whole object is compared, so a `target` left beside the compiler's own layout
            // would fail the test.
            EXPECT_EQ(placement.dump(), want.dump()) << c.name;
        }
    }
}

// The describe reader quotes the provider's place and move into its message; a credential
// echoed there, in any of its written forms, is out of the dry run.
TEST(PrepareProviderJob, ACredentialEchoedInTheDescribeIsOutOfTheDryRun) {
    const std::vector<std::string> secrets = testing::quoting_secrets();
    for (const auto& secret : secrets) {
        // Three spots whose text the reader may quote: a resonator's name, the middle of a
        // three-part move, and the first part of a two-part one. Each spoils the description but
        // not the job.
        Json resonator = line_describe(), move = line_describe(), qubit = line_describe();
        resonator["resonators"] = Json::array({secret});
        move["moves"] = Json::array({Json::array({0, secret, 1})});
        qubit["moves"] = Json::array({Json::array({secret, 1})});
        for (const Json& describe : {resonator, move, qubit}) {
            auto o = open_lab(describe);
            o.provider.secrets = secrets;
            auto job = prepare_provider_job(o.provider, o.member, bell_request());
            ASSERT_TRUE(job) << job.error();
            const std::string chosen = job->dry_run["plan"]["placement"]["chosen"].get<std::string>();
            // Checked first, because the search for the credential proves something only if the
            // reader really did refuse the description and wrote its message.
            EXPECT_NE(chosen.find("does not read as a device target (describe: "), std::string::npos) << chosen;
            testing::expect_no_secret_form(job->dry_run.dump(), secrets, "the dry run");
            testing::expect_no_secret_form(chosen, secrets, "the placement");
        }
    }
}

TEST(PrepareProviderJob, DryRunDocumentAndCallOrder) {
    auto o = open_lab(line_describe());
    o.client->execution_answer = Json{{"settings", Json::object()}};
    o.client->cancels = true;
    auto job = prepare_provider_job(o.provider, o.member, bell_request());
    ASSERT_TRUE(job) << job.error();
    // The exact list matters: these five calls in this order and nothing else, so a dry run sends
    // no job.
    EXPECT_EQ(o.client->calls, (std::vector<std::string>{"billing", "device_detail", "estimate", "execution", "can_cancel"}));
    std::vector<std::string> keys;
    for (auto it = job->dry_run.begin(); it != job->dry_run.end(); ++it) keys.push_back(it.key());
    // The keys are not in alphabetical order, so this also pins the order in which the document is
    // written.
    EXPECT_EQ(keys, (std::vector<std::string>{"dry_run", "provider", "calibration", "billing", "plan", "estimate", "free", "confirm"}));
    EXPECT_EQ(job->dry_run["plan"]["method"], "provider");
    EXPECT_EQ(job->dry_run["plan"]["qubits"], 2);
    EXPECT_EQ(job->dry_run["plan"]["shots"], 100);
    EXPECT_EQ(job->dry_run["free"], true);
    EXPECT_EQ(job->dry_run["confirm"], "free: it runs without a confirmation");
    EXPECT_TRUE(job->can_cancel);
    EXPECT_TRUE(job->execution);
    EXPECT_EQ(job->entry_record, R"({"kind":"http"})");
    // Preparing alone does not ask the planner; its record is filled in by plan_provider_job when
    // there is a contract.
    EXPECT_TRUE(job->planner_record.is_null());
}

TEST(PrepareProviderJob, AFailedEstimateIsKeptRedacted) {
    auto o = open_lab(line_describe());
    // The estimate may fail without ending the job, but the job may then no longer count as free,
    // although the billing statement sets no price. The reason is kept in the dry run with the
    // credential taken out.
    o.client->estimate_answer = ProviderError::http(500, "bad key sekrit-key-9");
    auto job = prepare_provider_job(o.provider, o.member, bell_request());
    ASSERT_TRUE(job) << job.error();
    EXPECT_EQ(job->cost_line, "not free: its cost is unknown");
    EXPECT_FALSE(job->free);
    EXPECT_EQ(job->dry_run["estimate"]["unknown"].get<std::string>().find("sekrit"), std::string::npos);
}

TEST(PrepareProviderJob, BillingFailureEndsIt) {
    auto o = open_lab(line_describe());
    // Unlike the estimate, the billing statement is needed: without it there is no prepared job,
    // only the redacted error.
    o.client->billing_answer = ProviderError::transport("no route to sekrit-key-9");
    auto job = prepare_provider_job(o.provider, o.member, bell_request());
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error(), "transport: no route to …");
}

TEST(DecideCost, Lines) {
    auto estimate = [](bool free, std::optional<Money> money, std::optional<std::string> unit, bool at_least) {
        ProviderEstimate e;
        e.free = free;
        e.money = std::move(money);
        e.unit = std::move(unit);
        e.at_least = at_least;
        return KeptEstimate{e};
    };
    const Billing free{};
    const Billing priced{Billing::Kind::Priced, "shot", "0.30", "USD", ""};
    const Billing note{Billing::Kind::Note, "", "", "", "ask the operator"};
    const Billing none{Billing::Kind::NoPrice, "", "", "", ""};
    struct Case {
        KeptEstimate estimate;
        Billing billing;
        std::string line;
    } cases[] = {
        {std::monostate{}, free, "free"},
        {estimate(true, std::nullopt, std::nullopt, false), priced, "free"},
        {EstimateFailure{"x"}, free, "not free: its cost is unknown"},
        {estimate(false, Money{"3.20", "USD"}, "task", true), free, "not free: the provider estimates at least 3.20 USD, billed by the task"},
        {estimate(false, Money{"3.20", "USD"}, std::nullopt, false), free, "not free: the provider estimates 3.20 USD"},
        {estimate(false, std::nullopt, std::nullopt, false), priced, "not free: the provider gives no estimate; it bills 0.30 USD a shot"},
        {std::monostate{}, note, "not free: its cost is unknown (ask the operator)"},
        {std::monostate{}, none, "not free: its cost is unknown (the provider states that it sets no price)"},
    };
    for (const auto& c : cases) {
        CostDecision d = decide_cost(c.estimate, c.billing);
        EXPECT_EQ(d.cost_line, c.line);
        // Free and the line "free" go together, and every other line needs a confirmation whose
        // text starts with that same line.
        EXPECT_EQ(d.free, c.line == "free");
        if (!d.free) {
            EXPECT_EQ(d.confirm, c.line + "; it runs only when you confirm it (--yes on the command line, confirm_cost: true for "
                                          "an agent, the dialog in the desktop app)");
        }
    }
}

}  // namespace
}  // namespace vop::qpu

namespace vop::qpu {
namespace {

// Fills in just what the route is read from. The counts in the dry run's plan and the 100 shots
// come back in the offer's `program`, so the numbers here and in the tests must agree.
PreparedJob route_job(KeptEstimate estimate, Billing billing, std::optional<Json> execution, bool can_cancel) {
    PreparedJob job;
    job.member.description.device = "line";
    job.estimate = std::move(estimate);
    job.described.billing = std::move(billing);
    job.execution = std::move(execution);
    job.can_cancel = can_cancel;
    job.request.shots = 100;
    job.dry_run = Json::parse(R"({"plan": {"compile": {"native_gates": 7, "two_qubit_gates": 2, "swaps": 0}}})");
    job.placement = Json{{"chosen", "own"}};
    return job;
}

TEST(ProviderRouteRecord, CostAndWhatItLeavesOut) {
    ProviderEstimate free_12;
    free_12.free = true;
    free_12.seconds = 12.5;
    ProviderEstimate lower;
    lower.money = Money{"4.00", "USD"};
    lower.unit = "task";
    lower.at_least = true;
    // `leaves_out` lists what the offer cannot state. Seconds in the estimate remove "time"; an
    // amount, or being free, removes "amount"; only being free removes "charged". "mitigation"
    // goes when the execution settings say off or none, but stays for on, default, no settings, or
    // the bare string "off", which is not an object. "cancel" is added when the client cannot
    // cancel.
    struct Case {
        PreparedJob job;
        std::string cost;
        std::vector<std::string> leaves_out;
    } cases[] = {
        {route_job(EstimateFailure{"timed out"}, Billing{}, Json{{"mitigation", "default"}}, true),
         R"({"free":false,"unknown":"the provider's estimate failed: timed out"})",
         {"time", "amount", "energy", "mitigation", "decoder", "charged"}},
        {route_job(free_12, Billing{}, Json{{"mitigation", "off"}}, false), R"({"free":true})", {"energy", "decoder", "cancel"}},
        {route_job(std::monostate{}, Billing{Billing::Kind::Priced, "shot", "0.03", "USD", ""}, Json{{"mitigation", "none"}}, true),
         R"({"free":false,"unknown":"the provider gives no estimate; it bills 0.03 USD a shot"})",
         {"time", "amount", "energy", "decoder", "charged"}},
        {route_job(lower, Billing{}, Json{{"mitigation", "on"}}, true),
         R"({"free":false,"amount":"4.00","currency":"USD","unit":"task","at_least":true})",
         {"time", "energy", "mitigation", "decoder", "charged"}},
        {route_job(std::monostate{}, Billing{Billing::Kind::NoPrice, "", "", "", ""}, std::nullopt, true),
         R"({"free":false,"unknown":"the provider states that it sets no price, and gives no estimate"})",
         {"time", "amount", "energy", "mitigation", "decoder", "charged"}},
        {route_job(ProviderEstimate{}, Billing{}, Json("off"), true),
         R"({"free":false,"unknown":"the provider's estimate states no amount"})",
         {"time", "amount", "energy", "mitigation", "decoder", "charged"}},
    };
    for (const auto& c : cases) {
        auto offer = provider_route_record(c.job, "lab");
        EXPECT_EQ(offer.money.dump(), c.cost);
        EXPECT_EQ(offer.leaves_out, c.leaves_out) << c.cost;
        EXPECT_EQ(offer.name, "lab");
        EXPECT_EQ(offer.device, "line");
        EXPECT_EQ(offer.program.dump(), R"({"shots":100,"native_gates":7,"two_qubit_gates":2,"swaps":0})");
    }
    // The second case is the one whose estimate gives a time, and it is passed on unrounded.
    EXPECT_EQ(provider_route_record(cases[1].job, "lab").seconds, 12.5);
}

// The route's money and the result's cost estimate are read by the planner check member by
// member: both state what the estimate states, free or not.
TEST(ProviderRouteRecord, TheRouteStatesTheMoneyTheResultStates) {
    ProviderEstimate free_unit;
    free_unit.free = true;
    free_unit.unit = "job";
    free_unit.seconds = 1;
    ProviderEstimate free_zero;
    free_zero.free = true;
    free_zero.money = Money{"0", "USD"};
    ProviderEstimate priced;
    priced.money = Money{"0.40", "USD"};
    priced.unit = "job";
    // Being free does not drop the other members: a free estimate keeps its unit, and one that
    // states an amount of "0" keeps that amount with its currency.
    const struct {
        ProviderEstimate estimate;
        const char* money;
    } cases[] = {
        {free_unit, R"({"free":true,"unit":"job"})"},
        {free_zero, R"({"free":true,"amount":"0","currency":"USD"})"},
        {priced, R"({"free":false,"amount":"0.40","currency":"USD","unit":"job"})"},
    };
    for (const auto& c : cases) {
        const auto offer = provider_route_record(route_job(c.estimate, Billing{}, std::nullopt, true), "lab");
        EXPECT_EQ(offer.money.dump(), c.money);
        EXPECT_FALSE(offer.failure);
        // Both sides are asked for each member with null as the fallback, so a member missing from
        // one and present in the other fails, while one missing from both is equal.
        const Json estimate = read_provider_estimate(c.estimate);
        for (const char* name : {"free", "amount", "currency", "unit", "at_least"})
            EXPECT_EQ(offer.money.value(name, Json(nullptr)), estimate.value(name, Json(nullptr))) << c.money << " " << name;
    }
    // A failed estimate is no priced route: the planner is told why, and prices nothing.
    const auto failed = provider_route_record(route_job(EstimateFailure{"the amount has 31 digits"}, Billing{}, std::nullopt, true), "lab");
    EXPECT_EQ(failed.failure, "the provider's estimate failed: the amount has 31 digits");
}

TEST(ProviderRouteRecord, ApproximateAndExpectedSuccess) {
    PreparedJob job = route_job(std::monostate{}, Billing{}, std::nullopt, true);
    job.described.device = Json{{"approximate", true}};
    // Two things are needed for an approximate route: the provider's description says so and the
    // device is a simulator. Here only the first holds.
    EXPECT_FALSE(provider_route_record(job, "lab").approximate);
    job.member.description.provenance = Provenance{Provenance::Kind::Simulator, "s"};
    EXPECT_TRUE(provider_route_record(job, "lab").approximate);
    EXPECT_EQ(provider_route_record(job, "lab").provenance, "simulator:s");
    // The text "true" is not the boolean, so it does not make the route approximate even on a
    // simulator.
    job.described.device = Json{{"approximate", "true"}};
    EXPECT_FALSE(provider_route_record(job, "lab").approximate);
    // The chance of success is taken from the placement; the layout made by route_job has none, so
    // it is set here.
    job.placement = Json{{"expected_success", 0.91}};
    EXPECT_EQ(provider_route_record(job, "lab").program["expected_success"], 0.91);
}

}  // namespace
}  // namespace vop::qpu

#include "jobs/plan.hpp"

namespace vop::qpu {
namespace {

TEST(PlanProviderJob, WithoutAContractThePlannerIsNotAsked) {
    auto o = open_lab(line_describe());
    Json request = bell_request();
    // A null contract is treated as no contract: the job is prepared and the dry run gets no
    // `planner` member.
    request["contract"] = nullptr;
    auto job = plan_provider_job(o.provider, o.member, request);
    ASSERT_TRUE(job) << job.error();
    EXPECT_TRUE(job->planner_record.is_null());
    EXPECT_FALSE(job->dry_run.contains("planner"));
}

TEST(PlanProviderJob, ALocalMethodMeetsTheContract) {
    auto o = open_lab(line_describe());
    Json request = bell_request();
    // The contract allows providers but does not ask for one. Two qubits can be handled here, so
    // the planner picks a local method and the job comes back as an error that explains why.
    request["contract"] = Json{{"providers", "allowed"}, {"deadline_seconds", 10}};
    auto job = plan_provider_job(o.provider, o.member, request);
    ASSERT_FALSE(job);
    EXPECT_NE(job.error().find("this job's contract is met here by "), std::string::npos) << job.error();
    EXPECT_NE(job.error().find(", not by lab: the planner chose the cheaper route, and nothing was sent"), std::string::npos);
    EXPECT_EQ(std::count(o.client->calls.begin(), o.client->calls.end(), "submit"), 0);
}

TEST(PlanProviderJob, TheProviderChosenCarriesThePlannersRecord) {
    auto o = open_lab(line_describe());
    Json request = bell_request();
    // The same program and provider as before; asking for a measured answer is what turns the
    // choice to the provider.
    request["contract"] = Json{{"providers", "allowed"}, {"exactness", "measured"}};
    auto job = plan_provider_job(o.provider, o.member, request);
    ASSERT_TRUE(job) << job.error();
    ASSERT_TRUE(job->planner_record.is_object());
    // The planner's record is held twice, on the job and in the dry run shown to the user, and the
    // two must be equal.
    EXPECT_EQ(job->dry_run["planner"], job->planner_record);
    EXPECT_EQ(std::count(o.client->calls.begin(), o.client->calls.end(), "submit"), 0);
}

TEST(PlanProviderJob, Preview) {
    PreparedJob job;
    job.request.shots = 10;
    // The preview looks for the route whose name equals `choice`. The chosen one comes second, so
    // taking the first entry would give the wrong device and no price.
    Json record = Json::parse(R"({"choice": "provider:lab", "routes": [{"route": "statevector"},
        {"route": "provider:lab", "device": "line", "provenance": "silicon",
         "price": {"money": {"free": false, "amount": "4.00", "currency": "USD", "at_least": true}}}],
        "shadow": {"route": null, "code": "not_planned"}})");
    Json preview = provider_job_preview(job, "lab", record);
    EXPECT_EQ(preview["provider"].dump(), R"({"name":"lab","device":"line","provenance":"silicon"})");
    EXPECT_EQ(preview["cost"].dump(),
              R"({"free":false,"estimate":{"free":false,"amount":"4.00","currency":"USD","at_least":true}})");
    // A null shadow route means that none has run, and the planner's own code is passed on with a
    // plain reason.
    EXPECT_EQ(preview["shadow"].dump(), R"({"ran":false,"code":"not_planned","why":"not yet run"})");
    // Removes the chosen route from the list. With no entry to read a price from, the preview
    // leaves `cost` out instead of showing an empty or free one.
    record["routes"].erase(1);
    record["shadow"] = Json{{"route", "statevector"}};
    Json without = provider_job_preview(job, "lab", record);
    EXPECT_FALSE(without.contains("cost"));
    // Here a shadow route is named but the record gives no code for it, and the preview reports it
    // as failed.
    EXPECT_EQ(without["shadow"]["code"], "failed");
}

}  // namespace
}  // namespace vop::qpu
