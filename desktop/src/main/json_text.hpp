// The desktop's JSON text: the engine's general reader (json/json_text.hpp), which refuses
// what the strict reader refuses before it reads, and the wording of unexpected values.
#pragma once

#include <nlohmann/json.hpp>

#include "json/json_text.hpp"

namespace vop::desktop {

using Json = nlohmann::ordered_json;
using vop::invalid_type_text;
using vop::invalid_value_text;
using vop::json_found_text;
using vop::read_json_text;
using vop::strict_fault_text;
using vop::strict_json_fault;

}  // namespace vop::desktop
