// A job's "target" member as the engine takes it: a target document, or the name of a built-in
// target. Names of the user's own targets are replaced by their documents before a job reaches
// the engine, so a name here that is not built in is refused.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "targets/json_values.hpp"
#include "targets/target.hpp"

namespace vop::targets {

Result<Target> resolve_target(const Json& value);
// The same, a built-in shared rather than copied.
Result<std::shared_ptr<const Target>> resolve_shared_target(const Json& value);

// "no target \"NAME\": not one you keep, not a built-in (...), and not a file": what a name
// found nowhere is told.
std::string no_target_message(std::string_view name);

}  // namespace vop::targets
