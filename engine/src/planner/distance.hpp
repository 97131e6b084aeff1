// How far a provider's counts are from the shadow run's: the total variation as an exact
// fraction (128-bit sums) and as a number, the Hellinger fidelity, and the distance sampling
// alone explains; and the check that a provider job's shadow plan and report agree with its
// contract, routes and counts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vop::planner {

using Json = nlohmann::ordered_json;

// The distance record {"computed": true, ...}, or nothing for no shots, a value that is not
// an object, or lists holding more than twice the shots.
std::optional<Json> compare_counts(const Json& provider, const Json& shadow, std::uint64_t shots);

// The expected |a - b| when n shots split at random half each way between two runs.
double sampling_split_difference(std::uint64_t n);

bool distance_record_matches(const Json& report, const Json& record);
std::optional<double> route_seconds(const Json& routes, std::string_view route);
bool has_exactly_members(const Json& value, std::initializer_list<const char*> names);
bool counts_form_holds(const Json& report, double omitted, const Json& provider_counts);
bool shadow_holds(const Json& request, bool sets_deadline, double deadline_seconds, const Json& planner,
                  const Json& result);

}  // namespace vop::planner
