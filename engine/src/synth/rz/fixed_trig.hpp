// Fixed-point trigonometry (320 fractional bits) and the exact projections of Z[ω] elements
// that the rotation search and the norm equations test candidates with. π is computed once per
// process by Machin's formula; sines and cosines reduce by the nearest multiple of π/2 and sum
// Taylor series in big integers, every rounding a floor.
#pragma once

#include <cstdint>
#include <utility>

#include "synth/ring/number_rings.hpp"

namespace vop::synth {

// ⌊π·2^320⌋.
const BigInt& PI_FIXED();
// arctan(1/v)·2^352, a few units low in the last place.
BigInt fixed_atan_inv(std::uint32_t v);
// π with `fraction_bits` fractional bits, by the series of PI_FIXED carried that far.
BigInt pi_to_bits(std::uint64_t fraction_bits);
// (sin, cos) of a fixed-point angle of any sign and size. An angle whose integer part has more
// than 64 bits is reduced against π/2 carried 64 bits beyond the angle's own length, so the
// result stays within a few units of the last place however large the angle.
std::pair<BigInt, BigInt> fixed_sin_cos(const BigInt& angle);

// c0 + (c1 − c3)/√2 and c2 + (c1 + c3)/√2, fixed point.
BigInt zomega_re_fixed(const ZOmega& u);
BigInt zomega_im_fixed(const ZOmega& u);
// u†u = |u|² as an element of Z[√2].
ZRoot2 zomega_norm_sq(const ZOmega& u);
// u• = (c0, −c1, c2, −c3): ω sent to −ω.
ZOmega zomega_bullet(const ZOmega& u);

}  // namespace vop::synth
