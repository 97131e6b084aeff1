/*
 * Answers character properties from short ASCII ranges first and from ICU above 0x7F, and measures
 * the white space at either end of a text. The two measuring functions decode one character at a
 * time with utf8_decode and stop at the first that is malformed or not white space, so they agree
 * with unicode_white_space on what counts.
 */
#include "core/unicode_props.hpp"

#include <unicode/uchar.h>

#include "core/utf8.hpp"

namespace vop {

// ASCII is answered here, from the properties' own lists, so a plain-ASCII text never loads the
// property tables.
bool unicode_white_space(char32_t c) {
    if (c < 0x80) return ascii_white_space(c);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool unicode_alphabetic(char32_t c) {
    if (c < 0x80) return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool unicode_numeric(char32_t c) {
    if (c < 0x80) return c >= U'0' && c <= U'9';
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool unicode_shows_as_nothing(char32_t c) {
    // No ASCII character is a format character or default-ignorable; its controls belong to
    // another category.
    if (c < 0x80) return false;
    return u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR ||
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

std::string unicode_character_name(char32_t c) {
    char name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, name, sizeof name, &status);
    // A name too long for the buffer is an ICU failure, and a length of 0 means the character has
    // no name; both give an empty string.
    if (U_FAILURE(status) || length <= 0 || length >= static_cast<int32_t>(sizeof name)) return {};
    std::string text(name, static_cast<std::size_t>(length));
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

std::size_t leading_white_space(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t code = 0;
        const std::size_t n = utf8_decode(text, at, code);
        if (n == 0 || !unicode_white_space(code)) break;
        at += n;
    }
    return at;
}

// Walks back from the end: skips continuation bytes to reach a lead byte, then decodes forward
// from it. For "a" followed by E2 80 A8 (U+2028), end is 4, start goes from 3 to 1, three bytes
// decode, and the answer is 3.
std::size_t trailing_white_space(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        char32_t code = 0;
        const std::size_t n = utf8_decode(text, start, code);
        // The character must end exactly at end. In "a", space, 80 the walk back lands on the
        // space, which decodes to one byte and leaves the stray 80 over, so the run stops there.
        if (n == 0 || start + n != end || !unicode_white_space(code)) break;
        end = start;
    }
    return text.size() - end;
}

}  // namespace vop
