/*
 * Checks sine, cosine, arctangent and π computed on integers scaled by 2^320, and the projections
 * of Z[ω] elements onto that scale. General angles are compared with stored reference digits
 * within a small tolerance, while multiples of the quarter turn must come out exact. π is checked
 * against its digits, its length, a Machin formula and a longer expansion. The last tests cover
 * the squared modulus and the bullet map, which are exact ring operations.
 */
#include "synth/rz/fixed_trig.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vop::synth {
namespace {

// The parse result is dereferenced unchecked, so the text must be a valid decimal integer; a
// leading minus sign is allowed.
BigInt fixed_trig_dec(const char* text) { return *BigInt::from_decimal(text); }
// The value 1 on the fixed-point scale, that is 2^320.
const BigInt one = fixed_from_u64(1);

ZOmega fixed_trig_zw(std::int64_t c0, std::int64_t c1, std::int64_t c2, std::int64_t c3) {
    return {BigInt::from_i64(c0), BigInt::from_i64(c1), BigInt::from_i64(c2), BigInt::from_i64(c3)};
}

TEST(FixedTrig, PiIsTheFloorOfPiTimesTwoTo320) {
    // python3-mpmath at 4000 bits: floor(pi * 2**320).
    EXPECT_EQ(PI_FIXED(), fixed_trig_dec("6710401180212168915155840974220003240804194089427148950727106424351713218671805380099500388914039"));
    // π lies between 2 and 4, so two integer bits join the 320 fraction bits.
    EXPECT_EQ(bit_length(PI_FIXED()), 322u);
    // Repeated calls must return a reference to one stored value, not to separate copies.
    EXPECT_EQ(&PI_FIXED(), &PI_FIXED());
}

// Reference values floor(sin(x)·2^320), floor(cos(x)·2^320) for the exact doubles x, from
// python3-mpmath at 4000 bits; the routine's floors leave it a few units low or high.
TEST(FixedTrig, SinesAndCosinesAgainstReferenceDigits) {
    struct Case {
        double angle;
        const char* sin;
        const char* cos;
    };
    const Case cases[] = {
        {3.0, "301430507724930728478654813414133955205380214027021895877303305591272130693930265764426228222455",
         "-2114611138397527143571495435999344535905831116372463023496329014664589514050976261895779219116551"},
        {-2.5, "-1278328741165841795036716140494049748001158022259643110367767279689643155541096142199850907989614",
         "-1711232376719056081892321464150663890340495784159017325190390122555408090532380992888339526419511"},
        {100.0, "-1081590444846225019504043259835979637790057366201571672557748946443224234310340872892584583542510",
         "1841901932036431817148768245703350095113430738258422835993793484631188463547552966433566318797095"},
        // Far angles: reduced against π/2 carried past their length.
        {5e99, "414391837902611280870988136659719902381573646667334690494993548908663544410829080704841873713321",
         "-2095404500878503686161930139701754409854088567531679512222594371201206826520193197152961570237903"},
        {5e299, "-1895732785182688775766334747746870819589831770788997192589214059451768044762221977388941092958109",
         "984193997546053310750946206772242675413329074006957544490016442394380525289624478444214482049097"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // These doubles convert to fixed point without loss. 5e299 has about 996 integer bits, so
        // reducing it with a π of only 320 fraction bits would multiply the error of π by a
        // quotient of nearly that size and leave no correct digit.
        const auto [s, co] = fixed_sin_cos(fixed_from_f64(c.angle));
        // The tolerance of 64 units is 64·2^-320 = 2^-314 in real terms.
        EXPECT_LE(cmp(abs(sub(s, fixed_trig_dec(c.sin))), BigInt(64)), 0) << to_decimal(sub(s, fixed_trig_dec(c.sin)));
        EXPECT_LE(cmp(abs(sub(co, fixed_trig_dec(c.cos))), BigInt(64)), 0) << to_decimal(sub(co, fixed_trig_dec(c.cos)));
    }
}

TEST(FixedTrig, QuadrantsAndZero) {
    const auto [s0, c0] = fixed_sin_cos(BigInt(0));
    EXPECT_EQ(s0, BigInt(0));
    EXPECT_EQ(c0, one);
    // Rounded down, so it falls short of π/2 by less than one unit. The sine and cosine there must
    // still be exactly ±1 and 0, with no tolerance.
    const BigInt half_pi = shr(PI_FIXED(), 1);
    const auto [s1, c1] = fixed_sin_cos(neg(half_pi));
    EXPECT_EQ(s1, neg(one));
    EXPECT_EQ(c1, BigInt(0));
    const auto [s2, c2] = fixed_sin_cos(half_pi);
    EXPECT_EQ(s2, one);
    EXPECT_EQ(c2, BigInt(0));
    // Twice the halved value is one unit less than PI_FIXED, which is odd, so this tests two steps
    // of the rounded quarter turn.
    const auto [s3, c3] = fixed_sin_cos(shl(half_pi, 1));
    EXPECT_EQ(s3, BigInt(0));
    EXPECT_EQ(c3, neg(one));
}

TEST(FixedTrig, ArctangentSeries) {
    // π/4 = arctan 1: from the series for v = 1 it is far from exact, so check the Machin pair.
    const BigInt quarter = sub(shl(fixed_atan_inv(5), 2), fixed_atan_inv(239));
    // The arctangents carry 32 more fraction bits than the scale, which the first shift drops. The
    // second shift turns π into π/4.
    EXPECT_LE(cmp(abs(sub(shr(quarter, 32), shr(PI_FIXED(), 2))), BigInt(2)), 0);
    // 400 fraction bits less 80 leaves 320, so the longer expansion must begin with the stored
    // constant.
    EXPECT_EQ(shr(pi_to_bits(400), 80), PI_FIXED());
}

TEST(Projections, RealAndImaginaryParts) {
    EXPECT_EQ(zomega_re_fixed(fixed_trig_zw(0, 1, 0, 0)), INV_SQRT2_FIXED());
    EXPECT_EQ(zomega_im_fixed(fixed_trig_zw(0, 1, 0, 0)), INV_SQRT2_FIXED());
    EXPECT_EQ(zomega_re_fixed(fixed_trig_zw(0, 0, 1, 0)), BigInt(0));
    EXPECT_EQ(zomega_im_fixed(fixed_trig_zw(0, 0, 1, 0)), one);
    // The constant is rounded down and then negated. Rounding −1/√2 down directly would land one
    // unit lower and fail here.
    EXPECT_EQ(zomega_re_fixed(fixed_trig_zw(0, 0, 0, 1)), neg(INV_SQRT2_FIXED()));
    EXPECT_EQ(zomega_re_fixed(fixed_trig_zw(3, 0, 0, 0)), shl(BigInt(3), 320));
}

TEST(Projections, NormsAndBullet) {
    // |1 + ω|² = 1 + 1 + 2·cos 45° = 2 + √2. The squared modulus is real, which is why it fits in
    // Z[√2].
    EXPECT_EQ(zomega_norm_sq(fixed_trig_zw(1, 1, 0, 0)), (ZRoot2{BigInt(2), BigInt(1)}));
    for (std::uint64_t k = 0; k < 8; ++k) EXPECT_EQ(zomega_norm_sq(zomega_omega_pow(k)), (ZRoot2{BigInt(1), BigInt(0)}));
    EXPECT_EQ(zomega_norm_sq(ZOmega{}), ZRoot2{});
    // The bullet replaces √2 by −√2, which sends ω to −ω and so negates the coefficients of ω and
    // ω³.
    EXPECT_EQ(zomega_bullet(fixed_trig_zw(1, 1, 0, 0)), fixed_trig_zw(1, -1, 0, 0));
    EXPECT_EQ(zomega_bullet(fixed_trig_zw(0, 1, 0, -1)), fixed_trig_zw(0, -1, 0, 1));
    const ZOmega u = fixed_trig_zw(3, -1, 4, 1);
    EXPECT_EQ(zomega_bullet(zomega_bullet(u)), u);
    // For this u the squared modulus is 27 − 6√2 and that of its bullet is 27 + 6√2: taking the
    // bullet before or after gives the same result.
    EXPECT_EQ(zomega_norm_sq(zomega_bullet(u)), zroot2_conj(zomega_norm_sq(u)));
}

}  // namespace
}  // namespace vop::synth
