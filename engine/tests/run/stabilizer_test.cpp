// The stabilizer arm: exact runs from the tableau, noisy runs by Pauli frames.
#include "run/stabilizer.hpp"

#include <cmath>
#include <map>

#include "core/splitmix.hpp"
#include "run/run_test_support.hpp"

namespace {

using namespace vop::run;

// Runs jobs through the registered stabilizer method and checks counts, expectation values, member
// order and error texts. Without noise the outcomes form an affine set: an offset XORed with a
// random choice of generators, which sample_affine_outcomes draws. With a noise model the method
// follows the gate and noise steps of noisy_steps_of and reports estimates. End-to-end tests go
// through run_stab, which keeps only a pointer to the job, so the job must outlive the call. The
// sampler tests call it directly and compare it with a plain shot-by-shot loop that must consume
// the random stream identically.
vop::Status run_stab(const CircuitJob& job, vop::Json& result) {
    RunInput input;
    input.job = &job;
    return find_circuit_method("stabilizer")->run(input, Plan{}, result);
}

constexpr const char* stabilizer_bell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

TEST(StabilizerRun, BellPairIsExact) {
    auto job = run_test::job_of(stabilizer_bell, 1000);
    job.observables.push_back({"Z0 Z1", 1.0, {{0, 'Z'}, {1, 'Z'}}});
    // X0 is 0 on a Bell pair, and 0 times a negative coefficient is -0.0 in floating point. The
    // coefficient is negative so that the check on the printed value can see the sign.
    job.observables.push_back({"X0", -2.0, {{0, 'X'}}});
    vop::Json result = vop::Json::object();
    ASSERT_TRUE(run_stab(job, result).ok());
    EXPECT_EQ(result["accuracy"].dump(), R"({"class":"exact"})");
    const auto& counts = result["counts"];
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts["00"].get<int>() + counts["11"].get<int>(), 1000);
    // The dimension is the number of independent random bits in an outcome. A Bell pair has one,
    // hence 2^1 = 2 different texts.
    EXPECT_EQ(result["outcome_dimension"], 1);
    EXPECT_EQ(result["expectations"][0].dump(), R"({"observable":"Z0 Z1","coeff":1.0,"value":1.0})");
    EXPECT_EQ(result["expectations"][1]["value"].dump(), "0.0");  // never -0.0
    std::vector<std::string> keys;
    for (auto it = result.begin(); it != result.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"accuracy", "counts", "distinct_outcomes", "omitted_shots",
                                              "outcome_dimension", "expectations"}));
}

TEST(StabilizerRun, NoShotsNoCountsAndNoObservablesNoExpectations) {
    auto job = run_test::job_of(stabilizer_bell, 0);
    job.observables.push_back({"Z0", 1.0, {{0, 'Z'}}});
    vop::Json result = vop::Json::object();
    ASSERT_TRUE(run_stab(job, result).ok());
    // With zero shots the counts, their totals and the outcome dimension are all left out; the
    // expectation value is exact and needs no shots.
    EXPECT_EQ(result.dump(), R"({"accuracy":{"class":"exact"},"expectations":[{"observable":"Z0","coeff":1.0,"value":0.0}]})");

    auto counts_only = run_test::job_of(stabilizer_bell, 10);
    vop::Json plain = vop::Json::object();
    ASSERT_TRUE(run_stab(counts_only, plain).ok());
    EXPECT_FALSE(plain.contains("expectations"));
}

TEST(StabilizerRun, OutcomeTextsFollowTheClassicalBits) {
    // The highest classical bit stands leftmost. c[2] receives the 1 of q[0], c[0] the 0 of q[1],
    // and c[1] is never measured and stays 0, which gives "100". Nothing is random, so the
    // dimension is 0.
    auto job = run_test::job_of("OPENQASM 3.0; qubit[3] q; bit[3] c; x q[0]; c[2] = measure q[0]; c[0] = measure q[1];", 6);
    vop::Json result = vop::Json::object();
    ASSERT_TRUE(run_stab(job, result).ok());
    EXPECT_EQ(result["counts"].dump(), R"({"100":6})");
    EXPECT_EQ(result["outcome_dimension"], 0);
}

