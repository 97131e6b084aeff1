// The length of a JSON value's compact text measured without writing it: numbers by their
// canonical text, strings by their escaped form. The pulse plan and the job planner size
// answers with it.
#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vop {

// Bytes of the value written compactly; walked with a stack of its own, any depth.
std::uint64_t json_text_length(const nlohmann::ordered_json& value);

// Bytes of the text as a JSON string, quotes included (\b \t \n \f \r \" \\ two bytes, other
// bytes below 0x20 six).
std::uint64_t json_string_length(std::string_view text);

}  // namespace vop
