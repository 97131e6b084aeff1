// The route test: each rejection word in its order with its sentence, and the best route.
#include "planner/route_test.hpp"

#include <gtest/gtest.h>

namespace route_rejection_tests {

using vop::planner::best_route;
using vop::planner::Contract;
using vop::planner::Json;
using vop::planner::RouteContext;
using vop::planner::route_rejection;

// Builds a priced record of a local route that passes unless a case makes it fail: it is free,
// takes 1024 bytes and has a known time. Its joules are null with an "unwatched" reason, so a
// contract with max_joules rejects it as energy_unwatched, while contracts without that key are
// not concerned. Tests copy the record and change one field to reach one word.
Json local_route(const char* method, const char* cls, double seconds) {
    return Json{{"route", std::string("method:") + method},
                {"kind", "local"},
                {"method", method},
                {"class", cls},
                {"host_dependent", false},
                {"auto_rank", 30},
                {"price",
                 {{"money", {{"free", true}}},
                  {"time", {{"seconds", seconds}, {"basis", "nominal"}}},
                  {"memory_bytes", 1024},
                  {"work", 10},
                  {"energy", {{"joules", nullptr}, {"why", "w"}, {"unwatched", "this host reads no run while it runs"}}},
                  {"leaves_out", Json::array()}}}};
}

// Builds a provider's record, which carries no auto_rank and has null memory, work and joules. Its
// class is "measured", so a context must want that class, or name the provider, before the later
// words about providers and cost can be reached. The money is the part the cost cases vary.
Json lab_route(Json money, Json seconds = 5.0) {
    return Json{{"route", "provider:lab"},
                {"kind", "provider"},
                {"provider", "lab"},
                {"class", "measured"},
                {"host_dependent", true},
                {"price",
                 {{"money", std::move(money)},
                  {"time", {{"seconds", std::move(seconds)}, {"why", "the provider's estimate states no time"}}},
                  {"memory_bytes", nullptr},
                  {"work", nullptr},
                  {"energy", {{"joules", nullptr}, {"why", "no provider states a job's energy before it runs"}}},
                  {"leaves_out", Json::array()}}},
                {"device", "d"},
                {"provenance", "silicon"}};
}

// Keeps the amount as text, so its exact spelling reaches the judge. That matters to two rows:
// "9.990" meets a ceiling of "9.99", because the two are equal as decimals, while "1." is not
// taken as an amount and ends in cost_unknown.
Json usd(const char* amount) { return Json{{"free", false}, {"amount", amount}, {"currency", "USD"}}; }

// Reads the contract through the planner's own reader, so the cases depend on the same parsing as
// a job does. Text that does not read, or that reads as no contract, becomes an empty Contract,
// and the case is then judged without limits.
RouteContext context_with(const char* contract_text, std::optional<std::string> wanted = std::nullopt,
                          std::optional<std::string> named = std::nullopt) {
    auto contract = vop::planner::read_contract(Json{{"contract", Json::parse(contract_text)}});
    RouteContext context;
    context.contract = contract && contract->has_value() ? **contract : Contract{};
    context.wanted = std::move(wanted);
    // Follows the contract's exactness and not the wanted argument. With context_with("{}",
    // "exact") a class is wanted but the contract did not ask for it, and best_route and the
    // approximate simulator rule both treat that differently.
    context.wanted_from_contract = context.contract.exactness.has_value();
    context.named = std::move(named);
    // This is 16 GiB, 2 to the power 34, held as a double. The memory case takes 17179869185
    // bytes, one more than this, so it sits exactly on the far side of the limit.
    context.job_bytes = 17179869184.0;
    return context;
}

// Holds what a table row compares: the rejection word and its sentence. A route that passes is
// given the code "(meets)" with an empty sentence, so passing and failing rows can share one
// table.
struct Verdict {
    std::string code;
    std::string why;
};

// Asks for the word first and then for the sentence that belongs to it. rejection_why is handed
// the word and does not look for it, so both calls must get the same route and context or the
// sentence would describe another case.
Verdict judge(const Json& route, const RouteContext& context) {
    auto code = route_rejection(route, context);
    if (!code) return {"(meets)", ""};
    // The fourth argument pairs a route with its method's refusal, and holds an entry for
    // method:mps alone. The row "cannot with its refusal" therefore gets "mps: too many qubits" as
    // its sentence. The list of provider offers stays empty here.
    return {*code, vop::planner::rejection_why(*code, route, context, {{"method:mps", "mps: too many qubits"}}, {})};
}

// Each row gives a route and a context that lead to one word, or to none, and compares the whole
// sentence, so a change of wording or of number format fails here. To reach a late word such as
// cost, a row must first satisfy the class and provider rules, which is why the cost rows want
// "measured" and allow providers.
TEST(RouteRejection, WordsAndSentences) {
    const char* measured_ok = R"({"providers": "allowed", "exactness": "measured"})";
    // One byte above job_bytes. Since the record holds a double, the sentence prints 17179869185.0
    // for the route but 17179869184 for the limit.
    Json big = local_route("statevector", "exact", 1);
    big["price"]["memory_bytes"] = 17179869185.0;
    // The null price is what makes this "cannot". The rows with class "unknown" and a price show
    // the difference: they are rejected for their class when exact is wanted, and meet the context
    // when any is wanted.
    Json unplanned = local_route("mps", "unknown", 1);
    unplanned["price"] = nullptr;
    // With null seconds there is nothing to compare with a deadline, so the word is
    // deadline_unknown and not deadline. The text in "why" is repeated at the end of the sentence.
    Json untimed = local_route("statevector", "exact", 1);
    untimed["price"]["time"] = {{"seconds", nullptr}, {"why", "its work does not predict its time"}};
    // Having "watch" in place of "unwatched" gets the route past energy_unwatched, and its
    // estimate is then compared: 3.5 J is past the ceiling of 2 J. The sentence ends with the text
    // of "basis".
    Json watched = local_route("statevector", "exact", 1);
    watched["price"]["energy"] = {{"joules", 3.5}, {"watch", "a live reading"}, {"basis", "nominal power"}};
    // Marks the amount as a lower bound. Although 2 USD is under the ceiling of 5 USD, the route
    // is rejected, because the final cost may still be higher.
    Json at_least = usd("2");
    at_least["at_least"] = true;
    // The number 2 is below the ceiling's 5, so comparing amounts alone would let this route pass.
    // The row shows that a difference of currency rejects it.
    Json euro = usd("2");
    euro["currency"] = "EUR";
    // Routes and contexts are held by value, so the records prepared above can be used in a row
    // and stay unchanged for others.
    const struct {
        const char* label;
        Json route;
        RouteContext context;
        std::string code;
        std::string why;
    } cases[] = {
        {"not named", local_route("mps", "heuristic", 1), context_with("{}", "exact", "method:statevector"), "not_named",
         "the job names another route"},
        {"fabric cpu", local_route("statevector_single", "single", 1),
         [] { auto c = context_with("{}"); c.fabric = 1; return c; }(), "fabric",
         "the job's placement on the fabric is not this route's"},
        {"fabric placement", lab_route(usd("1")), [] { auto c = context_with("{}"); c.fabric = 2; return c; }(),
         "fabric", "the job's placement on the fabric is not this route's"},
        {"cannot with its refusal", unplanned, context_with("{}", "exact"), "cannot", "mps: too many qubits"},
        {"class", local_route("mps", "heuristic", 1), context_with(R"({"exactness": "exact"})", "exact"), "class",
         "its class is heuristic, and exact only when nothing is truncated, which it cannot know before it runs; the "
         "job wants exact"},
        {"class plain", local_route("trajectories", "estimate", 1), context_with("{}", "exact"), "class",
         "its class is estimate, and the job wants exact"},
        {"class without a wanted class", lab_route(usd("1")), context_with("{}"), "class",
         "its class is measured; the job names no class, and nothing the planner would do today gives this one: ask "
         "for measured or any, or name the provider"},
        {"memory", big, context_with("{}", "exact"), "memory",
         "it takes 17179869185.0 bytes, and a job here takes at most 17179869184"},
        {"providers", lab_route(usd("1")), context_with(R"({"exactness": "measured"})", "measured"), "providers",
         "the contract does not allow a provider: under a contract one is used only with providers: allowed"},
        {"deadline unknown", untimed, context_with(R"({"deadline_seconds": 0.5})", "exact"), "deadline_unknown",
         "its time is not known, so it cannot be held to the deadline of 0.5 s: its work does not predict its time"},
        {"deadline", local_route("statevector", "exact", 3.0), context_with(R"({"deadline_seconds": 2})", "exact"),
         "deadline", "about 3.0 s, past the deadline of 2 s"},
        {"deadline of a tiny figure", local_route("statevector", "exact", 3.0),
         context_with(R"({"deadline_seconds": 1e-300})", "exact"), "deadline", "about 3.0 s, past the deadline of 1e-300 s"},
        {"deadline met on equality", local_route("statevector", "exact", 2.0),
         context_with(R"({"deadline_seconds": 2})", "exact"), "(meets)", ""},
        {"cost no ceiling", lab_route(usd("1")), context_with(measured_ok, "measured"), "cost_no_ceiling",
         "1 USD: it costs money or its cost is unknown, and the contract gives no ceiling to hold it to; give "
         "max_cost, or name the provider"},
        {"named provider passes without a ceiling", lab_route(usd("1")),
         context_with(measured_ok, "measured", "provider:lab"), "(meets)", ""},
        {"cost unknown", lab_route(usd("1.")),
         context_with(R"({"providers": "allowed", "max_cost": {"amount": "5", "currency": "USD"}})", "measured"),
         "cost_unknown", "1. USD: an unknown cost does not meet a ceiling"},
        {"cost unknown without currency", lab_route(Json{{"free", false}, {"unknown", "no estimate"}}),
         context_with(R"({"providers": "allowed", "max_cost": {"amount": "5", "currency": "USD"}})", "measured"),
         "cost_unknown", "no estimate: an unknown cost does not meet a ceiling"},
        {"cost currency", lab_route(euro),
         context_with(R"({"providers": "allowed", "max_cost": {"amount": "5", "currency": "USD"}})", "measured"),
         "cost_currency", "2 EUR, and the ceiling is in USD: the planner converts no currency"},
        {"cost", lab_route(usd("10")),
         context_with(R"({"providers": "allowed", "max_cost": {"amount": "9.99", "currency": "USD"}})", "measured"),
         "cost", "10 USD, above the ceiling of 9.99 USD"},
        {"cost equal meets", lab_route(usd("9.990")),
         context_with(R"({"providers": "allowed", "max_cost": {"amount": "9.99", "currency": "USD"}})", "measured"),
         "(meets)", ""},
        {"cost at least", lab_route(at_least),
         context_with(R"({"providers": "allowed", "max_cost": {"amount": "5", "currency": "USD"}})", "measured"),
         "cost_at_least",
         "at least 2 USD: the least it can come to, and what the job takes decides the rest, so it is not known to be "
         "within the ceiling of 5 USD"},
        {"free skips cost words", lab_route(Json{{"free", true}, {"currency", "EUR"}}),
         context_with(R"({"providers": "allowed", "max_cost": {"amount": "5", "currency": "USD"}})", "measured"),
         "(meets)", ""},
        {"energy unwatched", local_route("statevector", "exact", 1), context_with(R"({"max_joules": 2})", "exact"),
         "energy_unwatched",
         "no reading of it can stop it at the ceiling of 2 J, and only a live reading holds a ceiling: this host reads "
         "no run while it runs"},
        {"energy", watched, context_with(R"({"max_joules": 2})", "exact"), "energy",
         "an estimate of 3.5 J is past the ceiling of 2 J: nominal power"},
        {"energy watched, joules null", [] { Json r = local_route("statevector", "exact", 1);
             // With no figure there is nothing to compare with the 2 J ceiling, and a live reading
             // can stop the run at it, so the route meets the contract. The same null joules with
             // "unwatched" is rejected in the row for energy_unwatched.
             r["price"]["energy"] = {{"joules", nullptr}, {"watch", "a live reading"}}; return r; }(),
         context_with(R"({"max_joules": 2})", "exact"), "(meets)", ""},
        {"unknown class with a price, wanted exact", local_route("listed", "unknown", 1), context_with("{}", "exact"),
         "class", "its class is unknown, and the job wants exact"},
        {"unknown class with a price, wanted any", local_route("listed", "unknown", 1), context_with("{}", "any"),
         "(meets)", ""},
    };
    for (const auto& c : cases) {
        const Verdict verdict = judge(c.route, c.context);
        // These are EXPECT checks, so a failing row does not hide the rows after it, and the label
        // tells which one failed.
        EXPECT_EQ(verdict.code, c.code) << c.label;
        EXPECT_EQ(verdict.why, c.why) << c.label;
    }
}

// Covers rules that depend on a pair of facts. A fabric of 1 turns local routes away but not
// providers. A fabric of 2 keeps the statevector and a route the job names. An approximate
// simulator is refused only when the contract itself asked for the class.
TEST(RouteRejection, FabricAndApproximateSimulators) {
    auto cpu = context_with(R"({"providers": "allowed", "exactness": "measured"})", "measured");
    cpu.fabric = 1;
    // Checks only that the fabric is not the reason. The route is still rejected: in the table
    // above, the same record and contract end in cost_no_ceiling.
    EXPECT_NE(route_rejection(lab_route(usd("1")), cpu), "fabric");
    auto placement = context_with("{}", "exact");
    placement.fabric = 2;
    EXPECT_FALSE(route_rejection(local_route("statevector", "exact", 1), placement));
    // The record is given class "exact", which is what the job wants, so the placement is the only
    // thing left that can reject it.
    EXPECT_EQ(route_rejection(local_route("mps", "exact", 1), placement), "fabric");
    // Naming the route lifts the placement rule for it, so the record just rejected now passes
    // with the same fabric.
    placement.named = "method:mps";
    EXPECT_FALSE(route_rejection(local_route("mps", "exact", 1), placement));

    // Money is free so that the missing max_cost plays no part. The approximate flag is then the
    // only thing that separates this route from one that passes.
    Json simulator = lab_route(Json{{"free", true}});
    simulator["class"] = "simulated";
    simulator["approximate"] = true;
    auto wants = context_with(R"({"providers": "allowed", "exactness": "simulated"})", "simulated");
    // The class "simulated" equals the wanted one, and the word is still "class", so the sentence
    // has to explain the approximation and not a mismatch of names.
    EXPECT_EQ(route_rejection(simulator, wants), "class");
    EXPECT_EQ(vop::planner::rejection_why("class", simulator, wants, {}, {}),
              "its provider states this simulator is approximate, and the contract wants a simulator's counts that are "
              "not");
    // The wanted class stays "simulated", but it no longer counts as the contract's demand, and
    // the approximate simulator is accepted.
    wants.wanted_from_contract = false;
    EXPECT_FALSE(route_rejection(simulator, wants));

    // The offer's name "lab" links it to the route "provider:lab", and its failure text becomes
    // the sentence for "cannot".
    vop::planner::ProviderOffer failed;
    failed.name = "lab";
    failed.failure = "transport: no answer";
    // The class "unknown" differs from the wanted "simulated", yet the word is "cannot", so a
    // missing price is judged before the class.
    Json failed_route{{"route", "provider:lab"}, {"class", "unknown"}, {"price", nullptr}};
    EXPECT_EQ(route_rejection(failed_route, wants), "cannot");
    EXPECT_EQ(vop::planner::rejection_why("cannot", failed_route, wants, {}, {failed}), "transport: no answer");
    // With neither a method's refusal nor a provider's failure to quote, a general sentence is
    // used. A word that rejection_why does not know comes back unchanged.
    EXPECT_EQ(vop::planner::rejection_why("cannot", failed_route, wants, {}, {}), "it cannot take this job");
    EXPECT_EQ(vop::planner::rejection_why("odd_word", failed_route, wants, {}, {}), "odd_word");
}

// Checks how the choice depends on where the wanted class came from, what happens when no route
// passes, and which record a tie keeps.
TEST(BestRoute, Choice) {
    const auto contract = context_with("{}", "exact");
    // The only route is heuristic while exact is wanted, so it is rejected, and best_route reports
    // that by a null pointer.
    Json rejected_only = Json::array({local_route("mps", "heuristic", 1)});
    EXPECT_EQ(best_route(rejected_only, std::nullopt, contract), nullptr);

    // Without exactness auto's pick stands even beside a faster route.
    const Json routes = Json::array({local_route("exact", "bit-exact", 2), local_route("statevector", "exact", 1)});
    const Json* pick = best_route(routes, std::string("method:exact"), contract);
    // The pointer is null when nothing passes, so this must stop the test before the next line
    // reads through it.
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ((*pick)["route"], "method:exact");

    // With exactness the class takes no part: the faster passing route wins.
    const auto estimate = context_with(R"({"exactness": "estimate"})", "estimate");
    const Json two = Json::array({local_route("statevector", "exact", 2), local_route("trajectories", "estimate", 1)});
    const Json* best = best_route(two, std::string("method:statevector"), estimate);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ((*best)["route"], "method:trajectories");

    // Ties keep the earlier.
    const Json tie = Json::array({local_route("b", "exact", 1), local_route("a", "exact", 1)});
    // Both records now have the same name, class and time, so their names cannot tell which one
    // was chosen.
    Json tie_same = tie;
    tie_same[1]["route"] = "method:b";
    const Json* first = best_route(tie_same, std::nullopt, contract);
    // Compares addresses, the one thing that still differs. It also shows that the result points
    // into the array passed in and is not a copy, so that array must outlive the pointer.
    EXPECT_EQ(first, &tie_same[0]);
}

// mark_route writes its verdict into the record it is given, so each half of the test starts from
// a fresh record.
TEST(BestRoute, MarkWritesOutcomes) {
    const auto contract = context_with(R"({"exactness": "exact"})", "exact");
    Json met = local_route("statevector", "exact", 1);
    vop::planner::mark_route(met, contract, {}, {});
    EXPECT_EQ(met["outcome"], "met");
    // A met record must not carry the key at all. The check on route records refuses a record that
    // says "met" and also has a rejection.
    EXPECT_FALSE(met.contains("rejected"));
    Json rejected = local_route("trajectories", "estimate", 1);
    vop::planner::mark_route(rejected, contract, {}, {});
    EXPECT_EQ(rejected["outcome"], "rejected");
    // Comparing the dumped text fixes the keys, their order and the absence of others, besides the
    // two values.
    EXPECT_EQ(rejected["rejected"].dump(), R"({"code":"class","why":"its class is estimate, and the job wants exact"})");
}

}  // namespace route_rejection_tests
