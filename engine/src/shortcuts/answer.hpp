// The route finder's answer document: every route with its reason and price, the cheapest
// route for each kind of answer, one summary sentence, the reference rate and a fixed note.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shortcuts/routes.hpp"

namespace vop::shortcuts {

inline constexpr double reference_rate = 1e10;

// The answer document, or {"ok": false, "error": m} when the program does not pass the check.
Json find_shortcuts(const std::string& qasm, bool thorough);

Json cheapest_routes(const std::vector<Route>& routes);
std::string route_summary(const std::vector<Route>& routes, const Json& cheapest, std::uint32_t n);
std::string describe_bytes(double bytes);
std::string describe_duration(double seconds);

}  // namespace vop::shortcuts
