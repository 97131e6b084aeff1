// OpenQASM elaboration: a parsed program becomes the flat `Program` (gates on resolved
// qubits, measurements, timing, outputs, warnings) or the first coded diagnostic that
// stopped reading. The front-end driver runs the lexer, the parser and the elaborator in
// turn; nothing is kept from one call to the next.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "qasm/elab/context.hpp"
#include "qasm/elab/program.hpp"
#include "qasm/lex.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "qasm/parse/syntax.hpp"
#include "core/result.hpp"

namespace vop::qasm {

// The elaborator's one entry. `controls_whole` holds gates under controls as one op (up to
// 255 controls) for the methods that apply them whole; the front-end driver passes false.
QasmResult<Program> qasm_elaborate(std::string_view text, std::span<const Token> tokens,
                                   std::span<const Statement> statements, QasmVersion openqasm_version,
                                   const ProgramInputs& inputs, bool controls_whole);

// The same, saying in `controls_form_used` whether `controls_whole` was consulted: when it was
// not, reading with the other `controls_whole` gives the same program and diagnostics.
QasmResult<Program> qasm_elaborate(std::string_view text, std::span<const Token> tokens,
                                   std::span<const Statement> statements, QasmVersion openqasm_version,
                                   const ProgramInputs& inputs, bool controls_whole, bool* controls_form_used);

// Lexes, parses and elaborates one program text; the first diagnostic of any stage is the
// answer. `controls_form_used`, when given, as qasm_elaborate says it.
QasmResult<Program> qasm_front_end(std::string_view text, const ProgramInputs& inputs,
                                   bool controls_whole = false, bool* controls_form_used = nullptr);

// As `qasm_front_end`, the warnings dropped and a failure given as the diagnostic's text
// ("line 2: expected `;` [Q004]").
Result<Program> qasm_read_with_inputs(std::string_view text, const ProgramInputs& inputs);

}  // namespace vop::qasm
