#include "landscape/program/invisible.hpp"

#include <cstdio>

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"

namespace vop::landscape {

namespace invisible_detail {

struct Invisible {
    const char* name;
    bool space_like;  // typed for a space: a plain space goes in its place
};

std::optional<Invisible> invisible(char32_t c) {
    switch (c) {
        case 0xFEFF: return Invisible{"a byte-order mark", false};
        case 0x200B: return Invisible{"a zero-width space", false};
        case 0x200C: return Invisible{"a zero-width non-joiner", false};
        case 0x200D: return Invisible{"a zero-width joiner", false};
        case 0x2060: return Invisible{"a word joiner", false};
        case 0x00AD: return Invisible{"a soft hyphen", false};
        case 0x00A0: return Invisible{"a no-break space", true};
        case 0x202F: return Invisible{"a narrow no-break space", true};
        case 0x2007: return Invisible{"a figure space", true};
        case 0x3000: return Invisible{"an ideographic space", true};
        default: break;
    }
    if (c < 0x20 && c != U'\t') return Invisible{"a control character", true};
    if (c == 0x7F || (c >= 0x80 && c < 0xA0)) return Invisible{"a control character", false};
    if (c > 0x7F && unicode_white_space(c)) return Invisible{"a wide space", true};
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
               (found->space_like ? "Type a plain space in its place." : "Remove it.");
    }
    return std::nullopt;
}

}  // namespace vop::landscape
