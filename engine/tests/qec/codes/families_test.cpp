/*
 * Compares the surface, toric, colour and bicycle code builders with hand-worked small cases, then
 * with counts that hold over a range of sizes. Supports are lists of qubit indices, compared
 * directly where their order matters. Where only the structure matters, commute and degrees reduce
 * a code to parities and counts.
 */
#include <gtest/gtest.h>

#include <set>

#include "qec/codes/bicycle.hpp"
#include "qec/codes/colour.hpp"
#include "qec/codes/surface.hpp"

namespace vop::qec {
namespace {

// Every check meets every stabiliser in an even number of qubits.
bool commute(const Code& code) {
    for (const Support& c : code.checks) {
        const std::set<std::uint64_t> in(c.begin(), c.end());
        for (const Support& s : code.stabs) {
            std::size_t shared = 0;
            for (std::uint64_t q : s) shared += in.count(q);
            if (shared % 2 != 0) return false;
        }
    }
    return true;
}

// How many supports of a list name each qubit.
std::vector<std::size_t> degrees(const Supports& supports, std::uint64_t n) {
    std::vector<std::size_t> out(n, 0);
    for (const Support& s : supports) {
        for (std::uint64_t q : s) ++out[q];
    }
    return out;
}

TEST(SurfaceCode, DistanceThreeWorkedExample) {
    const Code code = rotated_surface_code(3);
    EXPECT_EQ(code.name, "surface:d3");
    EXPECT_EQ(code.n, 9u);
    EXPECT_EQ(code.k, 1u);
    // A qubit's index is 3 * row + column. The full squares come first, then the left pair {3, 6}
    // and the right pair {2, 5}; the stabilisers end with the top and bottom pairs instead.
    EXPECT_EQ(code.checks, (Supports{{0, 1, 3, 4}, {4, 5, 7, 8}, {3, 6}, {2, 5}}));
    EXPECT_EQ(code.stabs, (Supports{{1, 2, 4, 5}, {3, 4, 6, 7}, {0, 1}, {7, 8}}));
}

TEST(SurfaceCode, DistanceFiveOrder) {
    const Code code = rotated_surface_code(5);
    ASSERT_EQ(code.checks.size(), 12u);
    ASSERT_EQ(code.stabs.size(), 12u);
    EXPECT_EQ(code.checks[0], (Support{0, 1, 5, 6}));
    EXPECT_EQ(code.checks[1], (Support{2, 3, 7, 8}));
    EXPECT_EQ(code.checks[2], (Support{6, 7, 11, 12}));
    EXPECT_EQ(Supports(code.checks.end() - 4, code.checks.end()), (Supports{{5, 10}, {15, 20}, {4, 9}, {14, 19}}));
    EXPECT_EQ(code.stabs[0], (Support{1, 2, 6, 7}));
    EXPECT_EQ(code.stabs[1], (Support{3, 4, 8, 9}));
    EXPECT_EQ(Supports(code.stabs.end() - 4, code.stabs.end()), (Supports{{0, 1}, {2, 3}, {21, 22}, {23, 24}}));
}

TEST(SurfaceCode, EveryDistanceHasOneLogicalAndLowDegree) {
    for (std::uint64_t d = 3; d <= 15; d += 2) {
        const Code code = rotated_surface_code(d);
        EXPECT_EQ(code.k, 1u) << d;
        // With d * d qubits and one logical, checks and stabilisers split d * d - 1 independent
        // supports equally: at d = 3 that is 4 of each.
        EXPECT_EQ(code.checks.size(), (d * d - 1) / 2) << d;
        EXPECT_TRUE(commute(code)) << d;
        // A qubit in at most two checks can serve as a graph edge, which a decoder such as
        // union-find depends on.
        for (std::size_t deg : degrees(code.checks, code.n)) EXPECT_LE(deg, 2u);
        for (std::size_t deg : degrees(code.stabs, code.n)) EXPECT_LE(deg, 2u);
    }
    EXPECT_THROW(rotated_surface_code(4), std::logic_error);
    EXPECT_THROW(rotated_surface_code(1), std::logic_error);
}

TEST(ToricCode, SizeTwoWorkedExample) {
    const Code code = toric_code(2);
    EXPECT_EQ(code.name, "toric:L2");
    EXPECT_EQ(code.n, 8u);
    EXPECT_EQ(code.k, 2u);
    EXPECT_EQ(code.checks, (Supports{{0, 2, 4, 5}, {1, 3, 4, 5}, {0, 2, 6, 7}, {1, 3, 6, 7}}));
    EXPECT_EQ(code.stabs, (Supports{{0, 1, 4, 6}, {0, 1, 5, 7}, {2, 3, 4, 6}, {2, 3, 5, 7}}));
}

TEST(ToricCode, EverySizeHasTwoLogicalsAndDegreeTwo) {
    for (std::uint64_t L = 2; L <= 12; ++L) {
        const Code code = toric_code(L);
        EXPECT_EQ(code.k, 2u) << L;
        EXPECT_TRUE(commute(code)) << L;
        // As every qubit is in exactly two checks, the sum of all checks cancels and one of them
        // is redundant. The stabilisers behave alike, so at L = 2 the count is k = 8 - 3 - 3 = 2.
        for (std::size_t deg : degrees(code.checks, code.n)) EXPECT_EQ(deg, 2u);
        for (std::size_t deg : degrees(code.stabs, code.n)) EXPECT_EQ(deg, 2u);
    }
}

TEST(ColourCode, SevenQubitLattice) {
    const ColourCode c = triangular_color_code(3);
    EXPECT_EQ(c.code.name, "color:666:d3");
    EXPECT_EQ(c.qubit_sites, (std::vector<Site>{{0, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {1, 2}, {0, 3}}));
    EXPECT_EQ(c.plaquette_sites, (std::vector<Site>{{1, 0}, {2, 1}, {0, 2}}));
    EXPECT_EQ(c.code.checks, (Supports{{0, 1, 3, 4}, {1, 2, 4, 5}, {3, 4, 5, 6}}));
    EXPECT_EQ(c.code.stabs, c.code.checks);
    EXPECT_EQ(c.colors, (std::vector<std::uint8_t>{1, 2, 0}));
    using Slots = std::array<std::uint64_t, 3>;
    // Slot c holds the plaquette of colour c that contains the qubit, or P + c when there is none
    // and the qubit lies on that boundary. With P = 3, qubit 0 has {3, 0, 5}: plaquette 0 has
    // colour 1, while 3 and 5 mark boundaries 0 and 2.
    EXPECT_EQ(c.plaquettes_of_qubit, (std::vector<Slots>{{3, 0, 5}, {3, 0, 1}, {3, 4, 1}, {2, 0, 5}, {2, 0, 1},
                                                         {2, 4, 1}, {2, 4, 5}}));
    EXPECT_EQ(c.code.k, 1u);
}

TEST(ColourCode, DistanceFiveSupportsAndColours) {
    const ColourCode c = triangular_color_code(5);
    EXPECT_EQ(c.code.n, 19u);
    std::vector<std::size_t> sizes;
    for (const Support& s : c.code.checks) sizes.push_back(s.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{4, 4, 6, 4, 4, 6, 6, 4, 4}));
    EXPECT_EQ(c.colors, (std::vector<std::uint8_t>{1, 1, 2, 2, 0, 0, 1, 2, 0}));
}

TEST(ColourCode, SizesAndBoundariesOfEveryDistance) {
    // The entries follow n = (3 * d * d + 1) / 4 and P = (n - 1) / 2: d = 5 gives 76 / 4 = 19 and
    // 9. Plaquettes act as both checks and stabilisers, leaving 19 - 18 = 1 logical.
    const std::uint64_t qubits[] = {7, 19, 37, 61, 91, 127, 169};
    const std::uint64_t plaquettes[] = {3, 9, 18, 30, 45, 63, 84};
    for (std::uint64_t d = 3; d <= 15; d += 2) {
        const ColourCode c = triangular_color_code(d);
        const std::size_t i = (d - 3) / 2;
        EXPECT_EQ(c.code.n, qubits[i]);
        const std::uint64_t P = plaquettes[i];
        ASSERT_EQ(c.code.checks.size(), P);
        EXPECT_EQ(c.code.k, 1u) << d;
        EXPECT_TRUE(commute(c.code)) << d;
        std::size_t fours = 0;
        std::array<std::size_t, 3> per_colour{};
        for (std::size_t p = 0; p < P; ++p) {
            fours += c.code.checks[p].size() == 4;
            ++per_colour[c.colors[p]];
        }
        EXPECT_EQ(fours, 3 * (d - 1) / 2) << d;
        EXPECT_EQ(per_colour, (std::array<std::size_t, 3>{P / 3, P / 3, P / 3}));
        std::array<std::size_t, 3> on_boundary{};
        for (const auto& slots : c.plaquettes_of_qubit) {
            for (int col = 0; col < 3; ++col) {
                // The boundary test has to come first, because P + col is past the end of c.colors
                // and must not be used as an index.
                if (slots[col] == P + col) ++on_boundary[col];
                else EXPECT_EQ(c.colors[slots[col]], col);
            }
        }
        EXPECT_EQ(on_boundary, (std::array<std::size_t, 3>{d, d, d})) << d;
    }
    EXPECT_THROW(triangular_color_code(2), std::logic_error);
}

const BicycleParams bb72{6, 6, 3, 1, 2, 3, 1, 2};

TEST(BicycleCode, SizeSeventyTwoSupports) {
    const Supports stabs = bicycle_stabs(bb72);
    const Supports checks = bicycle_checks(bb72);
    // An index is 6 * x + y, plus 36 in the second half. The first shifts 3, 1, 2 give 18, 1, 2;
    // the second 3, 1, 2 give 36 + 3, 36 + 6 and 36 + 12. This list keeps the order of the terms,
    // unlike bicycle_code.
    EXPECT_EQ(stabs[0], (Support{18, 1, 2, 39, 42, 48}));
    EXPECT_EQ(stabs[1], (Support{19, 2, 3, 40, 43, 49}));
    // Checks swap the two halves and shift the other way, modulo 6: 3, 30, 24 come first, then 36
    // + 18, 36 + 5 and 36 + 4.
    EXPECT_EQ(checks[0], (Support{3, 30, 24, 54, 41, 40}));
    EXPECT_EQ(checks[1], (Support{4, 31, 25, 55, 36, 41}));
    const Code code = bicycle_code(bb72);
    EXPECT_EQ(code.stabs[0], (Support{1, 2, 18, 39, 42, 48}));
    EXPECT_EQ(code.name, "bb:[[72,12]]");
}

TEST(BicycleCode, RanksAndLogicalsOfTheFivePresets) {
    // k is 2 * l * m less both ranks: 72 - 30 - 30 = 12 for the first row, 90 - 41 - 41 = 8 for
    // the second.
    struct Row {
        BicycleParams p;
        std::uint64_t rank, k;
    };
    const Row rows[] = {{{6, 6, 3, 1, 2, 3, 1, 2}, 30, 12},
                        {{15, 3, 9, 1, 2, 0, 2, 7}, 41, 8},
                        {{9, 6, 3, 1, 2, 3, 1, 2}, 50, 8},
                        {{12, 6, 3, 1, 2, 3, 1, 2}, 66, 12},
                        {{12, 12, 3, 2, 7, 3, 1, 2}, 138, 12}};
    for (const Row& r : rows) {
        EXPECT_EQ(gf2_rank(r.p.l, r.p.m, bicycle_stabs(r.p)), r.rank);
        EXPECT_EQ(gf2_rank(r.p.l, r.p.m, bicycle_checks(r.p)), r.rank);
        EXPECT_EQ(bicycle_logicals(r.p), r.k);
        const Code code = bicycle_code(r.p);
        EXPECT_EQ(code.k, r.k);
        EXPECT_TRUE(commute(code));
        for (const Supports* list : {&code.checks, &code.stabs}) {
            for (const Support& s : *list) EXPECT_EQ(s.size(), 6u);
        }
    }
}

TEST(BicycleCode, SizeNinetyHoldsTheIdentityTerm) {
    // The sixth value is a shift of 0, so that term maps i to itself: it is fourth in a
    // stabiliser, offset by 45, and first in a check.
    const BicycleParams p{15, 3, 9, 1, 2, 0, 2, 7};
    const Supports stabs = bicycle_stabs(p);
    const Supports checks = bicycle_checks(p);
    for (std::uint64_t i = 0; i < 45; ++i) {
        EXPECT_EQ(stabs[i][3], 45 + i);
        EXPECT_EQ(checks[i][0], i);
    }
}

}  // namespace
}  // namespace vop::qec
