// Tokens written back as program text. No layout of the source survives: one statement a
// line, blocks indented two spaces a level, spaces by the kinds of neighbouring tokens.
#include <algorithm>

#include "core/double_text.hpp"
#include "core/huge_pages.hpp"
#include "qasm/unroll/state.hpp"

namespace vop::qasm {

namespace {

// Turns a token list into program text in one pass and gives up once the text passes the state's
// limit. `render_tokens` keeps the brace level, whether a line has just begun, and the previous
// token. The first two settle indentation, and `space_between` settles the blank between
// neighbours on a line. `append_token` writes the token itself. Lines end after `;`, `{` and `}`,
// and the kinds picked out here get a line to themselves.
bool is_statement_level(const Token& token) {
    return token.kind == TokenKind::CalBlock || token.kind == TokenKind::Pragma ||
           token.kind == TokenKind::Annotation;
}

bool is_literal(const Token& token) {
    switch (token.kind) {
    case TokenKind::Integer:
    case TokenKind::Float:
    case TokenKind::Imaginary:
    case TokenKind::Duration:
    case TokenKind::String: return true;
    default: return false;
    }
}

// The length test keeps longer operators out, so `!=` is not taken for `!`.
bool is_one_of(const Token& token, std::string_view characters) {
    return token.kind == TokenKind::Symbol && token.text.size() == 1 &&
           characters.find(token.text[0]) != std::string_view::npos;
}

// The first rule that applies wins. `rx ( 0.5 ) q [ 0 ] ;` comes out as `rx(0.5) q[0];`, while
// `if`, `while` and `switch` keep a blank before their parenthesis.
bool space_between(const Token& previous, const Token& token) {
    if (is_one_of(token, "),;[]")) return false;
    if (previous.kind == TokenKind::Identifier) {
        if (!token_is_symbol(token, "(")) return true;
        return previous.text == "if" || previous.text == "while" || previous.text == "switch";
    }
    // `-` is not in this set, so a minus is followed by a blank even when it is a sign.
    if (is_one_of(previous, "!([~")) return false;
    if (token_is_symbol(previous, ",")) return true;
    if (token_is_symbol(token, "(")) return !is_literal(previous);
    return true;
}

void append_token(std::string& out, const Token& token) {
    switch (token.kind) {
    case TokenKind::Identifier:
    case TokenKind::Symbol:
    case TokenKind::CalBlock: out += token.text; return;
    case TokenKind::Integer: out += qasm_token_text(token); return;
    case TokenKind::Float: out += double_debug_text(token.number); return;
    case TokenKind::Imaginary:
        out += double_debug_text(token.number);
        out += "im";
        return;
    case TokenKind::Duration:
        out += double_debug_text(token.number);
        out += duration_unit_name(token.unit);
        return;
    case TokenKind::String: {
        // A text read between single quotes may hold a double quote: it keeps its own quotes.
        const char quote = token.text.find('"') == std::string_view::npos ? '"' : '\'';
        out.push_back(quote);
        out += token.text;
        out.push_back(quote);
        return;
    }
    case TokenKind::Pragma:
        out += "pragma ";
        out += token.text;
        return;
    case TokenKind::Annotation:
        out.push_back('@');
        out += token.annotation_name();
        // An annotation without text ends at its name, with no trailing blank.
        if (!token.annotation_text().empty()) {
            out.push_back(' ');
            out += token.annotation_text();
        }
        return;
    }
}

}  // namespace

QasmResult<std::string> render_tokens(const UnrollState& state, std::span<const Token> tokens) {
    std::string out;
    // A starting guess of four bytes a token, capped at the limit; the string still grows if the
    // guess is low.
    out.reserve(std::min(tokens.size() * 4, state.text_limit));
    // Has to follow the reserve, since it is given the address and size of that buffer.
    advise_huge_pages(out.data(), out.capacity());
    std::size_t level = 0;
    bool line_start = true;
    const Token* previous = nullptr;
    for (const Token& token : tokens) {
        // Lowered before the indentation is written, so a closing brace lines up with the line
        // that opened it. The test against 0 keeps a stray `}` from wrapping the unsigned level.
        if (token_is_symbol(token, "}") && level > 0) --level;
        // Ends a line still open, so that such a token never shares one with what came before.
        if (is_statement_level(token) && !line_start) {
            out.push_back('\n');
            line_start = true;
        }
        if (line_start) {
            out.append(2 * level, ' ');
        } else if (previous && space_between(*previous, token)) {
            out.push_back(' ');
        }
        append_token(out, token);
        // Braces end a line wherever they stand, so an `else` starts on the line below its `}`.
        if (is_statement_level(token) || is_one_of(token, ";{}")) {
            out.push_back('\n');
            line_start = true;
            if (token_is_symbol(token, "{")) ++level;
        } else {
            line_start = false;
        }
        // Copies of long names, and indentation, can make the text far larger than its tokens.
        if (out.size() > state.text_limit) {
            // Tested after each token, so the buffer may pass the limit by one token and its
            // blanks before the refusal. A text of exactly the limit is accepted.
            return unroll_error_at(state, token,
                                   "the program written out would be more than 64 MiB of text; write it out on your "
                                   "own machine, or at smaller inputs",
                                   "Q130");
        }
        previous = &token;
    }
    return out;
}

}  // namespace vop::qasm
