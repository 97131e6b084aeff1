// The one place where a job request sent as text becomes the engine's job request: the JSON is
// read and the device target it names is resolved to a target document.
#pragma once

#include <string_view>

#include "main/json_text.hpp"

namespace vop::desktop {

// The request value, or "the job is not JSON: ...", the refusal of an integer past ±(2^53 − 1)
// naming its member [J005], or the target resolution's message.
Result<Json> parse_job_request(std::string_view text);

// Replaces a "target" given by name with the target's document; other values are left alone.
Status resolve_job_target(Json& request);

}  // namespace vop::desktop
