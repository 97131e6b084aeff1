// The correctness record's two calls: "record" puts one entry into the fixed shape of
// vop.rodavar.telemetry/1, checking its codes against the two code catalogues, its verdict
// level, decision and receipt digest; "corpus" exports the failures as a conformance bundle.
// Nothing is read, written or kept between calls.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::versions::telemetry {

using Json = nlohmann::ordered_json;

inline constexpr const char* telemetry_format = "vop.rodavar.telemetry/1";

Result<Json> run_telemetry_op(std::string_view op, const Json& args);

// args' "fields" as a TelemetryRecord, or the first check's message.
Result<Json> telemetry_record(const Json& args);

// A text that is a code of the job-layer or the program-code catalogue.
bool catalogue_code(std::string_view text);

}  // namespace vop::versions::telemetry
