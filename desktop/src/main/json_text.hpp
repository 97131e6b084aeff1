// The desktop's general JSON reader is the engine's (json/json_text.hpp): any JSON value,
// objects keeping their members in the order written; its failure is the reader's description
// of the fault with its line and column.
#pragma once

#include <nlohmann/json.hpp>

#include "json/json_text.hpp"

namespace vop::desktop {

using Json = nlohmann::ordered_json;
using vop::read_json_text;

}  // namespace vop::desktop