TEST(StabilizerRun, NoisyRunsEstimate) {
    // The two x gates after the pair is made carry the one-qubit noise onto qubit 0.
    auto job = run_test::job_of(
        "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; x q[0]; x q[0]; c = measure q;", 20000);
    job.noise = NoiseModel{};
    job.noise->depolarizing_1q = 0.3;
    job.observables.push_back({"Z0 Z1", -2.0, {{0, 'Z'}, {1, 'Z'}}});
    vop::Json result = vop::Json::object();
    ASSERT_TRUE(run_stab(job, result).ok());
    EXPECT_EQ(result["accuracy"]["class"], "estimate");
    EXPECT_EQ(result["accuracy"]["shots"], 20000);
    EXPECT_FALSE(result.contains("outcome_dimension"));
    std::uint64_t total = 0;
    for (auto it = result["counts"].begin(); it != result["counts"].end(); ++it) total += it.value().get<std::uint64_t>();
    EXPECT_EQ(total, 20000u);
    EXPECT_EQ(result["counts"].size(), 4u);
    const auto& e = result["expectations"][0];
    // Two of the three Paulis, X and Y, flip the parity, so each x gate flips it with 0.3 * 2/3 =
    // 0.2. An odd number of flips from two gates has probability 2 * 0.2 * 0.8 = 0.32. Noise after
    // h does not change the parity of the pair, and cx has no one-qubit noise. The expected value
    // is -2 * 0.36 = -0.72.
    EXPECT_NEAR(e["value"].get<double>(), -2.0 * (1 - 2 * 0.32), 0.05);
    EXPECT_GT(e["stderr"].get<double>(), 0.0);

    // All four probabilities 0: still the noisy road, every frame trivial.
    job.noise = NoiseModel{};
    vop::Json quiet = vop::Json::object();
    ASSERT_TRUE(run_stab(job, quiet).ok());
    // Each frame gives parity 1, so the mean is exactly -2 with no spread, and the two odd texts
    // disappear from the counts. The standard error is still written, which an exact run does not
    // do.
    EXPECT_EQ(quiet["expectations"][0]["value"], -2.0);
    EXPECT_EQ(quiet["expectations"][0]["stderr"], 0.0);
    EXPECT_EQ(quiet["counts"].size(), 2u);
}

TEST(StabilizerRun, NoiseStepsByOperation) {
    NoiseModel noise;
    noise.depolarizing_1q = 0.1;
    noise.dephasing = 0.2;
    const std::vector<vop::qasm::CliffordGateOps> ops = {
        {{{vop::CliffordOp::H, 0, 0}}, {0}},
        {{{vop::CliffordOp::Cx, 0, 1}}, {0, 1}},
    };
    // The order matters: noise follows the gate it belongs to, and a channel whose probability is
    // 0 produces no step at all.
    const auto steps = noisy_steps_of(ops, noise);
    std::vector<int> kinds;
    for (const auto& s : steps) kinds.push_back(static_cast<int>(s.kind));
    // h: gate, depolarizing_1q, dephasing; cx without p2: gate, dephasing on each qubit.
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 3, 0, 3, 3}));
    // Now cx gains a single two-qubit step, placed between the gate and the dephasing of its two
    // qubits. The steps of h stay the same.
    noise.depolarizing_2q = 0.05;
    kinds.clear();
    for (const auto& s : noisy_steps_of(ops, noise)) kinds.push_back(static_cast<int>(s.kind));
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 3, 0, 2, 3, 3}));
}

TEST(StabilizerRun, AffineShotsUseOneDrawPer64Generators) {
    vop::OutcomeSampler law;
    // The generators toggle bits 0 and 1 while the offset fixes bit 2 at 1, so the possible
    // outcomes are 4, 5, 6 and 7.
    law.offset = {0b100};
    law.basis = {{0b001}, {0b010}};
    law.measured = 3;
    const auto tallies = sample_affine_outcomes(law, 4000, 9);
    std::uint64_t total = 0;
    for (const auto& [outcome, count] : tallies) {
        EXPECT_EQ(outcome[0] & 0b100, 0b100u);
        total += count;
    }
    EXPECT_EQ(tallies.size(), 4u);
    EXPECT_EQ(total, 4000u);
    vop::OutcomeSampler none;
    // With no words and no generators there is just one outcome, the empty one, and it must hold
    // all five shots.
    none.offset = {};
    EXPECT_EQ(sample_affine_outcomes(none, 5, 1).begin()->second, 5u);
}

