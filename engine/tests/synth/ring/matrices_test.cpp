/*
 * Checks the exact 2×2 matrices behind the synthesis: gate matrices over Z[ω] and grid operators
 * over Z[√2], both stored as entries divided by √2^k. Much of it concerns the reduced form, in
 * which k is as small as the entries allow, because comparisons and exponents are read from it.
 * Known gate identities, hand-computed entries and shear laws serve as expected values. The
 * remaining tests cover rejected gate kinds, conversion to fixed point and T counting.
 */
#include "synth/ring/matrices.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vop::synth {
namespace {

using qasm::GateKind;

// Coefficients of 1, ω, ω² and ω³.
ZOmega matrices_zw(std::int64_t c0, std::int64_t c1, std::int64_t c2, std::int64_t c3) {
    return {BigInt::from_i64(c0), BigInt::from_i64(c1), BigInt::from_i64(c2), BigInt::from_i64(c3)};
}
// Stands for a + b√2.
ZRoot2 matrices_r2(std::int64_t a, std::int64_t b) { return {BigInt::from_i64(a), BigInt::from_i64(b)}; }
RingMatrix gate(GateKind g) { return ring_gate_matrix(g); }

// Left-multiplies gate by gate, so the list reads in order of application and the last gate ends
// up as the leftmost factor.
RingMatrix matrices_multiply_out(std::initializer_list<GateKind> word) {
    RingMatrix m = ring_identity();
    for (GateKind g : word) m = ring_mul(gate(g), m);
    return m;
}

TEST(RingMatrix, ProductsReduceAtOnce) {
    const RingMatrix hh = ring_mul(gate(GateKind::H), gate(GateKind::H));
    EXPECT_TRUE(ring_eq(hh, ring_identity()));
    EXPECT_EQ(hh.k, 0);
    EXPECT_TRUE(ring_eq(ring_mul(gate(GateKind::T), gate(GateKind::T)), gate(GateKind::S)));
    EXPECT_TRUE(ring_eq(ring_mul(gate(GateKind::S), gate(GateKind::S)), gate(GateKind::Z)));
    RingMatrix eight = ring_identity();
    // T is diag(1, ω), and ω⁸ = 1 closes the cycle after eight factors.
    for (int i = 0; i < 8; ++i) eight = ring_mul(gate(GateKind::T), eight);
    EXPECT_TRUE(ring_eq(eight, ring_identity()));
    EXPECT_TRUE(ring_eq(ring_adjoint(gate(GateKind::T)), gate(GateKind::Tdg)));
    EXPECT_TRUE(ring_eq(ring_adjoint(gate(GateKind::S)), gate(GateKind::Sdg)));
    EXPECT_TRUE(ring_eq(ring_adjoint(gate(GateKind::H)), gate(GateKind::H)));

    const RingMatrix hth = matrices_multiply_out({GateKind::H, GateKind::T, GateKind::H});
    // The product is [[1+ω, 1−ω], [1−ω, 1+ω]] / 2. Since 1+ω is not divisible by √2, the exponent
    // stays at 2.
    EXPECT_EQ(hth.k, 2);
    EXPECT_EQ(hth.entries[0], matrices_zw(1, 1, 0, 0));
    EXPECT_EQ(hth.entries[1], matrices_zw(1, -1, 0, 0));
    EXPECT_EQ(hth.entries[2], matrices_zw(1, -1, 0, 0));
    EXPECT_EQ(hth.entries[3], matrices_zw(1, 1, 0, 0));

    // [h, t]: h first, so T·H.
    const RingMatrix th = matrices_multiply_out({GateKind::H, GateKind::T});
    EXPECT_EQ(th.k, 1);
    // T·H is [[1, 1], [ω, −ω]] / √2, stored row by row. H·T would have ω in entries[1] and 1 in
    // entries[2], so these four values fix both the order of the factors and the layout.
    EXPECT_EQ(th.entries[0], matrices_zw(1, 0, 0, 0));
    EXPECT_EQ(th.entries[1], matrices_zw(1, 0, 0, 0));
    EXPECT_EQ(th.entries[2], matrices_zw(0, 1, 0, 0));
    EXPECT_EQ(th.entries[3], matrices_zw(0, -1, 0, 0));

    EXPECT_FALSE(ring_eq(gate(GateKind::X), gate(GateKind::Y)));
    // Two words of one operator: s s and z; h s s h and x.
    EXPECT_TRUE(ring_eq(matrices_multiply_out({GateKind::S, GateKind::S}), gate(GateKind::Z)));
    EXPECT_TRUE(ring_eq(matrices_multiply_out({GateKind::H, GateKind::S, GateKind::S, GateKind::H}), gate(GateKind::X)));
    // ω⁴ = −1, so a phase changes the entries and leaves the exponent alone.
    const RingMatrix minus = ring_times_omega_pow(ring_identity(), 4);
    EXPECT_EQ(minus.k, 0);
    EXPECT_EQ(minus.entries[0], matrices_zw(-1, 0, 0, 0));
    EXPECT_EQ(minus.entries[3], matrices_zw(-1, 0, 0, 0));
}

TEST(RingMatrix, ReductionStopsAtTheFirstEntryThatFails) {
    // 2 / √2² = 1, so both steps of the reduction go through and the identity remains.
    RingMatrix raw{{matrices_zw(2, 0, 0, 0), ZOmega{}, ZOmega{}, matrices_zw(2, 0, 0, 0)}, 2};
    const RingMatrix r = ring_reduce(raw);
    EXPECT_TRUE(ring_eq(r, ring_identity()));
    // Zero can be divided by √2 without end; k = 0 is where the reduction has to stop.
    RingMatrix zero{{ZOmega{}, ZOmega{}, ZOmega{}, ZOmega{}}, 7};
    EXPECT_EQ(ring_reduce(zero).k, 0);
    // The entry 1+ω cannot be divided by √2. The exponent belongs to the whole matrix, so that one
    // entry keeps k at 3 although the 2s could be divided.
    RingMatrix odd{{matrices_zw(2, 0, 0, 0), matrices_zw(1, 1, 0, 0), ZOmega{}, matrices_zw(2, 0, 0, 0)}, 3};
    EXPECT_EQ(ring_reduce(odd).k, 3);
}

TEST(RingMatrix, OtherKindsAreNotCliffordTGates) {
    const GateKind others[] = {GateKind::Sx, GateKind::Rz, GateKind::U, GateKind::Cx, GateKind::Cswap};
    for (GateKind g : others) {
        try {
            (void)ring_gate_matrix(g);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // kinds are still tried.
            ADD_FAILURE() << "no throw";
        } catch (const std::logic_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string(qasm::gate_kind_name(g)) + " is not a gate of a Clifford+T word");
        }
    }
    try {
        (void)ring_gate_matrix(GateKind::Sx);
    } catch (const std::logic_error& e) {
        // The loop builds its expected text from gate_kind_name; this literal also pins the
        // spelling of the name.
        EXPECT_STREQ(e.what(), "Sx is not a gate of a Clifford+T word");
    }
}

