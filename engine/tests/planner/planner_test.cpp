// The planner's side of a worker job: named methods and the automatic choice, each plan held
// to the noise it must model and to the job's memory.
#include "planner/planner.hpp"

#include <gtest/gtest.h>

#include <string>

#include "dispatch/dispatch.hpp"
#include "run/arms.hpp"

namespace {

using namespace vop;

constexpr std::uint64_t gib = std::uint64_t{1} << 30;
constexpr std::uint64_t mib = std::uint64_t{1} << 20;

const char* bell = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// n qubits, one of them turned by a T gate: no Clifford circuit, so the stabilizer passes.
Json t_job(unsigned n, const char* method = nullptr) {
    const std::string k = std::to_string(n);
    Json request{{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + k + "] q; bit[" + k +
                              "] c; h q[0]; t q[0]; c = measure q;"},
                 {"shots", 10}};
    if (method != nullptr) request["method"] = method;
    return request;
}

std::string refusal(const Json& request, std::uint64_t job_bytes) {
    auto plan = planner::plan_job_request(request, job_bytes);
    EXPECT_FALSE(plan) << request.dump();
    return plan ? std::string() : plan.error();
}

// The worker's planned run checks the program once; its answer is the plan's and the run's as
// when the run checks the request again.
TEST(PlannedJob, TheRunTakesTheJobItsPlanChecked) {
    const char* programs[] = {
        bell,
        "OPENQASM 3.0; include \"stdgates.inc\"; qubit[3] q; bit[3] c; h q[0]; ctrl @ ctrl @ x q[0], q[1], q[2]; "
        "c = measure q;",
        "OPENQASM 3.0; include \"stdgates.inc\"; qubit[4] q; bit[4] c; h q; ctrl(3) @ z q[0], q[1], q[2], q[3]; "
        "c = measure q;",
    };
    for (const char* program : programs) {
        for (const char* method : {"auto", "stabilizer", "statevector", "exact"}) {
            const Json request{{"qasm", program}, {"shots", 50}, {"seed", 11}, {"method", method}};
            auto plan = planner::plan_job_request(request, gib);
            auto run = planner::run_planned_job(request, gib);
            ASSERT_EQ(plan.ok(), run.ok()) << method << ": " << program;
            if (!plan) {
                EXPECT_EQ(run.error(), plan.error());
                continue;
            }
            auto again = registry::run_job_request(request, *plan);
            ASSERT_TRUE(again) << again.error();
            Json ran = run->result;
            ran.erase("elapsed_ms");
            again->erase("elapsed_ms");
            EXPECT_EQ(ran, *again) << method << ": " << program;
            EXPECT_EQ(run->plan.why, plan->why);
        }
    }
}

TEST(PlannedJob, NoiseOnAMethodThatModelsNoneIsRefused) {
    struct Case {
        const char* method;
        Json noise;
        const char* message;
    } cases[] = {
        {"statevector", Json{{"depolarizing_1q", 0.3}}, "statevector does not model noise [J061]"},
        {"exact", Json{{"readout", 0.4}}, "exact does not model noise [J061]"},
    };
    for (const Case& c : cases) {
        const Json request{{"qasm", bell}, {"shots", 10000}, {"method", c.method}, {"noise", c.noise}};
        EXPECT_EQ(refusal(request, gib), c.message);
        // The worker's answer is the refusal, never counts with the noise dropped.
        auto run = planner::run_planned_job(request, gib);
        ASSERT_FALSE(run) << run->result.dump();
        EXPECT_EQ(run.error(), c.message);
    }
}

TEST(PlannedJob, AutoOnANoisyJobTakesTheDensityMatrixThenMovesOn) {
    const Json request{{"qasm", bell}, {"shots", 100}, {"seed", 3}, {"noise", {{"depolarizing_1q", 0.3}}}};
    auto run = planner::run_planned_job(request, gib);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->plan.method, "density_matrix");
    EXPECT_EQ(run->result["accuracy"]["class"], "exact");

