// The route choice under a contract on the built-in methods: the document's members, the why
// texts, the refusals, and plan_request's answers.
#include "planner/choice.hpp"

#include <gtest/gtest.h>

#include "planner/lab_offer.hpp"

#include "planner/planner.hpp"

namespace choice_tests {

using namespace vop;
using planner::Json;
using planner::PlannerHost;

// Measures both qubits of a Bell pair, so an ideal run gives just the outcomes 00 and 11. The
// tests on real counts rely on that.
const char* kBellQasm =
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// The contract is given as JSON text and parsed here, so a typing slip in a test throws instead of
// reaching the planner. Shots and seed are fixed to keep runs repeatable.
Json bell_under(const char* contract) {
    return Json{{"qasm", kBellQasm}, {"shots", 64}, {"seed", 3}, {"contract", Json::parse(contract)}};
}

const registry::Registry& methods() { return registry::builtin_registry(); }

// For tests that expect a document. It throws on an error, which ends the test with the planner's
// own message. A contract that no route meets is not such an error: route_choice then still
// succeeds and puts the refusal beside the document. The host has no providers, and its default
// job limit is 2^30 = 1073741824 bytes, the number the host member shows.
Json document_of(const Json& request, std::uint64_t job_bytes = std::uint64_t{1} << 30) {
    auto outcome = planner::route_choice(methods(), request, PlannerHost{{}, job_bytes});
    if (!outcome) throw std::logic_error(outcome.error());
    return outcome->document;
}

// Lists the keys in stored order, so comparing the lists checks the order of the members as well
// as their presence.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(JobKind, Questions) {
    const struct {
        const char* request;
        const char* kind;
    } cases[] = {{"[]", "counts"},
                 {R"({"shots": 10})", "counts"},
                 {R"({"shots": 0})", "amplitudes"},
                 {R"({"shots": 0, "observables": ["ZZ"]})", "expectations"},
                 {R"({"shots": 0, "observables": ["ZZ"], "amplitudes": ["00"]})", "amplitudes"},
                 {R"({"observables": ["ZZ"]})", "expectations"},
                 {R"({"observables": []})", "counts"},
                 {R"({"shots": 5, "observables": ["ZZ"]})", "counts"},
                 {R"({"shots": 2.0, "amplitudes": ["00"]})", "amplitudes"},
                 {R"({"noise": {"depolarizing": 0.1}, "shots": 0})", "noise"},
                 {R"({"noise": {"depolarizing": 0.1}})", "noise"}};
    for (const auto& c : cases) EXPECT_EQ(planner::job_kind(Json::parse(c.request)), c.kind) << c.request;
}

// With the class stated in the contract, the planner weighs the routes by cost and the job names
// none. The why text quotes two figures, so the test counts the routes itself instead of fixing
// numbers that would change when a method is registered.
TEST(RouteChoice, ExactnessChoosesTheCheapestThatMeets) {
    const Json document = document_of(bell_under(R"({"exactness": "exact", "deadline_seconds": 10})"));
    EXPECT_EQ(keys_of(document), (std::vector<std::string>{"format", "wanted", "wanted_from", "named", "question", "auto",
                                                           "host", "routes", "choice", "why", "stable"}));
    EXPECT_EQ(document["format"], "vop.rodavar.planner/1");
    EXPECT_EQ(document["wanted"], "exact");
    EXPECT_EQ(document["wanted_from"], "contract");
    EXPECT_TRUE(document["named"].is_null());
    EXPECT_EQ(document["question"], "counts");
    EXPECT_EQ(document["host"].dump(), R"({"job_bytes":1073741824,"providers":[]})");
    // Without providers there is one route for each registered method, the rejected ones included.
    EXPECT_EQ(document["routes"].size(), methods().methods.size());
    std::size_t met = 0;
    std::size_t chosen = 0;
    for (const Json& route : document["routes"]) {
        // A route that meets the contract but was not picked has an outcome other than "rejected"
        // and "chosen", so both kinds count as met.
        if (route["outcome"] != "rejected") ++met;
        if (route["outcome"] == "chosen") {
            ++chosen;
            EXPECT_EQ(route["route"], document["choice"]);
        }
    }
    // Exactly one route may be marked chosen; the loop has already compared its name with the
    // document's choice.
    EXPECT_EQ(chosen, 1u);
    EXPECT_EQ(document["why"], "the cheapest of the " + std::to_string(met) + " of " +
                                   std::to_string(document["routes"].size()) + " routes that meet the contract");
}

// When the contract states no class, the named method supplies it: statevector makes the wanted
// class exact, and wanted_from says "named". The auto member is null here, and the choice must be
// the named route even if another were cheaper.
TEST(RouteChoice, NamedMethodWithoutExactness) {
    Json request = bell_under(R"({"deadline_seconds": 10})");
    request["method"] = "statevector";
    const Json document = document_of(request);
    EXPECT_EQ(document["named"], "method:statevector");
    EXPECT_EQ(document["wanted_from"], "named");
    EXPECT_EQ(document["wanted"], "exact");
    EXPECT_TRUE(document["auto"].is_null());
    EXPECT_EQ(document["choice"], "method:statevector");
    EXPECT_EQ(document["why"], "the route the job names, which meets its contract (1 of " +
                                   std::to_string(document["routes"].size()) + " routes)");
}

