// Gate tallies and the cost of a gate list: what every compile record reports of a circuit
// and what the resynthesis passes compare to decide whether a rewrite is cheaper. The T, CNOT
// and rotation tallies count each gate's lowering, so a gate costs the same however it was
// written.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include <nlohmann/json.hpp>

#include "job/compile_options.hpp"
#include "qasm/library.hpp"

namespace vop {

// "gates", "one_qubit", "two_qubit", "three_qubit", "cnots", "t_count", "rotations", "depth",
// in that order. Every qubit of the list lies below `qubits` (the caller's guarantee). A gate
// that does not hold exactly its kind's qubits and parameters adds nothing to the three
// lowered tallies.
nlohmann::ordered_json count_gates(std::uint32_t qubits, std::span<const qasm::Op> ops);

// Compared lexicographically: lower at the first place the two differ is cheaper. Standard:
// (cnots, gates, 0, 0); Clifford+T: (rotations, cnots, t_count, gates).
using GateCost = std::array<std::uint64_t, 4>;
GateCost gate_cost(std::span<const qasm::Op> ops, CompileBasis basis);

}  // namespace vop
