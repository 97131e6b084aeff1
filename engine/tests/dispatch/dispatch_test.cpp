#include "dispatch/dispatch.hpp"

#include <gtest/gtest.h>

#include "planner/planner.hpp"

namespace vop::registry {
namespace {

const char* bell = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

Json bell_request() { return Json{{"qasm", bell}, {"shots", 64}, {"seed", 1}, {"method", "statevector"}}; }

TEST(Registry, MethodsInRegistryOrder) {
    std::vector<std::string> names;
    for (const Component& c : builtin_registry().methods) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"exact", "statevector", "statevector_single", "stabilizer", "pauli", "mps",
                                               "stabilizer_rank", "tensor_network", "cutrank", "cutrank_single",
                                               "density_matrix", "trajectories"}));
    EXPECT_EQ(find_component(builtin_registry(), ComponentKind::Method, "Exact"), nullptr);
}

TEST(AutoCandidates, RankedWithTiesInRegistryOrder) {
    const auto& methods = builtin_registry().methods;
    auto list = auto_method_candidates(methods, run::JobKind::Counts);
    ASSERT_FALSE(list.empty());
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_LE(*list[i - 1]->auto_rank(run::JobKind::Counts), *list[i]->auto_rank(run::JobKind::Counts));
    }
}

TEST(JobDispatch, BellResult) {
    const Json request = bell_request();
    auto plan = planner::plan_job_request(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(plan) << plan.error();
    auto result = run_job_request(request, *plan);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ((*result)["method"], "statevector");
    EXPECT_EQ((*result)["qubits"], 2);
    EXPECT_EQ((*result)["gates"], 2);
    EXPECT_FALSE(result->contains("operations"));
    EXPECT_EQ((*result)["schema"], "vop.rodavar.job-result/1");
    EXPECT_EQ((*result)["engine"]["name"], "vop-quantum");
    EXPECT_FALSE(result->contains("components"));
    EXPECT_TRUE(result->contains("elapsed_ms"));
}

TEST(JobDispatch, Refusals) {
    run::Plan plan = run::new_plan("nosuch", "why", std::uint64_t{1} << 30, 1, 2);
    EXPECT_EQ(run_job_request(bell_request(), plan).error(), "unknown method nosuch");
    Json target = bell_request();
    target["target"] = "somewhere";
    target["mitigate"] = Json::object();
    EXPECT_EQ(run_job_request(target, plan).error(),
              "mitigate: a device target's noise is the device's own; mitigation runs under the job's \"noise\" "
              "model [J008]");
    target["mitigate"] = nullptr;
    EXPECT_NE(run_job_request(target, plan).error().find("device targets"), std::string::npos);
}

// Road B takes the caller's run on a target and closes its answer as every job's.
TEST(JobDispatch, RoadBRunsThroughTheCallersRoad) {
    run::Plan plan = run::new_plan("density_matrix", "why", std::uint64_t{1} << 30, 1, 2);
    Json target = bell_request();
    target["target"] = "somewhere";
    DispatchRoads roads;
    EXPECT_NE(run_job_request(target, plan, nullptr, &roads).error().find("device targets"), std::string::npos);
    Json seen;
    roads.run_target_job = [&seen](const Json& request, const run::Plan& p) -> Result<Json> {
        seen = request["target"];
        return Json{{"method", p.method}, {"qubits", 2}, {"gates", 2}};
    };
    auto result = run_job_request(target, plan, nullptr, &roads);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(seen, "somewhere");
    EXPECT_EQ((*result)["method"], "density_matrix");
    EXPECT_EQ((*result)["schema"], "vop.rodavar.job-result/1");
    roads.run_target_job = [](const Json&, const run::Plan&) -> Result<Json> { return fail("the road's own words"); };
    EXPECT_EQ(run_job_request(target, plan, nullptr, &roads).error(), "the road's own words");
    // A target job with "mitigate" is refused before the road is taken.
    target["mitigate"] = Json::object();
    EXPECT_NE(run_job_request(target, plan, nullptr, &roads).error().find("[J008]"), std::string::npos);
}

TEST(Planner, Refusals) {
    Json unknown = bell_request();
    unknown["method"] = "nosuch";
    EXPECT_EQ(planner::plan_job_request(unknown, 1 << 30).error(), "unknown method nosuch; GET /v1/methods lists them [J010]");
    Json big = bell_request();
    big["seed"] = 9007199254740993ull;
    auto run = planner::run_planned_job(big, 1 << 30);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(),
              "`seed`: a whole number here must be within \u00b19007199254740991 (2^53 \u2212 1), so that every JSON "
              "reader reads it alike and the receipt binds it [J005]");
}

TEST(Planner, AutoPicksAMethod) {
    // A program that is not Clifford: the automatic choice passes over the stabilizer method.
    Json request{{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; rx(0.3) q[0]; cx q[0], q[1]; "
                          "c = measure q;"},
                 {"shots", 10}};
    auto run = planner::run_planned_job(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(run) << run.error();
    EXPECT_FALSE(run->plan.method.empty());
    EXPECT_EQ(run->result["method"], run->plan.method);
}

TEST(Planner, BranchingProgramOnTheStateVector) {
    Json request{{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; c[0] = measure q[0]; "
                          "reset q[0]; h q[0]; c[1] = measure q[0];"},
                 {"shots", 100}, {"seed", 4}, {"method", "statevector"}, {"observables", {"Z0"}}};
    auto run = planner::run_planned_job(request, std::uint64_t{1} << 30);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->result["accuracy"]["class"], "exact");
    EXPECT_TRUE(run->result["dynamic"].contains("branches_run"));
}

}  // namespace
}  // namespace vop::registry
