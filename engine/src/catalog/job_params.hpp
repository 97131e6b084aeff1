// A job's program parameters: the values of its "params" member written into the program text
// as constants, so every reader after this sees an ordinary program.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop {

// The text with every `input float` / `input angle` declaration bound to its value, or a
// message ending in " [J050]". `params` is the request's member, or null when absent. A text
// that needs nothing is returned unchanged.
Result<std::string> bind_params(std::string_view text, const nlohmann::ordered_json* params);

// Whether bind_params would return the text unchanged without looking at it further: no
// parameters given and no `input` written.
bool binds_nothing(std::string_view text, const nlohmann::ordered_json* params);

}  // namespace vop
