// The program as its text writes it. The reader gives a program that measures nothing a final
// measurement of every qubit, which runs but which the user did not write: the drawings and the
// resource estimate leave it out, so that a circuit without measurements is drawn, counted and
// described without them.
#pragma once

#include <string_view>

#include "core/result.hpp"
#include "qasm/elab/program.hpp"

namespace vop {

// `program_from_qasm`'s program, less the final measurement added to a text that has no
// `measure`; its bit count is then the bits the text declares. The reader's message unchanged.
Result<qasm::Program> written_program(std::string_view text);
// The same of `read`, the program_from_qasm (or front end) reading of `text` already made.
Result<qasm::Program> written_program(qasm::Program read, std::string_view text);

}  // namespace vop
