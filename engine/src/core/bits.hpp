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

}  // namespace vop
