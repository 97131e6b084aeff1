// The Unicode character properties the program scanners classify by (ICU underneath).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vop {

bool unicode_white_space(char32_t c);
// unicode_white_space of an ASCII character, inline for scanners that test every byte.
constexpr bool ascii_white_space(char32_t c) { return c == U' ' || (c >= U'\t' && c <= U'\r'); }
bool unicode_alphabetic(char32_t c);
// General categories Nd, Nl and No.
bool unicode_numeric(char32_t c);
// A format character (general category Cf) or a Default_Ignorable_Code_Point: one that a font
// shows as nothing (a direction mark, a variation selector, a tag, a filler).
bool unicode_shows_as_nothing(char32_t c);
// The character's Unicode name in lower case ("left-to-right mark"), or empty when it has none
// (unassigned, a private use).
std::string unicode_character_name(char32_t c);

// The bytes of White_Space characters the text starts with, and ends with; bytes that are not
// UTF-8 end a run.
std::size_t leading_white_space(std::string_view text);
std::size_t trailing_white_space(std::string_view text);

// The text without the White_Space characters at its start, its end, or both ends; bytes that
// are not UTF-8 are kept as they are.
inline std::string_view trim_start(std::string_view text) { return text.substr(leading_white_space(text)); }
inline std::string_view trim_end(std::string_view text) {
    return text.substr(0, text.size() - trailing_white_space(text));
}
inline std::string_view trim_white_space(std::string_view text) { return trim_end(trim_start(text)); }

}  // namespace vop
