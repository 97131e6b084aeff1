// Coded, positioned diagnostics of the OpenQASM readers, and the parser's cursor record
// with the small steps every parser step shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.hpp"

namespace vop::qasm {

struct Token;
class Arena;

// Where a diagnostic points: 1-based line and column (in characters) and how many
// characters it covers, never 0.
struct SourcePosition {
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    std::uint32_t length = 1;

    friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

// One failure (or warning) of a reader of program text.
struct Diagnostic {
    std::string message;                     // lower-case sentence, no final full stop
    std::optional<SourcePosition> position;  // absent when it concerns the whole program
    std::string_view code;                   // static "Q" and three digits, a catalogue row

    friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// "line 7: expected `;` [Q004]", or without a position "message [Q004]".
std::string diagnostic_text(const Diagnostic& diagnostic);

// The position of a message at `line`/`column` over the bytes [start, end) of `text`:
// the length counts the span's characters up to its first line end, at least 1. Never fails.
SourcePosition diagnostic_position(std::string_view text, std::uint64_t line, std::uint64_t column,
                                   std::uint64_t start, std::uint64_t end);

// A node of the reader, or the one diagnostic that ended the read; `diagnostic()` is
// `error()` by the readers' name.
template <class T>
class [[nodiscard]] QasmResult : public ValueOr<T, Diagnostic> {
public:
    using ValueOr<T, Diagnostic>::ValueOr;

    const Diagnostic& diagnostic() const { return this->error(); }
    Diagnostic take_diagnostic() && { return std::move(*this).take_error(); }
};

using QasmStatus = QasmResult<void>;

// The language version a program declares in its `OPENQASM` header.
enum class QasmVersion : std::uint8_t {
    Unstated = 0,  // no `OPENQASM` header first
    Two = 1,       // the version text begins with 2
    Three = 2,     // any other header
};

// The cursor record every parser step works on. Text and tokens are borrowed for the parse.
struct Parser {
    std::string_view text;
    std::span<const Token> tokens;
    std::size_t cursor = 0;  // index of the next token to read
    std::size_t depth = 0;   // current nesting depth
    QasmVersion version = QasmVersion::Unstated;
    // Where the nodes go: a program's arena, or the heap when null (as for steps called alone).
    Arena* arena = nullptr;
};

// A token's line, column and byte span, as `diagnostic_position` takes them.
struct TokenPlace {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    friend bool operator==(const TokenPlace&, const TokenPlace&) = default;
};

// Where a parser step reports an error: the token at the cursor; past the last token, the
// last token; with no tokens at all, line 1, column 1 and the span [0, 0).
TokenPlace current_token_position(const Parser& parser);

// A diagnostic at a token's place in the parser's text.
Diagnostic diagnostic_at(const Parser& parser, const TokenPlace& place, std::string message,
                         std::string_view code);
// A diagnostic at `current_token_position`: the error-at-token rule.
Diagnostic diagnostic_at_cursor(const Parser& parser, std::string message, std::string_view code);

// Moves past the token at the cursor when it is the `Symbol` made of `symbol` alone.
bool qasm_accept_symbol(Parser& parser, char symbol);

// As `qasm_accept_symbol`, giving the token's place; otherwise Q004 "expected `;`" (the
// character asked for) at the cursor's token, the cursor unmoved.
QasmResult<TokenPlace> qasm_expect_symbol(Parser& parser, char symbol);

// A token written as text for messages.
std::string qasm_token_text(const Token& token);

}  // namespace vop::qasm
