// Fixed point with 20 fractional bits (1.0 is 1048576) for the noise learning, so that its
// rates and their digest are the same on every platform. Products and sums are exact in 128
// bits before they are shifted or divided. The routines approximate coarsely on purpose (the
// exponential is not monotone, the logarithm's series is cut): every build must agree bit for
// bit, not be close to the real functions.
#pragma once

#include <cstdint>

namespace vop::mitigate {

inline constexpr std::int64_t q20_one = 1048576;
// 62 times ln 2 in Q20: from here on e^-s is 0.
inline constexpr std::int64_t q20_exp_neg_zero_from = 45062654;

// The exact product shifted right by 20 bits, toward minus infinity.
std::int64_t q20_mul(std::int64_t a, std::int64_t b);
// e^-s: 1 for s ≤ 0, 0 from 45062654, else a cubic in the remainder after whole halvings.
std::int64_t q20_exp_neg(std::int64_t s);
// atanh(z) for z ≤ 0 by its odd powers up to the 23rd.
std::int64_t q20_atanh(std::int64_t z);
// ln y for 0 < y ≤ 1.0, as 2 atanh((y − 1) / (y + 1)).
std::int64_t q20_ln(std::int64_t y);

}  // namespace vop::mitigate
