// The text drawing: one wire row per qubit of "─", the layout's labels centred in their
// columns, "│" links between the rows of multi-qubit gates, the drawing wrapped into blocks
// that fit a width, and the legend of conditions below. Characters are counted as code points.
#pragma once

#include <cstdint>
#include <string>

#include "qasm/elab/program.hpp"

namespace vop::draw {

// Widths below 20 count as 20; a block always holds one column at least. A program without
// qubits draws "(no qubits)" and a line end.
std::string draw_text(const qasm::Program& program, std::uint64_t width);

}  // namespace vop::draw
