/*
 * Tests the searches for the lightest logical and the lightest error against plain enumeration,
 * and checks logical operator bases and translation permutations. Supports become 64-bit masks in
 * which a sum is an XOR and an overlap is a popcount, so codes compared this way have at most 64
 * qubits and 64 checks. BruteForce finds the least weight on its own, while is_logical judges a
 * returned witness from the two families alone. Small hand-made codes then pin the edge cases.
 */
#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "core/splitmix.hpp"
#include "qec/codes/named.hpp"
#include "qec/search/logicals.hpp"
#include "qec/search/symmetries.hpp"

namespace vop::qec {
namespace {

using Mask = std::uint64_t;

// XOR rather than OR makes a qubit listed twice cancel, as it does in a sum modulo 2. Each qubit
// must be below 64, since a wider shift is undefined.
Mask mask_of(const Support& s) {
    Mask m = 0;
    for (std::uint64_t q : s) m ^= Mask{1} << q;
    return m;
}

// A plain reduced basis of 64-bit rows, for the brute force.
struct MaskBasis {
    std::vector<Mask> rows;
    void insert(Mask v) {
        // Taking the smaller of v and v ^ r clears the top bit of r from v when it is set: for r =
        // 4, 6 becomes 2, while 3 stays because 7 is larger. The rows must be visited in insertion
        // order. A row was reduced by the earlier ones when it was added, so it cannot bring their
        // top bits back.
        for (Mask r : rows) v = std::min(v, v ^ r);
        // Zero means that v was already a sum of the rows; adding it would gain nothing.
        if (v != 0) rows.push_back(v);
    }
    bool contains(Mask v) const {
        for (Mask r : rows) v = std::min(v, v ^ r);
        return v == 0;
    }
};

// Enumerates every support of at most `limit` qubits by recursion on the next qubit, keeping
// the parities against each member of F; calls `seen` with (mask, weight) when all are even.
struct BruteForce {
    std::uint64_t n;
    std::vector<Mask> columns;  // per qubit: bit c set when member c of F names it
    MaskBasis g;
    // Stays at the maximum when no logical turns up within the limit.
    std::uint64_t lightest = UINT64_MAX;

    BruteForce(const Supports& F, const Supports& G, std::uint64_t qubits) : n(qubits), columns(qubits, 0) {
        for (std::size_t c = 0; c < F.size(); ++c) {
            // Column q collects the checks that contain q, so adding a qubit to a support updates
            // all parities with one XOR.
            for (std::uint64_t q : F[c]) columns[q] ^= Mask{1} << c;
        }
        for (const Support& s : G) g.insert(mask_of(s));
    }

