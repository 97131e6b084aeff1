/*
 * Trims Unicode white space by scanning forward to the first other character, then backward from
 * the end, decoding whole characters in both directions.
 */
#include "core/white_space.hpp"

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"

namespace vop {

std::size_t first_non_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t code = 0;
        const std::size_t n = utf8_decode(text, begin, code);
        if (n == 0 || !unicode_white_space(code)) break;
        begin += n;
    }
    return begin;
}

std::string_view trim_white_space(std::string_view text) {
    const std::size_t begin = first_non_white_space(text);
    std::size_t end = text.size();
    // The backward scan never passes begin, so a text of nothing but white space gives an empty
    // view. A malformed byte ends either scan and stays in the result.
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        char32_t code = 0;
        const std::size_t n = utf8_decode(text, start, code);
        if (n == 0 || start + n != end || !unicode_white_space(code)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace vop
