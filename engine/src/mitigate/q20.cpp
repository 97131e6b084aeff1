/*
 * Integer arithmetic for exponentials and logarithms in Q20, with products widened to 128 bits
 * before they are cut back. The order of shifts and truncating divisions is part of the result, so
 * rearranging a formula changes its bits.
 */
#include "mitigate/q20.hpp"

namespace vop::mitigate {

namespace {

using Int128 = __int128;

// Division toward minus infinity by 2^20 of an exact 128-bit value (an arithmetic shift).
Int128 floor_q20(Int128 v) { return v >> 20; }

}  // namespace

std::int64_t q20_mul(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(floor_q20(static_cast<Int128>(a) * b));
}

std::int64_t q20_exp_neg(std::int64_t s) {
    if (s <= 0) return q20_one;
    if (s >= q20_exp_neg_zero_from) return 0;
    const std::int64_t k = static_cast<std::int64_t>((static_cast<Int128>(s) * 6196332265LL) >> 52);
    // 726817 is ln 2 in Q20 and k the whole number of halvings. For s = 1048576, k is 1, r is
    // 321759, the cubic gives 771134 and the shift 385567, about 0.3677.
    const std::int64_t r = s - 726817 * k;
    const std::int64_t r2 = static_cast<std::int64_t>(floor_q20(static_cast<Int128>(r) * r));
    const std::int64_t r3 = static_cast<std::int64_t>(floor_q20(static_cast<Int128>(r2) * r));
    const std::int64_t v = q20_one - r + r2 / 2 - r3 / 6;
    const std::int64_t shifted = v >> k;
    return shifted < 0 ? 0 : shifted;
}

std::int64_t q20_atanh(std::int64_t z) {
    const std::int64_t z2 = static_cast<std::int64_t>(floor_q20(static_cast<Int128>(z) * z));
    std::int64_t t = z;
    std::int64_t sum = z;
    for (std::int64_t k = 3; k <= 23; k += 2) {
        t = static_cast<std::int64_t>(floor_q20(static_cast<Int128>(t) * z2));
        sum += t / k;
    }
    return sum;
}

std::int64_t q20_ln(std::int64_t y) {
    // For y = 0.5, u is 349525, a third in Q20.
    const std::int64_t u = static_cast<std::int64_t>((static_cast<Int128>(q20_one - y) << 20) / (q20_one + y));
    return 2 * q20_atanh(-u);
}

}  // namespace vop::mitigate
