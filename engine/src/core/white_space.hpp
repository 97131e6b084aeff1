// Unicode white space at the ends of a text (the White_Space property): what the line editors
// of the critique, the rewrites and the repairs trim. Bytes that are not UTF-8 are kept.
#pragma once

#include <cstddef>
#include <string_view>

namespace vop {

// The bytes of white space the text starts with.
std::size_t leading_white_space(std::string_view text);
// The bytes of white space the text ends with.
std::size_t trailing_white_space(std::string_view text);

inline std::string_view trim_start(std::string_view text) { return text.substr(leading_white_space(text)); }
inline std::string_view trim_end(std::string_view text) {
    return text.substr(0, text.size() - trailing_white_space(text));
}
inline std::string_view trim_white_space(std::string_view text) { return trim_end(trim_start(text)); }

}  // namespace vop
