// Program texts as lines: cut at every line feed only (a carriage return stays part of its
// line; a text ending in a line feed has a last, empty line), numbered from 1, and edited line by
// line so that everything the edits do not name survives byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vop::equiv {

// One edit: the line's new text, or nothing to delete it.
struct LineEdit {
    std::uint64_t line = 0;
    std::optional<std::string> text;

    friend bool operator==(const LineEdit&, const LineEdit&) = default;
};

std::vector<std::string_view> split_lines(std::string_view text);

// Where the `)` that closes the `(` at the text's start stands, or npos when none does.
std::size_t closing_parenthesis(std::string_view text);

// The edits in order (a later edit of a line overrides an earlier one; line 0 or past the last
// line is ignored), the lines left joined with line feeds.
std::string apply_line_edits(std::string_view text, std::span<const LineEdit> edits);

}  // namespace vop::equiv
