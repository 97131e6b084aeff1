// Angles as whole counts of a fixed step (quarter and eighth turns, turns of 2^-32), and the
// saturating conversions of doubles the program forms share.
#pragma once

#include <cstdint>

#include "core/saturating.hpp"

namespace vop::qasm {

inline constexpr double half_pi = 1.5707963267948966;
inline constexpr double quarter_pi = 0.7853981633974483;
inline constexpr double eighth_pi = 0.39269908169872414;
inline constexpr double two_pi = 6.283185307179586;

using vop::saturating_i128;
using vop::saturating_i64;
using vop::saturating_u64;

// a / step rounded half away from zero, and whether a lies within 1e-12 (in steps) of it, with
// a first reduced modulo 4π (reduce_gate_angle), so the count is right modulo 4π / step (8
// quarter turns, 16 eighth turns) for an angle of any size. NaN and infinities are never whole;
// the count saturates (NaN gives 0).
struct AngleCount {
    bool whole = false;
    std::int64_t count = 0;

    // The count modulo 2^bits on its two's-complement bits (-1 gives 3 for bits 2).
    std::uint32_t low_bits(std::uint32_t bits) const {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(count) & ((std::uint64_t{1} << bits) - 1));
    }
    bool odd() const { return whole && (count & 1) != 0; }
    bool even() const { return whole && (count & 1) == 0; }
};
AngleCount angle_count(double a, double step);

}  // namespace vop::qasm
