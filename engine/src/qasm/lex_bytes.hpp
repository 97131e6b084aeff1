// Byte-level pieces of the OpenQASM lexer, shared by its loop and its scans: the class of
// each byte, the operators, SSE2 digit masks (with a portable fallback) and the scans of the
// whole text. Internal to the lexer.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vop::qasm::lex_detail {

// ---- characters ----------------------------------------------------------------------

inline bool ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool ascii_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool ascii_alnum(unsigned char c) { return ascii_digit(c) || ascii_letter(c); }
inline bool ascii_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

inline bool unicode_space(char32_t c) { return unicode_white_space(c); }

// The character at `pos` of text already checked to be UTF-8, and its byte length.
inline char32_t decode(std::string_view t, std::size_t pos, std::size_t& length) {
    const auto b0 = static_cast<unsigned char>(t[pos]);
    if (b0 < 0x80) {
        length = 1;
        return b0;
    }
    char32_t c = 0;
    length = utf8_decode(t, pos, c);
    if (length == 0) length = 1;  // never after the check; keeps every scan moving
    return c;
}

// ---- operators -----------------------------------------------------------------------

// The operators, longest first: "**=", "<<=", ">>="; "->", "**", "==", "!=", "<=", ">=",
// "&&", "||", "<<", ">>", "++", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "~="; and
// ; , ( ) [ ] { } = + - * / % < > ^ @ : ! ~ & | #.
// The length of the longest one at `p` (with `left` bytes left), or 0.
inline std::size_t symbol_length(const char* p, std::size_t left) {
    const char c1 = left >= 2 ? p[1] : '\0';
    const char c2 = left >= 3 ? p[2] : '\0';
    switch (p[0]) {
    case ';': case ',': case '(': case ')': case '[': case ']': case '{': case '}':
    case '@': case ':': case '#':
        return 1;
    case '*':
        if (c1 == '*') return c2 == '=' ? 3 : 2;
        return c1 == '=' ? 2 : 1;
    case '<':
        if (c1 == '<') return c2 == '=' ? 3 : 2;
        return c1 == '=' ? 2 : 1;
    case '>':
        if (c1 == '>') return c2 == '=' ? 3 : 2;
        return c1 == '=' ? 2 : 1;
    case '-': return c1 == '>' || c1 == '=' ? 2 : 1;
    case '&': return c1 == '&' || c1 == '=' ? 2 : 1;
    case '|': return c1 == '|' || c1 == '=' ? 2 : 1;
    case '+': return c1 == '+' || c1 == '=' ? 2 : 1;
    case '=': case '!': case '/': case '%': case '^': case '~': return c1 == '=' ? 2 : 1;
    default: return 0;
    }
}

// What the main loop does with an ASCII byte, looked up once per token.
enum ByteClass : std::uint8_t {
    kOther,    // an operator, or nothing of the language
    kPunct,    // ; , ( ) [ ] { } : always a symbol of one byte
    kSpace,    // ASCII white space other than the line feed and the carriage return
    kFeed,     // line feed
    kReturn,   // carriage return: a line end unless a line feed follows
    kDigit,    // 0-9
    kWord,     // ASCII letter, "_", "$"
    kQuote,    // " or '
    kSlash,    // "/": a comment or an operator
    kDot,      // ".": a number when a digit follows
    kAt,       // "@": an annotation at a statement start
    kHash,     // "#": "#pragma" or an operator
    kHigh,     // the lead byte of a non-ASCII character
};

constexpr std::array<std::uint8_t, 256> make_byte_classes() {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        auto& k = table[static_cast<std::size_t>(c)];
        if (c >= 0x80) k = kHigh;
        else if (c == '\n') k = kFeed;
        else if (c == '\r') k = kReturn;
        else if (c == ' ' || (c >= 0x09 && c <= 0x0D)) k = kSpace;
        else if (c >= '0' && c <= '9') k = kDigit;
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$') k = kWord;
        else if (c == '"' || c == '\'') k = kQuote;
        else if (c == '/') k = kSlash;
        else if (c == '.') k = kDot;
        else if (c == '@') k = kAt;
        else if (c == '#') k = kHash;
        else if (c == ';' || c == ',' || c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' ||
                 c == ':')
            k = kPunct;
        else k = kOther;
    }
    return table;
}
inline constexpr std::array<std::uint8_t, 256> kByteClass = make_byte_classes();

