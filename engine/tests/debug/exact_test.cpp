/*
 * Checks the integer state vector, whose amplitudes are fixed-point numbers with exact_one = 2^30
 * standing for 1. The tests build small states by hand, then read probabilities, project, flip or
 * apply gates in place. Projection renormalises in integers, so the expected amplitudes are
 * compared exactly, down to the last rounding.
 */
#include "debug/exact.hpp"

#include <gtest/gtest.h>

namespace vop::debug {
namespace {

ExactState basis(std::uint8_t n, std::size_t index) {
    ExactState state;
    state.n = n;
    state.amplitudes.assign(std::size_t{1} << n, ExactAmplitude{});
    state.amplitudes[index].re = exact_one;
    return state;
}

TEST(DebugExact, EvenSplitProjectsOnZeroWithIntegerRenormalisation) {
    ExactState state;
    state.n = 1;
    state.amplitudes = {ExactAmplitude{759250125, 0}, ExactAmplitude{759250125, 0}};
    EXPECT_EQ(exact_state_one_probability(state, 0), 0.5);
    ASSERT_TRUE(exact_project(state, 0, 0).ok());
    // The result is one above exact_one because the divisor is a floored root. Dividing by
    // 759250125 would give 2^30 exactly; dividing by 759250124 gives 2^30 + 1.41, which rounds to
    // 1073741825.
    EXPECT_EQ(state.amplitudes[0], (ExactAmplitude{1073741825, 0}));
    EXPECT_EQ(state.amplitudes[1], (ExactAmplitude{0, 0}));
}

TEST(DebugExact, BasisStateProjectsUnchanged) {
    ExactState state = basis(1, 0);
    ASSERT_TRUE(exact_project(state, 0, 0).ok());
    EXPECT_EQ(state.amplitudes[0], (ExactAmplitude{exact_one, 0}));
    EXPECT_EQ(exact_project(state, 0, 1).error(), "qubit 0 cannot read 1");
}

// Qubit q sits at bit q of the index, the reverse of the double state vector, where qubit 0 is the
// most significant bit.
TEST(DebugExact, QubitZeroIsTheLowBit) {
    ExactState state = basis(3, 1);  // |q0 q1 q2> = |1 0 0>
    EXPECT_EQ(exact_state_one_probability(state, 0), 1.0);
    EXPECT_EQ(exact_state_one_probability(state, 2), 0.0);
}

TEST(DebugExact, FlipSwapsPairsAtTheQubitsBit) {
    ExactState state;
    state.n = 3;
    for (std::int64_t i = 0; i < 8; ++i) state.amplitudes.push_back(ExactAmplitude{i, -i});
    // Qubit 2 is bit 4 of the index, so i trades places with i xor 4: 0 with 4, 1 with 5, and so
    // on.
    exact_flip(state, 2);
    const std::int64_t expected[8] = {4, 5, 6, 7, 0, 1, 2, 3};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(state.amplitudes[i].re, expected[i]) << i;
}

TEST(DebugExact, NegativePartsRoundHalvesUpward) {
    // With l = 2^31 (norm 4 at scale 2^30), a part x becomes floor((x 2^30 + 2^30) / 2^31).
    ExactState state;
    state.n = 1;
    state.amplitudes = {ExactAmplitude{2 * exact_one, -5}, ExactAmplitude{0, 0}};
    ASSERT_TRUE(exact_project(state, 0, 0).ok());
    EXPECT_EQ(state.amplitudes[0].re, exact_one);
    EXPECT_EQ(state.amplitudes[0].im, -2);  // -2.5 rounds to -2
    // This case tells floor from truncation: (-6 + 1) / 2 = -2.5 must go down to -3, while C++
    // integer division would give -2.
    state.amplitudes = {ExactAmplitude{2 * exact_one, -6}, ExactAmplitude{0, 0}};
    ASSERT_TRUE(exact_project(state, 0, 0).ok());
    EXPECT_EQ(state.amplitudes[0].im, -3);  // -3 exactly
}

TEST(DebugExact, LargePartsTakeTheWideDivision) {
    // Parts of 2^33 and -5 * 2^30: l = isqrt(89 * 2^60) = 10129660108, past the 64-bit path.
    ExactState state;
    state.n = 1;
    // The numerator 2^33 * 2^30 = 2^63 no longer fits a signed 64-bit integer. The results are 8 /
    // sqrt(89) and -5 / sqrt(89) at scale 2^30.
    state.amplitudes = {ExactAmplitude{std::int64_t{1} << 33, -(std::int64_t{5} << 30)}, ExactAmplitude{0, 0}};
    ASSERT_TRUE(exact_project(state, 0, 0).ok());
    EXPECT_EQ(state.amplitudes[0], (ExactAmplitude{910531246, -569082029}));
}

TEST(DebugExact, GateStepChecksItsGates) {
    ExactState state = basis(1, 0);
    const std::vector<CompactOp> x = {CompactOp{{}, 0, CompactGate::X, 0}};
    ASSERT_TRUE(exact_gate_step(state, x).ok());
    EXPECT_EQ(state.amplitudes[1], (ExactAmplitude{exact_one, 0}));
    // Qubit 3 does not exist in a one-qubit state, so the step must return an error instead of
    // indexing past the two amplitudes.
    const std::vector<CompactOp> outside = {CompactOp{{}, 0, CompactGate::X, 3}};
    EXPECT_FALSE(exact_gate_step(state, outside).ok());
}

}  // namespace
}  // namespace vop::debug
