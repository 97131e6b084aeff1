// The one test every candidate route is held to under a job's contract: the first rejection
// word that applies, in a fixed order, the sentence the planner writes for it, and the choice
// among the routes that pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "planner/contract.hpp"
#include "planner/provider_routes.hpp"

namespace vop::planner {

struct RouteContext {
    std::optional<std::string> named;
    std::optional<std::string> wanted;
    double job_bytes = 0;
    Contract contract;
    std::uint8_t fabric = 0;  // fabric_kind of the request
    bool wanted_from_contract = false;
};

// The rejection word, or nothing when the route meets the contract.
std::optional<std::string> route_rejection(const Json& route, const RouteContext& context);

// What the planner says of a rejection: `refusals` holds the planning refusal of each method
// route, `offers` the provider offers (a failed one's message is its route's "cannot").
std::string rejection_why(const std::string& code, const Json& route, const RouteContext& context,
                          const std::vector<std::pair<std::string, std::string>>& refusals,
                          const std::vector<ProviderOffer>& offers);

// Auto's pick when the contract names no exactness and it passes; else the least passing
// route by compare_routes, the earlier on ties; nothing when none passes.
const Json* best_route(const Json& routes, const std::optional<std::string>& pick, const RouteContext& context);

// Writes "outcome" ("met" or "rejected") and, for a rejection, "rejected" {"code", "why"}.
void mark_route(Json& route, const RouteContext& context, const std::vector<std::pair<std::string, std::string>>& refusals,
                const std::vector<ProviderOffer>& offers);

}  // namespace vop::planner
