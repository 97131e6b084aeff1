// The simplify pass: the engine's local rewrites (cancel, merge, conjugate, carry past), each
// checked on the qubits it touches. A rewrite the check's floor let through with a small angle
// adds its distance, measured on those qubits, and is made only while the pass's distances stay
// within `allowance` (the rest stay as they were); circuits above 20000 gates are declined unchanged.
#pragma once

#include <cstddef>
#include <limits>
#include <span>

#include "pipeline/pass/compile_pass.hpp"

namespace vop {

inline constexpr std::size_t simplify_max_gates = 20000;

PassOutput simplify_pass(std::span<const qasm::Op> ops,
                         double allowance = std::numeric_limits<double>::infinity());

}  // namespace vop
