// The wanted class of a planned job: its result receives the planner document only when its
// class meets the class the job wants (J072 otherwise), and the small predicates the planner
// reasoning check re-tests a document with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::planner {

using Json = nlohmann::ordered_json;

// Sets result."planner" to the document, unless the result's class fails the wanted one.
Status attach_planner_record(Json& result, const Json& planner);

bool wanted_class_unmet(std::string_view result_class, const Json& wanted_from, bool approximate, std::string_view wanted);
std::optional<std::string> non_provider_method(const Json* method);
bool class_not_offered(std::string_view result_class, std::string_view method);
bool single_precision_method(std::string_view name);
bool option_given(const Json& request, const char* name);
bool stable_differs(const Json& planner, const Json& recomputed);
// Loose equality of a's "estimate" members and b's, name by name (absent equals null).
bool members_agree(const Json& a, const Json& b, std::initializer_list<const char*> names);
bool route_listed(const Json& routes, const Json& route);

}  // namespace vop::planner
