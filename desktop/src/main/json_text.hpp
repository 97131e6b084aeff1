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

// How a value that a reader did not expect is named: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string json_found_text(const Json& value);
// "invalid type: {found}, expected {expected}".
std::string invalid_type_text(const Json& value, std::string_view expected);
// "invalid value: {found}, expected {expected}", for a value of the right type out of range.
std::string invalid_value_text(const Json& value, std::string_view expected);

}  // namespace vop::desktop
