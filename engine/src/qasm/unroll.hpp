// Program inputs written into a program's text, and the unroller behind `instantiate`: the
// program written out again with its integer inputs bound, its integer constants substituted
// and its known conditions and loops worked out. All of it works on the lexer's tokens.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/elab/context.hpp"
#include "qasm/lex.hpp"
#include "qasm/unroll/coded_message.hpp"
#include "core/result.hpp"

namespace vop::qasm {

// One `input float` or `input angle` declaration with no initial value: byte offsets of its
// type as written (`float`, `angle[20]`) and of the whole declaration, `input` to `;`.
struct InputSpan {
    std::string name;
    std::uint64_t type_start = 0;
    std::uint64_t type_end = 0;
    std::uint64_t decl_start = 0;
    std::uint64_t decl_end = 0;

    friend bool operator==(const InputSpan&, const InputSpan&) = default;
};

struct InputDeclaration {
    std::string name;
    std::string type;  // as written: "float", "float[64]", "angle[20]"

    friend bool operator==(const InputDeclaration&, const InputDeclaration&) = default;
};

// The program's float and angle input declarations in source order. Other inputs, and
// declarations with an initial value or no `;`, are not listed.
std::vector<InputSpan> qasm_input_scan(std::span<const Token> tokens);

// The same as (name, type) pairs, or the lexer's failure text.
Result<std::vector<InputDeclaration>> qasm_input_declarations(std::string_view text);

// Values of float inputs, by name in byte order.
using FloatInputs = std::map<std::string, double>;

// The text with each `input float`/`input angle` declaration that has a value rewritten as a
// constant of the same type (`const float theta = 0.5;`); the rest is copied byte for byte.
// A value for a name the program does not declare so, or one that is not finite, is refused
// (Q114, no position).
Result<std::string> qasm_bind_inputs(std::string_view text, const FloatInputs& values);

// The program written out again with its integer inputs, constants, known conditions and
// loops worked out, one statement a line; every input given must be declared. A program
// with more than 64 brackets open at once is refused (Q006) before anything is written, and
// a text written out past 64 MiB (Q130).
Result<std::string> qasm_instantiate(std::string_view text, const ProgramInputs& inputs);

}  // namespace vop::qasm
