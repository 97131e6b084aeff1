// The front-end driver: lexer, parser and elaborator in turn; the first diagnostic of any
// stage ends the read. Include files are never opened: an `include` reaches the elaborator
// as a statement, which decides what it means.
#include "qasm/elab.hpp"
#include "qasm/parse.hpp"

namespace vop::qasm {

QasmResult<Program> qasm_front_end(std::string_view text, const ProgramInputs& inputs, bool controls_whole,
                                   bool* controls_form_used) {
    if (controls_form_used != nullptr) *controls_form_used = false;
    auto read = qasm_read_program(text);
    if (!read) return std::move(read).take_diagnostic();
    return qasm_elaborate(text, read->physical_qubit_tokens, read->parsed.statements, read->parsed.version, inputs,
                          controls_whole, controls_form_used);
}

Result<Program> qasm_read_with_inputs(std::string_view text, const ProgramInputs& inputs) {
    auto program = qasm_front_end(text, inputs);
    if (!program) return fail(diagnostic_text(program.diagnostic()));
    Program read = std::move(*program);
    read.warnings.clear();
    return read;
}

}  // namespace vop::qasm
