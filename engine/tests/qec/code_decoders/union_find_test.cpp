/*
 * Runs the union-find decoder on small codes and, apart from the hand-worked distance-3 case,
 * judges a correction by its syndrome: fed back through syndrome_of, it must set the same checks
 * as the input, since several different corrections may do so.
 */
#include <gtest/gtest.h>

#include "qec/code_decoders/union_find.hpp"
#include "qec/codes/surface.hpp"

namespace vop::qec {
namespace {

TEST(CodeUnionFind, ZeroAndTwoChecks) {
    const Code code = rotated_surface_code(3);
    EXPECT_EQ(decode_code_union_find(code, Bits(4, 0)), Bits(9, 0));
    Bits four(9, 0);
    // Checks 0 and 1 are {0, 1, 3, 4} and {4, 5, 7, 8}. Qubit 4 is the one they share, so a single
    // flip explains both.
    four[4] = 1;
    EXPECT_EQ(decode_code_union_find(code, Bits{1, 1, 0, 0}), four);
    // Read only up to the number of checks; missing bytes count 0.
    EXPECT_EQ(decode_code_union_find(code, Bits{1, 1, 0, 0, 1, 1}), four);
    EXPECT_EQ(decode_code_union_find(code, Bits{1, 1}), four);
}

TEST(CodeUnionFind, SingleCheckReachesTheBoundary) {
    const Code code = rotated_surface_code(5);
    for (std::uint64_t c = 0; c < code.checks.size(); ++c) {
        Bits syndrome(code.checks.size(), 0);
        syndrome[c] = 1;
        const auto correction = decode_code_union_find(code, syndrome);
        ASSERT_TRUE(correction.has_value());
        EXPECT_EQ(syndrome_of(code.checks, *correction), syndrome) << c;
    }
}

TEST(CodeUnionFind, ToricFlipsAreExplained) {
    const Code code = toric_code(2);
    for (std::uint64_t q = 0; q < code.n; ++q) {
        Bits error(code.n, 0);
        error[q] = 1;
        const Bits syndrome = syndrome_of(code.checks, error);
        const auto correction = decode_code_union_find(code, syndrome);
        ASSERT_TRUE(correction.has_value());
        EXPECT_EQ(syndrome_of(code.checks, *correction), syndrome);
    }
}

// Qubit 0 lies in all three checks, which a graph edge with two ends cannot express, so even the
// zero syndrome gets no correction.
TEST(CodeUnionFind, AQubitInThreeChecksGivesNone) {
    const Code code = make_code("x", 3, {{0, 1}, {0, 2}, {0}}, {});
    EXPECT_FALSE(decode_code_union_find(code, Bits(3, 0)).has_value());
    EXPECT_FALSE(decode_code_union_find(code, Bits{1, 0, 0}).has_value());
}

}  // namespace
}  // namespace vop::qec
