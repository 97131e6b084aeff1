// The stabilizer_rank and cutrank methods through the built executable's worker mode, named and
// under the automatic choice.
#include <gtest/gtest.h>

#include <cmath>
#include <string>


#include "main/worker.hpp"
#include "worker_exe.hpp"

namespace vop::desktop {
namespace {

// The request travels through a pipe to a separate process under a 1 GiB budget. A nonzero exit
// status is recorded as a failure there, yet the parsed output is still returned, so the tests
// check for "result" before reading it.
Json worker_run(const Json& request) { return test::worker_answer_of_request(request); }

constexpr const char* bell_pair = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; h q[0]; cx q[0], q[1];";

// On a Bell pair, measurement gives 00 or 11, so other keys are errors and the counts must add up
// to the 1000 shots. How they split is left open, as the draw is random.
TEST(WorkerNearClifford, CutrankCountsAndRefusal) {
    const Json a = worker_run({{"qasm", "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;"},
                               {"method", "cutrank"},
                               {"shots", 1000}});
    ASSERT_TRUE(a.contains("result")) << a.dump();
    EXPECT_EQ(a["plan"]["why"],
              "Clifford circuit then one layer of one-qubit gates on 2 qubits: summed exactly by cut-rank, the widest cut "
              "1 bits, the table in double precision");
    EXPECT_EQ(a["result"]["accuracy"]["class"], "exact");
    EXPECT_EQ(a["result"]["accuracy"]["max_cut"], 1);
    std::uint64_t total = 0;
    for (const auto& [key, value] : a["result"]["counts"].items()) {
        EXPECT_TRUE(key == "00" || key == "11") << key;
        total += value.get<std::uint64_t>();
    }
    EXPECT_EQ(total, 1000u);
    // 4097 qubits is one past the limit. The whole answer is compared, so neither a plan nor a
    // result may stand beside the error.
    const Json wide = worker_run({{"qasm", "OPENQASM 3.0; qubit[4097] q; h q[0];"}, {"method", "cutrank"}, {"shots", 1}});
    EXPECT_EQ(wide, (Json{{"error", "cutrank holds at most 4096 qubits [J011]"}}));
}

// Fixes the order of bits in a key: x on q[0] gives amplitude 1 to "01" and 0 to "10", so q[0] is
// the rightmost character.
TEST(WorkerNearClifford, CutrankAmplitudes) {
    const Json a = worker_run({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; x q[0];"},
                               {"method", "cutrank"},
                               {"amplitudes", {"01", "10"}}});
    ASSERT_TRUE(a.contains("result")) << a.dump();
    EXPECT_NEAR(a["result"]["amplitudes"][0]["re"].get<double>(), 1.0, 1e-12);
    EXPECT_NEAR(a["result"]["amplitudes"][0]["im"].get<double>(), 0.0, 1e-12);
    EXPECT_NEAR(a["result"]["amplitudes"][1]["re"].get<double>(), 0.0, 1e-12);
    EXPECT_FALSE(a["result"].contains("global_phase"));
}

// The same amplitudes are asked for twice: summed exactly, then estimated from 1000 drawn branches
// because the request sets "terms". The accuracy class has to tell the two apart.
TEST(WorkerNearClifford, StabilizerRankExactAndSampled) {
    const Json exact = worker_run({{"qasm", bell_pair}, {"method", "stabilizer_rank"}, {"amplitudes", {"00", "11", "01"}}});
    ASSERT_TRUE(exact.contains("result")) << exact.dump();
    EXPECT_EQ(exact["result"]["accuracy"]["class"], "exact");
    // A Bell pair has no T gate, so a single stabilizer term holds the whole state.
    EXPECT_EQ(exact["result"]["accuracy"]["t_count"], 0);
    EXPECT_EQ(exact["result"]["accuracy"]["terms"], 1);
    // In the order asked, 00 and 11 each have amplitude sqrt(1/2), about 0.7071, and 01 has 0.
    const double want[] = {std::sqrt(0.5), std::sqrt(0.5), 0.0};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(exact["result"]["amplitudes"][i]["re"].get<double>(), want[i], 1e-12);

    const Json request{{"qasm", bell_pair}, {"method", "stabilizer_rank"}, {"amplitudes", {"00", "11", "01"}},
                       {"options", {{"terms", 1000}}}};
    Json sampled = worker_run(request);
    ASSERT_TRUE(sampled.contains("result")) << sampled.dump();
    EXPECT_EQ(sampled["plan"]["why"],
              "Clifford+T circuit with 0 T gates on 2 qubits: 1000 of its stabilizer branches drawn, the bound holding "
              "with probability 0.95");
    EXPECT_EQ(sampled["result"]["accuracy"]["class"], "estimate");
    EXPECT_TRUE(sampled["result"]["accuracy"].contains("bound"));
    EXPECT_EQ(sampled["result"]["accuracy"]["confidence"], 0.95);
    // The request names no seed, and a second process must still draw the same branches and give
    // the same estimate.
    Json again = worker_run(request);
    // The elapsed time may differ between two runs, so it is taken out before the whole results
    // are compared.
    sampled["result"].erase("elapsed_ms");
    again["result"].erase("elapsed_ms");
    EXPECT_EQ(sampled["result"]["amplitudes"], again["result"]["amplitudes"]);
    EXPECT_EQ(sampled["result"], again["result"]);
}

// Neither request names a method, so plan.method shows the automatic choice. Both are too wide for
// a full state vector in 1 GiB: at 16 bytes per amplitude, 30 qubits would take 16 GiB and 40
// qubits 16 TiB.
TEST(WorkerNearClifford, AutoChoosesThem) {
    std::string chain = "h q[0];";
    // i runs from 0 to 38, giving cx q[0], q[1] up to cx q[38], q[39]. The chain entangles all 40
    // qubits, yet a cut between neighbours carries one bit, which is the width the plan must
    // report.
    for (int i = 0; i < 39; ++i) chain += " cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "];";
    const Json counts = worker_run({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[40] q; bit[40] c; " + chain +
                                                 " rx(0.3) q; c = measure q;"},
                                    {"shots", 100}});
    ASSERT_TRUE(counts.contains("result")) << counts.dump();
    EXPECT_EQ(counts["plan"]["method"], "cutrank");
    EXPECT_TRUE(counts["plan"]["why"].get<std::string>().starts_with(
        "Clifford circuit then one layer of one-qubit gates on 40 qubits: summed exactly by cut-rank, the widest cut 1 bits"));
    std::uint64_t total = 0;
    // The keys go unchecked here: rx(0.3) on every qubit lets outcomes other than all zeros and
    // all ones appear. The total must still equal the shots.
    for (const auto& [key, value] : counts["result"]["counts"].items()) total += value.get<std::uint64_t>();
    EXPECT_EQ(total, 100u);

    // One T gate makes the circuit non-Clifford, and a single amplitude is asked for instead of
    // counts.
    const Json amplitude = worker_run({{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[30] q; h q; t q[0]; cx q[0], q[1];"},
                                       {"amplitudes", {std::string(30, '0')}}});
    ASSERT_TRUE(amplitude.contains("result")) << amplitude.dump();
    EXPECT_EQ(amplitude["plan"]["method"], "stabilizer_rank");
    EXPECT_TRUE(amplitude["plan"]["why"].get<std::string>().starts_with(
        "Clifford+T circuit with 1 T gates on 30 qubits: the exact sum of its stabilizer branches"));
    // h on 30 qubits gives each basis state 2^(-30/2) = 2^-15, about 3.05e-5. For the all-zero
    // state t adds no phase and cx changes nothing, so the value stands. The tolerance is tiny
    // because the amplitude is: 1e-17 is about 3e-13 of it.
    EXPECT_NEAR(amplitude["result"]["amplitudes"][0]["re"].get<double>(), std::ldexp(1.0, -15), 1e-17);
}

}  // namespace
}  // namespace vop::desktop
