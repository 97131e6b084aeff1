#include "landscape/program/invisible.hpp"

#include <cstdio>

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"

namespace vop::landscape {

namespace invisible_detail {

constexpr const char* kInvisibleRemove = "Remove it.";
constexpr const char* kInvisibleSpace = "Type a plain space in its place.";
constexpr const char* kInvisibleBreak = "Type a plain line break (or a space) in its place.";

struct Invisible {
    std::string name;
    const char* advice;
};

// "a left-to-right mark", from the character's Unicode name; a default-ignorable code point
// without a name (not yet assigned) is named by what it is.
std::string invisible_named(char32_t c) {
    const std::string name = unicode_character_name(c);
    if (name.empty()) return "an unassigned default-ignorable character";
    const bool vowel = name[0] == 'a' || name[0] == 'e' || name[0] == 'i' || name[0] == 'o' || name[0] == 'u';
    return (vowel ? "an " : "a ") + name;
}

std::optional<Invisible> invisible(char32_t c) {
    switch (c) {
        case 0xFEFF: return Invisible{"a byte-order mark", kInvisibleRemove};
        case 0x200B: return Invisible{"a zero-width space", kInvisibleRemove};
        case 0x200C: return Invisible{"a zero-width non-joiner", kInvisibleRemove};
        case 0x200D: return Invisible{"a zero-width joiner", kInvisibleRemove};
        case 0x2060: return Invisible{"a word joiner", kInvisibleRemove};
        case 0x00AD: return Invisible{"a soft hyphen", kInvisibleRemove};
        case 0x00A0: return Invisible{"a no-break space", kInvisibleSpace};
        case 0x202F: return Invisible{"a narrow no-break space", kInvisibleSpace};
        case 0x2007: return Invisible{"a figure space", kInvisibleSpace};
        case 0x3000: return Invisible{"an ideographic space", kInvisibleSpace};
        default: break;
    }
    if (c < 0x20 && c != U'\t') return Invisible{"a control character", kInvisibleSpace};
    if (c == 0x7F || (c >= 0x80 && c < 0xA0)) return Invisible{"a control character", kInvisibleRemove};
    // These two end a line in some editors; lumML ends a line only at a line feed.
    if (c == 0x2028) return Invisible{"a line separator", kInvisibleBreak};
    if (c == 0x2029) return Invisible{"a paragraph separator", kInvisibleBreak};
    if (c > 0x7F && unicode_white_space(c)) return Invisible{"a wide space", kInvisibleSpace};
    // Every other character a font shows as nothing, by its own name.
    if (unicode_shows_as_nothing(c)) return Invisible{invisible_named(c), kInvisibleRemove};
    return std::nullopt;
}

bool between_words(char c) { return c == ' ' || c == '\t'; }

}  // namespace invisible_detail

std::optional<std::string> invisible_character_message(std::string_view line) {
    using namespace invisible_detail;
    for (std::size_t pos = 0; pos < line.size();) {
        char32_t code = 0;
        const std::size_t length = utf8_decode(line, pos, code);
        if (length == 0) return std::nullopt;  // not UTF-8: the statement's own message stands
        const auto found = invisible(code);
        if (!found) {
            pos += length;
            continue;
        }
        // The visible neighbours within the same word.
        std::size_t left = pos;
        while (left > 0 && !between_words(line[left - 1])) --left;
        std::size_t right = pos + length;
        while (right < line.size() && !between_words(line[right])) ++right;
        // The first such character of the line: none stands before it; the next one, if any,
        // ends the visible neighbour after it, so that none is quoted raw.
        for (std::size_t next = pos + length; next < right;) {
            char32_t later = 0;
            const std::size_t n = utf8_decode(line, next, later);
            if (n == 0 || invisible(later)) {
                right = next;
                break;
            }
            next += n;
        }
        const std::string before(line.substr(left, pos - left)), after(line.substr(pos + length, right - pos - length));
        char code_text[16];
        std::snprintf(code_text, sizeof code_text, "U+%04X", static_cast<unsigned>(code));
        std::string where = "on its own";
        if (!before.empty() && !after.empty()) where = "between `" + before + "` and `" + after + "`";
        else if (!after.empty()) where = "before `" + after + "`";
        else if (!before.empty()) where = "after `" + before + "`";
        std::string name = found->name;
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        return name + " (" + code_text + ") stands " + where +
               ", and lumML reads only plain spaces and tabs between words. " +
               found->advice;
    }
    return std::nullopt;
}

}  // namespace vop::landscape
