// The shadow run of a provider job: the same program, shots and a seed of its own, run here on
// the local method that qualifies (plans it, fits a job's memory, fits the seconds the deadline
// leaves once the provider has run) and that the route order puts first; or why none can.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "registry/registry.hpp"

namespace vop::planner {

using Json = nlohmann::ordered_json;

// The request's seed moved by 2^32 (modulo 2^53), else 4294967297: the shadow's counts are a
// draw of their own.
std::uint64_t shadow_seed(const Json& request);

// {"qasm", "shots", "seed"} of the shadow run, or nothing when the job does not read as a
// provider job.
std::optional<Json> shadow_request(const Json& request);

// The seconds a shadow may take: what the deadline leaves after the provider, else 300.
double shadow_budget(std::optional<double> deadline, std::optional<double> provider_seconds);

// {"route", "class", "request", "budget_seconds", "price"}, or {"route": null, "code", "why"}
// with the methods "tried" when the shadow request was checked.
Json plan_shadow(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes,
                 std::optional<double> deadline, std::optional<double> provider_seconds);

}  // namespace vop::planner
