// The parser entry: the version the `OPENQASM` header declares, then every top-level
// statement, each read one level deep.

#include <utility>

#include "qasm/huge_pages.hpp"
#include "qasm/parse.hpp"
#include "qasm/parse/statement.hpp"

namespace vop::qasm {

namespace {

// Only a header standing first (pragmas and annotations aside) sets the version; its
// number's text decides: one beginning with 2 is OpenQASM 2, anything else OpenQASM 3.
QasmVersion declared_version(std::string_view text, std::span<const Token> tokens) {
    const Token* head = nullptr;
    for (const Token& token : tokens) {
        if (token.kind != TokenKind::Pragma && token.kind != TokenKind::Annotation) {
            head = &token;
            break;
        }
    }
    if (head == nullptr || !token_is_identifier(*head, "OPENQASM")) return QasmVersion::Unstated;
    // The head is the first "OPENQASM" of the list: nothing before it is an Identifier.
    const std::size_t at = static_cast<std::size_t>(head - tokens.data());
    if (at + 1 >= tokens.size()) return QasmVersion::Unstated;
    const Token& number = tokens[at + 1];
    if ((number.kind == TokenKind::Integer || number.kind == TokenKind::Float) && number.start < text.size() &&
        text[number.start] == '2') {
        return QasmVersion::Two;
    }
    return QasmVersion::Three;
}

// About how many top-level statements the tokens hold (each ends in a `;`, a `}` back at
// brace depth 0, or is one captured token), so that the list grows once.
std::size_t top_level_estimate(std::span<const Token> tokens) {
    std::size_t count = 0;
    std::size_t braces = 0;
    for (const Token& token : tokens) {
        if (token.kind == TokenKind::Symbol && token.text.size() == 1) {
            const char c = token.text[0];
            if (c == '{') ++braces;
            if (c == '}' && braces > 0 && --braces == 0) ++count;
            if (c == ';' && braces == 0) ++count;
        } else if (braces == 0 && (token.kind == TokenKind::CalBlock || token.kind == TokenKind::Pragma)) {
            ++count;
        }
    }
    return count;
}

}  // namespace

QasmResult<ParsedProgram> qasm_parse_program(std::string_view text, std::span<const Token> tokens) {
    Parser parser{text, tokens, 0, 0, declared_version(text, tokens)};
    ParsedProgram program;
    program.version = parser.version;
    program.statements.reserve(top_level_estimate(tokens));
    advise_huge_pages(program.statements.data(), program.statements.capacity() * sizeof(Statement));
    while (parser.cursor < tokens.size()) {
        if (parser.depth >= qasm_nesting_limit) return qasm_too_deep(parser);
        DeeperLevel deeper(parser);
        if (auto read = statement_detail::statement_into(parser, program.statements.emplace_back()); !read) {
            return std::move(read).take_diagnostic();
        }
    }
    return program;
}

}  // namespace vop::qasm
