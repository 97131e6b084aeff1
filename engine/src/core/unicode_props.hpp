// The Unicode character properties the program scanners classify by (ICU underneath).
#pragma once

#include <string_view>

namespace vop {

bool unicode_white_space(char32_t c);
bool unicode_alphabetic(char32_t c);
// General categories Nd, Nl and No.
bool unicode_numeric(char32_t c);

// The text without the White_Space characters at both ends; bytes that are not UTF-8 are kept
// as they are.
std::string_view trim_white_space(std::string_view text);

}  // namespace vop
