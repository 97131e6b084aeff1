// The planner reasoning check: a document the route choice writes for a job run as planned
// passes; one changed member names its word.
#include "planner/reasoning.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "planner/lab_offer.hpp"

#include "planner/choice.hpp"
#include "planner/kept.hpp"
#include "planner/planner.hpp"
#include "registry/registry.hpp"

namespace reasoning_tests {

using vop::planner::Json;
using vop::planner::planner_document_problems;
using Words = std::vector<std::string>;

// Runs small jobs through the planner and gives each request with its result to
// planner_document_problems, which answers with a list of words, empty when the document holds.
// sealed_result supplies a good result: it runs the job and then adds the kept record, which has
// to be there before the check. The tests first show that such results pass, then change single
// members and expect the matching words. A provider's route and the price comparison use results
// written by hand.
constexpr std::uint64_t kJobBytes = std::uint64_t{1} << 30;

// The first two programs use only H and CX and are Clifford circuits. The T gate in the third
// rules the stabilizer out, so the planner has to weigh its routes differently.
const char* kJobs[] = {
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;",
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; bit[3] c; h q[0]; cx q[0], q[1]; cx q[1], q[2]; c = measure q;",
    "OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; bit[3] c; h q; t q[0]; cx q[0], q[2]; c = measure q;",
};

// The first contract is reused by later tests, which rely on its "exact" and its deadline of 10
// seconds: a kept deadline of 11 is wrong only against that 10. Changing it means changing those
// cases.
const char* kContracts[] = {
    R"({"exactness": "exact", "deadline_seconds": 10})",
    R"({})",
    R"({"exactness": "bit-exact"})",
    R"({"deadline_seconds": 5, "max_cost": {"amount": "1", "currency": "USD"}})",
    R"({"exactness": "estimate", "providers": "never"})",
    R"({"exactness": "any", "max_cost": {"amount": "0", "currency": "EUR"}, "deadline_seconds": 60})",
};

// The job run as the worker runs it, with the kept record the seal writes.
Json sealed_result(const Json& request) {
    auto run = vop::planner::run_planned_job(request, kJobBytes);
    // Throws because a fatal gtest assertion cannot be used in a function that returns a value.
    // The test then fails with the planner's own message.
    if (!run) throw std::logic_error(run.error());
    Json result = run->result;
    // Writes into the result in place, so it must come after the run and before the result is
    // returned.
    vop::planner::planner_kept_record(request, result, false, 0);
    return result;
}

// The fixed seed and shots keep a job the same from run to run. A contract that is not valid JSON
// throws here.
Json job_request(const char* program, const char* contract) {
    return Json{{"qasm", program}, {"shots", 32}, {"seed", 9}, {"contract", Json::parse(contract)}};
}

TEST(PlannerReasoning, DocumentsThePlannerWritesPass) {
    for (const char* program : kJobs) {
        // Pairs three programs with six contracts, so 18 documents are checked.
        for (const char* contract : kContracts) {
            const Json request = job_request(program, contract);
            const Json result = sealed_result(request);
            // Makes sure there is a document to judge before an empty list of problems is taken as
            // a pass.
            ASSERT_TRUE(result.contains("planner")) << contract;
            EXPECT_EQ(planner_document_problems(request, result), Words{}) << contract << "\n" << program;
        }
    }
    // A contract may come with a named method; the document written for that job must pass as
    // well.
    Json named = job_request(kJobs[0], R"({"deadline_seconds": 10})");
    named["method"] = "statevector";
    EXPECT_EQ(planner_document_problems(named, sealed_result(named)), Words{});
}

TEST(PlannerReasoning, OneChangedMemberNamesItsWord) {
    const Json request = job_request(kJobs[0], kContracts[0]);
    const Json result = sealed_result(request);
    std::size_t rejected = 0;
    // Finds a rejected route by its outcome, since its place in the list is the planner's to
    // decide. The last one found is used.
    for (std::size_t i = 0; i < result["planner"]["routes"].size(); ++i) {
        if (result["planner"]["routes"][i]["outcome"] == "rejected") rejected = i;
    }
    const std::string rejected_outcome = "/planner/routes/" + std::to_string(rejected) + "/outcome";
    // The words are compared as a whole list, order included. A value of the wrong form gives
    // planner_form alone, as with 1.5 job bytes, while a well-formed but untrue 1024 is caught by
    // the route, the choice and the stable part. Naming "trajectories" as the method adds
    // contract_class to planner_choice, because the contract asks for "exact".
    const struct {
        const char* label;
        std::string pointer;
        Json value;
        Words words;
    } cases[] = {
        {"a route's outcome", rejected_outcome, "met", Words{"planner_form"}},  // "met" with a rejection is out of form
        {"job bytes", "/planner/host/job_bytes", 1.5, Words{"planner_form"}},
        {"negative job bytes", "/planner/host/job_bytes", -1, Words{"planner_form"}},
        {"job bytes of another host", "/planner/host/job_bytes", 1024, Words{"planner_route", "planner_choice", "planner_stable"}},
        {"a rejection's word", "/planner/routes/" + std::to_string(rejected) + "/rejected/code", "energy",
         Words{"planner_route"}},
        {"a shadow without a provider", "/shadow", Json{{"ran", false}}, Words{"shadow"}},
        {"the kept deadline", "/planner/kept/deadline/seconds", 11, Words{"planner_kept"}},
        {"the method that ran", "/method", "mps", Words{"planner_choice"}},
        {"a class the method cannot give", "/method", "trajectories", Words{"planner_choice", "contract_class"}},
        {"the wanted class", "/planner/wanted", "single", Words{"planner_form"}},
        {"the stable digest", "/planner/stable/digest", std::string(64, '0'), Words{"planner_stable"}},
    };
    for (const auto& c : cases) {
        Json changed = result;
        // Works on a copy, so the cases do not add up. The pointer "/shadow" adds a member that
        // the result lacked.
        changed[Json::json_pointer(c.pointer)] = c.value;
        EXPECT_EQ(planner_document_problems(request, changed), c.words) << c.label;
    }
    Json twice = result;
    // Repeats the first route, which shows that a route listed twice puts the document out of
    // form.
    twice["planner"]["routes"].push_back(twice["planner"]["routes"][0]);
    EXPECT_EQ(planner_document_problems(request, twice), Words{"planner_form"});
}

// A provider's route chosen: the result and the document must both carry the shadow.
TEST(PlannerReasoning, AMissingShadowNamesItsWord) {
    const auto offer = planner_test_support::lab_offer();
    // The contract has to allow providers and accept measured counts, or the offer could not be
    // chosen.
    Json request = job_request(kJobs[0], R"({"providers": "allowed", "exactness": "measured", "deadline_seconds": 100})");
    auto outcome = vop::planner::route_choice(vop::registry::builtin_registry(), request,
                                              vop::planner::PlannerHost{{offer}, kJobBytes});
    ASSERT_TRUE(outcome) << outcome.error();
    // The checks below mean something only if the provider won and the document carries a shadow,
    // so the test stops here otherwise.
    ASSERT_EQ(outcome->document["choice"], "provider:lab");
    ASSERT_TRUE(outcome->document.contains("shadow"));
    // Nothing is run: the counts are written by hand and add up to the 32 shots of the request.
    Json result{{"method", "provider"}, {"shots", 32}, {"counts", {{"00", 16}, {"11", 16}}}, {"planner", outcome->document}};
    vop::planner::planner_kept_record(request, result, false, 0);
    ASSERT_EQ(planner_document_problems(request, result).front(), "planner_choice") << result.dump();
    // Looks for the word anywhere in the list, because this handmade result has other problems
    // too, planner_choice first among them.
    auto has_shadow_word = [](const Words& words) {
        return std::find(words.begin(), words.end(), "shadow") != words.end();
    };
    EXPECT_TRUE(has_shadow_word(planner_document_problems(request, result)));  // the result has no shadow report
    // The opposite gap: now the result reports on a shadow, with a code and a reason for not
    // running, but the document no longer has one.
    Json document_without = result;
    document_without["planner"].erase("shadow");
    document_without["shadow"] = {{"ran", false}, {"code", "failed"}, {"why", "the run failed"}};
    EXPECT_TRUE(has_shadow_word(planner_document_problems(request, document_without)));
}

TEST(PlannerReasoning, ContractsAndTheirAbsence) {
    // Without a contract, a result with no planner document is in order.
    EXPECT_EQ(planner_document_problems(Json{{"qasm", kJobs[0]}}, Json{{"counts", Json::object()}}), Words{});
    // Without a contract these three members have no place in a result, and each one present is
    // named.
    EXPECT_EQ(planner_document_problems(Json{{"qasm", kJobs[0]}}, Json{{"planner", 1}, {"shadow", 1}, {"stopped", 1}}),
              (Words{"planner_form", "shadow", "stopped"}));
    // A contract that is not an object ends the matter: only contract_form is given, though the
    // planner document is empty.
    EXPECT_EQ(planner_document_problems(Json{{"contract", "fast"}}, Json{{"planner", Json::object()}}), Words{"contract_form"});
    const Json request = job_request(kJobs[0], kContracts[0]);
    // With a contract, a missing planner document is a fault of form.
    EXPECT_EQ(planner_document_problems(request, Json{{"counts", Json::object()}}), Words{"planner_form"});

    Json result = sealed_result(request);
    Json provider_named = request;
    // Only the request changes after the result was sealed. The contract now forbids providers
    // while the job names one, and that word must come before any others that follow from the
    // mismatch.
    provider_named["contract"]["providers"] = "never";
    provider_named["provider"] = "lab";
    const Words words = planner_document_problems(provider_named, result);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), "contract_provider");
}

