// The Plan document of the worker's answer (and of planning without running).
#pragma once

#include "run/run.hpp"
#include "main/json_text.hpp"

namespace vop::desktop {

// "method", "why", "memory_bytes", "work", "qubits", then "target" when set and "metered"
// when true.
Json write_plan(const run::Plan& plan);
// Members not in the plan are ignored; a missing or mistyped member is refused.
Result<run::Plan> read_plan(const Json& value);

}  // namespace vop::desktop
