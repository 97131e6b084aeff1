// Where statements, brackets and pieces end, measured on the whole token list, and the small
// reads every routine of the unroller shares.
#include <algorithm>

#include "qasm/elab/message.hpp"
#include "qasm/unroll/state.hpp"

namespace vop::qasm {

Diagnostic unroll_error_at(const UnrollState& state, const Token& token, std::string message, std::string_view code) {
    return Diagnostic{std::move(message),
                      diagnostic_position(state.source, token.line, token.column, token.start, token.end), code};
}

// An index past the end is reported at the last token: with five tokens, index 9 points at token
// 4. With no tokens there is no position.
Diagnostic unroll_error(const UnrollState& state, std::size_t i, std::string message, std::string_view code) {
    if (state.tokens.empty()) return Diagnostic{std::move(message), std::nullopt, code};
    return unroll_error_at(state, state.tokens[std::min(i, state.tokens.size() - 1)], std::move(message), code);
}

// Meant to run before a level is taken, as compound_extent does: a depth already at the limit is
// refused.
QasmStatus unroll_depth_check(const UnrollState& state, std::size_t i) {
    if (state.depth >= unroll_depth_limit) return unroll_error(state, i, unroll_too_deep_message, "Q006");
    return {};
}

// Counts the three kinds of bracket together and does not check that they pair up. The opening
// bracket that would pass the limit returns false and is not counted; a stray closing one at zero
// is ignored.
bool BracketNesting::take(const Token& token) {
    if (token.kind != TokenKind::Symbol || token.text.size() != 1) return true;
    const char c = token.text[0];
    if (c == '{' || c == '(' || c == '[') {
        if (open >= unroll_depth_limit) return false;
        ++open;
    } else if ((c == '}' || c == ')' || c == ']') && open > 0) {
        --open;
    }
    return true;
}

QasmStatus bracket_nesting_check(const UnrollState& state, std::span<const Token> tokens) {
    BracketNesting nesting;
    for (const Token& token : tokens) {
        if (!nesting.take(token)) return unroll_error_at(state, token, unroll_too_deep_message, "Q006");
    }
    return {};
}

// An index past the end is simply false, so callers can look ahead to `i + 1` without a bounds
// test. The same holds for token_is_punct.
bool token_is_word(const UnrollState& state, std::size_t i, std::string_view word) {
    return i < state.tokens.size() && token_is_identifier(state.tokens[i], word);
}

bool token_is_punct(const UnrollState& state, std::size_t i, std::string_view symbol) {
    return i < state.tokens.size() && token_is_symbol(state.tokens[i], symbol);
}

// Judged from the last token written out, not from the input. `)` and `else` count because a body
// without braces may follow them.
bool at_statement_start(const UnrollState& state) {
    if (state.out.empty()) return true;
    const Token& last = state.out.back();
    switch (last.kind) {
    case TokenKind::Symbol:
        return last.text == ";" || last.text == "{" || last.text == "}" || last.text == ")";
    case TokenKind::Identifier: return last.text == "else";
    case TokenKind::CalBlock:
    case TokenKind::Pragma:
    case TokenKind::Annotation: return true;
    default: return false;
    }
}

// Narrower than at_statement_start: after `;` or a brace that one is true and this one false.
bool at_dependent_body(const UnrollState& state) {
    if (state.out.empty()) return false;
    const Token& last = state.out.back();
    return token_is_identifier(last, "else") || token_is_symbol(last, ")");
}

// Returns the index just past the closing bracket. For `( a ( b ) )` from 0 the count runs 1, 2,
// 1, 0 and the result is 6. Only the named pair is counted, and an unclosed bracket is reported at
// `i`.
QasmResult<std::size_t> matching_close(const UnrollState& state, std::size_t i, std::string_view open,
                                       std::string_view close) {
    std::int64_t count = 0;
    for (std::size_t k = i; k < state.tokens.size(); ++k) {
        const Token& token = state.tokens[k];
        if (token.kind != TokenKind::Symbol) continue;
        if (token.text == open) {
            ++count;
        } else if (token.text == close) {
            --count;
        } else {
            // Skips the zero test below, which a symbol before the first bracket would otherwise
            // meet with the count still 0.
            continue;
        }
        if (count == 0) return k + 1;
    }
    return unroll_error(state, i, qasm_message({"`", open, "` is not closed"}), "Q003");
}

namespace {

// The bracket depth after `token`, floored at 0.
std::size_t bracket_depth_after(const Token& token, std::size_t depth) {
    if (token.kind != TokenKind::Symbol || token.text.size() != 1) return depth;
    switch (token.text[0]) {
    case '{': case '(': case '[': return depth + 1;
    case '}': case ')': case ']': return depth == 0 ? 0 : depth - 1;
    default: return depth;
    }
}

Diagnostic no_statement(const UnrollState& state, std::size_t i) {
    return unroll_error(state, i, "expected a statement or a `{ block }`", "Q004");
}

}  // namespace

// A block yields its inside without the braces, then the index after it: `{ x ; }` from 0 gives 1,
// 3 and 4. Other statements keep their own tokens, so their last two numbers are equal.
QasmResult<Extent> statement_extent(UnrollState& state, std::size_t i) {
    if (i >= state.tokens.size()) return no_statement(state, i);
    if (token_is_punct(state, i, "{")) {
        auto close = matching_close(state, i, "{", "}");
        if (!close) return std::move(close).take_diagnostic();
        return Extent{i + 1, *close - 1, *close};
    }
    if (token_is_word(state, i, "while") || token_is_word(state, i, "for") || token_is_word(state, i, "if")) {
        auto end = compound_extent(state, i);
        if (!end) return std::move(end).take_diagnostic();
        return Extent{i, *end, *end};
    }
    std::size_t depth = 0;
    for (std::size_t k = i; k < state.tokens.size(); ++k) {
        const Token& token = state.tokens[k];
        // A `;` inside brackets does not end the statement; only one at depth 0 does.
        if (depth == 0 && token_is_symbol(token, ";")) return Extent{i, k + 1, k + 1};
        depth = bracket_depth_after(token, depth);
    }
    return no_statement(state, i);
}

// Calls statement_extent for the body, which calls back here for a nested loop or `if`. The level
// taken here is what bounds that recursion.
QasmResult<std::size_t> compound_extent(UnrollState& state, std::size_t i) {
    if (auto deep = unroll_depth_check(state, i); !deep) return std::move(deep).take_diagnostic();
    UnrollLevel level(state);
    std::size_t body = 0;
    if (token_is_word(state, i, "while")) {
        auto close = matching_close(state, i + 1, "(", ")");
        if (!close) return close;
        body = *close;
    } else if (token_is_word(state, i, "for")) {
        // Passes over the loop variable and its type. Without an `in`, the index runs past the
        // tokens and statement_extent reports the missing body.
        std::size_t in = i + 1;
        while (in < state.tokens.size() && !token_is_word(state, in, "in")) ++in;
        const std::size_t iterable = in + 1;
        if (token_is_punct(state, iterable, "[") || token_is_punct(state, iterable, "{")) {
            const bool square = token_is_punct(state, iterable, "[");
            auto close = matching_close(state, iterable, square ? "[" : "{", square ? "]" : "}");
            if (!close) return close;
            body = *close;
        } else {
            // An iterable that opens with neither `[` nor `{` is taken to be a single token, such
            // as a name.
            body = iterable + 1;
        }
    } else if (token_is_word(state, i, "if")) {
        return if_chain_extent(state, i);
    } else {
        body = i;
    }
    auto extent = statement_extent(state, body);
    if (!extent) return std::move(extent).take_diagnostic();
    return extent->next;
}

// An `else if` is followed by looping, not recursing, so a long chain uses just the one level its
// caller took. In `if (a) if (b) x; else y;` the inner `if` is measured first and claims the
// `else`.
QasmResult<std::size_t> if_chain_extent(UnrollState& state, std::size_t i) {
    while (true) {
        if (!token_is_punct(state, i + 1, "(")) return unroll_error(state, i, "expected `(` after `if`", "Q004");
        auto close = matching_close(state, i + 1, "(", ")");
        if (!close) return close;
        auto branch = statement_extent(state, *close);
        if (!branch) return std::move(branch).take_diagnostic();
        const std::size_t n = branch->next;
        if (!token_is_word(state, n, "else")) return n;
        if (!token_is_word(state, n + 1, "if")) {
            auto last = statement_extent(state, n + 1);
            if (!last) return std::move(last).take_diagnostic();
            return last->next;
        }
        i = n + 1;
    }
}

// Splits the tokens from `from` up to, not including, `to`. `a , f ( b , c )` split at `,` gives
// (0, 1) and (2, 8), as the inner comma is at depth 1. Empty pieces are kept, so an empty range
// still yields one.
std::vector<Piece> split_top_level(const UnrollState& state, std::size_t from, std::size_t to, std::string_view c) {
    std::vector<Piece> pieces;
    std::size_t depth = 0;
    std::size_t start = from;
    for (std::size_t k = from; k < to && k < state.tokens.size(); ++k) {
        const Token& token = state.tokens[k];
        if (depth == 0 && token_is_symbol(token, c)) {
            pieces.emplace_back(start, k);
            start = k + 1;
            continue;
        }
        depth = bracket_depth_after(token, depth);
    }
    pieces.emplace_back(start, std::max(start, to));
    return pieces;
}

QasmResult<std::size_t> expect_char(const UnrollState& state, std::size_t i, std::string_view c) {
    if (token_is_punct(state, i, c)) return i + 1;
    return unroll_error(state, i, qasm_message({"expected `", c, "`"}), "Q004");
}

// Three outcomes: an error for an unclosed `[`, an empty optional for another word, or the type.
// `uint[8] x` from 0 gives true for unsigned and 4, the index of `x`; the width is stepped over,
// not read.
QasmResult<std::optional<IntType>> read_int_type(const UnrollState& state, std::size_t i) {
    const bool is_int = token_is_word(state, i, "int");
    if (!is_int && !token_is_word(state, i, "uint")) return std::optional<IntType>{};
    std::size_t next = i + 1;
    if (token_is_punct(state, i + 1, "[")) {
        auto close = matching_close(state, i + 1, "[", "]");
        if (!close) return std::move(close).take_diagnostic();
        next = *close;
    }
    return std::optional<IntType>{IntType{!is_int, next}};
}

}  // namespace vop::qasm
