// Figures in messages: a person reads them, so a very small or very large one keeps to a few
// characters instead of hundreds of digits.
#pragma once

#include <string>

namespace vop {

// The shortest round-trip decimal while it stays short (at most 24 characters), else the same
// digits in exponent form: 0.25 stays "0.25", 1e-300 reads "1e-300" and 1e300 "1e300".
std::string figure_text(double value);

}  // namespace vop