// Bytes that continue an ASCII word: letters, digits, "_", "$".
inline constexpr std::array<bool, 256> kWordByte = [] {
    std::array<bool, 256> table{};
    for (std::size_t c = 0; c < 256; ++c) table[c] = kByteClass[c] == kWord || kByteClass[c] == kDigit;
    return table;
}();

// Bytes after which a short decimal is not read on the fast path: more digits, a point, an
// underscore, an exponent or a suffix (letters, a non-ASCII character).
inline constexpr std::array<bool, 256> kNumberTail = [] {
    std::array<bool, 256> table{};
    for (std::size_t c = 0; c < 256; ++c) {
        table[c] = (kByteClass[c] == kWord && c != '$') || kByteClass[c] == kDigit || kByteClass[c] == kHigh ||
                   c == '.';
    }
    return table;
}();

// 10^0 .. 10^22, each exactly a double.
inline constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr std::uint64_t kPow10Int[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

#if defined(__SSE2__)
inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// 0xFF for each byte of `v` in [low, high]: v - low is at most high - low (unsigned) exactly
// when min(v - low, high - low) equals it.
inline __m128i bytes_in(__m128i v, char low, char high) {
    const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(high - low))), offset);
}
#endif

// Bit k set where byte k of the 16 at `p` is an ASCII digit.
inline unsigned digit_bytes16(const char* p) {
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_epi8(bytes_in(load16(p), '0', '9')));
#else
    unsigned mask = 0;
    for (unsigned k = 0; k < 16; ++k) mask |= unsigned{ascii_digit(static_cast<unsigned char>(p[k]))} << k;
    return mask;
#endif
}

// The value of the `digits` (1 to 8) ASCII digits at `p`, of which 8 bytes are readable.
inline std::uint64_t digits_value(const char* p, unsigned digits) {
    if constexpr (std::endian::native == std::endian::little) {
        // The digits moved to the top bytes, zeros before them, then pairs, fours and the
        // eight combined by multiplication.
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        v -= 0x3030303030303030ull;  // the digits' bytes borrow nothing; the rest shift out
        v <<= 8 * (8 - digits);
        v = v * 10 + (v >> 8);
        v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
             (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
            32;
        return v;
    } else {
        std::uint64_t v = 0;
        for (unsigned k = 0; k < digits; ++k) v = v * 10 + static_cast<std::uint64_t>(p[k] - '0');
        return v;
    }
}


// Words a statement start captures whole: "pragma", "defcal", "cal", "defcalgrammar".
// Tested length by length: a jump on the length would mispredict at every statement start.
inline bool capturing_word(const char* p, std::size_t length) {
    if (length == 3) return std::memcmp(p, "cal", 3) == 0;
    if (length == 6) return std::memcmp(p, "pragma", 6) == 0 || std::memcmp(p, "defcal", 6) == 0;
    return length == 13 && std::memcmp(p, "defcalgrammar", 13) == 0;
}

// The offset of the first byte of 0x80 or more at or after `from`, or the text's size.
std::size_t first_high(std::string_view text, std::size_t from);

// The offset of the first line feed or carriage return at or after `from`, or the text's size.
std::size_t first_line_break(std::string_view text, std::size_t from);

// About how many tokens the text holds, at least as many for usual text: one for each byte
// that is neither white space nor a word or digit byte following another. It falls short
// only where tokens touch without a symbol between them ("1x") or a non-ASCII space
// separates words, and then the list grows as usual.
std::size_t token_estimate(std::string_view text);

}  // namespace vop::qasm::lex_detail
