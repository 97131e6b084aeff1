/*
 * Cuts a text into lines, finds a matching parenthesis, and rebuilds the text with some lines
 * replaced or deleted. The lines are views into the given text, which must outlive them.
 */
#include "equiv/rewrite/line_edits.hpp"

namespace vop::equiv {

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::size_t closing_parenthesis(std::string_view text) {
    std::size_t depth = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '(') ++depth;
        // For "(2*(a+b)) q" the depth falls to 1 at index 7 and to 0 at index 8, which is
        // returned.
        if (text[k] == ')' && --depth == 0) return k;
    }
    return std::string_view::npos;
}

std::string apply_line_edits(std::string_view text, std::span<const LineEdit> edits) {
    const std::vector<std::string_view> lines = split_lines(text);
    std::vector<std::optional<std::string>> replaced(lines.size());
    // An empty entry in replaced could mean untouched or deleted; this flag tells them apart.
    std::vector<char> edited(lines.size(), 0);
    for (const LineEdit& edit : edits) {
        if (edit.line == 0 || edit.line > lines.size()) continue;
        replaced[edit.line - 1] = edit.text;
        edited[edit.line - 1] = 1;
    }
    std::string out;
    out.reserve(text.size());
    bool first = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (edited[i] && !replaced[i]) continue;
        // Deleting a line removes one line feed too: "a\nb\nc" without b becomes "a\nc".
        if (!first) out += '\n';
        first = false;
        out += edited[i] ? std::string_view(*replaced[i]) : lines[i];
    }
    return out;
}

}  // namespace vop::equiv
