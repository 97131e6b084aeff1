// The Q721 notes a writer of an interchange format gives for what no such format carries:
// timing statements, calibrations and `output` declarations. Shared by the QIR and jeff writers.
#pragma once

#include <vector>

#include "qasm/elab/program.hpp"

namespace vop::formats {

// Appends one note (no position) for each of the three counts that is not zero, in that order.
void note_dropped_statements(const qasm::Program& program, std::vector<qasm::Diagnostic>& notes);

}  // namespace vop::formats
