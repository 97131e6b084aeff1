// The arithmetic of jeff float operations: the exactly rounded operations directly in IEEE-754
// doubles, every transcendental function through the engine's portable maths, so a module's
// angles have the same bits on every computer; and the clamped conversions to integers.
#pragma once

#include <cstdint>

namespace vop::jeff {

// Float operation `kind` (2 to 32, 34 and 35) on a and b; comparisons and tests give 1.0 or 0.0.
double jeff_float_arith(std::uint16_t kind, double a, double b);
// Whether kind gives a 1-bit integer (comparisons, NaN and infinity tests).
bool jeff_float_gives_bit(std::uint16_t kind);
// How many float operands kind reads (0, 1 or 2; select is read apart).
std::uint32_t jeff_float_operands(std::uint16_t kind);

// A finite double truncated toward zero and clamped to the signed or unsigned 64-bit range,
// as a 64-bit pattern.
std::uint64_t jeff_float_to_signed(double finite);
std::uint64_t jeff_float_to_unsigned(double finite);

}  // namespace vop::jeff
