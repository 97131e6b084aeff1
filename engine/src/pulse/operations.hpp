// The `pulse` command's operations: "schedule" shows a program's schedule and waveforms (long
// waveforms thinned for the page, the digests always over the full schedule); "check" verifies
// a stored pulse job's receipt and program digest and runs it again here for a bit-for-bit
// comparison. Each answers a `vop.rodavar.pulse/1` document, sealed by the command body.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "receipt/receipt.hpp"

namespace vop::pulse {

using Json = nlohmann::ordered_json;
using RequestReader = std::function<Result<Json>(std::string_view)>;

// The document of the operation, stamped; the request's numbers checked first.
Result<Json> run_pulse_op(const std::string& op, const Json& request);

Result<Json> schedule_document(const Json& request);
Result<Json> check_pulse_job(const Json& job);

// The command's answer: compact {"request", "result" with its receipt}, or {"error": message}.
// `read` turns the argument text into the request (the desktop's resolves a named target).
std::string run_pulse_command(const SigningKey& key, const std::string& op, std::string_view args,
                              const RequestReader& read);

}  // namespace vop::pulse
