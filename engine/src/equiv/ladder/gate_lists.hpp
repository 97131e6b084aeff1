// Whether two gate lists on the same few qubits (at most 8) are the same unitary up to one
// global phase: by the stabiliser tableau when both are Clifford, else by every basis state.
// What cannot be decided counts as not equivalent, so an unchecked rewrite is never accepted.
// A pair within the overlap floor but apart by more than rounding counts as equivalent here: the
// rewrites measure that distance themselves (rewrite_distance) and account for it.
#pragma once

#include <cstdint>

#include "qasm/elab/program.hpp"

namespace vop::equiv {

inline constexpr std::uint32_t gate_list_max_qubits = 8;

// Reads only the gate lists and the qubit counts.
bool check_ops_equivalence(const qasm::Program& first, const qasm::Program& second);

// A program of only these gates on n qubits, as the comparisons of bare gate lists take it.
qasm::Program program_of_ops(std::vector<qasm::Op> ops, std::uint32_t n);

}  // namespace vop::equiv
