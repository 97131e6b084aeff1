// The JSON equality used wherever a stored member is compared with an expected or recomputed
// value: numbers by value as doubles (1000 equals 1000.0), arrays element by element, objects
// member by member in any order, other values by kind and content.
#pragma once

#include <nlohmann/json.hpp>

namespace vop {

bool json_values_equal(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

}  // namespace vop
