// Two-qubit resynthesis: blocks of gates on one pair of qubits (with the one-qubit gates each
// qubit gathered before the block opened) written again by the KAK decomposition with at most
// three two-qubit gates, kept only when that uses fewer and is cheaper. The pass spends the sum
// of the kept blocks' distances (they stand in different places); its check shows the largest.
// A block is rewritten only while that sum stays within `allowance` (in block order). No failure.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "job/compile_options.hpp"
#include "pipeline/pass/compile_pass.hpp"

namespace vop {

// The new list, its check {"how", "verdict": "exact", "blocks", "distance"} and the largest
// distance of a kept block. Qubits at or above `qubits` join no block.
PassResult resynthesise_two_qubit_blocks(std::uint32_t qubits, std::span<const qasm::Op> ops, CompileBasis basis,
                                         double allowance = std::numeric_limits<double>::infinity());

}  // namespace vop
