// The simplify pass: the engine's local rewrites (cancel, merge, conjugate, carry past), each
// checked on the qubits it touches. A rewrite the check's floor let through with a small angle
// adds its distance, measured on those qubits; circuits above 20000 gates are declined unchanged.
#pragma once

#include <cstddef>
#include <span>

#include "pipeline/pass/compile_pass.hpp"

namespace vop {

inline constexpr std::size_t simplify_max_gates = 20000;

PassOutput simplify_pass(std::span<const qasm::Op> ops);

}  // namespace vop
