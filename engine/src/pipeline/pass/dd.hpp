// The dd pass: in each window where a qubit idles between two of its gates, or after its last
// one, long enough for the sequence (xx or xy4), its pulses are placed at the middles of equal
// parts of the window. The output is written layer by layer, the ops bucketed by layer once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "job/compile_options.hpp"
#include "pipeline/pass/compile_pass.hpp"

namespace vop {

// The ASAP layer of every op (an op on no qubit lies in layer 0).
std::vector<std::uint64_t> op_layers(std::span<const qasm::Op> ops, std::uint32_t qubits);

PassOutput dd_pass(std::span<const qasm::Op> ops, std::uint32_t qubits, DecouplingSequence sequence);

}  // namespace vop
