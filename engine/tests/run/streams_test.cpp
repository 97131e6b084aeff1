// The seeded streams, pinned: a change to any of them changes what a seed reproduces, so it must
// fail here first. The figures were computed once and checked against the law each samples.
#include <gtest/gtest.h>

#include "planner/planner.hpp"
#include "run/counts.hpp"
#include "run/stabilizer.hpp"
#include "sim/statevector/state.hpp"

namespace {

using namespace vop;

TEST(SeededStreams, TheNoiselessStabilizerStreamAndItsSeedConstant) {
    // 64 unit generators: each shot's outcome is one whole draw. The seed that cancels the
    // stream's constant starts SplitMix64 from 0, whose first outputs are public figures.
    OutcomeSampler law;
    law.offset = {0};
    for (int i = 0; i < 64; ++i) law.basis.push_back({std::uint64_t{1} << i});
    law.measured = 64;
    const auto tallies = run::sample_affine_outcomes(law, 3, 0x7AB1EA005EED0001ull);
    const std::map<std::vector<std::uint64_t>, std::uint64_t> want = {
        {{0xE220A8397B1DCDAFull}, 1}, {{0x6E789E6AA1B965F4ull}, 1}, {{0x06C45D188009454Full}, 1}};
    EXPECT_EQ(tallies, want);
}

TEST(SeededStreams, TheStateVectorDrawsAndTheCountsSampler) {
    // Seed 1: SplitMix64's first output from 1 is 0x910A2DEC89025CC1, its top 53 bits u = 0.5665...
    const std::vector<SvDraw> draws = sv_draws(4, 1);
    ASSERT_EQ(draws.size(), 4u);
    const double u[] = {0.44435921705577214, 0.56656157517228101, 0.74578175726270124, 0.97100275358679622};
    const std::uint64_t index[] = {3, 0, 1, 2};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(draws[k].u, u[k]) << k;
        EXPECT_EQ(draws[k].index, index[k]) << k;
    }
    const std::vector<double> p = {0.1, 0.4, 0.2, 0.3};
    EXPECT_EQ(run::sample_counts(p, 12, 7), (std::vector<std::uint64_t>{0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 3}));
}

// Whole jobs at seed 7, each answer pinned member by member.
TEST(SeededStreams, EveryMethodsAnswerAtAFixedSeed) {
    const std::string head = "OPENQASM 3.0; include \"stdgates.inc\"; ";
    const std::string mid_circuit =
        "qubit[2] q; bit[2] c; h q[0]; c[0] = measure q[0]; reset q[0]; h q[0]; cx q[0], q[1]; c[1] = measure q[1];";
    struct Case {
        const char* what;
        std::string program;
        Json members;
        const char* member;  // the member pinned
        const char* want;
    } cases[] = {
        // P(q[0] = 1) = sin^2(0.45) = 0.189, q[1] even.
        {"state-vector counts", "qubit[2] q; bit[2] c; ry(0.9) q[0]; h q[1]; c = measure q;",
         {{"shots", 1000}, {"method", "statevector"}}, "counts", R"({"00":429,"10":395,"01":89,"11":87})"},
        // P(0) = cos^2(pi/8) = 0.854.
        {"exact counts", "qubit[2] q; bit[2] c; h q[0]; t q[0]; h q[0]; cx q[0], q[1]; c = measure q;",
         {{"shots", 1000}, {"method", "exact"}}, "counts", R"({"00":867,"11":133})"},
        {"noiseless stabilizer counts", "qubit[3] q; bit[3] c; h q[0]; cx q[0], q[1]; h q[2]; c = measure q;",
         {{"shots", 1000}, {"method", "stabilizer"}}, "counts", R"({"011":262,"100":248,"000":247,"111":243})"},
        // Three frame batches of up to 8192 shots; only the readout flips a Bell pair's parity
        // (2 x 0.05 x 0.95 = 0.095).
        {"noisy stabilizer counts", "qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;",
         {{"shots", 20000}, {"method", "stabilizer"}, {"noise", {{"depolarizing_1q", 0.1}, {"readout", 0.05}}}},
         "counts", R"({"11":9056,"00":9039,"10":984,"01":921})"},
        // 10000 frames in two batches; 8 of the 15 Paulis flip each: 1 - 2 x 0.2 x 8/15 = 0.787.
        {"noisy stabilizer expectations", "qubit[2] q; h q[0]; cx q[0], q[1];",
         {{"observables", {"Z0 Z1", "X0 X1"}}, {"method", "stabilizer"}, {"noise", {{"depolarizing_2q", 0.2}}}},
         "expectations",
         R"([{"observable":"Z0 Z1","coeff":1.0,"value":0.7834,"stderr":0.006215489299381271},)"
         R"({"observable":"X0 X1","coeff":1.0,"value":0.7836,"stderr":0.0062129674147229875}])"},
        // Of the 15 Paulis after cx, 8 flip the pair's parity: 0.2 x 8/15 = 0.1067; the readout flips
        // it again with 2 x 0.05 x 0.95 = 0.095, so an odd pair comes out with 0.1814 (here 0.1853).
        {"trajectories counts", "qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;",
         {{"shots", 4000}, {"method", "trajectories"}, {"noise", {{"depolarizing_2q", 0.2}, {"readout", 0.05}}}},
         "counts", R"({"11":1672,"00":1587,"10":379,"01":362})"},
        // The density matrix of the same channels (damping after each gate on each of its qubits)
        // gives Z0 Z1 = 0.7588 and Z0 = 0.6582, within 1.2 and 0.6 standard errors.
        {"trajectories expectations", "qubit[2] q; rx(0.7) q[0]; cx q[0], q[1];",
         {{"shots", 2000}, {"observables", {"Z0 Z1", "Z0"}}, {"method", "trajectories"},
          {"noise", {{"depolarizing_2q", 0.2}, {"amplitude_damping", 0.1}}}},
         "expectations",
         R"([{"observable":"Z0 Z1","coeff":1.0,"value":0.7410000000000001,"stderr":0.015019064090117986},)"
         R"({"observable":"Z0","coeff":1.0,"value":0.651474550715007,"stderr":0.01131897895116132}])"},
        {"mid-circuit state-vector counts", mid_circuit, {{"shots", 500}, {"method", "statevector"}}, "counts",
         R"({"11":145,"10":127,"00":120,"01":108})"},
        {"mid-circuit stabilizer counts", mid_circuit, {{"shots", 500}, {"method", "stabilizer"}}, "counts",
         R"({"11":145,"10":127,"00":120,"01":108})"},
    };
    for (const Case& c : cases) {
        Json request = c.members;
        request["qasm"] = head + c.program;
        request["seed"] = 7;
        auto run = planner::run_planned_job(request, std::uint64_t{1} << 30);
        ASSERT_TRUE(run) << c.what << ": " << run.error();
        ASSERT_TRUE(run->result.contains(c.member)) << c.what;
        EXPECT_EQ(run->result[c.member].dump(), c.want) << c.what;
    }
}

}  // namespace
