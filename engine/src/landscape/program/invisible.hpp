// Characters a program line may hold that look like nothing or like a plain space (a byte-order
// mark, a no-break space, a zero-width space, a control), named for the reader's messages so that
// a user sees what stands between the backquotes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vop::landscape {

// "a byte-order mark (U+FEFF) stands before `vars`" and its advice, for the first such character
// of the line; nothing when the line holds none.
std::optional<std::string> invisible_character_message(std::string_view line);

}  // namespace vop::landscape
