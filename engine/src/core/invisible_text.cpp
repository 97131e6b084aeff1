/*
 * Classifies single code points that a reader cannot see, and rewrites text so that each one
 * appears as a name and a code. The classifier tries fixed names first, then ranges, then Unicode
 * property lookups; the first match wins, so the order of the tests decides the name. The
 * rewriting decodes the text one character at a time, asks the classifier, and supplies its own
 * names for the tab and the line feed.
 */
#include "core/invisible_text.hpp"

#include <cstdio>

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"

namespace vop {

std::optional<InvisibleCharacter> invisible_character(char32_t c) {
    using F = InvisibleFix;
    switch (c) {
        case 0xFEFF: return InvisibleCharacter{"byte-order mark", F::remove};
        case 0x200B: return InvisibleCharacter{"zero-width space", F::remove};
        case 0x200C: return InvisibleCharacter{"zero-width non-joiner", F::remove};
        case 0x200D: return InvisibleCharacter{"zero-width joiner", F::remove};
        case 0x2060: return InvisibleCharacter{"word joiner", F::remove};
        case 0x00AD: return InvisibleCharacter{"soft hyphen", F::remove};
        case 0x00A0: return InvisibleCharacter{"no-break space", F::space};
        case 0x202F: return InvisibleCharacter{"narrow no-break space", F::space};
        case 0x2007: return InvisibleCharacter{"figure space", F::space};
        case 0x3000: return InvisibleCharacter{"ideographic space", F::space};
        // A printable symbol, so no property finds it, but it shows as a space.
        case 0x2800: return InvisibleCharacter{"braille pattern blank", F::space};
        default: break;
    }
    // A line feed is answered here too, with the space fix; a caller that treats it as a break
    // must handle it itself.
    if (c < 0x20 && c != U'\t') return InvisibleCharacter{"control character", F::space};
    if (c == 0x7F || (c >= 0x80 && c < 0xA0)) return InvisibleCharacter{"control character", F::remove};
    // These two end a line in some editors.
    if (c == 0x2028) return InvisibleCharacter{"line separator", F::line_break};
    if (c == 0x2029) return InvisibleCharacter{"paragraph separator", F::line_break};
    // The bound keeps the plain ASCII space out, which is white space as well but shows as itself.
    if (c > 0x7F && unicode_white_space(c)) return InvisibleCharacter{"wide space", F::space};
    // Every other character a font shows as nothing, by its own name.
    if (unicode_shows_as_nothing(c)) {
        std::string name = unicode_character_name(c);
        if (name.empty()) name = "unassigned default-ignorable character";
        return InvisibleCharacter{std::move(name), F::remove};
    }
    return std::nullopt;
}

std::string code_point_text(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

std::string invisibles_named(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t code = 0;
        const std::size_t length = utf8_decode(text, pos, code);
        if (length == 0) {
            // A byte that does not decode is copied alone, so the loop still advances and decoding
            // resumes at the next byte.
            out.push_back(text[pos++]);
            continue;
        }
        std::optional<InvisibleCharacter> found = invisible_character(code);
        if (!found && code == U'\t') found = InvisibleCharacter{"tab", InvisibleFix::space};
        // Replaces the control-character answer the classifier has already given, where the tab
        // above only fills in for no answer.
        if (code == U'\n') found = InvisibleCharacter{"line feed", InvisibleFix::line_break};
        if (found) out += "<" + found->name + " " + code_point_text(code) + ">";
        else out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

}  // namespace vop
