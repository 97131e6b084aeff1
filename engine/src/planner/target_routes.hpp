// The planner's side of a run on a device target: the job prepared on its target, then the
// first of density_matrix and trajectories (or the one the job names) that the job's memory
// and work take, with why; and the dispatch's road to the run itself.
#pragma once

#include <cstdint>

#include "dispatch/dispatch.hpp"
#include "catalog/run_method.hpp"

namespace vop::planner {

// A request whose "target" is present and not null; the job checked for its target is copied
// into `checked`, when given, for the answer's memory.
Result<run::Plan> plan_target_run(const Json& request, std::uint64_t job_bytes, run::CircuitJob* checked = nullptr);

// The dispatch's roads of this build: the run on a device target.
const registry::DispatchRoads& dispatch_roads();

}  // namespace vop::planner