TEST(GridOperator, ReductionBulletAndProducts) {
    const GridOperator id = grid_op_from_ints(1, 0, 0, 1, 0);
    // The last argument is the √2 exponent: 2·I / √2² = I. In the next line the entries are ±1,
    // which √2 does not divide, so k stays 1.
    EXPECT_EQ(grid_op_from_ints(2, 0, 0, 2, 2), id);
    EXPECT_EQ(grid_op_from_ints(1, 1, 1, -1, 1).k, 1);
    const GridOperator zero = grid_op_from_ints(0, 0, 0, 0, 5);
    EXPECT_EQ(zero.k, 0);
    EXPECT_EQ(zero, grid_op_from_ints(0, 0, 0, 0, 0));

    const GridOperator h = grid_op_from_ints(1, 1, 1, -1, 1);
    // The bullet maps √2 to −√2. The integer entries stay as they are, but the divisor √2¹ changes
    // sign, which moves onto the entries because k itself holds no sign.
    EXPECT_EQ(grid_op_bullet(h), grid_op_from_ints(-1, -1, -1, 1, 1));
    for (std::int64_t n : {-3, -1, 0, 2, 5}) {
        const BigInt bn = BigInt::from_i64(n);
        // The off-diagonal entry of the b shear is a multiple of √2, so the bullet negates it,
        // which is the inverse shear. The a shear has integer entries and is left unchanged.
        EXPECT_EQ(grid_op_bullet(grid_op_b_pow(bn)), grid_op_b_pow(neg(bn)));
        EXPECT_EQ(grid_op_bullet(grid_op_a_pow(bn)), grid_op_a_pow(bn));
        for (std::int64_t m : {-2, 1, 4}) {
            const BigInt bm = BigInt::from_i64(m);
            const ShearFamily families[] = {grid_op_a_pow, grid_op_at_pow, grid_op_b_pow, grid_op_bt_pow};
            // Powers within one family add their exponents, also across signs: m = −2 and n = 5
            // must give the power 3.
            for (ShearFamily f : families) EXPECT_EQ(grid_op_mul(f(bm), f(bn)), f(add(bm, bn)));
        }
    }
    // The a shear carries −2n in the upper right, so n = 3 gives −6. The bt shear carries n√2 in
    // the lower left, giving 3√2.
    EXPECT_EQ(grid_op_a_pow(BigInt(3)).entries[1], matrices_r2(-6, 0));
    EXPECT_EQ(grid_op_bt_pow(BigInt(3)).entries[2], matrices_r2(0, 3));
}

TEST(GridOperator, FixedPointEntries) {
    const auto one = grid_op_to_fixed(grid_op_from_ints(1, 0, 0, 1, 0));
    EXPECT_EQ(one[0], fixed_from_u64(1));
    EXPECT_EQ(one[1], BigInt(0));
    EXPECT_EQ(one[2], BigInt(0));
    EXPECT_EQ(one[3], fixed_from_u64(1));
    // With k = 1 the diagonal is 1/√2, not one half, and must match the constant to the last bit.
    GridOperator half{{matrices_r2(1, 0), ZRoot2{}, ZRoot2{}, matrices_r2(1, 0)}, 1};
    const auto scaled = grid_op_to_fixed(half);
    EXPECT_EQ(scaled[0], INV_SQRT2_FIXED());
    EXPECT_EQ(scaled[3], INV_SQRT2_FIXED());
    EXPECT_EQ(scaled[1], BigInt(0));
}

TEST(GateWord, TCount) {
    EXPECT_EQ(word_t_count({}), 0u);
    // T and Tdg count one each; H and S count nothing.
    EXPECT_EQ(word_t_count({GateKind::T, GateKind::H, GateKind::Tdg, GateKind::S}), 2u);
}

}  // namespace
}  // namespace vop::synth
