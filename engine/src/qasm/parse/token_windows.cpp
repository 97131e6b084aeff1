// The version a header declares.
#include "qasm/parse/token_windows.hpp"

#include "qasm/fed_text.hpp"

namespace vop::qasm::parse_detail {

std::string_view fed_text_bytes(FedText& fed) { return fed.whole(); }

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

}  // namespace vop::qasm::parse_detail
