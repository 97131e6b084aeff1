// The conformance bundle vop.rodavar-intent-conformance-bundle/1: one case for each entry the
// engine did not check as holding, or that the person rejected, with why it is there. Any JSON
// is accepted; it never fails.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop::versions::telemetry {

using Json = nlohmann::ordered_json;

inline constexpr const char* bundle_format = "vop.rodavar-intent-conformance-bundle/1";

// The entry's refusal codes (job-layer refused or dropped, else program codes refused), in order.
std::vector<std::string> refusal_codes(const Json& entry);
// Each case of the entries, numbered from 1, handed over one at a time.
void conformance_cases(const Json& entries, const std::function<void(Json)>& take);
// args' "records" (anything else: none) as the bundle.
Json conformance_bundle(const Json& args);

}  // namespace vop::versions::telemetry