TEST(StabilizerRun, AffineShotsAreTheGeneratorsOfEachDrawBitOneByOne) {
    // The generator counts lie on and next to multiples of 8 and 64, where grouped handling and
    // the change to a new draw can go wrong. With 0 generators each shot is the offset itself.
    for (std::size_t rows : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 65u, 130u}) {
        std::uint64_t s = rows + 1;
        vop::OutcomeSampler law;
        // 136 positions fill two words and 8 bits of a third. The mask keeps the unused high bits
        // clear in the offset, and in the generators below, so that they cannot make outcomes
        // differ.
        law.offset = {vop::splitmix64_next(s), vop::splitmix64_next(s), vop::splitmix64_next(s) & 0xFF};
        for (std::size_t i = 0; i < rows; ++i) {
            law.basis.push_back({vop::splitmix64_next(s), vop::splitmix64_next(s), vop::splitmix64_next(s) & 0xFF});
        }
        law.measured = 136;
        // The definition: bit i % 64 of the shot's draw i / 64 picks generator i.
        std::map<std::vector<std::uint64_t>, std::uint64_t> expected;
        // The stream has to start from the same seed and constant as the sampler's, since whole
        // tallies are compared and not just their distribution.
        std::uint64_t stream = 21 ^ 0x7AB1EA005EED0001ull;
        for (int shot = 0; shot < 300; ++shot) {
            std::vector<std::uint64_t> outcome = law.offset;
            std::uint64_t draw = 0;
            for (std::size_t i = 0; i < rows; ++i) {
                // A new draw is taken at generators 0, 64 and 128. With 65 generators a shot takes
                // two draws, and generator 64 is picked by bit 0 of the second.
                if (i % 64 == 0) draw = vop::splitmix64_next(stream);
                if (!((draw >> (i % 64)) & 1)) continue;
                for (std::size_t k = 0; k < outcome.size(); ++k) outcome[k] ^= law.basis[i][k];
            }
            ++expected[outcome];
        }
        EXPECT_EQ(sample_affine_outcomes(law, 300, 21), expected) << rows;
    }
}

TEST(StabilizerRun, AffineShotsAcrossBlockEdgesAreTheDefinitions) {
    // Shot counts around the 64- and 256-shot blocks, on a sparse law (a few bits a generator)
    // and a dense one (every generator on half the positions), 200 generators over 300 positions.
    for (bool dense : {false, true}) {
        std::uint64_t s = dense ? 5 : 6;
        vop::OutcomeSampler law;
        law.measured = 300;
        law.offset.assign(5, 0);
        for (int k = 0; k < 5; ++k) law.offset[k] = vop::splitmix64_next(s);
        // 300 = 4 * 64 + 44, so only the low 44 bits of the fifth word are positions.
        law.offset[4] &= (std::uint64_t{1} << 44) - 1;
        for (std::size_t i = 0; i < 200; ++i) {
            std::vector<std::uint64_t> v(5, 0);
            if (dense) {
                for (auto& w : v) w = vop::splitmix64_next(s);
                v[4] &= (std::uint64_t{1} << 44) - 1;
            } else {
                for (int b = 0; b < 3; ++b) {
                    const std::uint64_t t = vop::splitmix64_next(s) % 300;
                    // The three positions may coincide. OR then leaves a generator with fewer
                    // bits, but never with none.
                    v[t / 64] |= std::uint64_t{1} << (t % 64);
                }
            }
            law.basis.push_back(std::move(v));
        }
        for (std::uint64_t shots : {1u, 63u, 64u, 255u, 256u, 257u, 700u}) {
            std::map<std::vector<std::uint64_t>, std::uint64_t> expected;
            // The stream restarts for each shot count, so the shots of a shorter run are the first
            // shots of a longer one.
            std::uint64_t stream = 3 ^ 0x7AB1EA005EED0001ull;
            for (std::uint64_t shot = 0; shot < shots; ++shot) {
                std::vector<std::uint64_t> outcome = law.offset;
                std::uint64_t draw = 0;
                for (std::size_t i = 0; i < law.basis.size(); ++i) {
                    if (i % 64 == 0) draw = vop::splitmix64_next(stream);
                    if (!((draw >> (i % 64)) & 1)) continue;
                    for (std::size_t k = 0; k < outcome.size(); ++k) outcome[k] ^= law.basis[i][k];
                }
                ++expected[outcome];
            }
            EXPECT_EQ(sample_affine_outcomes(law, shots, 3), expected) << dense << " " << shots;
        }
    }
}

