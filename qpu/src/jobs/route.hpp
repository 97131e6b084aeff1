// A prepared provider job as one route the planner weighs beside the local methods: device,
// provenance, price as the provider states it, what the route leaves out of the planner's
// account, and a summary of the compiled program. The provider is asked nothing.
#pragma once

#include "jobs/prepare.hpp"
#include "planner/provider_routes.hpp"

namespace vop::qpu {

// The cost object of the route: {"free": true}, {"free": false, "amount", "currency"[, "unit"]
// [, "at_least"]} or {"free": false, "unknown": why}.
Json route_cost(const KeptEstimate& estimate, const Billing& billing);

planner::ProviderOffer provider_route_record(const PreparedJob& job, const std::string& provider);

}  // namespace vop::qpu
