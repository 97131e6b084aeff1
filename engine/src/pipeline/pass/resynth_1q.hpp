// One-qubit resynthesis: each run of one-qubit gates on a qubit (no gate on that qubit and
// another between its first and last) written again when cheaper. A Clifford+T run is
// multiplied out exactly and replaced by its normal form, equal by construction to its words
// (an rz or p within the tolerance of a multiple of π/4 spends what its rounding to the word
// leaves out); any other run is rewritten from its 2×2 matrix and kept only when cheaper and
// within 1e-12. The pass spends the sum over the runs it rewrote, rewriting a run only while
// that sum stays within `allowance` (in run order; a run that does not fit stays as it is).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "job/compile_options.hpp"
#include "pipeline/pass/compile_pass.hpp"
#include "synth/ring/matrices.hpp"

namespace vop {

// The one-gate Clifford+T word of a gate (an rz or p at a multiple of π/4 as its exact word),
// or nothing for any other gate.
std::optional<synth::GateWord> op_gate_word(const qasm::Op& op);

// The new list, its check {"how", "verdict", "exact_runs", "measured_runs", "distance"} and
// the largest distance of a measured rewrite. Every qubit lies below `qubits`. No failure.
PassResult prove_one_qubit_runs(std::uint32_t qubits, std::span<const qasm::Op> ops, CompileBasis basis,
                                double allowance = std::numeric_limits<double>::infinity());

}  // namespace vop