// With neither a class nor a method given, auto's pick stands as long as it meets the contract,
// and the wanted class is taken from that pick.
TEST(RouteChoice, AutoWithoutExactnessKeepsAutosPick) {
    const Json document = document_of(bell_under("{}"));
    EXPECT_EQ(document["wanted_from"], "auto");
    // Must stop the test if auto is null: the choice could be null as well, and the comparison
    // below would then pass without proving anything.
    ASSERT_TRUE(document["auto"].is_string());
    EXPECT_EQ(document["choice"], document["auto"]);
    // Compares the opening words alone, because the text goes on with the class of whichever
    // method auto picked.
    EXPECT_TRUE(document["why"].get<std::string>().starts_with(
        "what auto picks, which meets the contract: the contract names no class, so it keeps auto's ("));
}

// Trajectories cannot give an exact result, so the one route the job allows is rejected. This is a
// finished choice with a refusal in it: route_choice succeeds, and the document explains the
// outcome.
TEST(RouteChoice, NoRouteMeets) {
    Json request = bell_under(R"({"exactness": "exact", "deadline_seconds": 10})");
    request["method"] = "trajectories";
    auto outcome = planner::route_choice(methods(), request, PlannerHost{{}, std::uint64_t{1} << 30});
    ASSERT_TRUE(outcome) << outcome.error();
    ASSERT_TRUE(outcome->refusal);
    const std::string& why = *outcome->refusal;
    // The reason after the route's name belongs to the method, so the test fixes the start and the
    // code at the end and leaves the middle open.
    EXPECT_TRUE(why.starts_with("no route meets this contract \u2014 method:trajectories: ")) << why;
    EXPECT_TRUE(why.ends_with(" [J071]")) << why;
    EXPECT_EQ(why.find("method:statevector"), std::string::npos);  // not named: not listed
    const Json& document = outcome->document;
    // The refusal member is added between why and stable; a document with a choice lacks it.
    EXPECT_EQ(keys_of(document), (std::vector<std::string>{"format", "wanted", "wanted_from", "named", "question", "auto",
                                                           "host", "routes", "choice", "why", "refusal", "stable"}));
    EXPECT_TRUE(document["choice"].is_null());
    EXPECT_EQ(document["refusal"]["code"], "J071");
    EXPECT_FALSE(document["stable"]["choice"].get<bool>());

    // planner_choice turns the same refusal into an error with the same text, so a caller that
    // wants a route to run cannot mistake it for one.
    auto refused = planner::planner_choice(methods(), request, PlannerHost{{}, std::uint64_t{1} << 30});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), why);
}

// These requests fail before routes are compared, so the outcome itself is an error and there is
// no document. The rows also show which fault is reported: the contract with both an unknown
// member and an unreadable class is refused for the member. The three provider rows go from a
// contract that does not allow one, to a class no provider gives, to a host that brought none.
TEST(RouteChoice, FailuresBeforeAnyRoute) {
    const struct {
        const char* label;
        Json request;
        std::string message;
    } cases[] = {
        {"no contract", Json{{"qasm", kBellQasm}}, "internal: a job with no contract was brought to the planner"},
        {"unreadable contract", bell_under(R"({"speed": 1, "exactness": "fuzzy"})"),
         "contract: \"speed\" is no member of a contract: it takes exactness, max_cost, deadline_seconds, max_joules and "
         "providers [J070]"},
        {"provider not allowed", [] { Json r = bell_under("{}"); r["provider"] = "lab"; return r; }(),
         "the job names a provider, and its contract does not allow one: under a contract a provider is used only with "
         "providers: allowed [J070]"},
        {"provider for an exact class",
         [] { Json r = bell_under(R"({"providers": "allowed", "exactness": "exact"})"); r["provider"] = "lab"; return r; }(),
         "the job names a provider, and its contract wants exact: no provider's counts are of that class, so none is "
         "asked [J071]"},
        {"provider not brought",
         [] { Json r = bell_under(R"({"providers": "allowed", "exactness": "measured"})"); r["provider"] = "lab"; return r; }(),
         // The request check refuses a provider member with its own words before the planner's J002.
         "this job names a provider: it runs on the person's own device, through a host that holds their credentials "
         "(vop-quantum run --provider NAME, the run_on_provider tool of vop-quantum mcp, or the desktop app); this "
         "host's methods do not reach providers [J002]"},
        {"unknown method", [] { Json r = bell_under("{}"); r["method"] = "quantum_magic"; return r; }(),
         "unknown method quantum_magic; GET /v1/methods lists them [J010]"},
    };
    for (const auto& c : cases) {
        // The host has no providers in any of these cases, which the "provider not brought" row
        // depends on.
        auto outcome = planner::route_choice(methods(), c.request, PlannerHost{{}, std::uint64_t{1} << 30});
        ASSERT_FALSE(outcome) << c.label;
        EXPECT_EQ(outcome.error(), c.message) << c.label;
    }
}

