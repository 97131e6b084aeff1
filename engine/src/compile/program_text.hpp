// The engine's common entry for reading OpenQASM text with no program inputs: the drawings, the
// compile pipeline and every other reader of a plain program text call it, so they all refuse
// the same texts with the same words.
#pragma once

#include <string_view>

#include "core/result.hpp"
#include "qasm/elab/program.hpp"

namespace vop {

// The elaborated program, or the front end's refusal as its text ("line 2: ... [Q004]"); the
// reader's warnings are dropped.
Result<qasm::Program> program_from_qasm(std::string_view text);

}  // namespace vop
