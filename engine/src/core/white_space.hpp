// Unicode White_Space at the ends of a text: what a name or a value typed by a user is read
// without.
#pragma once

#include <cstddef>
#include <string_view>

namespace vop {

// The text less Unicode White_Space at both ends; bytes that are not UTF-8 are kept as they are.
std::string_view trim_white_space(std::string_view text);

// The offset of the first character that is not White_Space (the text's size when there is none).
std::size_t first_non_white_space(std::string_view text);

}  // namespace vop
