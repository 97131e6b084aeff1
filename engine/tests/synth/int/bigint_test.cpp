/*
 * Checks arbitrary-size integer arithmetic in three ways: against tables of worked values, against
 * native 128-bit arithmetic on operands that fit, and through identities on operands of up to
 * 20000 bits. Small helpers turn native integers, decimal text and powers of two into BigInt
 * values, and random operands come from a splitmix64 state with a fixed start, so every run sees
 * the same sequence. Each draw advances that shared state, so adding or moving one changes all
 * operands after it.
 */
#include "synth/int/bigint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/splitmix.hpp"

namespace vop::synth {
namespace {

using i128 = __int128;
using u128 = unsigned __int128;

BigInt big(i128 v) {
    const bool negative = v < 0;
    // The magnitude is formed in unsigned arithmetic, where even the smallest i128 can be negated
    // without overflow. For -5 the complement is 4, and adding 1 gives 5.
    u128 m = negative ? ~static_cast<u128>(v) + 1 : static_cast<u128>(v);
    // from_u64 takes one 64-bit half at a time, so the high half is shifted into place and the low
    // half added.
    BigInt out = add(shl(BigInt::from_u64(static_cast<std::uint64_t>(m >> 64)), 64),
                     BigInt::from_u64(static_cast<std::uint64_t>(m)));
    return negative ? neg(out) : out;
}

// The text must be a valid decimal, because the parse result is dereferenced unchecked.
BigInt dec(const char* text) { return *BigInt::from_decimal(text); }

BigInt pow2(std::uint64_t k) { return shl(BigInt(1), k); }

// A random value of exactly `bits` bits (bits ≥ 1), random sign when asked.
BigInt random_big(std::uint64_t& state, std::uint64_t bits, bool signed_value) {
    BigInt out;
    // Appends whole 64-bit draws until at least the wanted number of bits is there.
    for (std::uint64_t done = 0; done < bits; done += 64) {
        out = add(shl(out, 64), BigInt::from_u64(splitmix64_next(state)));
    }
    // Drops the surplus low bits. Leading zero bits in the draws can leave the value shorter than
    // asked, and then nothing is shifted.
    out = shr(out, bit_length(out) > bits ? bit_length(out) - bits : 0);
    // Keeps the low bits - 1 bits and sets the bit above them, which makes the length exact. For
    // 33 bits the result lies from 2^32 to 2^33 - 1, and for 1 bit it is 1.
    out = add(mod_floor(out, pow2(bits - 1)), pow2(bits - 1));
    if (signed_value && (splitmix64_next(state) & 1)) out = neg(out);
    return out;
}

i128 random_i128(std::uint64_t& state, int bits) {
    const std::uint64_t hi = splitmix64_next(state), lo = splitmix64_next(state);
    u128 v = (static_cast<u128>(hi) << 64) | lo;
    // The length is drawn first, from 1 to bits, so short operands come up as often as long ones.
    // A plain 126-bit draw would almost never be small.
    const int length = 1 + static_cast<int>(splitmix64_next(state) % static_cast<std::uint64_t>(bits));
    v &= (static_cast<u128>(1) << length) - 1;
    const i128 s = static_cast<i128>(v);
    return (splitmix64_next(state) & 1) ? -s : s;
}

i128 floor_div(i128 a, i128 b) {
    i128 q = a / b;
    // Native division truncates toward zero, so the quotient is one too high when the remainder is
    // nonzero and its sign differs from the divisor's. For -7 / 2 it is -3 with remainder -1,
    // corrected to -4.
    if ((a % b != 0) && ((a % b < 0) != (b < 0))) --q;
    return q;
}

TEST(BigInt, RoundingsOfDivisionAsTabled) {
    struct Case {
        int a, b, q, r, floor, mod, round;
    };
    // q and r truncate toward zero, floor and mod round down, and round goes to the nearest with
    // halves toward plus infinity. So -3.5 gives -3, 3.5 gives 4 and -2.5 gives -2.
    const Case cases[] = {
        {-7, 2, -3, -1, -4, 1, -3}, {7, -2, -3, 1, -4, -1, -3}, {3, 5, 0, 3, 0, 3, 1},
        {-3, 5, 0, -3, -1, 2, -1},  {6, 3, 2, 0, 2, 0, 2},      {7, 2, 3, 1, 3, 1, 4},
        {5, -2, -2, 1, -3, -1, -2}, {-1, 3, 0, -1, -1, 2, 0},   {1, 3, 0, 1, 0, 1, 0},
        {2, 3, 0, 2, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " / " + std::to_string(c.b));
        auto [q, r] = div_rem(c.a, c.b);
        EXPECT_EQ(q, BigInt(c.q));
        EXPECT_EQ(r, BigInt(c.r));
        EXPECT_EQ(div_floor(c.a, c.b), BigInt(c.floor));
        EXPECT_EQ(mod_floor(c.a, c.b), BigInt(c.mod));
        EXPECT_EQ(div_round(c.a, c.b), BigInt(c.round));
    }
    EXPECT_FALSE(mod_floor(6, 3).negative);
}

TEST(BigInt, ShiftsRoundTowardMinusInfinity) {
    // A right shift is a floor division by a power of two, so a negative value never reaches 0: -5
    // shifted by 1 is -2.5, which gives -3.
    EXPECT_EQ(shr(-1, 1), BigInt(-1));
    EXPECT_EQ(shr(-4, 1), BigInt(-2));
    EXPECT_EQ(shr(-5, 1), BigInt(-3));
    EXPECT_EQ(shr(5, 64), BigInt(0));
    EXPECT_EQ(shr(-5, 64), BigInt(-1));
    // -2^64 divides exactly and gives -1. One further from zero, the bit shifted out pushes the
    // result down to -2.
    EXPECT_EQ(shr(neg(pow2(64)), 64), BigInt(-1));
    EXPECT_EQ(shr(neg(add(pow2(64), BigInt(1))), 64), BigInt(-2));
    EXPECT_EQ(shl(-3, 33), mul(-3, pow2(33)));
    EXPECT_EQ(shl(0, 100), BigInt(0));
}

TEST(BigInt, SquareRootsAndDivisors) {
    EXPECT_EQ(isqrt(0), BigInt(0));
    EXPECT_EQ(isqrt(15), BigInt(3));
    EXPECT_EQ(isqrt(16), BigInt(4));
    // ⌊√2·2^320⌋, from python3: math.isqrt(2**641).
    EXPECT_EQ(isqrt(pow2(641)), dec("3020741835252458385312263531300103196517637280126050339706955449755840325450114710955880172569991"));
    // The divisor is reported without sign, and zero is neutral: gcd(-12, 0) is 12 and gcd(0, 0)
    // is 0.
    EXPECT_EQ(gcd(0, 0), BigInt(0));
    EXPECT_EQ(gcd(-12, 18), BigInt(6));
    EXPECT_EQ(gcd(-12, 0), BigInt(12));
    EXPECT_EQ(pow_mod(3, 0, 7), BigInt(1));
    // Even an empty product is reduced, so with modulus 1 the answer is 0 and not 1.
    EXPECT_EQ(pow_mod(3, 0, 1), BigInt(0));
    EXPECT_EQ(pow_mod(2, 10, 1000), BigInt(24));
    EXPECT_EQ(pow_mod(-1, 1, 5), BigInt(4));
    // Only the size of the exponent counts: -10 acts as 10, and 1024 mod 1000 is 24. No inverse is
    // taken.
    EXPECT_EQ(pow_mod(2, -10, 1000), BigInt(24));
}

TEST(BigInt, BrokenPreconditionsThrowWithTheirText) {
    // Runs f and returns the text of its exception. A call that does not throw returns "no throw",
    // so the comparison fails with a readable message.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const std::logic_error& e) {
            return std::string(e.what());
        }
        return std::string("no throw");
    };
    EXPECT_EQ(message([] { (void)div_rem(5, 0); }), "division by zero");
    EXPECT_EQ(message([] { (void)div_floor(5, 0); }), "division by zero");
    EXPECT_EQ(message([] { (void)mod_floor(5, 0); }), "division by zero");
    EXPECT_EQ(message([] { (void)div_round(5, 0); }), "division by zero");
    EXPECT_EQ(message([] { (void)pow_mod(5, 3, 0); }), "division by zero");
    EXPECT_EQ(message([] { (void)isqrt(-1); }), "the square root of a negative number");
}

