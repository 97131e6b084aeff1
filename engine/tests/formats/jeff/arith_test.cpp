/*
 * Compares the integer and floating-point evaluators with independent calculations. Operations are
 * chosen by a number, and the reference functions spell out in plain C++ what each number must
 * compute. Eight-bit integers are tried in full, 64-bit ones by seeded random values mixed with
 * boundary values, and tables pin the edge cases. Floating-point results are compared exactly
 * where the reference is reproducible and within a small tolerance where it comes from the
 * standard library. The random seeds are fixed, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/portable_math.hpp"
#include "core/splitmix.hpp"
#include "formats/jeff/eval/float_arith.hpp"
#include "formats/jeff/eval/int_arith.hpp"

namespace vop::jeff {
namespace {

// Plain 8-bit reference: operands as int8_t/uint8_t, computed in int, masked to 8 bits.
std::optional<std::uint64_t> reference8(std::uint16_t kind, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int sa = static_cast<std::int8_t>(a);
    const int sb = static_cast<std::int8_t>(b);
    const int ua = a;
    const int ub = b;
    long long r = 0;
    switch (kind) {
        case 5: r = ua + ub; break;
        case 6: r = ua - ub; break;
        case 7: r = ua * ub; break;
        case 8: if (ub == 0) return std::nullopt; r = sa / sb; break;
        case 9: if (ub == 0) return std::nullopt; r = ua / ub; break;
        // Masking after each multiplication keeps the product small, which is valid because only
        // the low eight bits count. An exponent of zero leaves 1, even for a base of zero.
        case 10: { long long p = 1; for (int i = 0; i < ub; ++i) p = (p * ua) & 0xFF; r = p; break; }
        case 11: r = ua & ub; break;
        case 12: r = ua | ub; break;
        case 13: r = ua ^ ub; break;
        case 14: r = ~ua; break;
        case 15: r = std::min(sa, sb); break;
        case 16: r = std::min(ua, ub); break;
        case 17: r = std::max(sa, sb); break;
        case 18: r = std::max(ua, ub); break;
        case 19: r = ua == ub; break;
        case 20: r = sa < sb; break;
        case 21: r = sa <= sb; break;
        case 22: r = ua < ub; break;
        case 23: r = ua <= ub; break;
        case 24: r = sa < 0 ? -sa : sa; break;
        case 25: if (ub == 0) return std::nullopt; r = sa % sb; break;
        case 26: if (ub == 0) return std::nullopt; r = ua % ub; break;
        // The remainder keeps the C++ shift itself defined for large counts. The second test then
        // gives the real rule: a count of 8 or more shifts everything out.
        case 27: r = ub >= 64 ? 0 : (static_cast<long long>(ua) << (ub % 64)); if (ub >= 8) r = 0; break;
        case 28: r = ub >= 8 ? 0 : ua >> ub; break;
        // The lowest bit of a alone makes the choice between b and c.
        case 29: r = (ua & 1) ? ub : c; break;
        case 30: r = sa; break;
        // At equal input and output widths the remaining kinds leave the value as it is.
        default: r = ua; break;
    }
    return static_cast<std::uint64_t>(r) & 0xFF;
}

TEST(JeffIntArith, EveryEightBitPairAgreesWithPlainArithmetic) {
    for (std::uint16_t kind = 5; kind <= 32; ++kind) {
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) {
                // The third operand stays at 0x5A, since just one kind uses it. Assertions that
                // stop at the first mismatch keep a broken kind from printing tens of thousands of
                // failures.
                const auto got = jeff_int_arith(kind, a, b, 0x5A, 8, 8);
                const auto want = reference8(kind, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), 0x5A);
                if (!want) {
                    ASSERT_EQ(got.failure, IntArithFailure::DivisionByZero) << kind;
                    continue;
                }
                ASSERT_FALSE(got.failure) << kind << " " << a << " " << b;
                ASSERT_EQ(got.value, *want) << "kind " << kind << ": " << a << ", " << b;
            }
        }
    }
}

// 64-bit reference in 128-bit arithmetic.
std::optional<std::uint64_t> reference64(std::uint16_t kind, std::uint64_t a, std::uint64_t b) {
    const __int128 sa = static_cast<std::int64_t>(a);
    const __int128 sb = static_cast<std::int64_t>(b);
    const unsigned __int128 ua = a;
    const unsigned __int128 ub = b;
    __int128 r = 0;
    switch (kind) {
        case 5: r = sa + sb; break;
        case 6: r = sa - sb; break;
        // Signed and unsigned products agree in their low 64 bits, so the unsigned form serves for
        // both and cannot overflow 128 bits.
        case 7: r = static_cast<__int128>(ua * ub); break;
        case 8: if (b == 0) return std::nullopt; r = sa / sb; break;
        case 9: if (b == 0) return std::nullopt; r = static_cast<__int128>(ua / ub); break;
        case 15: r = std::min(sa, sb); break;
        case 16: r = static_cast<__int128>(std::min(ua, ub)); break;
        case 20: r = sa < sb; break;
        case 22: r = ua < ub; break;
        case 24: r = sa < 0 ? -sa : sa; break;
        case 25: if (b == 0) return std::nullopt; r = sa % sb; break;
        case 26: if (b == 0) return std::nullopt; r = static_cast<__int128>(ua % ub); break;
        case 27: r = b >= 64 ? 0 : static_cast<__int128>(ua << b); break;
        case 28: r = b >= 64 ? 0 : static_cast<__int128>(ua >> b); break;
        default: return std::nullopt;
    }
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(r));
}

TEST(JeffIntArith, RandomSixtyFourBitPairsAgreeWithWideArithmetic) {
    std::uint64_t rng = 7;
    // These are the values where wrapping, signs and shift counts change behaviour: -1, the
    // smallest signed value, and counts just below, at and above the width.
    const std::uint64_t specials[] = {0, 1, ~std::uint64_t{0}, std::uint64_t{1} << 63, 63, 64, 65};
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t a = splitmix64_next(rng);
        std::uint64_t b = splitmix64_next(rng);
        if (i % 5 == 1) a = specials[i % 7];
        // i % 7 is fixed at 2 inside this condition, so the index uses i / 7 to reach every
        // special value.
        if (i % 7 == 2) b = specials[(i / 7) % 7];
        // Shifting by a random amount gives divisors and shift counts of many sizes; full-width
        // random values would nearly all be huge.
        if (i % 3 == 0) b >>= (splitmix64_next(rng) % 64);
        // This list must match the cases of reference64. The branch below accepts an empty
        // reference only for the four division kinds, and the value is read for the others.
        for (std::uint16_t kind : {5, 6, 7, 8, 9, 15, 16, 20, 22, 24, 25, 26, 27, 28}) {
            const auto got = jeff_int_arith(kind, a, b, 0, 64, 64);
            const auto want = reference64(kind, a, b);
            if (!want && (kind == 8 || kind == 9 || kind == 25 || kind == 26)) {
                EXPECT_EQ(got.failure, IntArithFailure::DivisionByZero);
                continue;
            }
            ASSERT_FALSE(got.failure);
            ASSERT_EQ(got.value, *want) << kind << " " << a << " " << b;
        }
    }
}

TEST(JeffIntArith, EdgeCases) {
    struct Case {
        std::uint16_t kind;
        std::uint64_t a, b;
        std::uint32_t w, out;
        std::uint64_t want;
    };
    constexpr std::uint64_t smallest = std::uint64_t{1} << 63;
    // In the first row 200 + 100 = 300 wraps to 44. The count of 2^40 would become zero if cut to
    // 32 bits and leave 1 unshifted. In the row with 0x0100 the operand is cut to eight bits
    // before the comparison, so it equals 0.
    const Case cases[] = {
        {5, 200, 100, 8, 8, 44},           {6, 3, 5, 8, 8, 254},
        {20, 0xFF, 1, 8, 1, 1},            {22, 0xFF, 1, 8, 1, 0},
        {8, 0x80, 0xFF, 8, 8, 0x80},       {10, 2, 10, 16, 16, 1024},
        {10, 0, 0, 16, 16, 1},             {27, 1, 64, 64, 64, 0},
        {27, 1, std::uint64_t{1} << 40, 64, 64, 0}, {27, 1, 63, 64, 64, smallest},
        {19, 0, 0x0100, 8, 1, 1},          {8, smallest, ~std::uint64_t{0}, 64, 64, smallest},
        {25, smallest, ~std::uint64_t{0}, 64, 64, 0}, {24, smallest, 0, 64, 64, smallest},
        {28, 0xF0, 70, 8, 8, 0},
    };
    for (const Case& c : cases) {
        const auto got = jeff_int_arith(c.kind, c.a, c.b, 0, c.w, c.out);
        ASSERT_FALSE(got.failure) << c.kind;
        EXPECT_EQ(got.value, c.want) << c.kind << " " << c.a << " " << c.b;
    }
    // 256 has no bits within the width of 8, so the divisor is zero once masked.
    EXPECT_EQ(jeff_int_arith(8, 5, 256, 0, 8, 8).failure, IntArithFailure::DivisionByZero);
    EXPECT_EQ(jeff_signed(0xFF, 8), -1);
    EXPECT_EQ(jeff_signed(0x7F, 8), 127);
}

TEST(JeffFloatArith, RowsAgainstPlainReferences) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Dividing by zero is not a failure here, unlike for integers: it gives infinity, or NaN for 0
    // / 0.
    EXPECT_EQ(jeff_float_arith(32, 1.0, 0.0), inf);
    EXPECT_TRUE(std::isnan(jeff_float_arith(32, 0.0, 0.0)));
    EXPECT_TRUE(std::isnan(jeff_float_arith(20, 1.5, 0)));
    EXPECT_EQ(jeff_float_arith(20, 1.0, 0), portable_atan2(1.0, 0.0));
    EXPECT_EQ(jeff_float_arith(20, 1.0, 0), std::numbers::pi / 2);
    EXPECT_TRUE(std::isnan(jeff_float_arith(17, 2000000.0, 0)));
    EXPECT_TRUE(std::isnan(jeff_float_arith(19, 2000000.0, 0)));
    // A single NaN operand gives way to the number; the result is NaN only when both are.
    EXPECT_EQ(jeff_float_arith(30, nan, 2.0), 2.0);
    EXPECT_TRUE(std::isnan(jeff_float_arith(30, nan, nan)));
    EXPECT_EQ(jeff_float_arith(6, nan, nan), 0.0);
    // This kind rounds to single precision and back, so 0.1 picks up the error of a float and
    // 1e300 overflows to infinity.
    EXPECT_EQ(jeff_float_arith(35, 0.1, 0), 0.10000000149011612);
    EXPECT_EQ(jeff_float_arith(35, 1e300, 0), inf);
    EXPECT_EQ(jeff_float_arith(35, -1e300, 0), -inf);
    EXPECT_EQ(jeff_float_arith(14, -inf, 0), 1.0);
    EXPECT_EQ(jeff_float_arith(10, -0.0, 0), 0.0);
    // Negative zero compares equal to zero, so the sign needs a test of its own.
    EXPECT_FALSE(std::signbit(jeff_float_arith(10, -0.0, 0)));
    std::uint64_t rng = 11;
    for (int i = 0; i < 10000; ++i) {
        // The shift leaves 53 random bits, which a double holds exactly. Dividing by 2^53 gives a
        // value from 0 up to but not including 1, and the rest maps it to the range from -4 to 4.
        const double a = (static_cast<double>(splitmix64_next(rng) >> 11) / 9007199254740992.0 - 0.5) * 8.0;
        const double b = (static_cast<double>(splitmix64_next(rng) >> 11) / 9007199254740992.0 - 0.5) * 8.0;
        ASSERT_EQ(jeff_float_arith(2, a, b), a + b);
        ASSERT_EQ(jeff_float_arith(4, a, b), a * b);
        ASSERT_EQ(jeff_float_arith(7, a, b), a < b ? 1.0 : 0.0);
        // Half the range is negative, where the root is NaN. NaN is unequal even to itself, so it
        // cannot be tested with ASSERT_EQ.
        if (a >= 0) ASSERT_EQ(jeff_float_arith(9, a, b), std::sqrt(a));
        else ASSERT_TRUE(std::isnan(jeff_float_arith(9, a, b)));
        ASSERT_EQ(jeff_float_arith(12, a, b), std::floor(a));
        // The reference uses the same portable function and the same order of operations, so the
        // results must match to the last bit. The standard library calls below may round
        // differently and get a tolerance.
        ASSERT_EQ(jeff_float_arith(24, a, b), (portable_exp(a) - portable_exp(-a)) * 0.5);
        ASSERT_NEAR(jeff_float_arith(17, a, b), std::sin(a), 1e-15);
        ASSERT_NEAR(jeff_float_arith(22, a, b), std::atan(a), 1e-15);
        ASSERT_NEAR(jeff_float_arith(26, a, b), std::tanh(a), 1e-14);
    }
}

// The fraction is cut toward zero, so -3.7 becomes -3, which is 0xFD in eight bits. The signed
// conversion returns its result as an unsigned bit pattern, which is why the lower limit appears
// as 2^63.
TEST(JeffFloatArith, ConversionsToIntegersClamp) {
    EXPECT_EQ(jeff_mask(jeff_float_to_signed(3.7), 8), 3u);
    EXPECT_EQ(jeff_mask(jeff_float_to_signed(-3.7), 8), 0xFDu);
    EXPECT_EQ(jeff_float_to_unsigned(-1.0), 0u);
    EXPECT_EQ(jeff_float_to_signed(1e30), static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(jeff_float_to_signed(-1e30), std::uint64_t{1} << 63);
    EXPECT_EQ(jeff_float_to_unsigned(1e30), ~std::uint64_t{0});
    // This is 2^64 - 2048, the largest double below 2^64, so it must come through exactly and not
    // be clamped.
    EXPECT_EQ(jeff_float_to_unsigned(18446744073709549568.0), 18446744073709549568u);
    EXPECT_EQ(jeff_float_to_signed(-9223372036854775808.0), std::uint64_t{1} << 63);
}

}  // namespace
}  // namespace vop::jeff
