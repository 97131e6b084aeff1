// Sweeps (one row per temperature) and comparisons (the member's two settings beside the
// classical baselines) of a landscape job.
#pragma once

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "landscape/host/handle.hpp"
#include "landscape/job/record.hpp"

namespace vop::landscape {

Result<nlohmann::ordered_json> run_sweep_or_compare(MemberHandle& member, const LandscapeJob& job);

}  // namespace vop::landscape