TEST(PlannerReasoning, ProviderPriceAgrees) {
    const Json planner = Json::parse(R"({"choice": "provider:lab", "routes": [{"route": "provider:lab", "kind": "provider",
        "device": "d1", "provenance": "silicon", "price": {"money": {"free": false, "amount": "2", "currency": "USD"}}}]})");
    const Json result = Json::parse(R"({"provider": {"device": "d1", "provenance": "silicon"},
        "cost": {"free": false, "estimate": {"amount": "2", "currency": "USD", "unit": null}}})");
    // The chosen route's device, provenance and money match the result. The extra null "unit" in
    // the estimate does not count as a difference.
    EXPECT_TRUE(vop::planner::provider_price_agrees(planner, result));
    Json other = result;
    other["provider"]["device"] = "d2";
    EXPECT_FALSE(vop::planner::provider_price_agrees(planner, other));
    // Starts again from the good result, so the amount is the only difference and not the device
    // as well.
    other = result;
    other["cost"]["estimate"]["amount"] = "3";
    EXPECT_FALSE(vop::planner::provider_price_agrees(planner, other));
    // A choice that is no provider's route has no provider price to compare, so it agrees even
    // with the altered result.
    EXPECT_TRUE(vop::planner::provider_price_agrees(Json{{"choice", "method:x"}}, other));
}

}  // namespace reasoning_tests
