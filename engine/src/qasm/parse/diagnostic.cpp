/*
 * Turns a failure met while reading program text into a coded message with a position, and holds
 * the symbol steps that move the cursor. A parser step names a token, usually the one at the
 * cursor; its byte span is then measured in characters against the parser's text, and the result
 * travels as a `Diagnostic` until something asks for it as a line of text. The parser is changed
 * only when a symbol is accepted; the other functions read it.
 */
#include "qasm/parse/diagnostic.hpp"

#include <algorithm>
#include <limits>

#include "core/double_text.hpp"
#include "qasm/lex.hpp"

namespace vop::qasm {

namespace {

// UTF-8 continuation bytes look like 10xxxxxx, so any other byte starts a character. `offset` must
// not exceed the text's size: the caller tests that first.
bool on_char_boundary(std::string_view text, std::uint64_t offset) {
    return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

std::string integer_text(UInt128 value) {
    // The largest 128-bit value has 39 digits, so 40 places are enough. Digits come out lowest
    // first and are copied back in reverse; the do-while makes 0 print as "0".
    char digits[40];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    std::string out;
    out.reserve(static_cast<std::size_t>(n));
    while (n > 0) out.push_back(digits[--n]);
    return out;
}

}  // namespace

std::string diagnostic_text(const Diagnostic& diagnostic) {
    std::string out;
    if (diagnostic.position) {
        out += "line ";
        out += std::to_string(diagnostic.position->line);
        out += ": ";
    }
    out += diagnostic.message;
    out += " [";
    out += diagnostic.code;
    out += "]";
    return out;
}

SourcePosition diagnostic_position(std::string_view text, std::uint64_t line, std::uint64_t column,
                                   std::uint64_t start, std::uint64_t end) {
    // An `end` before `start` becomes an empty span at `start`, which gives length 1 below.
    const std::uint64_t last = std::max(start, end);
    std::string_view span;
    if (last <= text.size() && on_char_boundary(text, start) && on_char_boundary(text, last)) {
        // Cut at the first line end (a carriage return before a line feed stays in the span),
        // looking one byte past the span for that line feed.
        const std::string_view looked = text.substr(0, std::min<std::uint64_t>(last + 1, text.size()));
        span = text.substr(start, std::min<std::uint64_t>(last, qasm_line_end(looked, start)) - start);
    }
    std::uint64_t count = 0;
    // Counts the bytes that start a character: a two-byte "é" followed by `;` is three bytes but
    // length 2.
    for (char c : span) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // The span is also empty when the offsets lie past the text or inside a character. The lower
    // bound then gives 1, and the upper one keeps the cast to 32 bits from wrapping.
    count = std::clamp<std::uint64_t>(count, 1, std::numeric_limits<std::uint32_t>::max());
    return SourcePosition{static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(column),
                          static_cast<std::uint32_t>(count)};
}

TokenPlace current_token_position(const Parser& parser) {
    if (parser.tokens.empty()) return TokenPlace{1, 1, 0, 0};
    // The empty case has to return first, because `size() - 1` would wrap around on an empty span.
    const Token& token = parser.tokens[std::min(parser.cursor, parser.tokens.size() - 1)];
    return TokenPlace{token.line, token.column, token.start, token.end};
}

Diagnostic diagnostic_at(const Parser& parser, const TokenPlace& place, std::string message,
                         std::string_view code) {
    return Diagnostic{std::move(message),
                      diagnostic_position(parser.text, place.line, place.column, place.start, place.end), code};
}

Diagnostic diagnostic_at_cursor(const Parser& parser, std::string message, std::string_view code) {
    return diagnostic_at(parser, current_token_position(parser), std::move(message), code);
}

bool qasm_accept_symbol(Parser& parser, char symbol) {
    if (parser.cursor >= parser.tokens.size()) return false;
    const Token& token = parser.tokens[parser.cursor];
    if (token.kind != TokenKind::Symbol || token.text.size() != 1 || token.text[0] != symbol) return false;
    ++parser.cursor;
    return true;
}

QasmResult<TokenPlace> qasm_expect_symbol(Parser& parser, char symbol) {
    if (qasm_accept_symbol(parser, symbol)) {
        // Accepting has already moved the cursor, so the matched token is one behind it.
        const Token& token = parser.tokens[parser.cursor - 1];
        return TokenPlace{token.line, token.column, token.start, token.end};
    }
    std::string message = "expected `";
    message.push_back(symbol);
    message.push_back('`');
    return diagnostic_at_cursor(parser, std::move(message), "Q004");
}

// Numbers are written from their value, not from their spelling in the program, so a message may
// show a number differently from the source.
std::string qasm_token_text(const Token& token) {
    std::string out;
    switch (token.kind) {
    case TokenKind::Integer: return integer_text(token.integer());
    case TokenKind::Float: return double_debug_text(token.number);
    case TokenKind::Imaginary:
        out = double_debug_text(token.number);
        out += "im";
        return out;
    case TokenKind::Duration:
        out = double_plain_text(token.number);
        out += duration_unit_name(token.unit);
        return out;
    case TokenKind::String:
        out.reserve(token.text.size() + 2);
        out.push_back('"');
        out += token.text;
        out.push_back('"');
        return out;
    case TokenKind::Pragma:
        out.reserve(token.text.size() + 7);
        out.append("pragma ");
        out += token.text;
        return out;
    case TokenKind::Annotation:
        out.reserve(token.text.size() + 2);
        out.push_back('@');
        out += token.annotation_name();
        out.push_back(' ');
        out += token.annotation_text();
        return out;
    case TokenKind::Identifier:
    case TokenKind::Symbol:
    case TokenKind::CalBlock: break;
    }
    return token.text;
}

}  // namespace vop::qasm
