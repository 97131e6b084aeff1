// One lesson of the course for the page: where it stands, its unit, its title, task and text
// in the locale, the starter, the hints, its intents described, its cases, job and
// constraints, and every requirement of the exercise in words.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::course {

using Json = nlohmann::ordered_json;

// The lesson document, or the lesson lookup's message.
Result<Json> build_lesson(std::string_view lesson, std::string_view locale);

// {"name", "inputs"[, "intent"]} of one case; `locale` already chosen.
Json describe_case(const Json& one, std::string_view locale);

}  // namespace vop::course
