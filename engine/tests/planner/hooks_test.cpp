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
    vop::planner::install_planner_hooks();
    const Json request{{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; "
                                "c = measure q;"},
                       {"shots", 100},
                       {"contract", {{"exactness", "exact"}, {"deadline_seconds", 10}}}};
    auto run = vop::planner::run_planned_job(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(run) << run.error();

    const Json sealed = job_test::sealed_run(request, run->result);
    ASSERT_TRUE(sealed["result"]["planner"].contains("kept"));  // the seal writes it
    EXPECT_EQ(sealed["result"]["planner"]["kept"]["deadline"]["elapsed_ms"], run->result["elapsed_ms"]);
    EXPECT_EQ(vop::classify_job_document(job_test::stored_job(sealed)).problems, Words{});

    Json changed = run->result;
    changed["planner"]["stable"]["digest"] = std::string(64, 'a');
    const Json tampered = job_test::sealed_run(request, changed);
    EXPECT_EQ(vop::classify_job_document(job_test::stored_job(tampered)).problems, Words{"planner_stable"});
    vop::install_planner_hooks({});
}

}  // namespace planner_hooks_tests
