// The `taste` command: reads the arguments (inputs, profile and task before the operation is
// chosen) and answers "rank", "next", "choose", "summary" or "features" as compact JSON text,
// or a plain message. The caller keeps the profile; "choose" answers it one choice longer.
// `stop_asked` reaches "next", the one call whose work grows with the square of its input.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/stop.hpp"

namespace vop::taste {

Result<std::string> taste_command(const std::string& name, std::string_view args, const StopAsked& stop_asked = {});

}  // namespace vop::taste
