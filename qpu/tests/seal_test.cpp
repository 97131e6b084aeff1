/*
 * Polls jobs at a scripted provider client and checks what sealing writes into the job record,
 * what it refuses, and which changes to a sealed document the classifier notices. The fixture
 * builds one Bell-pair job of 100 shots as if it had already been submitted. Tests script the
 * client's result, or alter a copy of the record, and call poll_provider_job, which updates the
 * record in place and files it in the ledger folder. ShadowRecord needs none of that: it hands
 * plans straight to provider_shadow_record.
 */
#include "jobs/seal.hpp"

#include <gtest/gtest.h>

#include "fake_client.hpp"
#include "job/documents.hpp"
#include "jobs/submit.hpp"
#include "targets/native/compile.hpp"

namespace vop::qpu {
namespace {

using testing::ScriptedClient;

// The seed is fixed (1, 8, 15, up to 218 for the last byte), so each call gives the same key.
// OneMemberChangesAreRefused relies on this to sign a changed result again with the key that
// sealed it.
SigningKey seal_test_key() {
    std::array<std::uint8_t, 32> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(7 * i + 1);
    return signing_key_from_seed(seed);
}

// Puts a space after each word, so an empty string means the classifier found no problem, and a
// failed comparison prints every word it did find.
std::string problem_words(const Json& document) {
    std::string words;
    for (const auto& w : classify_job_document(document).problems) words += w + " ";
    return words;
}

class Sealing : public ::testing::Test {
protected:
    void SetUp() override {
        ledger = testing::fresh_test_folder("vop-seal");
        ASSERT_FALSE(ledger.empty());
        // The pointer is kept so that a test can change the scripted answers after the provider is
        // set up.
        client = testing::give_scripted_lab(provider);
        provider.kind = ProviderKind::Process;

        // The ideal outcome of this program is 00 and 11 with probability one half each, which the
        // fidelity expected in WhatTheProviderStatesIsCarried depends on.
        request = Json{{"qasm", "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;"},
                       {"shots", 100},
                       {"provider", "lab"}};
        // Compiling below needs the dyadic form that this check produces, so the request has to
        // pass it first.
        auto checked = planner::check_provider_request(request, std::string("lab"));
        ASSERT_TRUE(checked) << checked.error();
        PreparedJob job;
        job.request = checked.value();
        job.member.description.device = "line";
        job.member.description.provenance = Provenance{Provenance::Kind::Simulator, "aer"};
        job.member.description.map = targets::coupling_map(2, {{0, 1}}).value();
        job.described.device = Json{{"device", "line"}};
        // A free job is what the cost expectations rest on: "free":true, "confirmed":false, and
        // the words "it was sent as free".
        job.free = true;
        job.dry_run = Json{{"provider", {{"protocol", "vop.rodavar.provider/1"}}}};
        job.placement = Json{{"chosen", "own"}};
        job.compiled = targets::compile_native(checked->dyadic, targets::NativeBasis::rzsxxcz,
                                               targets::coupling_map(2, {{0, 1}}).value())
                           .value();
        // The record is built from the prepared job and then moved by hand to where a submit would
        // leave it, with a state and a provider id. The id holds a secret on purpose, so that the
        // sealed document can be checked for showing it as "job-…".
        record = new_job_record(provider, job, request, false, "pj-00000000000000bb");
        record["state"] = "submitted";
        record["id"] = "job-sekrit-key-9";
        client->status_answers = {JobStatus{JobStatus::Kind::Done, "", ""}};
        ProviderResult result;
        // The index is a bit pattern over the qubits, with qubit 0 as the lowest bit: entry 0 is
        // 00 and entry 3 is 11, so this is 48 times 00 and 52 times 11.
        result.counts = {48, 0, 0, 52};
        client->result_answer = result;
        seal = provider_sealer(provider.secrets, seal_test_key(), run_shadow_here);
    }
    // GoogleTest calls this even after a fatal failure in SetUp, so the folder goes away in that
    // case too.
    void TearDown() override { std::filesystem::remove_all(ledger); }

