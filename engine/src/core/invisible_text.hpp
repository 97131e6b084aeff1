// Characters that show as nothing or as a plain space (a byte-order mark, a direction override,
// a no-break space, a braille blank, a control), named so that a message never quotes one raw:
// one quoted raw hides itself, or, as a direction override, turns the text after it around.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vop {

// What a user typing the text should do instead: remove it, type a plain space, or a line break.
enum class InvisibleFix { remove, space, line_break };

struct InvisibleCharacter {
    std::string name;  // lower case, without an article: "right-to-left override"
    InvisibleFix fix = InvisibleFix::remove;
};

// Nothing for a character that shows as itself (a plain space and a tab among them).
std::optional<InvisibleCharacter> invisible_character(char32_t c);

// "U+202E": the code as the messages write it, at least four upper-case hex digits.
std::string code_point_text(char32_t c);

// The text with each such character, and each tab and line break, written as its name and code
// between angle brackets ("<right-to-left override U+202E>exact"); bytes that are not UTF-8
// stay as they are.
std::string invisibles_named(std::string_view text);

}  // namespace vop
