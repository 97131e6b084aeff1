// The planner document's texts: why a route was chosen, in the words of where the wanted class
// came from, and the J071 refusal when no route meets the contract.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vop::planner {

using Json = nlohmann::ordered_json;

inline constexpr const char* kPlannerFormat = "vop.rodavar.planner/1";

// M, the routes whose "outcome" is not "rejected", and N, all routes.
std::pair<std::size_t, std::size_t> route_counts(const Json& routes);

// One of the four texts, by "wanted_from" and whether the choice is auto's pick.
std::string chosen_why(const Json& wanted_from, const Json& choice, const Json& auto_pick, std::size_t met,
                       std::size_t total);

// "no route meets this contract — {lines}" with J071.
std::string no_route_why(const Json& routes);

}  // namespace vop::planner