    std::filesystem::path ledger;
    OpenedProvider provider;
    ScriptedClient* client = nullptr;
    Json request;
    Json record;
    SealJob seal;
};

TEST_F(Sealing, APolledJobSealsAndVerifies) {
    auto answer = poll_provider_job(provider, record, seal, ledger);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->progress, PollAnswer::Progress::Done);
    EXPECT_EQ(record["state"], "done");
    const Json& sealed = record["sealed"];
    std::vector<std::string> keys;
    for (auto it = sealed.begin(); it != sealed.end(); ++it) keys.push_back(it.key());
    // This order is not alphabetical, so the comparison pins the order in which the members are
    // written as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"status", "method", "why", "request", "result"}));
    EXPECT_EQ(sealed["status"], "done");
    EXPECT_EQ(sealed["request"], request);
    EXPECT_EQ(problem_words(sealed), "");
    const Json& result = sealed["result"];
    EXPECT_EQ(result["job"].dump(), "{\"id\":\"job-\u2026\",\"polls\":1}");
    // The larger count comes first, so 11 with 52 stands before 00 with 48.
    EXPECT_EQ(result["counts"].dump(), R"({"11":52,"00":48})");
    EXPECT_EQ(result["counts_source"], "vendor_counts");
    EXPECT_EQ(result["execution"], default_execution_statement());
    // The estimate is spliced in from the record's sealing part, so the test pins that it is
    // carried over unchanged without fixing its value.
    EXPECT_EQ(result["cost"].dump(), R"({"free":true,"estimate":)" + record["sealing"]["estimate"].dump() +
                                         R"(,"charged":null,"confirmed":false})");
    EXPECT_EQ(result["energy"].dump(),
              R"({"unmetered":"the work ran at the provider; this host's meter would read only the wait"})");
    EXPECT_TRUE(result.contains("receipt"));
    // Read from disk rather than from the record in memory, which shows that the poll also saved
    // the finished state.
    EXPECT_EQ(read_job_record(ledger, "pj-00000000000000bb").value()["state"], "done");

    // Sealed is final: a second poll asks the provider nothing.
    const auto asked = client->calls.size();
    auto again = poll_provider_job(provider, record, seal, ledger);
    ASSERT_TRUE(again);
    EXPECT_EQ(client->calls.size(), asked);
    EXPECT_EQ(again->reply, answer->reply);
}

TEST_F(Sealing, WhatTheProviderStatesIsCarried) {
    ProviderResult result;
    // All 100 shots on 11, against an ideal of one half each for 00 and 11, give a Hellinger
    // fidelity of (sqrt(1 * 0.5))^2 = 0.5, the value expected at the end.
    result.counts = {0, 0, 0, 100};
    result.energy_kwh = 0.25;
    result.calibration = "cal-7";
    // The amount is text, not a number, so "3.20" keeps its last zero in the sealed document.
    result.charge = Money{"3.20", "USD"};
    result.counts_source = "shots";
    result.execution = Json{{"stated_by", "provider"}, {"verbatim", false}, {"mitigation", "off"}, {"twirling", "off"},
                            {"decoupling", "off"}, {"remapping", "off"}, {"optimisation", "off"}};
    client->result_answer = result;
    auto answer = poll_provider_job(provider, record, seal, ledger);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(problem_words(record["sealed"]), "");
    const Json& doc = record["sealed"]["result"];
    EXPECT_EQ(doc["calibration"], "cal-7");
    EXPECT_EQ(doc["cost"]["charged"].dump(), R"({"amount":"3.20","currency":"USD"})");
    EXPECT_EQ(doc["energy"]["service_kwh"], 0.25);
    EXPECT_EQ(doc["energy"]["service_kwh_is"], "the provider's own figure, not a measurement here");
    EXPECT_EQ(doc["counts_source"], "shots");
    EXPECT_EQ(doc["execution"]["stated_by"], "provider");
    EXPECT_NEAR(doc["ideal"]["hellinger_fidelity"].get<double>(), 0.5, 1e-9);
}

// A charge that does not read is carried as written, its secrets out, and said.
TEST_F(Sealing, AChargeThatDoesNotReadIsCarriedAsWritten) {
    ProviderResult result;
    result.counts = {0, 0, 0, 100};
    // The amount is negative and the currency is a secret, so this goes in as raw JSON instead of
    // a Money value. The seal still succeeds, with the secret replaced by "…" both in the charge
    // and in the sentence about it.
    result.charge_as_written = Json{{"amount", "-9.99"}, {"currency", "sekrit-key-9"}};
    client->result_answer = result;
    auto answer = poll_provider_job(provider, record, seal, ledger);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(problem_words(record["sealed"]), "");
    const Json& cost = record["sealed"]["result"]["cost"];
    EXPECT_EQ(cost["charged"].dump(), "{\"amount\":\"-9.99\",\"currency\":\"…\"}");
    EXPECT_EQ(cost["unconfirmed_charge"], "the provider's result says it charged {\"amount\":\"-9.99\",\"currency\":\"…\"} "
                                          "for this job, which could not be read as a decimal amount and a currency; nobody "
                                          "confirmed a cost: it was sent as free");
    // The same sentence has to stand on the record itself, not just inside the sealed result.
    EXPECT_EQ(record["unconfirmed_charge"], cost["unconfirmed_charge"]);
}

// The provider's counts are over the qubits the sent program measured; the sealed counts are
// over the program's own classical bits.
TEST_F(Sealing, CountsAreSealedOverTheProgramsBits) {
    struct Case {
        const char* qasm;
        std::vector<std::uint64_t> by_qubit;
        const char* counts;
    };
    // In the first case entry 2 is binary 10, so qubit 1 read 1; the program stores that qubit in
    // its single bit, giving "1". In the second, entry 1 means qubit 0 read 1, which goes to c[1]
    // while c[0] gets 0, giving "10" with the highest bit written first.
    const Case cases[] = {
        {"OPENQASM 3.0; qubit[2] q; bit[1] c; x q[1]; c[0] = measure q[1];", {0, 0, 100, 0}, R"({"1":100})"},
        {"OPENQASM 3.0; qubit[2] q; bit[2] c; x q[0]; c[1] = measure q[0]; c[0] = measure q[1];", {0, 100, 0, 0},
         R"({"10":100})"},
    };
    for (const auto& c : cases) {
        // Each case is a job of its own: a sealed record is never written over.
        std::filesystem::remove(ledger / (record["handle"].get<std::string>() + ".json"));
        Json changed = record;
        changed["request"] = Json{{"qasm", c.qasm}, {"shots", 100}, {"provider", "lab"}};
        ProviderResult result;
        result.counts = c.by_qubit;
        client->result_answer = result;
        auto answer = poll_provider_job(provider, changed, seal, ledger);
        ASSERT_TRUE(answer) << answer.error();
        const Json& doc = changed["sealed"]["result"];
        EXPECT_EQ(doc["counts"].dump(), c.counts) << c.qasm;
        // Both programs have one certain outcome, so a distance of 0 also shows that the ideal was
        // worked out from the changed request and over the same classical bits.
        EXPECT_EQ(doc["ideal"]["total_variation_distance"], 0.0) << c.qasm;
    }
}

// A result the sealing refuses is refused again at every poll: the job is closed as failed with
// the refusal's words, not left running.
TEST_F(Sealing, FailuresEndTheSealAndCloseTheJob) {
    struct Case {
        std::function<void(ProviderResult&, Json&)> change;
        std::string message;
    };
    // Two qubits need four entries, so {50, 50} fails on its length. {50, 0, 0, 49} has the right
    // length but sums to 99; the "2 outcomes" in that message are its nonzero entries.
    const Case cases[] = {
        {[](ProviderResult& r, Json&) { r.counts = {50, 50}; },
         "the provider's counts are 2 outcomes, for 2 qubits: they are not this program's counts"},
        {[](ProviderResult& r, Json&) { r.counts = {50, 0, 0, 49}; },
         "the provider's counts sum to 99 over 2 outcomes, and the job asked for 100 shots: they are not its counts"},
        {[](ProviderResult& r, Json&) { r.execution = Json{{"stated_by", "sekrit-key-9"}}; },
         "the job's execution is not of its form: "},
        {[](ProviderResult&, Json& sealing) { sealing["provider"]["provenance"] = "quantum"; },
         "the provider's provenance quantum is not silicon, a simulator or an emulator"},
        {[](ProviderResult& r, Json&) { r.counts_source = "guess"; },
         "the provider's counts source guess is not shots, vendor_counts or probabilities"},
    };
    const std::string closed = "the job finished at lab, and its result was not sealed: ";
    for (const auto& c : cases) {
        std::filesystem::remove(ledger / (record["handle"].get<std::string>() + ".json"));
        Json changed = record;
        // Starts from counts that would seal, so the one change made by the case is what causes
        // the refusal.
        ProviderResult result;
        result.counts = {50, 0, 0, 50};
        c.change(result, changed["sealing"]);
        client->result_answer = result;
        auto answer = poll_provider_job(provider, changed, seal, ledger);
        // The poll itself succeeds although sealing was refused; the refusal is reported through
        // the progress, the state and the error text.
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->progress, PollAnswer::Progress::Other);
        EXPECT_EQ(changed["state"], "failed");
        const std::string error = changed["error"];
        // rfind from position 0 tests for a prefix, which leaves room for detail after the
        // message, as in the execution case. The next check makes sure that this detail does not
        // repeat the secret.
        EXPECT_EQ(error.rfind(closed + c.message, 0), 0u) << error;
        EXPECT_EQ(error.find("sekrit-key-9"), std::string::npos);
        EXPECT_FALSE(changed.contains("sealed"));
        // The provider's answer stays on the record, so the counts are not lost when the job is
        // closed as failed.
        EXPECT_TRUE(changed["provider_result"].contains("counts"));
    }
}

// Each one-member change of a sealed result, signed again, is refused with its own word.
TEST_F(Sealing, OneMemberChangesAreRefused) {
    ASSERT_TRUE(poll_provider_job(provider, record, seal, ledger));
    const Json sealed = record["sealed"];
    ASSERT_EQ(problem_words(sealed), "");
    struct Case {
        const char* word;
        std::function<void(Json&)> change;
    };
    const Case cases[] = {
        {"provider_class", [](Json& r) { r["provider"]["provenance"] = "quantum"; }},
        {"request_shots", [](Json& r) { r["shots"] = 99; }},
        {"counts", [](Json& r) { r["counts"]["00"] = 49; }},
        {"counts_source", [](Json& r) { r["counts_source"] = "guess"; }},
        {"execution", [](Json& r) { r["execution"]["stated_by"] = "client"; }},
        {"compiled_program", [](Json& r) { r["compiled"]["qasm3"] = r["compiled"]["qasm3"].get<std::string>() + " "; }},
        {"cost_confirmation", [](Json& r) { r["cost"]["confirmed"] = true; }},
        {"request_provider", [](Json& r) { r["provider"]["name"] = "other"; }},
        {"provider_members", [](Json& r) { r["job"]["id"] = ""; }},
    };
    for (const auto& c : cases) {
        Json changed = sealed;
        Json& result = changed["result"];
        // The receipt is signed over the result without a receipt member, so the old one must go
        // before signing. Signing again after the change leaves the changed member itself as the
        // thing to be noticed, not a stale signature.
        result.erase("receipt");
        c.change(result);
        result["receipt"] = sign_receipt(seal_test_key(), changed["request"], result);
        // Asks just that the expected word is among the problems, since one change may break more
        // than one rule. For example, 49 for 00 makes the counts sum to 101 against 100 shots.
        EXPECT_TRUE(classify_job_document(changed).has(c.word)) << c.word << ": " << problem_words(changed);
    }
}

TEST(ShadowRecord, TheThreeCases) {
    Json document = {{"shots", 200}, {"counts", {{"00", 100}, {"11", 100}}}, {"omitted_shots", 0}};
    // The seed is 2^32 + 1, so a cut to 32 bits would turn it into 1; the later comparison of the
    // whole request would show that.
    const Json shadow_request = {{"qasm", "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;"},
                                 {"shots", 200},
                                 {"seed", 4294967297ull}};

    // A null route means that no shadow was planned, and the plan's own code and reason are passed
    // on.
    Json none = {{"shadow", {{"route", nullptr}, {"code", "J070"}, {"why", "no local method fits"}}}};
    EXPECT_EQ(provider_shadow_record(none, document, run_shadow_here).dump(),
              R"({"ran":false,"code":"J070","why":"no local method fits"})");

    Json planned = {{"host", {{"job_bytes", 1234}}},
                    {"shadow", {{"route", "statevector"}, {"request", shadow_request}}}};
    // Stays empty unless the runner is called, so the check below proves both the call and that
    // job_bytes arrived as the budget.
    std::optional<std::uint64_t> budget_seen;
    RunShadow refusing = [&](const Json&, std::optional<std::uint64_t> budget) -> Result<Json> {
        budget_seen = budget;
        return Error{"the job needs 2 GiB and the budget is 1 GiB"};
    };
    EXPECT_EQ(provider_shadow_record(planned, document, refusing).dump(),
              R"({"ran":false,"code":"failed","why":"the job needs 2 GiB and the budget is 1 GiB"})");
    EXPECT_EQ(budget_seen, std::optional<std::uint64_t>(1234));

    // A negative job_bytes does not keep the shadow from running.
    planned["host"]["job_bytes"] = -1;
    Json ran = provider_shadow_record(planned, document, run_shadow_here);
    EXPECT_EQ(ran["ran"], true);
    EXPECT_EQ(ran["route"], "statevector");
    EXPECT_EQ(ran["shots"], 200);
    EXPECT_EQ(ran["request"], shadow_request);
    EXPECT_EQ(ran["omitted_shots"], 0);
    EXPECT_EQ(ran["distance"]["computed"], true) << ran.dump();
    // The split between outcomes comes from sampling, so the total alone is pinned.
    std::uint64_t total = 0;
    for (auto it = ran["counts"].begin(); it != ran["counts"].end(); ++it) total += it->get<std::uint64_t>();
    EXPECT_EQ(total, 200u);

    // With 3 shots left out of the list the full distribution is unknown, so the record gives a
    // reason in place of a distance.
    document["omitted_shots"] = 3;
    EXPECT_EQ(provider_shadow_record(planned, document, run_shadow_here)["distance"].dump(),
              R"({"computed":false,"why":"a list of counts leaves out shots, so the distance is not known from them"})");
}

}  // namespace
}  // namespace vop::qpu
