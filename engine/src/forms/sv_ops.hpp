// A program in standard gates, and its state-vector operations. Gates held whole under
// controls are written out by the controlled-gate lowering, with every position that points
// into the gate or step list renumbered; the limits refuse a lowering too large before any of
// it is built.
#pragma once

#include <cstdint>
#include <span>

#include "qasm/elab/program.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "core/amplitudes.hpp"

namespace vop::qasm {

// Most controls a modifier may add to a gate written in standard gates.
inline constexpr std::uint32_t max_lowered_controls = 16;
// Most standard gates a lowered program holds.
inline constexpr std::uint64_t max_lowered_gates = 2000000;

// Whether the op is a one-qubit kind held whole under controls.
inline bool is_whole_gate(const Op& op) { return op.qubits.size() > gate_arity(op.kind); }
bool holds_whole_gates(std::span<const Op> ops);

// The number of standard gates the list makes once lowered (saturating), or Q208 for the first
// gate under more than 16 controls, or Q210 for a total above 2,000,000. No position.
QasmResult<unsigned __int128> lowering_limits(std::span<const Op> ops);

}  // namespace vop::qasm
