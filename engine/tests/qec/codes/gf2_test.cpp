/*
 * Exercises the linear algebra over bits that the codes rest on. Supports become packed rows of
 * 64-bit words, gf2_reduce and echelon_of keep the independent ones, and in_row_space tells a
 * stabiliser combination from a logical operator. The distance-3 surface code serves as the common
 * example.
 */
#include <gtest/gtest.h>

#include "qec/codes/bicycle.hpp"
#include "qec/codes/gf2.hpp"

namespace vop::qec {
namespace {

const Supports d3_checks{{0, 1, 3, 4}, {4, 5, 7, 8}, {3, 6}, {2, 5}};
const Supports d3_stabs{{1, 2, 4, 5}, {3, 4, 6, 7}, {0, 1}, {7, 8}};

TEST(Gf2Code, DistanceThreeSurfaceSupportsGiveOneLogical) {
    const Code code = make_code("surface:d3", 9, d3_checks, d3_stabs);
    EXPECT_EQ(code.k, 1u);
    EXPECT_EQ(code.stab_echelon.rows.size(), 4u);
    EXPECT_TRUE(in_row_space(code.stab_echelon, d3_stabs[1]));
    // [1,2,4,5] + [0,1] = [0,2,4,5].
    EXPECT_TRUE(in_row_space(code.stab_echelon, Support{0, 2, 4, 5}));
    EXPECT_FALSE(in_row_space(code.stab_echelon, Support{4}));
    // The column [0,3,6] commutes with every check but is no stabiliser: a logical operator.
    EXPECT_FALSE(in_row_space(code.stab_echelon, Support{0, 3, 6}));
    Bits column(9, 0);
    column[0] = column[3] = column[6] = 1;
    EXPECT_EQ(syndrome_of(d3_checks, column), (Bits{0, 0, 0, 0}));
}

TEST(Gf2Code, SyndromesOfFlips) {
    EXPECT_EQ(syndrome_of(d3_checks, Bits(9, 0)), (Bits{0, 0, 0, 0}));
    Bits flip(9, 0);
    flip[4] = 1;
    EXPECT_EQ(syndrome_of(d3_checks, flip), (Bits{1, 1, 0, 0}));
}

TEST(Gf2Code, InRowSpaceTogglesRepeatsAndTakesTheEmptySet) {
    const Echelon e = echelon_of(d3_stabs, 9);
    EXPECT_TRUE(in_row_space(e, Support{}));
    // Indices toggle, so the pair of 4s cancels and leaves the empty set, which is in every row
    // space.
    EXPECT_TRUE(in_row_space(e, Support{4, 4}));
    EXPECT_TRUE(in_row_space(e, Support{0, 1, 5, 5}));
}

TEST(Gf2Code, EchelonOfEmptyAndRepeatedLists) {
    const Echelon empty = echelon_of({}, 0);
    EXPECT_TRUE(empty.rows.empty());
    // A row has at least one word, even with no columns; 130 columns need three, since two words
    // hold only 128 bits.
    EXPECT_EQ(empty.words, 1u);
    EXPECT_EQ(echelon_of(d3_stabs, 9).rows.size(), 4u);
    Supports repeated = d3_stabs;
    repeated.push_back(d3_stabs[0]);
    EXPECT_EQ(echelon_of(repeated, 9).rows.size(), 4u);
    EXPECT_EQ(echelon_of({}, 130).words, 3u);
}

TEST(Gf2Code, EchelonKeepsEachPivotInItsOwnRowOnly) {
    // The third support is the sum of the first two, so three rows remain. The fourth lies wholly
    // in the second word, which makes the pivot test cross a word boundary.
    const Echelon e = echelon_of({{0, 1, 2}, {1, 2, 70}, {0, 70}, {64, 65}}, 130);
    ASSERT_EQ(e.rows.size(), 3u);
    for (std::size_t i = 0; i < e.rows.size(); ++i) {
        for (std::size_t j = 0; j < e.rows.size(); ++j) {
            const bool set = (e.rows[j][e.pivots[i] / 64] >> (e.pivots[i] % 64)) & 1;
            EXPECT_EQ(set, i == j);
        }
    }
}

TEST(Gf2Code, CodeFromSupportsSortsAndDropsRepeats) {
    // A repeat is dropped here, not cancelled: {5, 2, 5} keeps its 5, whereas in_row_space would
    // toggle it away.
    const Code code = code_from_supports("x", 6, {{5, 2, 5}}, {{3, 1, 1, 0}});
    EXPECT_EQ(code.checks[0], (Support{2, 5}));
    EXPECT_EQ(code.stabs[0], (Support{0, 1, 3}));
}

TEST(Gf2Code, ReduceSkipsDependentRows) {
    Echelon basis;
    EXPECT_FALSE(gf2_reduce(basis, BitRow{0}));
    EXPECT_TRUE(gf2_reduce(basis, BitRow{0b011}));
    EXPECT_TRUE(gf2_reduce(basis, BitRow{0b110}));
    EXPECT_FALSE(gf2_reduce(basis, BitRow{0b101}));
    ASSERT_EQ(basis.rows.size(), 2u);
    EXPECT_EQ(basis.pivots, (std::vector<std::uint64_t>{0, 1}));
    // Adding 0b110 with pivot 1 also clears bit 1 from the older row: 0b011 ^ 0b110 = 0b101. That
    // is why 0b101 was found dependent just before.
    EXPECT_EQ(basis.rows[0], (BitRow{0b101}));
    EXPECT_EQ(basis.rows[1], (BitRow{0b110}));
}

TEST(Gf2Code, IndexOutOfRangeIsAnInternalFailure) {
    // Ten columns fit in one word, so index 64 falls beyond the row's storage.
    EXPECT_THROW(in_row_space(echelon_of({}, 10), Support{64}), std::logic_error);
    EXPECT_THROW(syndrome_of({{3}}, Bits(2, 0)), std::logic_error);
}

}  // namespace
}  // namespace vop::qec
