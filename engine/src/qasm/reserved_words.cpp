/*
 * Looks a word up in one of two fixed tables, each with its own function, so a change to one list
 * leaves the other's answers alone. Both searches walk their table from the front and compare
 * whole strings, so the order of the entries does not affect the answer. The tables are
 * compile-time constants, so no setup call has to come first.
 */
#include "qasm/reserved_words.hpp"

#include <algorithm>
#include <array>

namespace vop::qasm {

namespace {

// The size must move with the list: one entry too many fails to compile, while one too few leaves
// an empty view at the end, and the empty name would then count as reserved.
constexpr std::array<std::string_view, 79> elaborator_reserved_names = {
    "OPENQASM", "include",  "qubit",    "bit",     "qreg",     "creg",     "gate",    "measure",  "reset",
    "barrier",  "if",       "else",     "for",     "in",       "while",    "input",   "output",   "const",
    "int",      "uint",     "float",    "angle",   "bool",     "ctrl",     "negctrl", "inv",      "pow",
    "pi",       "tau",      "euler",    "π",       "τ",        "ℯ",        "sin",     "cos",      "tan",
    "exp",      "ln",       "log",      "sqrt",    "arcsin",   "arccos",   "arctan",  "def",      "return",
    "switch",   "case",     "default",  "break",   "continue", "end",      "let",     "box",      "delay",
    "stretch",  "duration", "complex",  "array",   "gphase",   "U",        "CX",      "true",     "false",
    "durationof", "defcal", "cal",      "extern",  "opaque",   "readonly", "mutable", "ceiling",  "floor",
    "mod",      "popcount", "rotl",     "rotr",    "real",     "imag",     "sizeof",
};

}  // namespace

// Only the whole word counts: `int` is found, `Int` and `int8` are not.
bool qasm_is_reserved_name(std::string_view name) {
    return std::find(elaborator_reserved_names.begin(), elaborator_reserved_names.end(), name) != elaborator_reserved_names.end();
}

}  // namespace vop::qasm

namespace vop::editor {

namespace {

// `#dim` is stored with its `#`, so a bare `dim` does not match. `pi` and `π` are separate
// entries, since no spelling is converted before the comparison.
constexpr std::array<std::string_view, 81> editor_reserved_words = {
    "OPENQASM", "include",  "defcalgrammar", "def",      "cal",     "defcal",  "gate",   "opaque",     "extern",
    "box",      "let",      "break",         "continue", "if",      "else",    "end",    "return",     "for",
    "while",    "in",       "switch",        "case",     "default", "input",   "output", "const",      "readonly",
    "mutable",  "qreg",     "qubit",         "creg",     "bool",    "bit",     "int",    "uint",       "float",
    "angle",    "complex",  "array",         "void",     "duration", "stretch", "gphase", "inv",       "pow",
    "ctrl",     "negctrl",  "#dim",          "durationof", "delay", "reset",   "measure", "barrier",   "true",
    "false",    "pragma",   "pi",            "π",        "τ",       "ln",      "tau",    "ℯ",          "sin",
    "cos",      "tan",      "exp",           "log",      "mod",     "sqrt",    "rotl",   "rotr",       "real",
    "imag",     "euler",    "floor",         "arcsin",   "arccos",  "arctan",  "sizeof", "ceiling",    "popcount",
};

}  // namespace

bool is_reserved_word(std::string_view word) {
    return std::find(editor_reserved_words.begin(), editor_reserved_words.end(), word) != editor_reserved_words.end();
}

}  // namespace vop::editor
