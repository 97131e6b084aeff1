// A provider's answer read as JSON in work that grows with its size: objects are built by
// appending to their member list with a hashed index of the keys seen, where the reader's own
// insertion would search the list for every key (an answer of a million outcomes took minutes).
// Members keep their order; an object that repeats a key is refused, as is nesting deeper than
// 128 levels.
#pragma once

#include <string>
#include <string_view>

#include "lib/provider_error.hpp"

namespace vop::qpu {

// The value, or the reader's message ("nesting deeper than 128 levels" for a deep one, "the key
// \"k\" stands twice in one object; ..." for a repeated key).
Result<Json> parse_answer_json(std::string_view text);

}  // namespace vop::qpu
