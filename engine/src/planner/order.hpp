// The order of route records where the planner picks a best one: class rank, then price (free,
// priced by decimal value, unpriced), time in whole milliseconds, local before provider, memory
// and name. Money amounts compare as decimals, never as doubles.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace vop::planner {

using Json = nlohmann::ordered_json;

// -1 when a comes first, 0 when they tie, 1 when b does.
using Ordering = int;

// "bit-exact" 0 ... "heuristic" 5; any other text, or none, 6.
int method_class_rank(const Json* class_text);

Ordering compare_routes(const Json& a, const Json& b);
// Class rank first, then compare_routes.
Ordering route_order(const Json& a, const Json& b);
// Two digit texts with at most one point, by value ("1.50" ties "1.5").
Ordering compare_money(std::string_view a, std::string_view b);

}  // namespace vop::planner
