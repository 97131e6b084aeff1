// The Plan document of the worker's answer (and of planning without running).
#pragma once

#include "catalog/run_method.hpp"
#include "main/json_text.hpp"

namespace vop::desktop {

// "method", "why", "memory_bytes", "work", "qubits", then "target" when set and "metered"
// when true.
Json write_plan(const run::Plan& plan);
// Members not in the plan are ignored; a missing or mistyped member is refused.
Result<run::Plan> read_plan(const Json& value);
// A plan written as text, as a worker or the planner sends it: a name given twice in one object
// is refused as "duplicate field `{name}`" (the general reader would keep the last value), any
// other text that does not read with the JSON reader's message, then as read_plan.
Result<run::Plan> read_plan_text(std::string_view text);

}  // namespace vop::desktop
