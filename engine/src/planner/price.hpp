// The form a route's price must have for a reader to accept it: money, time, energy and what
// it leaves out; memory and work figures for a local route, nulls for a provider's. Form only:
// whether the figures are right is for the parts that write and re-derive them.
#pragma once

#include <nlohmann/json.hpp>

namespace vop::planner {

using Json = nlohmann::ordered_json;

bool price_form_holds(const Json& price, bool local);

}  // namespace vop::planner