    // Each step adds only qubits above the last one, so every support is visited once. With n = 3
    // and limit 2 the order is {}, {0}, {0,1}, {0,2}, {1}, {1,2}, {2}.
    void walk(std::uint64_t next, Mask support, Mask syndrome, std::uint64_t weight, std::uint64_t limit) {
        // The empty support has even parities too, but it is trivial; the weight test skips it
        // before the basis is asked.
        if (weight > 0 && syndrome == 0 && !g.contains(support)) lightest = std::min(lightest, weight);
        if (weight == limit) return;
        for (std::uint64_t q = next; q < n; ++q) {
            walk(q + 1, support | (Mask{1} << q), syndrome ^ columns[q], weight + 1, limit);
        }
    }
};

// Every qubit is its own orbit, so the search gets no help from symmetry and must start from each
// qubit.
std::vector<Support> single_orbits(std::uint64_t n) {
    std::vector<Support> out;
    for (std::uint64_t q = 0; q < n; ++q) out.push_back({q});
    return out;
}

// The witness violates no member of F and is no sum of members of G.
bool is_logical(const Support& witness, const Supports& F, const Supports& G) {
    const Mask w = mask_of(witness);
    for (const Support& f : F) {
        if (std::popcount(w & mask_of(f)) % 2 != 0) return false;
    }
    MaskBasis g;
    for (const Support& s : G) g.insert(mask_of(s));
    return !g.contains(w);
}

TEST(LightestLogical, DistancesAgainstBruteForce) {
    const char* names[] = {"surface:3", "surface:5", "surface:7", "toric:2", "toric:3", "toric:4",
                           "steane",    "color:5",   "color:7"};
    for (const char* name : names) {
        const auto named = parse_code(std::string(name));
        ASSERT_TRUE(named.ok());
        const Code& code = named->code;
        // The masks and the columns shift by qubit and check numbers, so both counts must stay
        // within 64 before any mask is built.
        ASSERT_LE(code.n, 64u);
        ASSERT_LE(code.checks.size(), 64u);
        const std::uint64_t d = named->nominal_distance;
        for (int sector = 0; sector < 2; ++sector) {
            // F is the family a logical must overlap evenly, and G the family whose sums are
            // trivial. Swapping the two gives the other sector.
            const Supports& F = sector == 0 ? code.checks : code.stabs;
            const Supports& G = sector == 0 ? code.stabs : code.checks;
            // The bound is the distance itself, the smallest that still lets the search reach a
            // witness.
            const LightestLogical found = lightest_logical(F, G, code.n, d, single_orbits(code.n));
            ASSERT_TRUE(found.distance.has_value()) << name;
            EXPECT_EQ(*found.distance, d) << name;
            EXPECT_EQ(found.no_logical_below, found.distance);
            EXPECT_EQ(found.witness.size(), d) << name;
            EXPECT_TRUE(std::is_sorted(found.witness.begin(), found.witness.end()));
            EXPECT_TRUE(is_logical(found.witness, F, G)) << name;
            // Nothing lighter exists, and the brute force finds weight d too.
            BruteForce brute(F, G, code.n);
            // The cost climbs steeply with size: surface:7 has 49 qubits, and the supports of
            // weight up to 7 already number about 100 million.
            brute.walk(0, 0, 0, 0, d);
            EXPECT_EQ(brute.lightest, d) << name << " sector " << sector;
        }
    }
}

TEST(LightestLogical, BoundsBelowTheDistance) {
    const auto named = parse_code("surface:5");
    ASSERT_TRUE(named.ok());
    const Code& code = named->code;
    const LightestLogical low = lightest_logical(code.checks, code.stabs, code.n, 4, single_orbits(code.n));
    EXPECT_FALSE(low.distance.has_value());
    EXPECT_TRUE(low.witness.empty());
    // An exhausted bound of 4 proves that nothing lighter than 4 + 1 = 5 exists, even though no
    // distance was found.
    EXPECT_EQ(low.no_logical_below, 5u);
    // Each of the n roots counts as one node, so a larger number shows that the search went below
    // them.
    EXPECT_GT(low.nodes, code.n);
    // Bound 1: every root violates a check and stops at its own node.
    const LightestLogical one = lightest_logical(code.checks, code.stabs, code.n, 1, single_orbits(code.n));
    EXPECT_EQ(one.nodes, code.n);
    EXPECT_EQ(one.no_logical_below, 2u);
}

TEST(LightestLogical, SingleQubitLogicalAndNoLogical) {
    // One qubit, no checks: the qubit itself is a logical of weight 1.
    const LightestLogical one = lightest_logical({}, {}, 1, 3, {{0}});
    // The bound allows weight 3, but the search ends at the first weight that has a logical.
    EXPECT_EQ(one.distance, 1u);
    EXPECT_EQ(one.witness, (Support{0}));
    EXPECT_EQ(one.nodes, 1u);
    // A code whose stabs fill the space: k = 0 in this sector, nothing searched.
    const LightestLogical none = lightest_logical({}, {{0}}, 1, 3, {{0}});
    EXPECT_FALSE(none.distance.has_value());
    // Empty, not bound + 1: with no logical at all in the sector there is no weight to prove
    // anything about.
    EXPECT_FALSE(none.no_logical_below.has_value());
    EXPECT_EQ(none.nodes, 0u);
}

TEST(LightestLogical, FirstReachedWitnessWins) {
    // Two qubits, no checks, both logical: the first orbit's root is the witness.
    const LightestLogical found = lightest_logical({}, {}, 2, 2, {{1}, {0}});
    // Both qubits are equally light, so the order of the orbits decides. Reordering them changes
    // the witness and every certificate that holds it.
    EXPECT_EQ(found.witness, (Support{1}));
    // A stabiliser [0, 1] satisfies the check [0, 1] but is no logical: its branch ends there.
    const LightestLogical stab = lightest_logical({{0, 1}}, {{0, 1}}, 2, 2, {{0}, {1}});
    EXPECT_FALSE(stab.distance.has_value());
}

TEST(LogicalOperators, CountsAndCommutation) {
    for (const char* name : {"surface:5", "toric:3", "color:7", "bb:72"}) {
        const auto named = parse_code(std::string(name));
        ASSERT_TRUE(named.ok());
        const Code& code = named->code;
        const Supports z = logical_operators(code.checks, code.stabs, code.n);
        // One operator for each encoded qubit.
        EXPECT_EQ(z.size(), code.k) << name;
        for (const Support& l : z) {
            const Bits bits = [&] {
                Bits b(code.n, 0);
                for (std::uint64_t q : l) b[q] ^= 1;
                return b;
            }();
            // The operators must overlap the second family evenly, whereas lightest_logical takes
            // its parity checks from the first argument. The test uses Bits and not masks because
            // bb:72 has more than 64 qubits.
            for (std::uint8_t s : syndrome_of(code.stabs, bits)) EXPECT_EQ(s, 0);
        }
    }
}

TEST(LightestError, AgainstBruteForceOnRandomErrors) {
    // The fixed seed makes the errors repeatable. The state runs on from code to code, so changing
    // the list of names changes the errors of those that follow.
    std::uint64_t rng = 7;
    for (const char* name : {"surface:5", "toric:3", "color:5"}) {
        const auto named = parse_code(std::string(name));
        ASSERT_TRUE(named.ok());
        const Code& code = named->code;
        BruteForce brute({}, {}, code.n);
        for (int trial = 0; trial < 40; ++trial) {
            Bits error(code.n, 0);
            // A qubit drawn twice is flipped back, so the error has weight 3 or 1, within the
            // bound of 4 used below.
            for (int f = 0; f < 3; ++f) error[splitmix64_next(rng) % code.n] ^= 1;
            const Bits syndrome = syndrome_of(code.checks, error);
            const auto found = lightest_error(code.checks, code.n, syndrome, 4);
            // The least weight with this syndrome, by plain enumeration up to 4.
            std::uint64_t least = UINT64_MAX;
            Mask target = 0;
            // Bit c stands for check c, as it does in the columns, so a whole syndrome is compared
            // at once.
            for (std::size_t c = 0; c < syndrome.size(); ++c) target |= Mask{syndrome[c]} << c;
            std::vector<Mask> columns(code.n, 0);
            for (std::size_t c = 0; c < code.checks.size(); ++c) {
                for (std::uint64_t q : code.checks[c]) columns[q] ^= Mask{1} << c;
            }
            // The lambda calls itself by name, which needs the declared std::function type in
            // place of auto.
            std::function<void(std::uint64_t, Mask, std::uint64_t)> walk = [&](std::uint64_t next, Mask syn,
                                                                              std::uint64_t w) {
                // The empty support counts here, unlike in BruteForce::walk: for a zero syndrome
                // the lightest error has weight 0.
                if (syn == target) least = std::min(least, w);
                if (w == 4) return;
                for (std::uint64_t q = next; q < code.n; ++q) walk(q + 1, syn ^ columns[q], w + 1);
            };
            walk(0, 0, 0);
            if (least == UINT64_MAX) {
                EXPECT_FALSE(found.has_value());
            } else {
                ASSERT_TRUE(found.has_value());
                // Only the weight is compared, since several errors of the same weight can share a
                // syndrome; the syndrome check below covers the rest.
                EXPECT_EQ(found->size(), least);
                Bits flips(code.n, 0);
                for (std::uint64_t q : *found) flips[q] ^= 1;
                EXPECT_EQ(syndrome_of(code.checks, flips), syndrome);
            }
        }
    }
}

TEST(LightestError, EdgeCases) {
    const Supports checks{{0, 1, 3, 4}, {4, 5, 7, 8}, {3, 6}, {2, 5}};
    // A zero syndrome gives an empty support, which is an answer, while a bound too small for the
    // syndrome gives none.
    EXPECT_EQ(lightest_error(checks, 9, Bits(4, 0), 2), Support{});
    EXPECT_FALSE(lightest_error(checks, 9, Bits{1, 1, 0, 0}, 0).has_value());
    // Qubit 4 lies in checks 0 and 1 and in no other, so it explains both alone. A syndrome
    // shorter than the checks reads as zero for the rest, and entries past the last check, as in
    // the next line, are ignored.
    EXPECT_EQ(lightest_error(checks, 9, Bits{1, 1}, 1), Support{4});
    EXPECT_EQ(lightest_error(checks, 9, Bits{1, 1, 0, 0, 1, 1}, 1), Support{4});
}

TEST(TranslationSymmetries, Shifts) {
    const auto p = translation_symmetries(2, 3);
    ASSERT_EQ(p.size(), 2u);
    // Cell (i, j) of the 2 by 3 grid has index 3i + j, and a second block of six follows the
    // first. This shift raises i, so entry 0 is 3 and entry 3 wraps to 0; the other raises j, so
    // entry 2 wraps to 0. Neither mixes the blocks.
    EXPECT_EQ(p[0], (Permutation{3, 4, 5, 0, 1, 2, 9, 10, 11, 6, 7, 8}));
    EXPECT_EQ(p[1], (Permutation{1, 2, 0, 4, 5, 3, 7, 8, 6, 10, 11, 9}));
    // A direction of size 1 wraps onto itself, so its shift is the identity and not left out.
    EXPECT_EQ(translation_symmetries(1, 3)[0], (Permutation{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(translation_symmetries(3, 1)[1], (Permutation{0, 1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace vop::qec
