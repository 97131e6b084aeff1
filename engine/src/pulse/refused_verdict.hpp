// The verdict of a job that ended in a message instead of a result: whether its program reads,
// the repairs its request asked for, the critique of a program that reads, and the refusal
// record of the message. A pulse job's program is OpenPulse and is read by the pulse reader,
// without a critique. Nothing here fails: every problem becomes part of the verdict.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace vop::pulse {

using Json = nlohmann::ordered_json;

// The verdict document of the request and the message that ended its job.
Json refused_job_verdict(const Json& request, std::string_view message);

// The "parsed" record of a pulse request's own "qasm" text.
Json pulse_parsed_member(const Json& request);

}  // namespace vop::pulse
