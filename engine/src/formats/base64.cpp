/*
 * Encodes through libsodium, but decodes with its own loop, which collects six bits per character
 * and emits a byte whenever eight are ready. Decoding by hand lets it skip white space and name
 * the position of the first character it refuses.
 */
#include "formats/base64.hpp"

#include <cstdint>

#include <sodium.h>

namespace vop::formats {

std::string base64_encode(std::string_view bytes) {
    if (bytes.empty()) return {};
    // The library's length counts a terminating NUL: 3 bytes give 5 here, cut to 4 below.
    const std::size_t size = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string out(size, '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(size - 1);  // the terminating NUL
    return out;
}

namespace {

// Returns -1 outside the alphabet. The decoder deals with white space and "=" before calling.
int alphabet_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string quoted_character(unsigned char c) {
    // A byte that is not printable ASCII is shown by its escape, so the message stays text.
    if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    static const char* hex = "0123456789abcdef";
    return std::string("'\\x") + hex[c >> 4] + hex[c & 15] + "'";
}

}  // namespace

Result<std::string> decode_program_base64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t buffer = 0;
    int pending = 0;
    bool padding = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        if (padding) return fail("base64 with data after its padding, at " + std::to_string(i));
        const int value = alphabet_value(c);
        if (value < 0) return fail(quoted_character(c) + " at " + std::to_string(i) + " is not base64");
        // At most 12 bits are ever pending, so 24 are ample. "TWE=" gives M after two characters
        // with 4 bits left, then a after the third with 2 left, which are dropped.
        buffer = ((buffer << 6) | static_cast<std::uint32_t>(value)) & 0xFFFFFFu;
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            out += static_cast<char>((buffer >> pending) & 0xFFu);
        }
    }
    // Six bits left means a lone final character; 4 or 2 left are the normal ends of a short
    // group.
    if (pending == 6) return fail("base64 that ends partway through a byte");
    return out;
}

}  // namespace vop::formats
