/*
 * Checks the saturating helpers at the edges of their types. Results past a bound stay at that
 * bound, for sums, products, differences and powers of two as well as for doubles turned into
 * integers, where NaN becomes 0.
 */
#include "core/saturating.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using vop::sat_add;
using vop::sat_add_u128;
using vop::sat_mul;
using vop::sat_pow2;
using vop::sat_sub;
using vop::saturating_i128;
using vop::saturating_i64;
using vop::saturating_u64;

constexpr std::uint64_t top = ~std::uint64_t{0};
using u128 = unsigned __int128;

TEST(Saturating, HoldsAtTheBoundsInsteadOfWrapping) {
    EXPECT_EQ(sat_add(2, 3), 5u);
    EXPECT_EQ(sat_add(top - 1, 1), top);
    EXPECT_EQ(sat_add(top, 1), top);
    // 2^63 + 2^63 = 2^64, which would wrap to 0.
    EXPECT_EQ(sat_add(top / 2 + 1, top / 2 + 1), top);
    EXPECT_EQ(sat_mul(0, top), 0u);
    // 2^32 · (2^32 - 1) = 2^64 - 2^32 still fits; top is 2^64 - 1, hence the + 1.
    EXPECT_EQ(sat_mul(std::uint64_t{1} << 32, (std::uint64_t{1} << 32) - 1), top - (std::uint64_t{1} << 32) + 1);
    EXPECT_EQ(sat_mul(std::uint64_t{1} << 32, std::uint64_t{1} << 32), top);
    EXPECT_EQ(sat_sub(5, 3), 2u);
    EXPECT_EQ(sat_sub(3, 5), 0u);
    EXPECT_EQ(sat_pow2(0), 1u);
    EXPECT_EQ(sat_pow2(63), std::uint64_t{1} << 63);
    EXPECT_EQ(sat_pow2(64), top);
    EXPECT_EQ(sat_pow2(top), top);

    const u128 top128 = ~u128{0};
    EXPECT_TRUE(sat_add_u128(u128{2}, u128{3}) == 5);
    EXPECT_TRUE(sat_add_u128(top128 - 1, u128{1}) == top128);
    EXPECT_TRUE(sat_add_u128(top128, top128) == top128);
    // Compiles only while sat_add can run in a constant expression.
    static_assert(sat_add(std::uint64_t{1}, std::uint64_t{2}) == 3);
}

TEST(Saturating, DoublesRoundTowardZeroWithinTheBounds) {
    EXPECT_EQ(saturating_u64(2.9), 2u);
    EXPECT_EQ(saturating_u64(-1.0), 0u);
    EXPECT_EQ(saturating_u64(std::nan("")), 0u);
    EXPECT_EQ(saturating_u64(18446744073709549568.0), 18446744073709549568u);  // largest double below 2^64
    EXPECT_EQ(saturating_u64(18446744073709551616.0), top);
    EXPECT_EQ(saturating_u64(INFINITY), top);

    EXPECT_EQ(saturating_i64(-2.9), -2);
    EXPECT_EQ(saturating_i64(std::nan("")), 0);
    // 2^63 is one past the largest int64, and a plain cast of it would be undefined.
    EXPECT_EQ(saturating_i64(9223372036854775808.0), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(saturating_i64(-INFINITY), std::numeric_limits<std::int64_t>::min());

    // All ones shifted right once is 2^127 - 1, the largest signed value.
    const __int128 max128 = static_cast<__int128>(~u128{0} >> 1);
    EXPECT_TRUE(saturating_i128(-7.5) == -7);
    EXPECT_TRUE(saturating_i128(std::nan("")) == 0);
    EXPECT_TRUE(saturating_i128(1e300) == max128);
    EXPECT_TRUE(saturating_i128(-1e300) == -max128 - 1);
}

}  // namespace
