// Gate parameters: where an evaluated classical value becomes a gate's real parameter, and the
// evaluation of a call's arguments. An integer division that left a remainder anywhere inside
// one argument refuses it (OpenQASM 2 and 3 read such a quotient differently); the flag is
// saved and restored around each evaluation so one argument never marks another.
#pragma once

#include <optional>
#include <vector>

#include "qasm/elab/context.hpp"

namespace vop::qasm {

// The value as a double: an integer to the nearest double, a float, an angle's radians, a bool
// as 0 or 1, a complex number whose imaginary part is 0. Q118 when `inexact_division` was raised
// and the value is no angle; Q110 for other complex numbers, bits, durations and arrays.
// Finiteness is left to the gate that takes it.
QasmResult<double> qasm_gate_parameter(std::string_view text, const ClassicalValue& value, bool inexact_division,
                                       const Span& span);

// One expression known on reading, as a gate parameter.
QasmResult<double> qasm_known_gate_parameter(ElabContext& context, const Expression& expression);

// A `pow` modifier's exponent: its value as a gate parameter, and the integer itself when it is one.
struct GateExponent {
    double value = 0;
    std::optional<Int128> whole;
};

// One expression known on reading, as a `pow` exponent.
QasmResult<GateExponent> qasm_known_gate_exponent(ElabContext& context, const Expression& expression);

// A call's arguments, in order, one double each.
QasmResult<std::vector<double>> qasm_gate_arguments(ElabContext& context, std::span<const Expression> arguments);

}  // namespace vop::qasm
