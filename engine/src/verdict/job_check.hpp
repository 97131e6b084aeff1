// A job, given as its request and result, checked against the intents its request states: the
// verdict document of the program that really ran (parameters bound, or the repaired text),
// every intent decided in list order. The first intent whose check fails ends it with that
// message and no document. Sampled intents re-run the job in the calling thread.
#pragma once

#include <cstdint>

#include "core/result.hpp"
#include "job/verdict_document.hpp"

namespace vop::verdict {

// `budget`: the bytes the job was admitted with; no re-run is admitted above it.
Result<Json> check_intent_for(const Json& request, const Json& result, std::uint64_t budget);

}  // namespace vop::verdict
