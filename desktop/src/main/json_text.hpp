// The desktop's JSON text: the engine's general reader (json/json_text.hpp), which refuses
// what the strict reader refuses before it reads, the wording of unexpected values, and the
// engine's one writer (json/json_write.hpp), through which every reply and file is written.
#pragma once

#include <nlohmann/json.hpp>

#include "json/json_text.hpp"
#include "json/json_write.hpp"

namespace vop::desktop {

using Json = nlohmann::ordered_json;
using vop::compact_json_text;
using vop::invalid_type_text;
using vop::invalid_value_text;
using vop::json_found_text;
using vop::read_json_text;
using vop::strict_fault_text;
using vop::strict_json_fault;

}  // namespace vop::desktop
