// The OpenQASM lexer: program text (versions 2 and 3 alike) into tokens, or the first
// diagnostic (Q001, Q002 or Q003). Keywords are ordinary identifiers; pragma lines,
// annotations and calibration blocks at a statement start are captured whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/parse/diagnostic.hpp"
#include "core/result.hpp"

namespace vop::qasm {

using UInt128 = unsigned __int128;

// The kinds in their fixed order; other steps compare kinds by this number.
enum class TokenKind : std::uint8_t {
    Identifier = 0,  // text: the word, keywords included
    Integer = 1,     // integer: the value
    Float = 2,       // number: the value
    Imaginary = 3,   // number: the value before "im"
    Duration = 4,    // number and unit
    String = 5,      // text: the characters between the quotes
    Symbol = 6,      // text: the operator or punctuation
    CalBlock = 7,    // text: the block's whole source; cal_kind
    Pragma = 8,      // text: the rest of the line, trimmed
    Annotation = 9,  // annotation_name() and annotation_text()
};

enum class DurationUnit : std::uint8_t { ns = 0, us = 1, ms = 2, s = 3, dt = 4 };

// "ns", "us", "ms", "s", "dt".
std::string_view duration_unit_name(DurationUnit unit);

enum class CalBlockKind : std::uint8_t { defcal = 0, cal = 1, defcalgrammar = 2 };

// Held at 8-byte alignment: 16-byte alignment would pad every token and tree node.
typedef UInt128 UInt128Unaligned __attribute__((aligned(8)));

// A token's text: a view of the program text, which outlives its tokens. It adds to
// std::string_view only what readers written against an owned text rely on: conversion to
// std::string and concatenation with one.
struct TokenText : std::string_view {
    TokenText() = default;
    TokenText(std::string_view view) : std::string_view(view) {}
    operator std::string() const { return std::string(data(), size()); }
};

inline std::string operator+(std::string left, TokenText right) { return left.append(right); }
inline std::string operator+(const char* left, TokenText right) { return std::string(left).append(right); }
inline std::string operator+(TokenText left, std::string_view right) {
    return std::string(left).append(right);
}
inline std::string operator+(TokenText left, const char* right) { return std::string(left).append(right); }

// One token. Line and column (from 1, the column in characters) are those of its first
// character; [start, end) is its byte span (for Pragma and Annotation, up to the line end
// that stopped it). Texts of 4 GiB or more are refused, so 32 bits hold every position.
struct Token {
    // Identifier, String, Symbol, CalBlock, Pragma; an Annotation's name followed by the
    // rest of its line (white space between them included), read through annotation_name()
    // and annotation_text().
    TokenText text;
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    union {
        UInt128Unaligned integer = 0;  // Integer
        double number;                 // Float, Imaginary, Duration
        std::uint32_t rest_offset;     // Annotation: where the rest of its line starts in `text`
    };
    TokenKind kind = TokenKind::Symbol;
    DurationUnit unit = DurationUnit::ns;          // Duration
    CalBlockKind cal_kind = CalBlockKind::defcal;  // CalBlock
    std::uint32_t name_length = 0;                 // Annotation: bytes of `text` that are its name

    std::string_view annotation_name() const { return text.substr(0, name_length); }
    std::string_view annotation_text() const { return text.substr(rest_offset); }
};

inline bool token_is_symbol(const Token& token, std::string_view symbol) {
    return token.kind == TokenKind::Symbol && token.text == symbol;
}

inline bool token_is_identifier(const Token& token, std::string_view word) {
    return token.kind == TokenKind::Identifier && token.text == word;
}

// The program text (UTF-8) as tokens in source order, or the first diagnostic. There is no
// end-of-input token; a text of white space and comments alone gives an empty list.
QasmResult<std::vector<Token>> qasm_lex(std::string_view text);

namespace lex_detail {
class Lexer;
}

// The tokens of `qasm_lex` a stretch at a time, for a reader that need not hold them all:
// the same tokens in the same order, and the same first diagnostic, which ends the stream.
// The text is borrowed and must outlive the stream and its tokens.
class QasmTokenStream {
public:
    explicit QasmTokenStream(std::string_view text);
    ~QasmTokenStream();
    QasmTokenStream(const QasmTokenStream&) = delete;
    QasmTokenStream& operator=(const QasmTokenStream&) = delete;

    // Appends the next tokens to `out` until it holds at least `count` or the text ends.
    QasmStatus fill(std::vector<Token>& out, std::size_t count);
    // True once the text is read to its end or a diagnostic stopped it.
    bool finished() const;
    // Lexes the rest of the text keeping no token: its first diagnostic, if any.
    QasmStatus drain();

private:
    std::optional<Diagnostic> fault_;  // a refusal of the whole text, before any token
    std::unique_ptr<lex_detail::Lexer> lexer_;
};

// The names of the program's `input int` / `input uint` declarations in source order
// (duplicates kept), or the diagnostic's text form when the text does not lex.
Result<std::vector<std::string>> integer_inputs(std::string_view text);

}  // namespace vop::qasm
