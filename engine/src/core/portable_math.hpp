// Elementary functions computed by the engine itself, as fixed sequences of IEEE-754 double
// operations, so that results feeding receipts and digests have the same bits on every computer.
// None of them calls the platform's maths library.
#pragma once

#include <utility>

#include "core/bits.hpp"

namespace vop {

// e^x.
double portable_exp(double x);

// (sin x, cos x) from one reduction by pi/2; (NaN, NaN) when |x| > 2^20 or x is NaN.
std::pair<double, double> portable_sincos(double x);

// The angle of the point (x, y), in [-pi, pi].
double portable_atan2(double y, double x);

double portable_atan(double x);

// The natural logarithm.
double portable_log(double x);

// base^exponent: repeated squaring for whole exponents up to 1024 in magnitude, else
// exp(exponent * log(base)).
double portable_pow(double base, double exponent);

}  // namespace vop
