// Strict UTF-8: well-formed sequences only (no overlong forms, no surrogates, nothing past
// U+10FFFF), as RFC 3629 defines them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vop {

// The byte length (1 to 4) of the well-formed character that starts at `pos`, with its code
// point in `code`; 0 when the bytes there are not UTF-8 (or are cut short by the end).
std::size_t utf8_decode(std::string_view text, std::size_t pos, char32_t& code);

// The offset of the first byte that does not start a well-formed character, or nothing.
std::optional<std::size_t> utf8_first_invalid(std::string_view text);

inline bool utf8_valid(std::string_view text) { return !utf8_first_invalid(text); }

// The number of code points: every byte that is not a continuation byte counts one.
std::uint64_t utf8_code_points(std::string_view text);

// Appends one code point (below 0x110000, not a surrogate) as UTF-8.
void utf8_append(std::string& out, char32_t code);

// The text with each byte that does not start a well-formed character replaced by U+FFFD, for
// messages that quote bytes of what they were given.
std::string utf8_repaired(std::string_view text);

}  // namespace vop
