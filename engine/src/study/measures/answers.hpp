// The four measures of what a participant answered during the study: how often they took the
// engine's best candidate, how well their predicted shares matched the runs, their probe scores
// without the assistant, and their ownership answers. None fails; a record without the array
// answers zero counts and nulls.
#pragma once

#include <nlohmann/json.hpp>

namespace vop::study {

using Json = nlohmann::ordered_json;

Json selection_measure(const Json& record);
Json calibration_measure(const Json& record);
Json unassisted_measure(const Json& record);
Json ownership_measure(const Json& record);

// The record's member when it is an array, else null.
const Json& record_list(const Json& record, const char* name);

}  // namespace vop::study
