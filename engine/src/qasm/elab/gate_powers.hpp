// `inv @` and `pow(x) @` on the expanded steps of one gate call, exactly: an inverse always
// exists, a whole power is a closed form for one gate or the steps repeated, and a fractional
// power exists only where one standard gate has a principal power in closed form (Q205
// otherwise, never an approximation). Derivative rows follow their parameters.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "qasm/elab/gate_params.hpp"
#include "qasm/library.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "qasm/parse/syntax.hpp"

namespace vop::qasm {

// The steps taken from last to first, each inverted; it cannot fail.
std::vector<BodyStep> qasm_gate_inverse(std::vector<BodyStep> steps);

// The steps raised to the exponent (Q210 for a repetition past 2,000,000 gates, Q117 for an
// exponent that is not finite, Q205 where no exact power exists), refusals at `span`, the
// `pow` modifier's place in `text`. A whole power is exact for every whole exponent, an integer
// past 2^53 taken at its own value.
QasmResult<std::vector<BodyStep>> qasm_gate_power(std::string_view text, std::vector<BodyStep> steps,
                                                  const GateExponent& exponent, const Span& span);

// The controls a call's control modifiers add: qubit i acting on 1 when active[i] is 1 (`ctrl`),
// on 0 when it is 0 (`negctrl`).
std::vector<ControlPair> control_pairs(std::span<const std::uint32_t> qubits, std::span<const std::uint8_t> active);

}  // namespace vop::qasm
