// The tensor_network plan counts its contractions as well as its order search: what it accepts
// its run does not pass, and past the limit it refuses, naming the bound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "catalog/grid_program.hpp"
#include "catalog/plan.hpp"
#include "core/splitmix.hpp"
#include "planner/planner.hpp"
#include "run/run_test_support.hpp"

namespace {

using vop::Json;
using namespace vop::run;

constexpr std::uint64_t plan_tn_job_bytes = std::uint64_t{8} << 30;

// The first all zeros, the rest seeded.
Json plan_tn_amplitudes(std::uint32_t n, int count) {
    Json out = Json::array({std::string(n, '0')});
    std::uint64_t state = 5;
    while (static_cast<int>(out.size()) < count) {
        std::string bits;
        for (std::uint32_t q = 0; q < n; ++q) bits += (vop::splitmix64_next(state) & 1) != 0 ? '1' : '0';
        out.push_back(bits);
    }
    return out;
}

CircuitJob plan_tn_job(const Json& request) {
    CircuitJob job = run_test::job_of(request["qasm"].get<std::string>());
    for (const Json& bits : request["amplitudes"]) job.amplitudes.push_back(bits.get<std::string>());
    job.options = request.value("options", Json::object());
    return job;
}

std::string plan_tn_ghz(int n) {
    std::string qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(n) + "] q; h q[0];";
    for (int i = 0; i + 1 < n; ++i) qasm += " cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "];";
    return qasm;
}

// Jobs the plan takes, run: the plan's work past its search covers the run's own count of
// multiply-adds, at the plan's units for one.
TEST(PlanTensorNetwork, CountedContractionsCoverTheRun) {
    const struct {
        const char* name;
        std::string qasm;
        std::uint32_t qubits;
    } cases[] = {
        {"4x4 grid, 8 layers", grid_program::grid_qasm(4, 8), 16},
        {"5x5 grid, 6 layers", grid_program::grid_qasm(5, 6), 25},
        {"GHZ of 60 qubits", plan_tn_ghz(60), 60},
    };
    for (const auto& c : cases) {
        const Json request{{"qasm", c.qasm},
                           {"method", "tensor_network"},
                           {"amplitudes", plan_tn_amplitudes(c.qubits, 3)},
                           {"options", {{"path_restarts", 1}}}};
        auto run = vop::planner::run_planned_job(request, plan_tn_job_bytes);
        ASSERT_TRUE(run) << c.name << ": " << run.error();
        ASSERT_EQ(run->plan.method, "tensor_network") << c.name;
        const double flops = run->result["contraction_flops"].get<double>();
        EXPECT_GE(flops, 3.0) << c.name;
        const std::uint64_t search = tensor_network_work(plan_tn_job(request));
        ASSERT_GE(run->plan.work, search) << c.name;
        EXPECT_GE(static_cast<double>(run->plan.work - search),
                  flops * static_cast<double>(tensor_network_units_per_multiply_add))
            << c.name;
        EXPECT_LE(run->plan.work, tensor_network_work_limit) << c.name;
    }
}

// GHZ-60's amplitudes by the contraction: 1/sqrt(2) at all zeros and all ones, 0 elsewhere.
TEST(PlanTensorNetwork, GhzAmplitudesRun) {
    auto run = vop::planner::run_planned_job({{"qasm", plan_tn_ghz(60)},
                                              {"method", "tensor_network"},
                                              {"amplitudes", {std::string(60, '0'), std::string(60, '1'), std::string(30, '0') + std::string(30, '1')}}},
                                             plan_tn_job_bytes);
    ASSERT_TRUE(run) << run.error();
    const Json& amplitudes = run->result["amplitudes"];
    ASSERT_EQ(amplitudes.size(), 3u);
    const double expected[] = {1.0 / std::sqrt(2.0), 1.0 / std::sqrt(2.0), 0.0};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(amplitudes[k]["re"].get<double>(), expected[k], 1e-12) << k;
        EXPECT_NEAR(amplitudes[k]["im"].get<double>(), 0.0, 1e-12) << k;
    }
}

// A 7x7 grid of 15 layers, one search restart: its search is within the limit at 1, 3 and 64
// amplitudes, but one amplitude's contraction passes it (its run reports 85,076,307,848
// multiply-adds, about a minute, too slow for a test), so the plan refuses, having counted the
// contraction of the first amplitude only; auto then takes another method.
TEST(PlanTensorNetwork, GridPastTheLimitIsRefusedNamingTheBound) {
    const std::string qasm = grid_program::grid_qasm(7, 15);
    const std::uint64_t gates = 15 * 49 + 15 * 21, tensors = gates + 98;
    const std::uint64_t search = 64 * tensors * tensors * ((tensors + 31) / 32) + gates;
    for (const int count : {1, 3, 64}) {
        const Json request{{"qasm", qasm},
                           {"method", "tensor_network"},
                           {"amplitudes", plan_tn_amplitudes(49, count)},
                           {"options", {{"path_restarts", 1}}}};
        const CircuitJob job = plan_tn_job(request);
        ASSERT_EQ(tensor_network_work(job), count * search);
        const TnContractionBound first = tensor_network_contraction_bound(job, 0.0);
        ASSERT_EQ(first.amplitudes, 1u);
        EXPECT_GE(first.multiply_adds, 85076307848.0);
        const std::uint64_t work =
            count * search + static_cast<std::uint64_t>(std::ceil(first.multiply_adds)) * tensor_network_units_per_multiply_add;
        ASSERT_GT(work, tensor_network_work_limit);
        auto refused = vop::planner::plan_job_request(request, plan_tn_job_bytes);
        ASSERT_FALSE(refused) << count;
        EXPECT_EQ(refused.error(), "the contraction-order search for " + std::to_string(count) + " amplitude(s) of " +
                                       std::to_string(gates) + " gates and " +
                                       (count == 1 ? "their contractions" : "the contractions of the first 1") +
                                       " are more tensor_network work than one job may take (" + std::to_string(work) +
                                       ", at most 250000000000); ask for fewer amplitudes or a shallower circuit [J011]");
        // Auto takes a method that plans the job, or refuses it, saying why tensor_network did not.
        Json chosen = request;
        chosen.erase("method");
        auto plan = vop::planner::plan_job_request(chosen, plan_tn_job_bytes);
        if (plan) {
            EXPECT_NE(plan->method, "tensor_network") << count;
        }
        const std::string said = plan ? plan->why : plan.error();
        EXPECT_NE(said.find("tensor_network: the contraction-order search for " + std::to_string(count) + " amplitude(s)"),
                  std::string::npos)
            << said;
    }
}

}  // namespace
