#include "landscape/program/invisible.hpp"

#include "core/invisible_text.hpp"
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

// "a left-to-right mark": the character's name with its article, and what to type instead.
std::optional<Invisible> invisible(char32_t c) {
    auto found = invisible_character(c);
    if (!found) return std::nullopt;
    const char first = found->name[0];
    const bool vowel = first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u';
    const char* advice = found->fix == InvisibleFix::remove  ? kInvisibleRemove
                         : found->fix == InvisibleFix::space ? kInvisibleSpace
                                                             : kInvisibleBreak;
    return Invisible{(vowel ? "an " : "a ") + found->name, advice};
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
        const std::string code_text = code_point_text(code);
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
