// The general JSON reader for text the page sends (a command's JSON argument, a job from a
// pipe): any JSON value, objects keeping their members in the order written. Its failure is the
// reader's description of the fault with its line and column. Stored documents that must be
// read strictly go through the strict reader (json/ijson.hpp) instead.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop {

// One JSON document (white space around it allowed, nothing else).
Result<nlohmann::ordered_json> read_json_text(std::string_view text);

}  // namespace vop
