// OpenQASM elaboration: a parsed program becomes the flat `Program` (gates on resolved
// qubits, measurements, timing, outputs, warnings) or the first coded diagnostic that
// stopped reading. The front-end driver runs the lexer, the parser and the elaborator in
// turn; nothing is kept from one call to the next.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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

// A program read a stretch at a time, its gates handed on as they were made: everything the
// front end's `Program` holds but the gates, which number `gates`.
struct StreamedProgram {
    Program program;
    std::uint64_t gates = 0;
};

// Reads a program as `qasm_front_end` does, in standard gates, holding one stretch of its
// statements at a time and handing each stretch's gates, in order, to `take` with the number of
// qubits declared so far; `take` keeps what it needs of them and answers whether to go on. Only
// a program that needs nothing past the stretch being read is read so: top-level declarations of
// qubits and bit registers, includes, gate calls, measurements, barriers and assignments, none
// annotated, no `$n`, and no gate on a qubit measured before it. Nothing when the program is not
// of that kind, when it does not read (its diagnostic is the whole reading's to give) or when
// `take` stopped the read: the caller then reads it the usual way.
std::optional<StreamedProgram> qasm_stream_program(std::string_view text, const ProgramInputs& inputs,
                                                   const std::function<bool(std::span<const Op>, std::uint32_t)>& take);
// The same of a text that arrives a piece at a time (qasm/fed_text.hpp), its bytes let go as
// its stretches are taken; nothing also when the filling fails.
std::optional<StreamedProgram> qasm_stream_program(FedText& fed, const ProgramInputs& inputs,
                                                   const std::function<bool(std::span<const Op>, std::uint32_t)>& take);
// The same, the plain calls' gates (`cx q[3], q[7];`, nearly every line of a long program)
// handed to `take_plain` as they are, with no op each; the two takers are called in the
// program's order of its gates, each with the qubits declared by the end of the stretch.
std::optional<StreamedProgram> qasm_stream_program(std::string_view text, const ProgramInputs& inputs,
                                                   const std::function<bool(std::span<const Op>, std::uint32_t)>& take,
                                                   const std::function<bool(std::span<const PlainGate>, std::uint32_t)>& take_plain);
std::optional<StreamedProgram> qasm_stream_program(FedText& fed, const ProgramInputs& inputs,
                                                   const std::function<bool(std::span<const Op>, std::uint32_t)>& take,
                                                   const std::function<bool(std::span<const PlainGate>, std::uint32_t)>& take_plain);
// As `qasm_front_end`, the warnings dropped and a failure given as the diagnostic's text
// ("line 2: expected `;` [Q004]").
Result<Program> qasm_read_with_inputs(std::string_view text, const ProgramInputs& inputs);

}  // namespace vop::qasm
