// One character between single quotes for messages, in the two escape rules the messages use.
// Both write an escaped code point as a backslash, "u{", lower-case hexadecimal without
// leading zeros and "}".
#pragma once

#include <string>
#include <string_view>

namespace vop {

// The debug form the program reader's messages quote with: a backslash doubled, NUL as \0,
// and a character that is not printable (controls, formats, separators other than the space,
// surrogates, private use, unassigned) or that extends a grapheme as \u{…}: '?', '\u{7}'.
std::string quoted_debug_character(char32_t c);

// A text between double quotes in the same debug form: a backslash before a double quote or a
// backslash, \t \r \n \0, and a character that is not printable as \u{…} ("a \"b\"\n"). Bytes
// that are not UTF-8 are shown as U+FFFD.
std::string quoted_debug_text(std::string_view text);

// The usual escapes the tableau's messages quote a letter with: \' \\ \n \r \t \0, and C0 and
// C1 controls, surrogates and values past U+10FFFF as \u{…}; any other character as itself.
std::string quoted_escaped_character(char32_t c);

}  // namespace vop
