/*
 * Checks exact arithmetic in Z[√2] and Z[ω] and the fixed-point numbers derived from it, which are
 * integers scaled by 2^320. Ring results are compared coefficient by coefficient with values
 * worked out by hand, and products in Z[ω] also with complex doubles. The fixed-point part covers
 * conversion from doubles, rounding up to an integer, and the stored roots, which are tied to
 * integer square roots of powers of two.
 */
#include "synth/ring/number_rings.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vop::synth {
namespace {

// Stands for a + b√2.
ZRoot2 number_rings_r2(std::int64_t a, std::int64_t b) { return {BigInt::from_i64(a), BigInt::from_i64(b)}; }
// Coefficients of 1, ω, ω² and ω³, where ω = e^(iπ/4) and ω⁴ = −1.
ZOmega number_rings_zw(std::int64_t c0, std::int64_t c1, std::int64_t c2, std::int64_t c3) {
    return {BigInt::from_i64(c0), BigInt::from_i64(c1), BigInt::from_i64(c2), BigInt::from_i64(c3)};
}
BigInt number_rings_pow2(std::uint64_t k) { return shl(BigInt(1), k); }

TEST(ZRoot2, ExactComparison) {
    struct Case {
        ZRoot2 x, y;
        bool le;
    };
    // Mixed signs are the hard cases, as the two terms nearly cancel. 99 − 70√2 is about 0.005 and
    // positive because 99² = 9801 exceeds 2·70² = 9800; 7 − 5√2 is negative because 49 is less
    // than 50.
    const Case cases[] = {
        {number_rings_r2(1, 0), number_rings_r2(0, 1), true},   {number_rings_r2(0, 1), number_rings_r2(1, 0), false}, {number_rings_r2(0, 0), number_rings_r2(3, -2), true},
        {number_rings_r2(3, -2), number_rings_r2(0, 0), false}, {number_rings_r2(7, -5), number_rings_r2(7, -5), true}, {number_rings_r2(-3, 2), number_rings_r2(0, 0), true},
        {number_rings_r2(0, 0), number_rings_r2(-3, 2), false}, {number_rings_r2(-1, -1), number_rings_r2(0, 0), true}, {number_rings_r2(99, -70), number_rings_r2(0, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zroot2_le(c.x, c.y), c.le) << to_decimal(c.x.a) << "," << to_decimal(c.x.b);
    }
}

TEST(ZRoot2, UnitsPowersAndDivision) {
    // The norm is a² − 2b², here 1 − 2 = −1. That makes 1 + √2 a unit, so its negative powers stay
    // in the ring: its inverse is −1 + √2.
    EXPECT_EQ(zroot2_norm(number_rings_r2(1, 1)), BigInt(-1));
    EXPECT_EQ(zroot2_mul(lambda_pow(3), lambda_pow(-3)), number_rings_r2(1, 0));
    EXPECT_EQ(lambda_pow(-1), number_rings_r2(-1, 1));
    EXPECT_EQ(lambda_pow(0), number_rings_r2(1, 0));
    EXPECT_EQ(lambda_pow(2), number_rings_r2(3, 2));
    // The zeroth power is 1 even for base zero.
    EXPECT_EQ(zroot2_pow(number_rings_r2(0, 0), 0), number_rings_r2(1, 0));
    EXPECT_EQ(zroot2_pow(number_rings_r2(1, 1), 5), lambda_pow(5));
    // (2 + √2) / √2 = 1 + √2. The next quotient would need half of √2 and the one after divides by
    // zero; both come back empty.
    EXPECT_EQ(zroot2_div_exact(number_rings_r2(2, 1), number_rings_r2(0, 1)), number_rings_r2(1, 1));
    EXPECT_FALSE(zroot2_div_exact(number_rings_r2(1, 1), number_rings_r2(0, 1)));
    EXPECT_FALSE(zroot2_div_exact(number_rings_r2(5, 3), number_rings_r2(0, 0)));
    EXPECT_EQ(zroot2_div_exact(number_rings_r2(1, 0), number_rings_r2(1, 1)), number_rings_r2(-1, 1));
    // Dividing a + b√2 by √2 gives b + (a/2)√2, so a must be even: 2 + 3√2 becomes 3 + √2.
    EXPECT_EQ(zroot2_div_sqrt2(number_rings_r2(2, 3)), number_rings_r2(3, 1));
    EXPECT_EQ(zroot2_div_sqrt2(number_rings_r2(-2, 0)), number_rings_r2(0, -1));
    EXPECT_EQ(zroot2_conj(number_rings_r2(3, 2)), number_rings_r2(3, -2));
    EXPECT_EQ(zroot2_neg(number_rings_r2(3, -2)), number_rings_r2(-3, 2));
}

TEST(ZOmega, ProductsConjugatesAndHalvings) {
    const ZOmega omega = number_rings_zw(0, 1, 0, 0);
    // √2 is ω − ω³ in this basis, which is why the coefficients of ω and ω³ have opposite signs.
    const ZOmega sqrt2 = zomega_from_ints(0, 1, -1);
    EXPECT_EQ(sqrt2, number_rings_zw(0, 1, 0, -1));
    // ω·ω³ = ω⁴ = −1: powers past ω³ wrap round with a change of sign. The conjugate below follows
    // the same rule, ω⁻¹ = −ω³.
    EXPECT_EQ(zomega_mul(omega, number_rings_zw(0, 0, 0, 1)), number_rings_zw(-1, 0, 0, 0));
    EXPECT_EQ(zomega_mul(sqrt2, sqrt2), number_rings_zw(2, 0, 0, 0));
    EXPECT_EQ(zomega_conj(omega), number_rings_zw(0, 0, 0, -1));
    EXPECT_EQ(zomega_conj(number_rings_zw(0, 0, 1, 0)), number_rings_zw(0, 0, -1, 0));
    EXPECT_EQ(zomega_omega_pow(8), number_rings_zw(1, 0, 0, 0));
    // Exponents count modulo 8: 13 leaves 5, and ω⁵ = −ω.
    EXPECT_EQ(zomega_omega_pow(13), number_rings_zw(0, -1, 0, 0));
    const ZOmega powers[8] = {number_rings_zw(1, 0, 0, 0),  number_rings_zw(0, 1, 0, 0),  number_rings_zw(0, 0, 1, 0),  number_rings_zw(0, 0, 0, 1),
                              number_rings_zw(-1, 0, 0, 0), number_rings_zw(0, -1, 0, 0), number_rings_zw(0, 0, -1, 0), number_rings_zw(0, 0, 0, -1)};
    for (std::uint64_t k = 0; k < 8; ++k) EXPECT_EQ(zomega_omega_pow(k), powers[k]);
    EXPECT_EQ(zomega_div_sqrt2(sqrt2), number_rings_zw(1, 0, 0, 0));
    EXPECT_EQ(zomega_div_sqrt2(number_rings_zw(2, 0, 0, 0)), sqrt2);
    // A multiple of √2 has c0 and c2 of equal parity, and likewise c1 and c3. For 1 + ω both pairs
    // differ.
    EXPECT_FALSE(zomega_divisible_by_sqrt2(number_rings_zw(1, 1, 0, 0)));
    EXPECT_TRUE(zomega_divisible_by_sqrt2(number_rings_zw(1, 1, 1, 1)));
    // The pairs 1, 1 and −3, 7 agree in parity. The quotient is −5 + ω + 2ω², and multiplying it
    // by ω − ω³ restores all four coefficients.
    EXPECT_EQ(zomega_mul(zomega_div_sqrt2(number_rings_zw(1, -3, 1, 7)), sqrt2), number_rings_zw(1, -3, 1, 7));
    EXPECT_EQ(zomega_neg(number_rings_zw(1, -2, 0, 3)), number_rings_zw(-1, 2, 0, -3));
}

// Products in Z[ω] against complex doubles.
TEST(ZOmega, ProductMatchesComplexArithmetic) {
    // With s = 1/√2, ω is s + s·i, ω² is i and ω³ is −s + s·i. Hence c3 is subtracted in the real
    // part and added in the imaginary part.
    auto value = [](const ZOmega& x, double& re, double& im) {
        const double s = std::sqrt(0.5);
        re = to_f64(x.c0) + (to_f64(x.c1) - to_f64(x.c3)) * s;
        im = to_f64(x.c2) + (to_f64(x.c1) + to_f64(x.c3)) * s;
    };
    std::int64_t seed = 1;
    for (int i = 0; i < 200; ++i) {
        auto next = [&] {
            // The seed stays below 2³¹, so the product fits in 64 signed bits. The returned
            // coefficients lie between −20 and 20.
            seed = (seed * 1103515245 + 12345) % 2147483648;
            return seed % 41 - 20;
        };
        const ZOmega x = number_rings_zw(next(), next(), next(), next());
        const ZOmega y = number_rings_zw(next(), next(), next(), next());
        double xr, xi, yr, yi, pr, pi;
        value(x, xr, xi);
        value(y, yr, yi);
        value(zomega_mul(x, y), pr, pi);
        // With coefficients this small the rounding of doubles is far below 1e-9, while a wrong
        // integer coefficient would show clearly.
        EXPECT_NEAR(pr, xr * yr - xi * yi, 1e-9);
        EXPECT_NEAR(pi, xr * yi + xi * yr, 1e-9);
    }
}

TEST(FixedPoint, ConversionsAndConstants) {
    EXPECT_EQ(fixed_from_f64(1.0), number_rings_pow2(320));
    EXPECT_EQ(fixed_from_f64(-0.5), neg(number_rings_pow2(319)));
    // Values that are not finite become zero instead of an error.
    EXPECT_EQ(fixed_from_f64(std::nan("")), BigInt(0));
    EXPECT_EQ(fixed_from_f64(INFINITY), BigInt(0));
    const BigInt tiny = fixed_from_f64(-1e-200);
    EXPECT_TRUE(tiny.is_zero());
    // A negative input too small for the scale must give plain zero, without a leftover sign.
    EXPECT_FALSE(tiny.negative);
    // The smallest subnormal is 2^-1074: far below 2^-320.
    EXPECT_EQ(fixed_from_f64(4.9406564584124654e-324), BigInt(0));
    // 2^-320 is the smallest step of the format and maps to the integer 1.
    EXPECT_EQ(fixed_from_f64(std::ldexp(1.0, -320)), BigInt(1));
    EXPECT_EQ(fixed_from_f64(std::ldexp(3.0, 10)), shl(BigInt(3), 330));
    // The lowest bit of the double 0.1 is 2^-56, so scaling by 2^60 gives an exact integer. The
    // expected value thus comes from the double itself, not from the decimal 0.1.
    EXPECT_EQ(fixed_from_f64(0.1), shr(mul(*BigInt::from_f64(std::ldexp(0.1, 60)), number_rings_pow2(320)), 60));

    EXPECT_EQ(fixed_ceil(number_rings_pow2(320)), BigInt(1));
    // One unit above 1 rounds up to 2, while one unit below −1 rounds up to −1: the rounding goes
    // towards plus infinity, not away from zero.
    EXPECT_EQ(fixed_ceil(add(number_rings_pow2(320), BigInt(1))), BigInt(2));
    EXPECT_EQ(fixed_ceil(sub(neg(number_rings_pow2(320)), BigInt(1))), BigInt(-1));
    EXPECT_EQ(fixed_ceil(BigInt(0)), BigInt(0));
    EXPECT_EQ(fixed_from_u64(3), shl(BigInt(3), 320));

    EXPECT_EQ(zroot2_to_fixed(number_rings_r2(3, 0)), shl(BigInt(3), 320));
    EXPECT_EQ(zroot2_to_fixed(number_rings_r2(0, 1)), SQRT2_FIXED());
    // √2·2^320 is the root of 2·2^640 = 2^641; for 1/√2 the radicand is half of 2^640, so 2^639.
    EXPECT_EQ(SQRT2_FIXED(), isqrt(number_rings_pow2(641)));
    EXPECT_EQ(INV_SQRT2_FIXED(), isqrt(number_rings_pow2(639)));
    // ⌊√2·2^320⌋² ≤ 2^641 < (⌊√2·2^320⌋ + 1)².
    EXPECT_LE(cmp(mul(SQRT2_FIXED(), SQRT2_FIXED()), number_rings_pow2(641)), 0);
    // Dropping 268 of the 320 fraction bits leaves 52, few enough for a double to hold the result.
    EXPECT_NEAR(to_f64(shr(SQRT2_FIXED(), 268)), std::sqrt(2.0) * std::ldexp(1.0, 52), 2.0);
}

}  // namespace
}  // namespace vop::synth
