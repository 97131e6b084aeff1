// The parser entry: the version the `OPENQASM` header declares, then every top-level
// statement, each read one level deep.

#include <utility>

#include "qasm/parse.hpp"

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

}  // namespace

QasmResult<ParsedProgram> qasm_parse_program(std::string_view text, std::span<const Token> tokens) {
    Parser parser{text, tokens, 0, 0, declared_version(text, tokens)};
    ParsedProgram program;
    program.version = parser.version;
    while (parser.cursor < tokens.size()) {
        if (parser.depth >= qasm_nesting_limit) return qasm_too_deep(parser);
        DeeperLevel deeper(parser);
        auto statement = qasm_parse_statement(parser);
        if (!statement) return std::move(statement).take_diagnostic();
        program.statements.push_back(std::move(statement).value());
    }
    return program;
}

}  // namespace vop::qasm
