/*
 * Checks the reduction of a pair of quadratic forms by grid operators, from the fixed-point
 * arithmetic and the candidate steps up to whole reductions. reduce_skew returns an operator
 * together with its inverse, and state_skew measures the original pair under that operator, so a
 * result is judged without relying on the reduction's own bookkeeping. Operators and fixed-point
 * values are compared exactly; only measured skews get a tolerance or a bound.
 */
#include "synth/rz/skew.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vop::synth {
namespace {

const BigInt skew_one = fixed_from_u64(1);
const GridOperator identity = grid_op_from_ints(1, 0, 0, 1, 0);

// The three numbers are the entries of the symmetric matrix [[a, b], [b, d]].
FixedForm form_of(double a, double b, double d) { return {fixed_from_f64(a), fixed_from_f64(b), fixed_from_f64(d)}; }

// A thin ellipse with semi-axes r1 along angle t and r2 across it.
FixedForm tilted(double r1, double r2, double t) {
    const double c = std::cos(t), s = std::sin(t);
    // A semi-axis r contributes the eigenvalue 1/r², so the shortest one used below, 1e-15, gives
    // a form with entries near 1e30.
    const double p = 1 / (r1 * r1), q = 1 / (r2 * r2);
    return form_of(c * c * p + s * s * q, c * s * (p - q), s * s * p + c * c * q);
}

TEST(SkewReduction, UprightPairsNeedNoStep) {
    const FixedForm unit{skew_one, BigInt{}, skew_one};
    auto [g, g_inv] = reduce_skew(unit, unit);
    EXPECT_EQ(g, identity);
    EXPECT_EQ(g_inv, identity);
    EXPECT_EQ(state_skew(unit, unit, identity), 0.0);
    const FixedForm leaning{skew_one, shr(skew_one, 1), skew_one};
    // The expected value is b²/(ad − b²) = 0.25/0.75; the upright partner adds nothing. A skew
    // this small is left as it is, so the reduction below still returns the identity.
    EXPECT_NEAR(state_skew(leaning, unit, identity), 1.0 / 3.0, 1e-15);
    auto [g2, g2_inv] = reduce_skew(leaning, unit);
    EXPECT_EQ(g2, identity);
    EXPECT_EQ(g2_inv, identity);
}

TEST(SkewReduction, FixedPointForms) {
    const FixedForm m{BigInt(1), BigInt(0), BigInt(0)};
    // BigInt(1) is the smallest fixed-point unit, so these products fall below the resolution.
    // They round towards minus infinity: the negative one becomes −1, the positive one 0.
    EXPECT_EQ(fixed_bilinear(m, {BigInt(-1), BigInt(0)}, {BigInt(1), BigInt(0)}), BigInt(-1));
    EXPECT_EQ(fixed_bilinear(m, {BigInt(1), BigInt(0)}, {BigInt(1), BigInt(0)}), BigInt(0));
    const FixedForm some = form_of(3.25, -1.5, 0.75);
    EXPECT_EQ(transform_form(some, {skew_one, BigInt{}, BigInt{}, skew_one}), some);
    // diag(4, 1) has determinant 4 and is divided by its root 2, giving diag(2, 0.5) with
    // determinant 1.
    const DoubleForm n = normalise_form({shl(BigInt(4), 320), BigInt{}, skew_one});
    EXPECT_EQ(n[0], 2.0);
    EXPECT_EQ(n[1], 0.0);
    EXPECT_EQ(n[2], 0.5);
    // Fᵀ·M·F for F = [[1, 2], [0, 1]] and M = [[1, 0], [0, 1]] is [[1, 2], [2, 5]].
    const FixedForm t = transform_form({skew_one, BigInt{}, skew_one}, {skew_one, shl(skew_one, 1), BigInt{}, skew_one});
    EXPECT_EQ(t[0], skew_one);
    EXPECT_EQ(t[1], shl(skew_one, 1));
    EXPECT_EQ(t[2], mul(skew_one, BigInt(5)));
}

TEST(SkewReduction, CandidatesAroundTheEstimates) {
    auto a_pair = [](std::int64_t m) {
        return CandidatePair{grid_op_a_pow(BigInt::from_i64(m)), grid_op_a_pow(BigInt::from_i64(-m))};
    };
    const auto upright = step_candidates({1, 0, 1}, {1, 0, 1});
    ASSERT_EQ(upright.size(), 18u);
    // The A powers start at index 10. An estimate of 0 would give −1, 0 and 1, and the 0 is left
    // out, so −1 and 1 sit side by side.
    EXPECT_EQ(upright[10].op, a_pair(-1).op);
    EXPECT_EQ(upright[11].op, a_pair(1).op);
    EXPECT_EQ(upright[11].inverse, a_pair(-1).op);
    EXPECT_EQ(upright[17].op, grid_op_bt_pow(BigInt(1)));
    // An estimate of 2.5 gives 2, 3, 4 (and the other families their own).
    const auto wide = step_candidates({1, 5, 1}, {0, 0, 0});
    ASSERT_EQ(wide.size(), 22u);
    EXPECT_EQ(wide[10].op, a_pair(2).op);
    EXPECT_EQ(wide[11].op, a_pair(3).op);
    EXPECT_EQ(wide[12].op, a_pair(4).op);
    // −0.5 rounds to −1: −2 and −1, 0 left out.
    const auto half = step_candidates({1, -1, 1}, {0, 0, 0});
    EXPECT_EQ(half[10].op, a_pair(-2).op);
    EXPECT_EQ(half[11].op, a_pair(-1).op);
    // 0/0 for the A and B families: no pair from them.
    const auto flat = step_candidates({0, 1, 1}, {0, 0, 0});
    EXPECT_EQ(flat.size(), 14u);
    for (const auto* list : {&upright, &wide, &half, &flat}) {
        for (const CandidatePair& p : *list) EXPECT_EQ(grid_op_mul(p.op, p.inverse), identity);
    }
}

TEST(SkewReduction, ThinTiltedEllipsesBecomeUpright) {
    const FixedForm disk{skew_one, BigInt{}, skew_one};
    struct Case {
        double r1, r2, angle;
    };
    const Case cases[] = {{1e-3, 1e-1, 0.3}, {1e-6, 2e-3, 1.1}, {1e-10, 1e-5, -0.7}, {1e-15, 3e-8, 2.9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r1);
        const FixedForm region = tilted(c.r1, c.r2, c.angle);
        const double before = state_skew(region, disk, identity);
        auto [g, g_inv] = reduce_skew(region, disk);
        EXPECT_EQ(grid_op_mul(g, g_inv), identity);
        EXPECT_EQ(grid_op_mul(g_inv, g), identity);
        // Measured on the untouched region with the returned operator, so an operator out of step
        // with the reduction's working forms would show here.
        const double after = state_skew(region, disk, g);
        EXPECT_LT(after, before);
        EXPECT_LT(after, 1e3);
    }
}

}  // namespace
}  // namespace vop::synth
