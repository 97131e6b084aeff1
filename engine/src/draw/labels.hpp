// Gate labels: the cell of one gate, its label on each row it acts on and whether those rows
// are linked, by one fixed table for the 33 gate kinds, so that every drawing labels a gate
// the same way. Angles are joined by "," without a blank ("U(π/2,0,π)").
#pragma once

#include <span>
#include <string>
#include <vector>

#include "draw/layout.hpp"
#include "qasm/library.hpp"

namespace vop::draw {

// The cell of a gate, op left empty; the gate holds its kind's qubits.
LayoutCell gate_cell(const qasm::Op& op);

// The single mark (q0, label), not joined.
LayoutCell one_qubit_cell(std::span<const std::uint32_t> qubits, std::string label);

// "●" on q0 followed by the target side's marks, joined.
LayoutCell controlled_cell(std::span<const std::uint32_t> qubits, std::vector<CellMark> target_side);

}  // namespace vop::draw
