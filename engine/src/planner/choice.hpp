// The route choice under a job's contract: one route per registered method and per provider
// offer, each held to the contract, the best chosen, and the planner document that records the
// question, every route with its outcome, the choice and why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/run_method.hpp"
#include "planner/provider_routes.hpp"
#include "registry/registry.hpp"

namespace vop::planner {

using Json = nlohmann::ordered_json;

struct PlannerHost {
    std::vector<ProviderOffer> providers;
    std::uint64_t job_bytes = 0;
};

struct PlannerOutcome {
    std::optional<run::Plan> plan;
    std::optional<std::string> refusal;
    Json document;
};

struct ProviderChoice {
    std::string name;
};
using RouteChoice = std::variant<run::Plan, ProviderChoice>;

struct PlannerAnswer {
    RouteChoice route;
    Json document;
};

// "noise", "counts", "expectations" or "amplitudes".
std::string job_kind(const Json& request);

Result<PlannerOutcome> route_choice(const registry::Registry& registry, const Json& request, const PlannerHost& host);

// The chosen method's plan or provider with the document; the J071 refusal when no route meets.
Result<PlannerAnswer> planner_choice(const registry::Registry& registry, const Json& request, const PlannerHost& host);

}  // namespace vop::planner
