// The reduction and polynomial of portable_log for a positive normal double, written once for a
// single double and for lanes of doubles (GCC vector types of 8 doubles): the same operations
// in the same order in every lane, without contraction, so each lane carries portable_log's bits.
// portable_log itself runs the single-double form; callers with many logarithms at once (the
// geometric gaps of the Pauli-frame samplers) run the lanes. Everything here has internal
// linkage and calls no library function, so a file built for wider instructions can include it
// without its copy standing in for another file's.
#pragma once

#include <cstdint>

#include "core/bits.hpp"

namespace vop::log_lanes {
namespace {

inline constexpr double ln2_hi = bits_double(0x3FE62E42FEE00000);
inline constexpr double ln2_lo = bits_double(0x3DEA39EF35793C76);
inline constexpr double Lg1 = bits_double(0x3FE5555555555593);
inline constexpr double Lg2 = bits_double(0x3FD999999997FA04);
inline constexpr double Lg3 = bits_double(0x3FD2492494229359);
inline constexpr double Lg4 = bits_double(0x3FCC71C51D8E78AF);
inline constexpr double Lg5 = bits_double(0x3FC7466496CB03DE);
inline constexpr double Lg6 = bits_double(0x3FC39A09D078C69F);
inline constexpr double Lg7 = bits_double(0x3FC2F112DF3E5244);

// out = log x for x positive, finite and normal (a subnormal is scaled by 2^54 first, with k0 =
// -1077; else k0 = -1023). D is double or a vector of doubles, U the unsigned 64-bit type of its
// lanes; vectors travel by reference, which keeps the calling convention out of it.
// The integer k = (biased exponent of the reduced high word) + k0 becomes a double exactly:
// 2^52 + e built from its bits, less 2^52 - k0, both exact integers below 2^53.
template <class D, class U>
[[gnu::always_inline]] inline void log_of_normal(const D& x, double k0, D& out) {
    const U bits = __builtin_bit_cast(U, x);
    U hx = (bits >> 32) + 0x95F62;
    const U biased = hx >> 20;
    hx = (hx & 0xFFFFF) + 0x3FE6A09E;
    // m in [sqrt(2)/2, sqrt(2)): the reduced high word over x's low word.
    const D m = __builtin_bit_cast(D, (hx << 32) | (bits & 0xFFFFFFFF));

    const D f = m - 1.0;
    const D hfsq = (0.5 * f) * f;
    const D s = f / (2.0 + f);
    const D z = s * s;
    const D w = z * z;
    const D t1 = ((Lg6 * w + Lg4) * w + Lg2) * w;
    const D t2 = (((Lg7 * w + Lg5) * w + Lg3) * w + Lg1) * z;
    const D R = t2 + t1;
    const D dk = __builtin_bit_cast(D, biased | 0x4330000000000000) - (0x1p52 - k0);
    out = ((((R + hfsq) * s + dk * ln2_lo) - hfsq) + f) + dk * ln2_hi;
}

using F64x8 = double __attribute__((vector_size(64)));
using U64x8 = std::uint64_t __attribute__((vector_size(64)));

// out[i] = portable_log(in[i]) for 8 positive, finite, normal inputs (1.0 gives +0, as there).
[[gnu::always_inline]] inline void log_normal_8(const double* in, double* out) {
    F64x8 x;
    __builtin_memcpy(&x, in, sizeof x);
    F64x8 r;
    log_of_normal<F64x8, U64x8>(x, -1023.0, r);
    __builtin_memcpy(out, &r, sizeof r);
}

}  // namespace
}  // namespace vop::log_lanes
