// Gate-list surgery for the rewriting passes: groups of gates swapped for their replacements
// in one walk, and gates moved onto a small local register (the qubits they use numbered 0, 1,
// 2, … in ascending order) so that a rewrite can be checked on its own qubits only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "qasm/library.hpp"

namespace vop {

// The positions one rewrite takes out and the gates it puts in.
struct Replacement {
    std::vector<std::size_t> positions;
    std::vector<qasm::Op> gates;
};

// Keyed by the position where the replacement is written (one of its own positions).
using ReplacementTable = std::map<std::size_t, Replacement>;

// Each key's replacement stands where the key's gate stood; every other position not taken
// out is copied. A key at or past the end is never reached, so its replacement is not written;
// positions past the end are ignored.
std::vector<qasm::Op> splice_replacements(std::span<const qasm::Op> ops, const ReplacementTable& table);

// Every qubit replaced by its index in the ascending register; the caller's register holds
// every qubit of the ops (a qubit it does not hold becomes 0).
std::vector<qasm::Op> relabel_ops(std::span<const std::uint32_t> reg, std::span<const qasm::Op> ops);

// The same for one gate; a qubit the register does not hold becomes 0.
qasm::Op relabel_op(std::span<const std::uint32_t> reg, const qasm::Op& op);

}  // namespace vop