TEST(StabilizerRun, CountsOfPermutedBitsAreTheReversedTexts) {
    // 70 qubits in a noisy chain: the texts of c[i] = measure q[i] read backwards are those of
    // c[69 - i] = measure q[i], shot for shot, on both the exact and the noisy road.
    std::string gates = "OPENQASM 3.0; qubit[70] q; bit[70] c; h q[0];";
    for (int i = 0; i + 1 < 70; ++i) gates += " cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "]; h q[" + std::to_string(i) + "];";
    std::string direct = gates, reversed = gates;
    for (int i = 0; i < 70; ++i) {
        // Both programs measure the qubits in the same order and differ only in the target bit.
        // Random choices therefore fall on the same qubits, and q[0] is the rightmost character in
        // one text and the leftmost in the other. Seventy bits also take the outcome past one
        // 64-bit word.
        direct += " c[" + std::to_string(i) + "] = measure q[" + std::to_string(i) + "];";
        reversed += " c[" + std::to_string(69 - i) + "] = measure q[" + std::to_string(i) + "];";
    }
    for (bool noisy : {false, true}) {
        // Neither job sets a seed, so both run on the default one. Different seeds would break the
        // shot-for-shot match.
        auto a = run_test::job_of(direct.c_str(), 300);
        auto b = run_test::job_of(reversed.c_str(), 300);
        if (noisy) {
            a.noise = NoiseModel{};
            a.noise->depolarizing_2q = 0.01;
            b.noise = a.noise;
        }
        vop::Json ra = vop::Json::object(), rb = vop::Json::object();
        ASSERT_TRUE(run_stab(a, ra).ok());
        ASSERT_TRUE(run_stab(b, rb).ok());
        std::map<std::string, std::uint64_t> turned;
        for (auto it = rb["counts"].begin(); it != rb["counts"].end(); ++it) {
            turned[std::string(it.key().rbegin(), it.key().rend())] = it.value().get<std::uint64_t>();
        }
        std::map<std::string, std::uint64_t> plain;
        for (auto it = ra["counts"].begin(); it != ra["counts"].end(); ++it) plain[it.key()] = it.value().get<std::uint64_t>();
        EXPECT_EQ(plain, turned) << noisy;
        // A handful of outcomes could agree by symmetry, so the circuit has to produce a real
        // spread for the comparison to mean something.
        EXPECT_GT(plain.size(), 10u) << noisy;
        EXPECT_EQ(ra["distinct_outcomes"], rb["distinct_outcomes"]) << noisy;
    }
}

TEST(StabilizerRun, OutcomeTextsOfWideRegistersHoldEachBitInItsPlace) {
    // X on a pseudo-random set of qubits, every qubit measured: one outcome, c[i] at text
    // position n - 1 - i, written out here bit by bit. Widths on and off the 16- and 8-bit steps.
    std::uint64_t stream = 3;
    // The stream runs on from one width to the next, so each width gets its own pattern of ones.
    for (int n : {7, 8, 15, 16, 17, 24, 31, 40, 63, 64, 65, 100, 130}) {
        std::string program = "OPENQASM 3.0; qubit[" + std::to_string(n) + "] q; bit[" + std::to_string(n) + "] c;";
        std::string expected(static_cast<std::size_t>(n), '0');
        for (int i = 0; i < n; ++i) {
            if (vop::splitmix64_next(stream) & 1) {
                program += " x q[" + std::to_string(i) + "];";
                // For n = 7, qubit 0 sets position 6, the last character, and qubit 6 sets
                // position 0.
                expected[static_cast<std::size_t>(n - 1 - i)] = '1';
            }
        }
        program += " c = measure q;";
        auto job = run_test::job_of(program.c_str(), 5);
        vop::Json result = vop::Json::object();
        ASSERT_TRUE(run_stab(job, result).ok()) << n;
        EXPECT_EQ(result["counts"].dump(), "{\"" + expected + "\":5}") << n << " bits";
    }
}

TEST(StabilizerRun, RefusalsAreTheirTexts) {
    auto t_gate = run_test::job_of("OPENQASM 3.0; qubit[1] q; t q[0];", 1);
    vop::Json result = vop::Json::object();
    // The program itself elaborates without error; it is the method that refuses the gate, and the
    // refusal comes back as a status.
    EXPECT_EQ(run_stab(t_gate, result).error(), "T is not a Clifford gate");
    auto job = run_test::job_of(stabilizer_bell, 1);
    job.observables.push_back({"Q0", 1.0, {{0, 'Q'}}});
    EXPECT_EQ(run_stab(job, result).error(), "'Q' is not a Pauli factor");
    // The bad observable is still in the job, so this also fixes the order of the checks: the
    // noise probabilities are looked at before the Pauli letters.
    job.noise = NoiseModel{};
    job.noise->readout = 1.5;
    EXPECT_EQ(run_stab(job, result).error(), "1.5 is not a probability");
}

}  // namespace
