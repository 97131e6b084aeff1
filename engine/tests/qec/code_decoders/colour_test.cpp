/*
 * Checks the colour code decoder on small triangular codes by flipping chosen qubits, computing
 * the syndrome and comparing the decoded correction with the flips. Decoding matches the fired
 * checks once for each pair of colours, in the order (0,1), (0,2), (1,2), and lifts the three
 * matchings to qubits. The tests look at those matchings, at the lift's weight and at whether the
 * bounded search took over. The last test damages a code by hand to reach the case without an
 * answer.
 */
#include <gtest/gtest.h>

#include "qec/code_decoders/colour.hpp"

namespace vop::qec {
namespace {

// Flipping with `^=` makes a qubit listed twice cancel out. The indices are not checked, so each
// must be below n.
Bits flips(std::uint64_t n, std::initializer_list<std::uint64_t> qubits) {
    Bits b(n, 0);
    for (std::uint64_t q : qubits) b[q] ^= 1;
    return b;
}

TEST(ColourDecoder, AllZeroSyndrome) {
    const ColourCode code = triangular_color_code(5);
    const auto decoded = decode_color(code, Bits(code.code.checks.size(), 0));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->correction, Bits(code.code.n, 0));
    EXPECT_EQ(decoded->lift, 0);
    EXPECT_FALSE(decoded->searched);
    for (const auto& list : decoded->matched) EXPECT_TRUE(list.empty());
}

TEST(ColourDecoder, SevenQubitCodeSingleFlips) {
    const ColourCode code = triangular_color_code(3);
    // Qubit 0 lies on plaquette 0 alone, which has colour 1. Nodes 3, 4 and 5 are the boundaries
    // of colours 0, 1 and 2, so pair (0,1) matches it to node 3, pair (1,2) to node 5, and pair
    // (0,2), which lacks its colour, has nothing to match.
    const auto corner = decode_color(code, syndrome_of(code.code.checks, flips(7, {0})));
    ASSERT_TRUE(corner.has_value());
    EXPECT_EQ(corner->matched[0], (std::vector<NodeEdge>{{0, 3}}));
    EXPECT_TRUE(corner->matched[1].empty());
    EXPECT_EQ(corner->matched[2], (std::vector<NodeEdge>{{0, 5}}));
    EXPECT_EQ(corner->correction, flips(7, {0}));
    EXPECT_EQ(corner->lift, 0);
    EXPECT_FALSE(corner->searched);

    // Qubit 4 touches all three plaquettes, so each colour pair sees two fired nodes and joins
    // them without using a boundary.
    const auto centre = decode_color(code, syndrome_of(code.code.checks, flips(7, {4})));
    ASSERT_TRUE(centre.has_value());
    EXPECT_EQ(centre->matched[0], (std::vector<NodeEdge>{{0, 2}}));
    EXPECT_EQ(centre->matched[1], (std::vector<NodeEdge>{{1, 2}}));
    EXPECT_EQ(centre->matched[2], (std::vector<NodeEdge>{{0, 1}}));
    EXPECT_EQ(centre->correction, flips(7, {4}));
}

TEST(ColourDecoder, EverySingleFlipExactly) {
    for (std::uint64_t d : {3, 5}) {
        const ColourCode code = triangular_color_code(d);
        for (std::uint64_t q = 0; q < code.code.n; ++q) {
            const auto decoded = decode_color(code, syndrome_of(code.code.checks, flips(code.code.n, {q})));
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(decoded->correction, flips(code.code.n, {q})) << d << " " << q;
            EXPECT_FALSE(decoded->searched);
        }
    }
}

TEST(ColourDecoder, MatchedListsDoNotDependOnTheWinner) {
    const ColourCode code = triangular_color_code(7);
    const Bits syndrome = syndrome_of(code.code.checks, flips(code.code.n, {3, 17, 30}));
    const auto decoded = decode_color(code, syndrome);
    ASSERT_TRUE(decoded.has_value());
    for (std::uint8_t pair = 0; pair < 3; ++pair) {
        const std::uint8_t c1 = pair == 2 ? 1 : 0;
        const std::uint8_t c2 = pair == 0 ? 1 : 2;
        // `match_restricted` returns an optional, so a failed match would also compare unequal to
        // the list.
        EXPECT_EQ(match_restricted(code, c1, c2, syndrome), decoded->matched[pair]);
    }
}

TEST(ColourDecoder, SearchReplacesHeavyLifts) {
    // On d = 7 some weight-3 errors lift heavier than 3; the bounded search then corrects them.
    const ColourCode code = triangular_color_code(7);
    const std::uint64_t n = code.code.n;
    bool searched = false;
    // The triples run with a < b < c, so none is tried twice, and the flag in all three conditions
    // ends the walk at the first error that needs the search.
    for (std::uint64_t a = 0; a < n && !searched; ++a) {
        for (std::uint64_t b = a + 1; b < n && !searched; ++b) {
            for (std::uint64_t c = b + 1; c < n && !searched; ++c) {
                const auto decoded = decode_color(code, syndrome_of(code.code.checks, flips(n, {a, b, c})));
                ASSERT_TRUE(decoded.has_value());
                searched = decoded->searched;
            }
        }
    }
    EXPECT_TRUE(searched);
}

TEST(ColourDecoder, AnUnpairableDefectGivesNothing) {
    // Cut plaquette 0 (colour 1) off every qubit: on the lattices of colour 1 it reaches nothing.
    ColourCode code = triangular_color_code(3);
    // Slot 1 holds the node for colour 1, and 3 + 1 is that colour's boundary: three plaquettes,
    // then the colour's number. No qubit then leads to plaquette 0.
    for (auto& slots : code.plaquettes_of_qubit) slots[1] = 3 + 1;
    EXPECT_FALSE(match_restricted(code, 0, 1, Bits{1, 0, 0}).has_value());
    EXPECT_FALSE(decode_color(code, Bits{1, 0, 0}).has_value());
    // Pair (0,2) leaves out colour 1, so it has no defect and succeeds; one failed pair is enough
    // for `decode_color` to give nothing.
    EXPECT_TRUE(match_restricted(code, 0, 2, Bits{1, 0, 0}).has_value());
}

}  // namespace
}  // namespace vop::qec
