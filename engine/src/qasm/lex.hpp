// The OpenQASM lexer: program text (versions 2 and 3 alike) into tokens, or the first
// diagnostic (Q001, Q002 or Q003). Keywords are ordinary identifiers; pragma lines,
// annotations and calibration blocks at a statement start are captured whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// Held at 8-byte alignment: 16-byte alignment would pad every tree node that holds one.
typedef UInt128 UInt128Unaligned __attribute__((aligned(8)));

// A token's text: a view of the program text, which outlives its tokens. Twelve bytes at
// 4-byte alignment (texts of 4 GiB or more are refused), so that a token packs into 40 bytes:
// the list of every token is the largest thing a whole read holds. It reads as a
// std::string_view, converts to std::string and concatenates with one.
class __attribute__((packed, aligned(4))) TokenText {
public:
    TokenText() = default;
    TokenText(std::string_view view)
        : data_(reinterpret_cast<std::uintptr_t>(view.data())), size_(static_cast<std::uint32_t>(view.size())) {}

    std::string_view view() const { return std::string_view(data(), size_); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(data(), size_); }

    const char* data() const { return size_ == 0 ? "" : reinterpret_cast<const char*>(data_); }
    std::size_t size() const { return size_; }
    std::size_t length() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](std::size_t i) const { return data()[i]; }
    char front() const { return data()[0]; }
    char back() const { return data()[size_ - 1]; }
    const char* begin() const { return data(); }
    const char* end() const { return data() + size_; }
    std::string_view substr(std::size_t pos = 0, std::size_t count = std::string_view::npos) const {
        return view().substr(pos, count);
    }
    template <class... A>
    std::size_t find(A&&... a) const {
        return view().find(std::forward<A>(a)...);
    }
    template <class A>
    bool starts_with(A&& a) const {
        return view().starts_with(std::forward<A>(a));
    }
    template <class A>
    bool ends_with(A&& a) const {
        return view().ends_with(std::forward<A>(a));
    }
    friend bool operator==(const TokenText& a, std::string_view b) { return a.view() == b; }
    friend auto operator<=>(const TokenText& a, std::string_view b) { return a.view() <=> b; }

private:
    friend struct Token;
    // An Integer token's text is empty, and this word holds the high half of its value.
    std::uint64_t data_ = 0;
    std::uint32_t size_ = 0;
};

inline std::string operator+(std::string left, const TokenText& right) { return left.append(right.view()); }
inline std::string operator+(const char* left, const TokenText& right) { return std::string(left).append(right.view()); }
inline std::string operator+(const TokenText& left, std::string_view right) {
    return std::string(left.view()).append(right);
}
inline std::string operator+(const TokenText& left, const char* right) { return std::string(left.view()).append(right); }

// One token. Line and column (from 1, the column in characters) are those of its first
// character; [start, end) is its byte span (for Pragma and Annotation, up to the line end
// that stopped it). Texts of 4 GiB or more are refused, so 32 bits hold every position.
struct Token {
    // Identifier, String, Symbol, CalBlock, Pragma; an Annotation's name followed by the
    // rest of its line (white space between them included), read through annotation_name()
    // and annotation_text().
    TokenText text;
    TokenKind kind = TokenKind::Symbol;
    DurationUnit unit = DurationUnit::ns;          // Duration
    CalBlockKind cal_kind = CalBlockKind::defcal;  // CalBlock
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    union {
        std::uint64_t integer_low = 0;  // Integer: the low half of integer()
        double number;                  // Float, Imaginary, Duration
        struct {
            std::uint32_t rest_offset;  // where the rest of its line starts in `text`
            std::uint32_t name_length;  // bytes of `text` that are its name
        } annotation;                   // Annotation
    };

    // Integer: the value.
    UInt128 integer() const { return (static_cast<UInt128>(text.data_) << 64) | integer_low; }
    void set_integer(UInt128 value) {
        integer_low = static_cast<std::uint64_t>(value);
        text = TokenText();
        text.data_ = static_cast<std::uint64_t>(value >> 64);
    }

    std::string_view annotation_name() const { return text.substr(0, annotation.name_length); }
    std::string_view annotation_text() const { return text.substr(annotation.rest_offset); }
};

static_assert(sizeof(void*) != 8 || sizeof(Token) == 40, "a token takes 40 bytes");

inline bool token_is_symbol(const Token& token, std::string_view symbol) {
    return token.kind == TokenKind::Symbol && token.text == symbol;
}

inline bool token_is_identifier(const Token& token, std::string_view word) {
    return token.kind == TokenKind::Identifier && token.text == word;
}

// The program text (UTF-8) as tokens in source order, or the first diagnostic. There is no
// end-of-input token; a text of white space and comments alone gives an empty list.
QasmResult<std::vector<Token>> qasm_lex(std::string_view text);

// The offset of the line end at or after `from`: a line feed, or a carriage return alone (of a
// carriage return and line feed, the line feed); the text's size when the line runs to the end.
// A line comment, a pragma and an annotation run to it, and a line is counted at each.
std::size_t qasm_line_end(std::string_view text, std::size_t from);

namespace lex_detail {
class Lexer;
}

class FedText;

// The tokens of `qasm_lex` a stretch at a time, for a reader that need not hold them all:
// the same tokens in the same order, and the same first diagnostic, which ends the stream.
// The text is borrowed and must outlive the stream and its tokens.
class QasmTokenStream {
public:
    explicit QasmTokenStream(std::string_view text);
    // The tokens of the text `fed` gives as it arrives (it must outlive the stream and its
    // tokens): the same as of the whole text. Only the filling's failure differs: it ends the
    // stream with "the program text did not arrive whole" [Q001].
    explicit QasmTokenStream(FedText& fed);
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
    QasmStatus fill_fed(std::vector<Token>& out, std::size_t count);

    std::optional<Diagnostic> fault_;  // a refusal of the whole text, before any token
    std::unique_ptr<lex_detail::Lexer> lexer_;
    FedText* fed_ = nullptr;
};

// The names of the program's `input int` / `input uint` declarations in source order
// (duplicates kept), or the diagnostic's text form when the text does not lex.
Result<std::vector<std::string>> integer_inputs(std::string_view text);

}  // namespace vop::qasm