    // Past the density matrix's width, a noisy Clifford job goes on to the stabilizer.
    std::string wide = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[20] q; bit[20] c; h q[0]; cx q[0], q[1]; c = measure q;";
    const Json twenty{{"qasm", wide}, {"shots", 100}, {"noise", {{"depolarizing_1q", 0.01}}}};
    auto stabilizer = planner::plan_job_request(twenty, gib);
    ASSERT_TRUE(stabilizer) << stabilizer.error();
    EXPECT_EQ(stabilizer->method, "stabilizer");
    EXPECT_NE(stabilizer->why.find("; not density_matrix: "), std::string::npos) << stabilizer->why;

    // Amplitude damping: the density matrix models it exactly.
    const Json damped{{"qasm", bell}, {"shots", 100}, {"noise", {{"amplitude_damping", 0.1}}}};
    auto exact_noise = planner::plan_job_request(damped, gib);
    ASSERT_TRUE(exact_noise) << exact_noise.error();
    EXPECT_EQ(exact_noise->method, "density_matrix");
}

TEST(PlannedJob, EveryPlanIsHeldToTheJobsMemory) {
    // 26 qubits on exact plan 48 x 2^26 + 128 MiB, past a 1 GiB budget.
    EXPECT_EQ(refusal(t_job(26, "exact"), gib),
              "exact: it takes 3355443200 bytes, and a job here takes at most 1073741824 [J011]");
    EXPECT_EQ(refusal(t_job(22, "exact"), 1000),
              "exact: it takes 335544320 bytes, and a job here takes at most 1000 [J011]");
    auto run = planner::run_planned_job(t_job(22, "exact"), 1000);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), "exact: it takes 335544320 bytes, and a job here takes at most 1000 [J011]");

    const Json clifford{{"qasm", bell}, {"shots", 10}, {"method", "stabilizer"}};
    auto fits = planner::plan_job_request(clifford, gib);
    ASSERT_TRUE(fits) << fits.error();
    EXPECT_EQ(refusal(clifford, 1000),
              "stabilizer: it takes " + std::to_string(fits->memory_bytes) + " bytes, and a job here takes at most 1000 [J011]");

    // The limit is inclusive.
    const std::uint64_t exact_4 = 48 * 16 + 128 * mib;
    EXPECT_TRUE(planner::plan_job_request(t_job(4, "exact"), exact_4));
    EXPECT_EQ(refusal(t_job(4, "exact"), exact_4 - 1),
              "exact: it takes 134218496 bytes, and a job here takes at most 134218495 [J011]");
}

TEST(PlannedJob, AutoMovesOnPastAPlanOverTheBudget) {
    // 23 qubits: exact takes 512 MiB, the state vector about 388 MiB; the budget is 450 MiB.
    auto plan = planner::plan_job_request(t_job(23), 450 * mib);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->method, "statevector");
    EXPECT_EQ(plan->why,
              "dense double-precision state vector of 23 qubits; not stabilizer: stabilizer needs a Clifford circuit: T "
              "is not a Clifford gate; exact: it takes 536870912 bytes, and a job here takes at most 471859200");

    // Nothing fits: each method's reason once, named once.
    const std::string all = refusal(t_job(22), 1000);
    EXPECT_NE(all.find("; exact: it takes 335544320 bytes, and a job here takes at most 1000;"), std::string::npos) << all;
    EXPECT_EQ(all.find("exact: exact:"), std::string::npos) << all;
    EXPECT_TRUE(all.ends_with(" [J012]")) << all;
}

TEST(PendingArms, EveryCircuitMethodRuns) {
    // A method listed as waiting for its simulator is passed over by the automatic choice, so a
    // listed method whose arm has landed would never be chosen.
    for (const run::MethodRecord& record : run::circuit_method_records()) {
        EXPECT_FALSE(run::missing_simulator(record.name)) << record.name;
    }
}

}  // namespace
