/*
 * Builds the quoted, escaped forms of characters and texts that messages show. Each function opens
 * a quote, tries its short escapes first, then writes the character as a hexadecimal escape or as
 * plain UTF-8, and closes the quote. The two debug forms share one ICU-backed test of what must be
 * escaped; the third form uses fixed ranges and asks ICU nothing.
 */
#include "core/quoted_character.hpp"

#include <unicode/uchar.h>

#include <charconv>
#include <cstdint>

#include "core/utf8.hpp"

namespace vop {

namespace {

void append_code_point_escape(std::string& out, char32_t c) {
    // A 32-bit value has at most 8 hexadecimal digits, so to_chars cannot run out of room here. It
    // writes no terminator, hence the append up to written.ptr.
    char hex[16];
    const auto written = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(c), 16);
    out += "\\u{";
    out.append(hex, written.ptr);
    out += "}";
}

// Controls, formats, separators other than the space, surrogates, private use, unassigned, and
// characters that extend a grapheme.
bool debug_escaped(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    const bool unprintable = c != U' ' && (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR ||
                                           type == U_SURROGATE || type == U_PRIVATE_USE_CHAR ||
                                           type == U_UNASSIGNED || type == U_LINE_SEPARATOR ||
                                           type == U_PARAGRAPH_SEPARATOR || type == U_SPACE_SEPARATOR);
    return unprintable || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
}

}  // namespace

std::string quoted_debug_character(char32_t c) {
    std::string out = "'";
    if (c == U'\\') {
        out += "\\\\";
    } else if (c == 0) {
        out += "\\0";
    } else if (debug_escaped(c)) {
        append_code_point_escape(out, c);
    } else {
        utf8_append(out, c);
    }
    out += "'";
    return out;
}

std::string quoted_debug_text(std::string_view text) {
    // After the repair every position decodes, so the step of 1 for n == 0 below only guards
    // against a loop that stands still.
    const std::string valid = utf8_repaired(text);
    std::string out = "\"";
    for (std::size_t pos = 0; pos < valid.size();) {
        char32_t c = 0;
        const std::size_t n = utf8_decode(valid, pos, c);
        pos += n == 0 ? 1 : n;
        switch (c) {
        case U'"': out += "\\\""; break;
        case U'\\': out += "\\\\"; break;
        case U'\t': out += "\\t"; break;
        case U'\r': out += "\\r"; break;
        case U'\n': out += "\\n"; break;
        case U'\0': out += "\\0"; break;
        default:
            if (debug_escaped(c)) {
                append_code_point_escape(out, c);
            } else {
                utf8_append(out, c);
            }
        }
    }
    out += "\"";
    return out;
}

std::string quoted_escaped_character(char32_t c) {
    std::string out = "'";
    switch (c) {
    case U'\'': out += "\\'"; break;
    case U'\\': out += "\\\\"; break;
    case U'\n': out += "\\n"; break;
    case U'\r': out += "\\r"; break;
    case U'\t': out += "\\t"; break;
    case U'\0': out += "\\0"; break;
    default:
        // Surrogates and values past U+10FFFF have to be caught here, because utf8_append encodes
        // what it is given without checking.
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff) {
            append_code_point_escape(out, c);
        } else {
            utf8_append(out, c);
        }
    }
    out += "'";
    return out;
}

}  // namespace vop
