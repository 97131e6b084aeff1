// Intents: what a job's program is meant to do, held as the JSON object the request carries.
// Reading one validates it and gives its kind ("distribution", "equivalent", "prepares" or
// "sampled"); later users read the members again from the object. `read_intent` gives bare
// messages; `read_intents` and `check_intent_outcomes` give messages ending in " [J020]".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "job/verdict_document.hpp"

namespace vop::verdict {

// One intent: a JSON object with exactly one kind member.
using Intent = Json;

// Validates one intent and gives its kind word. Pure.
Result<std::string> read_intent(const Json& value);

// The request's "intent" value (null when absent) as the list of intents, in order.
Result<std::vector<Intent>> read_intents(const Json& value);

// Every outcome of every "distribution" and "sampled" member has `bit_count` characters.
Status check_intent_outcomes(const std::vector<Intent>& intents, std::uint32_t bit_count);

// The request is an object whose "intent" is present and not null, or whose "verdict" is true.
bool wants_verdict(const Json& request);

}  // namespace vop::verdict
