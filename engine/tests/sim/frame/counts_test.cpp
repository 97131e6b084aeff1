/*
 * Checks the 64x64 bit transpose and the sampled outcome counts of noisy Clifford programs. Most
 * sampling tests build a list of steps, pass it through one helper that unwraps the result, and
 * compare the rows with outcomes worked out by hand; the refusal test calls the sampler directly
 * to read its errors. Bit k of an outcome belongs to position k of the measured list, not to qubit
 * k. Rows come by falling count, then by outcome, so whole vectors can be compared between thread
 * counts. Seeds are fixed, so the statistical bounds give the same verdict on each run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/frame/frame.hpp"
#include "sim/tableau/tableau_test_support.hpp"

namespace vop {
namespace {

using Words = std::vector<std::uint64_t>;

std::vector<NoisyStep> gates_of(const std::vector<CliffordGate>& gates) {
    std::vector<NoisyStep> steps;
    for (const CliffordGate& g : gates) steps.push_back(noisy_gate(g));
    return steps;
}

// A refused program is reported as a failure here and then yields no rows, so callers that index
// rows must first assert the size.
std::vector<OutcomeCount> counts(std::uint32_t n, const std::vector<NoisyStep>& steps, std::vector<std::uint32_t> measured,
                                 double readout, std::uint64_t shots, unsigned threads = 1, std::uint64_t seed = 17) {
    auto r = stabilizer_sample_batches(n, steps, measured, readout, shots, seed, threads);
    EXPECT_TRUE(r.ok()) << fmt_tableau_error(r.error());
    return r.ok() ? r.value() : std::vector<OutcomeCount>{};
}

std::uint64_t total(const std::vector<OutcomeCount>& rows) {
    std::uint64_t sum = 0;
    for (const OutcomeCount& row : rows) sum += row.count;
    return sum;
}

TEST(TransposeWords, EveryVersionTurnsSquaresAsBitByBit) {
    // Bit j of word i goes to bit i of word j; one set bit a square, then dense squares.
    const auto versions = transpose_64_words_versions();
    ASSERT_FALSE(versions.empty());
    EXPECT_EQ(versions.back(), &transpose_64_words_plain);
    for (std::size_t v = 0; v <= versions.size(); ++v) {
        // The last round is the routine the samplers call.
        const TransposeRoutine turn = v < versions.size() ? versions[v] : &transpose_64_words;
        // Restarted for each version, so all of them turn the same dense squares.
        std::uint64_t stream = 5;
        for (int square = 0; square < 64 + 40; ++square) {
            std::uint64_t a[64] = {};
            if (square < 64) {
                // The set bits lie on the antidiagonal: square 5 sets bit 58 of word 5, which must
                // land in bit 5 of word 58. A routine that mirrors about the antidiagonal instead
                // would leave the bit in place and fail.
                a[square] = std::uint64_t{1} << (63 - square);
            } else {
                for (std::uint64_t& w : a) {
                    stream = stream * 6364136223846793005ull + 1442695040888963407ull;
                    // The low bits of a multiply-and-add generator modulo 2^64 repeat with short
                    // periods, so the high bits are folded into them.
                    w = stream ^ (stream >> 31);
                }
            }
            std::uint64_t expected[64] = {};
            for (unsigned i = 0; i < 64; ++i) {
                for (unsigned j = 0; j < 64; ++j) expected[j] |= ((a[i] >> j) & 1) << i;
            }
            // The turn is made in place, so the expected square has to be built from a before this
            // call.
            turn(a);
            for (unsigned j = 0; j < 64; ++j) {
                ASSERT_EQ(a[j], expected[j]) << "version " << v << ", square " << square << ", word " << j;
            }
        }
    }
}

// A program of depolarizing noise between random Clifford gates on 12 qubits.
std::vector<NoisyStep> noisy_program() {
    std::vector<NoisyStep> steps;
    int i = 0;
    for (const CliffordGate& g : vop_test::random_clifford_gates(12, 60, 21)) {
        steps.push_back(noisy_gate(g));
        const int k = i++ % 3;
        // The two-qubit noise needs two different qubits, as a step naming one twice is refused;
        // the gate at every third place must therefore carry distinct qubit and second.
        steps.push_back(k == 0 ? noisy_depolarizing_2q(g.qubit, g.second, 0.02)
                        : k == 1 ? noisy_depolarizing_1q(g.qubit, 0.05)
                                 : noisy_dephasing(g.second, 0.1));
    }
    return steps;
}

TEST(StabilizerCounts, BellPairGivesEqualBitsWhateverTheThreads) {
    const auto bell = gates_of({{CliffordOp::H, 0, 0}, {CliffordOp::Cx, 0, 1}});
    const auto one = counts(2, bell, {0, 1}, 0.0, 20000, 1);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(total(one), 20000u);
    EXPECT_GE(one[0].count, one[1].count);
    for (const OutcomeCount& row : one) {
        EXPECT_TRUE(row.outcome == Words{0} || row.outcome == Words{3});
        // The standard deviation is sqrt(20000 * 0.5 * 0.5), about 71, so 500 is some seven
        // deviations.
        EXPECT_NEAR(static_cast<double>(row.count), 10000.0, 500.0);
    }
    // shot_batches cuts 20000 shots into three batches, so 8 and 16 threads also try more threads
    // than batches.
    for (unsigned threads : {2u, 8u, 16u}) EXPECT_EQ(counts(2, bell, {0, 1}, 0.0, 20000, threads), one) << threads;
}

TEST(StabilizerCounts, NoisyCountsDoNotDependOnTheThreads) {
    const auto steps = noisy_program();
    const std::vector<std::uint32_t> measured = {0, 3, 5, 7, 11, 2};
    const auto one = counts(12, steps, measured, 0.01, 30000, 1, 5);
    EXPECT_EQ(total(one), 30000u);
    EXPECT_GT(one.size(), 2u);
    for (unsigned threads : {2u, 3u, 8u}) EXPECT_EQ(counts(12, steps, measured, 0.01, 30000, threads, 5), one);
    EXPECT_NE(counts(12, steps, measured, 0.01, 30000, 1, 6), one);  // the seed matters
}

TEST(StabilizerCounts, CertainOutcomesAndEmptyMeasurements) {
    const auto flipped = gates_of({{CliffordOp::X, 0, 0}});
    // Qubit 0 reads 1 and qubit 1 reads 0, which packs to binary 01, the word 1.
    EXPECT_EQ(counts(2, flipped, {0, 1}, 0.0, 1000), (std::vector<OutcomeCount>{{{1}, 1000}}));
    // With nothing measured the outcome has no words, and all shots share that one empty row; the
    // readout rate has no bit to flip.
    EXPECT_EQ(counts(2, flipped, {}, 0.5, 1000), (std::vector<OutcomeCount>{{{}, 1000}}));
    // A readout rate of 1 flips both bits, turning binary 01 into 10, the word 2.
    EXPECT_EQ(counts(2, flipped, {0, 1}, 1.0, 1000), (std::vector<OutcomeCount>{{{2}, 1000}}));
    // A qubit measured twice reads the same both times unless a readout flip splits them.
    const auto spread = gates_of({{CliffordOp::H, 1, 0}});
    for (const OutcomeCount& row : counts(2, spread, {1, 1}, 0.0, 1000)) {
        EXPECT_TRUE(row.outcome == Words{0} || row.outcome == Words{3});
    }
    // Zero shots give no row at all, not a row with count 0.
    EXPECT_EQ(counts(2, spread, {1, 1}, 0.0, 0), (std::vector<OutcomeCount>{}));
}

TEST(StabilizerCounts, WideOutcomesKeepEveryPosition) {
    // A 100-qubit GHZ state measured on 150 positions (three words), some twice, out of order.
    std::vector<CliffordGate> gates = {{CliffordOp::H, 0, 0}};
    for (std::uint32_t q = 1; q < 100; ++q) gates.push_back({CliffordOp::Cx, q - 1, q});
    gates.push_back({CliffordOp::X, 50, 0});  // qubit 50 reads the opposite of the others
    std::vector<std::uint32_t> measured;
    // 37 shares no factor with 100, so positions 0 to 99 visit each qubit once and 100 to 149
    // repeat the first fifty. Qubit 50 comes up only at position 50, since 50 * 37 = 1850.
    for (std::uint32_t i = 0; i < 150; ++i) measured.push_back((i * 37) % 100);
    Words ones(3, 0);
    for (std::uint32_t i = 0; i < 150; ++i) {
        if (measured[i] != 50) ones[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    // The other branch of the state is the complement of ones within the 150 positions. The 42
    // bits of the last word past position 149 must stay clear in both.
    Words zeros(3, 0);
    for (std::uint32_t i = 0; i < 150; ++i) {
        if (measured[i] == 50) zeros[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    // 9000 shots make a batch of 8192 and one of 808, so rows from two batches have to merge.
    const auto rows = counts(100, gates_of(gates), measured, 0.0, 9000, 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(total(rows), 9000u);
    for (const OutcomeCount& row : rows) EXPECT_TRUE(row.outcome == ones || row.outcome == zeros);
}

TEST(StabilizerCounts, NoiseAndReadoutRates) {
    // depolarizing_1q flips Z on |0> two thirds of the time: 1 with probability 0.2.
    const std::vector<NoisyStep> noisy = {noisy_depolarizing_1q(0, 0.3)};
    const auto rows = counts(1, noisy, {0}, 0.0, 100000, 4);
    ASSERT_EQ(rows.size(), 2u);
    // The rarer outcome comes second because rows are ordered by falling count.
    EXPECT_EQ(rows[1].outcome, Words{1});
    EXPECT_NEAR(static_cast<double>(rows[1].count) / 100000, 0.2, 0.005);
    // No steps at all: the qubit stays in |0>, so any 1 comes from the readout flip alone.
    const auto read = counts(1, {}, {0}, 0.1, 100000, 4);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_NEAR(static_cast<double>(read[1].count) / 100000, 0.1, 0.005);
}

TEST(StabilizerCounts, EqualCountsInOutcomeOrder) {
    // Two free qubits and four shots: ties come up for some seeds.
    const auto spread = gates_of({{CliffordOp::H, 0, 0}, {CliffordOp::H, 1, 0}});
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        const auto rows = counts(2, spread, {0, 1}, 0.0, 4, 1, seed);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // The outcome comparison is strict, so the same outcome listed twice with equal counts
            // would fail too.
            EXPECT_TRUE(rows[i - 1].count > rows[i].count ||
                        (rows[i - 1].count == rows[i].count && rows[i - 1].outcome < rows[i].outcome));
        }
    }
}

TEST(StabilizerCounts, RefusalsInTheirOrder) {
    struct Case {
        std::vector<NoisyStep> steps;
        std::vector<std::uint32_t> measured;
        double readout;
        const char* message;
    };
    // Most cases hold several faults and the message shows which is met first: noise steps, then
    // the readout rate, then gate qubits, then measured qubits. In the second case 3.0 wins over
    // both -0.5 and qubit 9.
    const Case cases[] = {
        {{noisy_gate({CliffordOp::H, 9, 0})}, {0}, -0.5, "-0.5 is not a probability"},
        {{noisy_dephasing(0, 3.0), noisy_gate({CliffordOp::H, 9, 0})}, {0}, -0.5, "3 is not a probability"},
        {{noisy_gate({CliffordOp::H, 9, 0})}, {7}, 0.0, "qubit 9 of a 4-qubit tableau"},
        {{noisy_gate({CliffordOp::H, 1, 0})}, {0, 7, 8}, 0.0, "qubit 7 of a 4-qubit tableau"},
        {{}, {0}, std::numeric_limits<double>::quiet_NaN(), "NaN is not a probability"},
    };
    for (const Case& c : cases) {
        auto r = stabilizer_sample_batches(4, c.steps, c.measured, c.readout, 10, 1, 1);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(fmt_tableau_error(r.error()), c.message);
    }
}

}  // namespace
}  // namespace vop
