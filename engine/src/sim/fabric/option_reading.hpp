// The reading of a job request's "fabric" member into the option the fabric runs by.
#pragma once

#include <nlohmann/json.hpp>

#include "sim/fabric/option.hpp"
#include "core/result.hpp"

namespace vop {

// The request's "fabric" member: absent, null or "auto" is auto (as is a request that is not an
// object). Refusals carry J003 (a value of the wrong form) or J013 (a partition count).
Result<FabricOption> read_fabric_option(const nlohmann::ordered_json& request);

}  // namespace vop
