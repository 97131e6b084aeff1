// Where a program text's lines end, the one rule that the reader, the editor, the line diff and
// the locks share: at a line feed, or at a carriage return that no line feed follows. A
// carriage return and line feed end one line, at the line feed, so the carriage return stays
// part of its line.
#pragma once

#include <cstddef>
#include <string_view>

namespace vop {

// Whether the byte at `at` (inside the text) ends a line.
inline bool ends_line_at(std::string_view text, std::size_t at) {
    return text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'));
}

// Given the first line feed or carriage return at or after some offset (or the text's size),
// the end of that offset's line.
inline std::size_t line_end_at_break(std::string_view text, std::size_t first_break) {
    return first_break + 1 < text.size() && text[first_break] == '\r' && text[first_break + 1] == '\n' ? first_break + 1
                                                                                                         : first_break;
}

// The offset of the line end at or after `from`, or the text's size when the line runs to the end.
inline std::size_t line_end(std::string_view text, std::size_t from) {
    std::size_t i = from;
    while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
    return line_end_at_break(text, i);
}

}  // namespace vop
