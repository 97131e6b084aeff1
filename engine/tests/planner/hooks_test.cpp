// A contract job sealed and verified with the planner's hooks installed: it passes, and a
// changed member of its planner document is reported once.
#include "planner/hooks.hpp"

#include <gtest/gtest.h>

#include "job/documents.hpp"
#include "job/job_test_support.hpp"
#include "job/kind_checks.hpp"
#include "planner/planner.hpp"

namespace planner_hooks_tests {

using Json = nlohmann::ordered_json;
using Words = std::vector<std::string>;

TEST(PlannerHooksInstalled, SealedContractJobVerifies) {
    // The hooks are shared by the whole program, so they go in before the job is run, sealed and
    // classified, and the last line puts an empty set in their place for the tests that follow.
    vop::planner::install_planner_hooks();
    const Json request{{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; "
                                "c = measure q;"},
                       {"shots", 100},
                       {"contract", {{"exactness", "exact"}, {"deadline_seconds", 10}}}};
    auto run = vop::planner::run_planned_job(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(run) << run.error();

    const Json sealed = job_test::sealed_run(request, run->result);
    ASSERT_TRUE(sealed["result"]["planner"].contains("kept"));  // the seal writes it
    // The time in the kept record is the run's own elapsed_ms, not one measured again while
    // sealing.
    EXPECT_EQ(sealed["result"]["planner"]["kept"]["deadline"]["elapsed_ms"], run->result["elapsed_ms"]);
    EXPECT_EQ(vop::classify_job_document(job_test::stored_job(sealed)).problems, Words{});

    // The copy is changed before it is sealed, so the seal is made over the altered document and
    // the planner's own check is left to find the difference. The false digest has the right form,
    // 64 hex characters, and fails on its value alone.
    Json changed = run->result;
    changed["planner"]["stable"]["digest"] = std::string(64, 'a');
    const Json tampered = job_test::sealed_run(request, changed);
    EXPECT_EQ(vop::classify_job_document(job_test::stored_job(tampered)).problems, Words{"planner_stable"});
    vop::install_planner_hooks({});
}

// The job runner writes the kept record into its own answer, the same one the seal writes.
TEST(PlannerHooksInstalled, TheRunnersAnswerKeepsWhatTheSealKeeps) {
    vop::planner::install_planner_hooks();
    const std::string bell = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; "
                             "c = measure q;";
    // One contract with a deadline and one with a cost ceiling, so different members of the kept
    // record are compared.
    for (const Json& contract : {Json{{"exactness", "exact"}, {"deadline_seconds", 10}},
                                 Json{{"max_cost", {{"amount", "1.00"}, {"currency", "USD"}}}}}) {
        const Json request{{"qasm", bell}, {"shots", 100}, {"contract", contract}};
        auto run = vop::planner::run_planned_job(request, std::uint64_t{1} << 30);
        ASSERT_TRUE(run) << run.error();
        // Checked before sealing, because the seal writes the record too and would hide a runner
        // that left it out.
        ASSERT_TRUE(run->result["planner"].contains("kept")) << contract.dump();
        const Json sealed = job_test::sealed_run(request, run->result);
        EXPECT_EQ(run->result["planner"]["kept"], sealed["result"]["planner"]["kept"]) << contract.dump();
        EXPECT_EQ(vop::classify_job_document(job_test::stored_job(sealed)).problems, Words{}) << contract.dump();
    }
    vop::install_planner_hooks({});
}

}  // namespace planner_hooks_tests
