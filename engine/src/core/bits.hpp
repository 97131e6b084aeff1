// The bit pattern of a double and back. Every bit cast of the engine goes through these two, so a
// standard library without std::bit_cast (libc++ 13 of the WebAssembly build) needs a change here only.
#pragma once

#include <cstdint>
#include <version>

#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif

namespace vop {

constexpr std::uint64_t double_bits(double x) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<std::uint64_t>(x);
#else
    return __builtin_bit_cast(std::uint64_t, x);
#endif
}

constexpr double bits_double(std::uint64_t bits) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<double>(bits);
#else
    return __builtin_bit_cast(double, bits);
#endif
}

// The doubles' total order as unsigned integers: negatives reversed below the positives, so
// sorting by the key sorts -0 before +0 and NaNs to the ends.
constexpr std::uint64_t total_order_key(double v) {
    const std::uint64_t b = double_bits(v);
    return (b >> 63) ? ~b : b | (std::uint64_t{1} << 63);
}

}  // namespace vop
