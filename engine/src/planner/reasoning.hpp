// The check of a planner's reasoning from a stored request and result: the contract read
// again, every part of the planner document that follows from the request and the routes
// re-derived and compared, and one problem word for each disagreement; empty when it stands.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop::planner {

using Json = nlohmann::ordered_json;

std::vector<std::string> planner_document_problems(const Json& request, const Json& result);

// The chosen provider route's device, provenance and money against what the result states.
bool provider_price_agrees(const Json& planner, const Json& result);

}  // namespace vop::planner
