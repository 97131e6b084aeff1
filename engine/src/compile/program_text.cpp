/*
 * Hands the text to the front end's reader with empty inputs.
 */
#include "compile/program_text.hpp"

#include "qasm/elab.hpp"

namespace vop {

Result<qasm::Program> program_from_qasm(std::string_view text) {
    return qasm::qasm_read_with_inputs(text, qasm::ProgramInputs{});
}

}  // namespace vop
