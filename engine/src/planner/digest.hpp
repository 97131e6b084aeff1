// The planner document's "stable" member: the local routes that depend on nothing of the host,
// a digest of what they cost (plain BLAKE3 of the canonical text of {"job_bytes", "routes"}),
// and whether the chosen route would be chosen whatever the host. Two hosts planning the same
// request with the same memory write the same routes and digest.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "planner/contract.hpp"

namespace vop::planner {

Json host_independent_routes(const Json& routes, const Json& job_bytes, const std::optional<std::string>& choice,
                             const Contract& contract);

}  // namespace vop::planner
