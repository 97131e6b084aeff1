/*
 * Checks how a job that names a device target is planned and run. Planning with method auto tries
 * the density matrix first and then trajectories, and its "why" sentence tells which qubits,
 * calibration and compiled program it rests on. Refusals are compared by their text: a fabric
 * other than the CPU, another method, too little memory, or noise given beside the target. The
 * last test sends the same job through the dispatch and reads the result record.
 */
#include "planner/target_routes.hpp"

#include <gtest/gtest.h>

#include "planner/planner.hpp"

namespace vop::planner {
namespace {

// The memory a job may take, 1 GiB, ample for the two qubits used here. The test of too little
// memory passes 1 MiB instead.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

const char* bell = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// Names no method, so the planner chooses. Tests add fields to their own copy.
Json bell_on(const char* target) { return Json{{"qasm", bell}, {"shots", 100}, {"seed", 3}, {"target", target}}; }

TEST(TargetRoutes, TheDensityMatrixFirstWithWhy) {
    auto plan = plan_job_request(bell_on("synthetic-line-5"), kGiB);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->method, "density_matrix");
    EXPECT_FALSE(plan->metered);
    ASSERT_TRUE(plan->target);
    EXPECT_EQ((*plan->target)["name"], "synthetic-line-5");
    // The sentence is checked in pieces, which leaves the calibration, the chosen qubits and the
    // number of swaps free to change with the target's data.
    const std::string& why = plan->why;
    EXPECT_TRUE(why.starts_with("density matrix of the 2 physical qubits the program touches")) << why;
    EXPECT_NE(why.find(", under the noise of the target synthetic-line-5 (calibration "), std::string::npos) << why;
    EXPECT_NE(why.find("the program compiled to rzsxxcz on physical qubits ["), std::string::npos) << why;
    EXPECT_NE(why.find(" swaps, expected success 0."), std::string::npos) << why;
}

TEST(TargetRoutes, TheFabricIsTheCpu) {
    Json cpu = bell_on("synthetic-line-5");
    cpu["fabric"] = "cpu";
    EXPECT_TRUE(plan_job_request(cpu, kGiB));
    cpu["fabric"] = "accelerator";
    auto refused = plan_job_request(cpu, kGiB);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "fabric: a job on a device target runs on the CPU, as the device's simulation; give "
                               "fabric cpu, or leave it out [J013]");
}

TEST(TargetRoutes, TrajectoriesAndRefusals) {
    Json named = bell_on("synthetic-ring-8");
    named["method"] = "trajectories";
    named["shots"] = 40;
    // Sets the number of trajectories apart from the 40 shots, and the "1 noisy trajectories" in
    // the sentence shows which of the two was used.
    named["options"] = Json::parse(R"({"trajectories": 1})");
    auto plan = plan_job_request(named, kGiB);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->method, "trajectories");
    EXPECT_TRUE(plan->why.starts_with("1 noisy trajectories of the 2 physical qubits")) << plan->why;

    named["method"] = "statevector";
    auto statevector = plan_job_request(named, kGiB);
    ASSERT_FALSE(statevector);
    EXPECT_EQ(statevector.error(),
              "a run on a target simulates the device's noise: method auto, density_matrix or trajectories, not statevector");

    // Too little memory for either: both reasons.
    auto tight = plan_job_request(bell_on("synthetic-line-5"), std::uint64_t{1} << 20);
    ASSERT_FALSE(tight);
    EXPECT_TRUE(tight.error().starts_with("no method takes this run on the target: density_matrix: the program touches 2 "
                                          "physical qubits; the density matrix holds at most 0 in a job's memory; "
                                          "trajectories: "))
        << tight.error();
    // The preparation's own words come through.
    Json noisy = bell_on("synthetic-line-5");
    // Even an empty noise object counts as giving noise, so it conflicts with the target.
    noisy["noise"] = Json::object();
    EXPECT_EQ(plan_job_request(noisy, kGiB).error(),
              "a job with a target takes its noise from the target's calibration: give \"noise\" or \"target\", not both");
}

TEST(TargetRoutes, TheRunThroughTheDispatch) {
    auto ran = run_planned_job(bell_on("synthetic-line-5"), kGiB);
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(ran->result["method"], "density_matrix");
    EXPECT_EQ(ran->result["schema"], "vop.rodavar.job-result/1");
    EXPECT_EQ(ran->result["target"]["name"], "synthetic-line-5");
    EXPECT_EQ(ran->result["ideal"]["computed"], true);
    std::uint64_t shots = 0;
    // Noise can spread the shots over several outcomes, so the test fixes their sum and not the
    // single counts.
    for (const auto& [outcome, count] : ran->result["counts"].items()) shots += count.get<std::uint64_t>();
    EXPECT_EQ(shots, 100u);
}

}  // namespace
}  // namespace vop::planner
