// The one written form of an angle in drawings, descriptions, edits and the debugger: a
// multiple of π when the angle is one with a small denominator (1, 2, 3, 4, 6, 8, 12 or 16,
// within 1e-9 on the scaled value), otherwise its radians with at most four decimals; and a
// gate written as one line, "rz(π/2) q1".
#pragma once

#include <string>

#include "qasm/library.hpp"

namespace vop::draw {

// Total: every double has a text ("π/2", "-3π/4", "0.6283", "inf", "NaN").
std::string angle_text(double angle);

// The gate's OpenQASM name, its angles in parentheses joined by ", ", a blank and its qubits
// as "q0, q1"; no line end.
std::string gate_line_text(const qasm::Op& op);

}  // namespace vop::draw
