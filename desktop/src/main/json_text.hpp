// The desktop's general JSON reader: any JSON value, objects keeping their members in the order
// written; its failure is the reader's description of the fault with its line and column.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::desktop {

using Json = nlohmann::ordered_json;

// One JSON document (white space around it allowed, nothing else).
Result<Json> read_json_text(std::string_view text);

}  // namespace vop::desktop
