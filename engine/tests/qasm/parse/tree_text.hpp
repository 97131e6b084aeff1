// A compact text form of syntax trees for the parser's tests, so that one expected string
// states a whole tree: `(+ a 1)`, `q[0:2]`, `gate g(t) a, b { h a; }`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qasm/parse.hpp"

namespace vop_test {

std::string expression_text(const vop::qasm::Expression& expression);
std::string type_text(const vop::qasm::ClassicalType& type);
std::string statement_text(const vop::qasm::Statement& statement);
// Statements each followed by "; " and the last by nothing: "h q; x q".
std::string statements_text(std::span<const vop::qasm::Statement> statements);

// Lexes and parses a whole program; a failed step gives the diagnostic.
vop::qasm::QasmResult<vop::qasm::ParsedProgram> parse_text(const std::string& text);

// The tree text of a program that must read, or "error: " and the diagnostic's text.
std::string program_text(const std::string& text);

// A program that must fail: its diagnostic's code, message and position.
struct ErrorCase {
    std::string source;
    const char* code;
    std::string message;
    std::uint32_t line;
    std::uint32_t column;
    std::uint32_t length = 0;  // 0: not checked
};
void expect_errors(const std::vector<ErrorCase>& cases);

// A program and its tree text.
struct TreeCase {
    std::string source;
    std::string tree;
};
void expect_trees(const std::vector<TreeCase>& cases);

}  // namespace vop_test
