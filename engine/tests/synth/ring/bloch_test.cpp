/*
 * Checks the exact 3×3 rotation matrices of one-qubit gate words against listed ones. Entries are
 * a + b√2 over a common factor √2^k, so equality is exact and needs no tolerance. Words are
 * multiplied out in the ring and then turned into Bloch matrices, where a global phase drops out.
 * The Clifford words must land on 24 distinct signed permutations.
 */
#include "synth/ring/bloch.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vop::synth {
namespace {

using qasm::GateKind;

// The value is c0 + c1·ω + c2·ω² + c3·ω³ with ω = e^(iπ/4), which is why (0, 1, 0, −1) is expected
// to be real below: ω − ω³ = √2.
ZOmega zw(std::int64_t c0, std::int64_t c1, std::int64_t c2, std::int64_t c3) {
    return {BigInt::from_i64(c0), BigInt::from_i64(c1), BigInt::from_i64(c2), BigInt::from_i64(c3)};
}
ZRoot2 r2(std::int64_t a, std::int64_t b) { return {BigInt::from_i64(a), BigInt::from_i64(b)}; }

// Takes nine integers row by row, none with a √2 part. k is stored as given, without reduction,
// which the reduction test relies on.
BlochMatrix whole(std::initializer_list<std::int64_t> nine, std::int32_t k) {
    BlochMatrix m;
    std::size_t i = 0;
    for (std::int64_t v : nine) m.entries[i++] = r2(v, 0);
    m.k = k;
    return m;
}

// Each gate multiplies from the left, so the first gate of a word acts first: {H, S} gives the
// matrix S·H. Swapping the arguments would reverse the words of the Clifford table.
RingMatrix multiply_out(const GateWord& word) {
    RingMatrix m = ring_identity();
    for (GateKind g : word) m = ring_mul(ring_gate_matrix(g), m);
    return m;
}

// Multiplies the entries by √2 and raises k by one, which leaves the value unchanged. The result
// is a second representation of the same matrix, on which bloch_matrix must still agree.
RingMatrix times_sqrt2(const RingMatrix& m) {
    RingMatrix out = m;
    for (ZOmega& e : out.entries) e = zomega_mul(e, zomega_from_ints(0, 1, -1));
    out.k += 1;
    return out;
}

TEST(Bloch, MatricesOfTheBasicGates) {
    const BlochMatrix identity = whole({1, 0, 0, 0, 1, 0, 0, 0, 1}, 0);
    for (std::uint32_t j = 0; j < 8; ++j) EXPECT_EQ(bloch_matrix(ring_times_omega_pow(ring_identity(), j)), identity);
    // T turns by π/4: cosine and sine are 1/√2, and the axis that stays put is √2/√2 = 1, hence
    // r2(0, 1) with k = 1.
    BlochMatrix t;
    t.entries = {r2(1, 0), r2(-1, 0), r2(0, 0), r2(1, 0), r2(1, 0), r2(0, 0), r2(0, 0), r2(0, 0), r2(0, 1)};
    t.k = 1;
    EXPECT_EQ(bloch_matrix(ring_gate_matrix(GateKind::T)), t);
    EXPECT_EQ(bloch_matrix(ring_gate_matrix(GateKind::H)), whole({0, 0, 1, 0, -1, 0, 1, 0, 0}, 0));
    const RingMatrix u = multiply_out({GateKind::H, GateKind::T, GateKind::H, GateKind::T, GateKind::S});
    EXPECT_EQ(bloch_matrix(times_sqrt2(u)), bloch_matrix(u));
    EXPECT_EQ(bloch_matrix(times_sqrt2(ring_gate_matrix(GateKind::T))), t);
}

TEST(Bloch, ReductionAndSignedPermutations) {
    // Reduction stops at k = 0. The zero matrix goes from k = 6 down to 0, and the entries of 2
    // stay as they are at k = 0 although √2 divides them.
    const BlochMatrix zero = whole({0, 0, 0, 0, 0, 0, 0, 0, 0}, 6);
    EXPECT_EQ(bloch_reduce(zero).k, 0);
    const BlochMatrix even = whole({2, 0, 0, 0, 2, 0, 0, 0, 2}, 0);
    EXPECT_EQ(bloch_reduce(even), even);

    EXPECT_EQ(zomega_as_real(zw(0, 1, 0, -1)), r2(0, 1));
    EXPECT_FALSE(zomega_as_real(zw(0, 1, 0, 0)));
    EXPECT_FALSE(zomega_as_real(zw(0, 0, 1, 0)));
    EXPECT_EQ(zomega_as_real(zw(5, 0, 0, 0)), r2(5, 0));

    // Acceptance needs k = 0 and entries of −1, 0 or 1 without a √2 part. The test goes entry by
    // entry: the zero matrix passes and yields nine zeros.
    EXPECT_FALSE(bloch_signed_permutation(whole({1, 0, 0, 0, 1, 0, 0, 0, 1}, 1)));
    BlochMatrix root = whole({1, 0, 0, 0, 1, 0, 0, 0, 1}, 0);
    root.entries[4] = r2(1, 1);
    EXPECT_FALSE(bloch_signed_permutation(root));
    EXPECT_FALSE(bloch_signed_permutation(whole({2, 0, 0, 0, 1, 0, 0, 0, 1}, 0)));
    EXPECT_FALSE(bloch_signed_permutation(whole({-2, 0, 0, 0, 1, 0, 0, 0, 1}, 0)));
    EXPECT_EQ(bloch_signed_permutation(whole({0, 0, 0, 0, 0, 0, 0, 0, 0}, 0)), (SignedPermutation{}));
    EXPECT_EQ(bloch_signed_permutation(whole({0, -1, 0, 1, 0, 0, 0, 0, 1}, 0)),
              (SignedPermutation{0, -1, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(Bloch, CliffordTableAsListed) {
    using G = GateKind;
    struct Row {
        GateWord word;
        SignedPermutation rotation;
    };
    const Row rows[24] = {
        {{}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {{G::H}, {0, 0, 1, 0, -1, 0, 1, 0, 0}},
        {{G::S}, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
        {{G::Sdg}, {0, 1, 0, -1, 0, 0, 0, 0, 1}},
        {{G::X}, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {{G::Y}, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
        {{G::Z}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
        {{G::H, G::S}, {0, 1, 0, 0, 0, 1, 1, 0, 0}},
        {{G::H, G::Sdg}, {0, -1, 0, 0, 0, -1, 1, 0, 0}},
        {{G::H, G::X}, {0, 0, 1, 0, 1, 0, -1, 0, 0}},
        {{G::H, G::Y}, {0, 0, -1, 0, -1, 0, -1, 0, 0}},
        {{G::H, G::Z}, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
        {{G::S, G::H}, {0, 0, 1, -1, 0, 0, 0, -1, 0}},
        {{G::S, G::X}, {0, -1, 0, -1, 0, 0, 0, 0, -1}},
        {{G::S, G::Y}, {0, 1, 0, 1, 0, 0, 0, 0, -1}},
        {{G::Sdg, G::H}, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
        {{G::H, G::S, G::H}, {1, 0, 0, 0, 0, -1, 0, 1, 0}},
        {{G::H, G::S, G::X}, {0, 1, 0, 0, 0, -1, -1, 0, 0}},
        {{G::H, G::S, G::Y}, {0, -1, 0, 0, 0, 1, -1, 0, 0}},
        {{G::H, G::Sdg, G::H}, {1, 0, 0, 0, 0, 1, 0, -1, 0}},
        {{G::S, G::H, G::Sdg}, {-1, 0, 0, 0, 0, -1, 0, -1, 0}},
        {{G::S, G::H, G::Y}, {0, 0, -1, -1, 0, 0, 0, 1, 0}},
        {{G::S, G::H, G::Z}, {0, 0, -1, 1, 0, 0, 0, -1, 0}},
        {{G::Sdg, G::H, G::S}, {-1, 0, 0, 0, 0, 1, 0, 1, 0}},
    };
    // The order and spelling of the words are pinned as well as the rotations, and each rotation
    // is recomputed from its word. Twenty-four distinct rotations make up the whole one-qubit
    // Clifford group up to phase.
    const std::vector<CliffordEntry>& table = clifford_table();
    ASSERT_EQ(table.size(), 24u);
    std::set<SignedPermutation> distinct;
    for (std::size_t i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].word, rows[i].word);
        EXPECT_EQ(table[i].rotation, rows[i].rotation);
        distinct.insert(table[i].rotation);
        EXPECT_EQ(bloch_signed_permutation(bloch_matrix(multiply_out(table[i].word))), table[i].rotation);
    }
    EXPECT_EQ(distinct.size(), 24u);
    // Equal addresses show that both calls hand out the same table and not a copy.
    EXPECT_EQ(&clifford_table(), &table);
}

// The Bloch matrix of a product is the product of the Bloch matrices.
TEST(Bloch, ProductOfBlochMatrices) {
    const RingMatrix a = multiply_out({GateKind::T, GateKind::H, GateKind::T});
    const RingMatrix b = multiply_out({GateKind::H, GateKind::Tdg, GateKind::S, GateKind::H, GateKind::T});
    // Both sides keep the order a · b, and equality covers k too, so bloch_mul has to arrive at
    // the same reduced form as bloch_matrix.
    EXPECT_EQ(bloch_mul(bloch_matrix(a), bloch_matrix(b)), bloch_matrix(ring_mul(a, b)));
}

}  // namespace
}  // namespace vop::synth