TEST(BigInt, ZeroIsNeverNegative) {
    // Zero is reached by several routes, namely a cancelling sum, a product, a negation, a
    // truncated quotient and a cancelling difference, since each could leave a stale sign behind.
    const BigInt sum = add(5, -5);
    EXPECT_TRUE(sum.is_zero());
    EXPECT_FALSE(sum.negative);
    const BigInt product = mul(-3, 0);
    EXPECT_FALSE(product.negative);
    EXPECT_FALSE(neg(BigInt(0)).negative);
    EXPECT_FALSE(div_rem(-3, 5).first.negative);
    EXPECT_EQ(sub(neg(pow2(200)), neg(pow2(200))), BigInt(0));
    EXPECT_FALSE(sub(neg(pow2(200)), neg(pow2(200))).negative);
}

TEST(BigInt, DoublesInAndOut) {
    // Only finite whole numbers convert. A fraction, a NaN and both infinities yield an empty
    // result.
    EXPECT_FALSE(BigInt::from_f64(2.5));
    EXPECT_FALSE(BigInt::from_f64(std::nan("")));
    EXPECT_FALSE(BigInt::from_f64(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(BigInt::from_f64(-std::numeric_limits<double>::infinity()));
    // Minus zero is accepted but loses its sign, because a BigInt zero is never negative.
    const auto minus_zero = BigInt::from_f64(-0.0);
    ASSERT_TRUE(minus_zero);
    EXPECT_TRUE(minus_zero->is_zero());
    EXPECT_FALSE(minus_zero->negative);
    EXPECT_EQ(*BigInt::from_f64(-std::ldexp(1.0, 60)), neg(pow2(60)));
    EXPECT_EQ(*BigInt::from_f64(-3.0), BigInt(-3));
    EXPECT_EQ(bit_length(*BigInt::from_f64(std::ldexp(1.0, 1023))), 1024u);
    EXPECT_EQ(*BigInt::from_f64(std::ldexp(1.0, 1023)), pow2(1023));

    EXPECT_EQ(to_f64(add(add(pow2(64), pow2(11)), BigInt(1))), std::ldexp(1.0, 64));
    // 2^53 + 1 lies halfway between the doubles 2^53 and 2^53 + 2, and the tie goes to the even
    // one.
    EXPECT_EQ(to_f64(neg(add(pow2(53), BigInt(1)))), -std::ldexp(1.0, 53));
    // Beyond the range of a double the result is an infinity with the value's sign.
    EXPECT_EQ(to_f64(pow2(1099)), std::numeric_limits<double>::infinity());
    EXPECT_EQ(to_f64(neg(pow2(1099))), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(to_f64(BigInt(0)), 0.0);
    EXPECT_FALSE(std::signbit(to_f64(BigInt(0))));
    EXPECT_EQ(to_f64(pow2(1023)), std::ldexp(1.0, 1023));
}

TEST(BigInt, InspectionsOnTheFields) {
    EXPECT_EQ(bit_length(0), 0u);
    EXPECT_EQ(bit_length(1), 1u);
    EXPECT_EQ(bit_length(-255), 8u);
    EXPECT_EQ(bit_length(pow2(64)), 65u);
    EXPECT_TRUE(is_odd(-3));
    EXPECT_FALSE(is_odd(0));
    EXPECT_LT(cmp(-5, 3), 0);
    EXPECT_GT(cmp(-3, -5), 0);
    EXPECT_LT(cmp(3, pow2(40)), 0);
    EXPECT_EQ(cmp(pow2(40), pow2(40)), 0);
    EXPECT_EQ(low_residue(13, 2), 1u);
    // The residue is that of the signed value modulo 2^k, not of its magnitude: -13 mod 8 is 3,
    // whereas 13 mod 8 would be 5.
    EXPECT_EQ(low_residue(-13, 3), 3u);
    EXPECT_EQ(low_residue(-16, 3), 0u);
    EXPECT_EQ(low_residue(0, 32), 0u);
    EXPECT_EQ(low_residue(-1, 32), 0xFFFFFFFFu);
    // The expected value is built by doubling 1 a hundred times modulo 997, which stays tiny, then
    // adding 5.
    EXPECT_EQ(magnitude_mod_u32(add(pow2(100), BigInt(5)), 997), 0u + static_cast<std::uint32_t>(
        [] {
            std::uint64_t r = 1;
            for (int i = 0; i < 100; ++i) r = r * 2 % 997;
            return (r + 5) % 997;
        }()));
}

TEST(BigInt, DecimalTextBothWays) {
    const char* texts[] = {"0", "1", "-1", "4294967296", "-18446744073709551616",
                           "123456789012345678901234567890123456789"};
    for (const char* t : texts) EXPECT_EQ(to_decimal(dec(t)), t);
    // "-0" parses as plain zero, so its text does not come back unchanged.
    EXPECT_EQ(to_decimal(dec("-0")), "0");
    // Empty text, a lone sign and a stray letter after digits are all refused as a whole.
    EXPECT_FALSE(BigInt::from_decimal(""));
    EXPECT_FALSE(BigInt::from_decimal("-"));
    EXPECT_FALSE(BigInt::from_decimal("12a"));
}

// Every operation against 128-bit arithmetic on operands that fit.
TEST(BigInt, AgreesWithInt128WhereOperandsFit) {
    std::uint64_t state = 20240601;
    for (int round = 0; round < 4000; ++round) {
        // Magnitudes stay below 2^126, so the native sum and difference stay below 2^127 and
        // cannot overflow.
        const i128 a = random_i128(state, 126);
        const i128 b = random_i128(state, 126);
        SCOPED_TRACE(round);
        EXPECT_EQ(add(big(a), big(b)), big(a + b));
        EXPECT_EQ(sub(big(a), big(b)), big(a - b));
        EXPECT_EQ(cmp(big(a), big(b)), a < b ? -1 : (a > b ? 1 : 0));
        // Factors below 2^62 keep the native product below 2^124.
        const i128 x = random_i128(state, 62), y = random_i128(state, 62);
        EXPECT_EQ(mul(big(x), big(y)), big(x * y));
        // The bound on the divisor's length is itself random, which favours short divisors and so
        // long quotients.
        const i128 d = random_i128(state, static_cast<int>(1 + splitmix64_next(state) % 126));
        if (d != 0) {
            auto [q, r] = div_rem(big(a), big(d));
            EXPECT_EQ(q, big(a / d));
            EXPECT_EQ(r, big(a % d));
            const i128 f = floor_div(a, d);
            EXPECT_EQ(div_floor(big(a), big(d)), big(f));
            EXPECT_EQ(mod_floor(big(a), big(d)), big(a - d * f));
            // Below 2^124 the value 2 * a + d fits in the native type. Larger dividends skip the
            // rounding check.
            if (a > -(static_cast<i128>(1) << 124) && a < (static_cast<i128>(1) << 124)) {
                // Rounding a / d to the nearest is the floor of (2a + d) / (2d). For -7 / 2 that
                // is -12 / 4 = -3, as in the table.
                const i128 n = 2 * a + d, dd = 2 * d;
                EXPECT_EQ(div_round(big(a), big(d)), big(dd < 0 ? floor_div(-n, -dd) : floor_div(n, dd)));
            }
        }
        const unsigned k = static_cast<unsigned>(splitmix64_next(state) % 130);
        const i128 s = random_i128(state, 60);
        if (k < 60) {
            EXPECT_EQ(shl(big(s), k), big(s * (static_cast<i128>(1) << k)));
        }
        // k runs up to 129, and a native shift by 128 or more is undefined. From 127 on only the
        // sign is left, so the expectation is given directly.
        EXPECT_EQ(shr(big(a), k), big(k >= 127 ? (a < 0 ? -1 : 0) : (a >> k)));
        const std::uint64_t g1 = splitmix64_next(state) >> (splitmix64_next(state) % 64);
        const std::uint64_t g2 = splitmix64_next(state) >> (splitmix64_next(state) % 64);
        // Plain Euclid on 64-bit words gives the reference. The second operand is negated in the
        // call under test, so the sign must not matter.
        std::uint64_t u = g1, v = g2;
        while (v != 0) {
            const std::uint64_t t = u % v;
            u = v;
            v = t;
        }
        EXPECT_EQ(gcd(BigInt::from_u64(g1), neg(BigInt::from_u64(g2))), BigInt::from_u64(u));
        // The shift and the forced low bit keep m odd and below 2^63, so it is never zero and the
        // products below fit in 128 bits.
        const std::uint64_t m = (splitmix64_next(state) >> 1) | 1;
        const std::uint64_t base = splitmix64_next(state), e = splitmix64_next(state) >> 40;
        u128 r = 1 % m, h = base % m;
        // Squares for every bit from the top and multiplies where the bit is set. Starting from 1
        // % m covers a modulus of 1.
        for (int bit = 63; bit >= 0; --bit) {
            r = r * r % m;
            if ((e >> bit) & 1) r = r * h % m;
        }
        EXPECT_EQ(pow_mod(BigInt::from_u64(base), BigInt::from_u64(e), BigInt::from_u64(m)),
                  BigInt::from_u64(static_cast<std::uint64_t>(r)));
        const std::uint64_t w = splitmix64_next(state) >> (splitmix64_next(state) % 64);
        EXPECT_EQ(to_f64(BigInt::from_u64(w)), static_cast<double>(w));
        const u128 sq = static_cast<u128>(splitmix64_next(state)) * splitmix64_next(state);
        // Halving the 128-bit product makes it fit the signed type that big takes.
        const BigInt root = isqrt(big(static_cast<i128>(sq >> 1)));
        // The two comparisons, root^2 <= n < (root + 1)^2, hold for exactly one non-negative root.
        EXPECT_LE(cmp(mul(root, root), big(static_cast<i128>(sq >> 1))), 0);
        EXPECT_GT(cmp(mul(add(root, 1), add(root, 1)), big(static_cast<i128>(sq >> 1))), 0);
    }
}

// The identities of division, square root and greatest common divisor on long operands.
TEST(BigInt, IdentitiesHoldUpTo20000Bits) {
    std::uint64_t state = 7;
    const std::uint64_t sizes[] = {33, 64, 65, 300, 640, 2049, 20000};
    for (std::uint64_t abits : sizes) {
        for (std::uint64_t bbits : sizes) {
            // A divisor far longer than the dividend adds little, but slightly longer ones stay
            // in, so quotients of zero are covered too.
            if (bbits > abits + 64) continue;
            SCOPED_TRACE(std::to_string(abits) + " by " + std::to_string(bbits));
            const BigInt a = random_big(state, abits, true);
            const BigInt b = random_big(state, bbits, true);
            auto [q, r] = div_rem(a, b);
            // These three checks together fix the truncated result: the parts rebuild a, the
            // remainder is smaller than b, and it takes the sign of a.
            EXPECT_EQ(add(mul(q, b), r), a);
            EXPECT_LT(cmp(abs(r), abs(b)), 0);
            EXPECT_TRUE(r.is_zero() || r.negative == a.negative);
            const BigInt m = mod_floor(a, b);
            EXPECT_EQ(add(mul(div_floor(a, b), b), m), a);
            // The floored remainder takes the sign of the divisor instead.
            EXPECT_TRUE(m.is_zero() || m.negative == b.negative);
        }
        const BigInt x = random_big(state, abits, false);
        const BigInt root = isqrt(x);
        EXPECT_LE(cmp(mul(root, root), x), 0);
        EXPECT_GT(cmp(mul(add(root, 1), add(root, 1)), x), 0);
        // A square gives its root back.
        EXPECT_EQ(isqrt(mul(x, x)), x);
        // One below a square must drop to the next lower root, which catches an estimate that
        // stops one too high.
        EXPECT_EQ(isqrt(sub(mul(x, x), BigInt(1))), sub(x, BigInt(1)));
    }
    // Divisors that stress the estimate of algorithm D: all-ones limbs and a top limb of 1.
    const BigInt ones = sub(pow2(2048), BigInt(1));
    const BigInt divisor = add(pow2(1024), BigInt(1));
    // 2^2048 - 1 factors into (2^1024 + 1)(2^1024 - 1), so the true remainder is 0 and the
    // quotient is all ones.
    auto [q, r] = div_rem(ones, divisor);
    EXPECT_EQ(add(mul(q, divisor), r), ones);
    EXPECT_LT(cmp(r, divisor), 0);
    // 2^96 - 2^32 has bits 32 to 95 set and zeros below.
    const BigInt top = sub(pow2(96), pow2(32));
    auto [q2, r2] = div_rem(sub(pow2(192), BigInt(1)), top);
    EXPECT_EQ(add(mul(q2, top), r2), sub(pow2(192), BigInt(1)));
    EXPECT_LT(cmp(r2, top), 0);

    for (std::uint64_t bits : {100ull, 2000ull, 20000ull}) {
        // g is planted as a common factor of both numbers. The rest may share more, so the test
        // asks that g divides d, not that they are equal.
        const BigInt g = random_big(state, bits / 4 + 1, false);
        const BigInt x = mul(g, random_big(state, bits, true));
        const BigInt y = mul(g, random_big(state, bits - 7, true));
        const BigInt d = gcd(x, y);
        EXPECT_TRUE(mod_floor(x, d).is_zero());
        EXPECT_TRUE(mod_floor(y, d).is_zero());
        EXPECT_TRUE(mod_floor(d, g).is_zero());
    }
}

}  // namespace
}  // namespace vop::synth
