// Small exact helpers the value operations share: 128-bit integers, powers of two, and
// roundings of doubles done without the platform's maths library.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "core/bits.hpp"
#include "core/saturating.hpp"
#include "qasm/elab/value.hpp"
#include "qasm/lex.hpp"

namespace vop::qasm::exact {

inline constexpr Int128 max = static_cast<Int128>(~UInt128(0) >> 1);
inline constexpr Int128 min = -max - 1;
inline constexpr Int128 max64 = std::numeric_limits<std::int64_t>::max();
inline constexpr Int128 min64 = std::numeric_limits<std::int64_t>::min();

inline bool fits64(Int128 v) { return v >= min64 && v <= max64; }

inline std::optional<Int128> add(Int128 a, Int128 b) {
    Int128 r;
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}
inline std::optional<Int128> sub(Int128 a, Int128 b) {
    Int128 r;
    if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
    return r;
}
inline std::optional<Int128> mul(Int128 a, Int128 b) {
    Int128 r;
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}

// 2^n as a double, exactly, for 0 <= n <= 1023.
inline double pow2(unsigned n) { return bits_double(std::uint64_t(1023 + n) << 52); }

// The low n bits of a word (all 64 when n >= 64).
inline std::uint64_t low_bits(std::uint64_t word, std::uint32_t n) {
    return n >= 64 ? word : word & ((std::uint64_t(1) << n) - 1);
}

inline constexpr double two_to_52 = 4503599627370496.0;

// Toward zero, keeping the sign of a zero; doubles of 2^52 and more, infinities and NaN
// are their own.
inline double truncated(double x) {
    if (!(x > -two_to_52 && x < two_to_52)) return x;
    const double t = static_cast<double>(static_cast<std::int64_t>(x));
    return t == 0 ? bits_double(double_bits(x) & 0x8000000000000000ull) : t;
}

// Round half to even for 0 <= y (doubles of 2^52 and more are whole already).
inline double round_half_even(double y) { return y < two_to_52 ? (y + two_to_52) - two_to_52 : y; }

// A double truncated toward zero as an integer, saturating at the 128-bit bounds (NaN gives 0).
inline Int128 from_double_saturating(double x) { return saturating_i128(x); }

}  // namespace vop::qasm::exact
