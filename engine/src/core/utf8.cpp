/*
 * Decodes, validates, repairs, counts and writes UTF-8. utf8_decode holds the rules of
 * well-formedness; the validator and the repairer step through a text by the length it returns and
 * take 0 to mean a bad byte at that position. utf8_append and utf8_code_points check nothing, so
 * their callers must pass valid code points and well-formed text to get meaningful results.
 */
#include "core/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace vop {

// pos must be below text.size(), because the lead byte is read before any length test. On failure
// code is left untouched.
std::size_t utf8_decode(std::string_view text, std::size_t pos, char32_t& code) {
    const std::size_t left = text.size() - pos;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    const unsigned lead = p[0];
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // The lead byte fixes the length and the smallest code point that may use it.
    std::size_t length;
    char32_t value;
    char32_t least;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;  // a continuation byte or 0xF8..0xFF
    }
    // Tested before the continuation bytes are read, so a sequence cut short never reads past the
    // end.
    if (left < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    // The least value refuses overlong forms: C0 AF gives 0x2F, which is below the 0x80 a two-byte
    // form must reach.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    code = value;
    return length;
}

std::optional<std::size_t> utf8_first_invalid(std::string_view text) {
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n) {
        // Plain ASCII eight bytes at a time.
        std::uint64_t word;
        if (n - pos >= 8) {
            // memcpy makes the load valid at any alignment, and the mask tests the high bit of all
            // eight bytes whatever the byte order.
            std::memcpy(&word, text.data() + pos, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                pos += 8;
                continue;
            }
        }
        char32_t code;
        const std::size_t length = utf8_decode(text, pos, code);
        if (length == 0) return pos;
        pos += length;
    }
    return std::nullopt;
}

// For example, U+20AC takes the three-byte branch and gives E2 82 AC.
void utf8_append(std::string& out, char32_t code) {
    char bytes[4];
    std::size_t length;
    if (code < 0x80) {
        bytes[0] = static_cast<char>(code);
        length = 1;
    } else if (code < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (code >> 6));
        bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
        length = 2;
    } else if (code < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (code >> 12));
        bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
        length = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (code >> 18));
        bytes[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
        length = 4;
    }
    out.append(bytes, length);
}

std::string utf8_repaired(std::string_view text) {
    if (utf8_valid(text)) return std::string(text);
    std::string out;
    // Each replaced byte grows from one byte to three, so the spare 8 covers four replacements
    // before the string must grow.
    out.reserve(text.size() + 8);
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t code;
        const std::size_t length = utf8_decode(text, pos, code);
        if (length == 0) {
            utf8_append(out, 0xFFFD);
            // Only one byte is skipped, so a sequence cut short, such as E2 82 at the end, becomes
            // two U+FFFD.
            ++pos;
        } else {
            out.append(text.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

std::uint64_t utf8_code_points(std::string_view text) {
    std::uint64_t count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace vop