TEST(RouteChoice, ProviderOffersJoinAsRoutes) {
    const auto offer = planner_test_support::lab_offer();
    // Providers take part when the contract allows them. The class is measured because a
    // provider's counts cannot meet exact, as the failure table shows.
    Json request = bell_under(R"({"providers": "allowed", "exactness": "measured", "deadline_seconds": 100})");
    auto outcome = planner::route_choice(methods(), request, PlannerHost{{offer}, std::uint64_t{1} << 30});
    ASSERT_TRUE(outcome) << outcome.error();
    const Json& document = outcome->document;
    EXPECT_EQ(document["choice"], "provider:lab");
    EXPECT_EQ(document["host"]["providers"], Json::array({"lab"}));
    // The shadow member comes last, after stable, when a provider is chosen.
    EXPECT_EQ(keys_of(document).back(), "shadow");
    EXPECT_EQ(document["shadow"]["budget_seconds"], 70.0);
    auto answer = planner::planner_choice(methods(), request, PlannerHost{{offer}, std::uint64_t{1} << 30});
    ASSERT_TRUE(answer);
    // std::get throws if the route holds a local method instead, so this line checks the kind of
    // route along with its name.
    EXPECT_EQ(std::get<planner::ProviderChoice>(answer->route).name, "lab");

    // Named, with a shadow request, the job's own provider route.
    request["provider"] = "lab";
    auto named = planner::route_choice(methods(), request, PlannerHost{{offer}, std::uint64_t{1} << 30});
    ASSERT_TRUE(named) << named.error();
    EXPECT_EQ(named->document["named"], "provider:lab");
    EXPECT_EQ(named->document["choice"], "provider:lab");
    // The contract still states a class, so the why text speaks of the cheapest even though the
    // job names its route; the name leaves a single candidate, hence "1 of".
    EXPECT_EQ(named->document["why"], "the cheapest of the 1 of " + std::to_string(named->document["routes"].size()) +
                                          " routes that meet the contract");
    // Works on a copy without the class. The wanted class then comes from the named provider, and
    // the why text changes to the one for a named route.
    Json without_class = request;
    without_class["contract"].erase("exactness");
    auto by_name = planner::route_choice(methods(), without_class, PlannerHost{{offer}, std::uint64_t{1} << 30});
    ASSERT_TRUE(by_name) << by_name.error();
    EXPECT_EQ(by_name->document["wanted"], "measured");
    EXPECT_EQ(by_name->document["why"], "the route the job names, which meets its contract (1 of " +
                                            std::to_string(by_name->document["routes"].size()) + " routes)");
}

// The plan's own reason is kept and the planner's is added after a semicolon. The second request
// shows that a null contract counts as no contract: planning succeeds, and the text says nothing
// about routes that meet one.
TEST(PlanRequest, ContractPlansTheChosenRoute) {
    auto plan = planner::plan_request(methods(), bell_under(R"({"exactness": "exact", "deadline_seconds": 10})"),
                                      std::uint64_t{1} << 30);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_NE(plan->why.find("; the cheapest of the "), std::string::npos) << plan->why;
    auto plain = planner::plan_request(methods(), Json{{"qasm", kBellQasm}, {"shots", 64}, {"contract", nullptr}},
                                       std::uint64_t{1} << 30);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->why.find("routes that meet"), std::string::npos);
}

// Goes through the whole path: choose a route, run it and attach the planner's document to the
// result. The plan's method and the document's choice must name the same route, otherwise the
// record would describe a run that did not happen.
TEST(PlannedJobUnderContract, RunsTheChosenRouteWithItsDocument) {
    const Json request = bell_under(R"({"exactness": "exact", "deadline_seconds": 10})");
    auto run = planner::run_planned_job(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(run) << run.error();
    const Json& result = run->result;
    ASSERT_TRUE(result.contains("planner"));
    EXPECT_EQ(result["planner"]["choice"], "method:" + run->plan.method);
    // Two keys, for 00 and 11. With 64 shots and a fixed seed, both outcomes are expected to
    // appear.
    EXPECT_EQ(result["counts"].size(), 2u);
    // The result states its own time, and the runner's kept record reads it, as the seal's does.
    EXPECT_TRUE(result.contains("elapsed_ms"));
    ASSERT_TRUE(result["planner"].contains("kept"));
    // Both places must show the same elapsed time; two separate readings of the clock would differ
    // and fail here.
    EXPECT_EQ(result["planner"]["kept"]["deadline"]["elapsed_ms"], result["elapsed_ms"]);

    // A refused contract ends a run with an error and no result, and the text closes with the same
    // code that route_choice gives.
    Json refused = request;
    refused["method"] = "trajectories";
    auto none = planner::run_planned_job(refused, std::uint64_t{1} << 30);
    ASSERT_FALSE(none);
    EXPECT_TRUE(none.error().ends_with("[J071]")) << none.error();
}

}  // namespace choice_tests
