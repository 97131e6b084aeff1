// Saturating arithmetic for counts, work and byte figures: past the type's largest value an
// answer stays there instead of wrapping, so a bound compared with it still refuses.
#pragma once

#include <cstdint>

namespace vop {

// a + b, a * b and 2^k, held at 2^64 - 1 (2^k from k = 64).
constexpr std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? ~std::uint64_t{0} : r;
}
constexpr std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? ~std::uint64_t{0} : r;
}
constexpr std::uint64_t sat_pow2(std::uint64_t k) { return k >= 64 ? ~std::uint64_t{0} : std::uint64_t{1} << k; }

// a - b, held at 0.
constexpr std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// a + b in 128 bits, held at 2^128 - 1.
constexpr unsigned __int128 sat_add_u128(unsigned __int128 a, unsigned __int128 b) {
    unsigned __int128 r = 0;
    return __builtin_add_overflow(a, b, &r) ? ~static_cast<unsigned __int128>(0) : r;
}

// A double rounded toward zero, held at the type's bounds; NaN gives 0 (and negatives 0 for
// the unsigned form).
std::uint64_t saturating_u64(double value);
std::int64_t saturating_i64(double value);
__int128 saturating_i128(double value);

}  // namespace vop
