// The Unicode character properties the program scanners classify by (ICU underneath).
#pragma once

namespace vop {

bool unicode_white_space(char32_t c);
bool unicode_alphabetic(char32_t c);
// General categories Nd, Nl and No.
bool unicode_numeric(char32_t c);

}  // namespace vop
