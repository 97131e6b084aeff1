// Puts the planner's kept record and reasoning check behind the stored-job hooks that the
// sealing and the verifier call (they live below the planner and cannot include it).
#pragma once

namespace vop::planner {

void install_planner_hooks();

}  // namespace vop::planner
