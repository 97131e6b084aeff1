// An exercise's intents described for the learner before any check runs: small objects that
// repeat the intent's figures and carry one sentence in the locale. Read as plain JSON, so any
// value, however malformed, gets a description; a reference program is never repeated.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vop::course {

using Json = nlohmann::ordered_json;

// Null for null, else a list: one description per element of an array, or of the one value.
Json describe_intents(const Json& value, std::string_view locale);
Json describe_intent(const Json& intent, std::string_view locale);

// "0 with probability 0.75, 1 with probability 0.25"; empty for a value that is not an object.
std::string outcomes_wording(const Json& distribution, std::string_view locale);
std::string outcome_wording(std::string_view outcome, const Json& probability, std::string_view locale);

}  // namespace vop::course
