// A job, given as its request and result, checked against the intents its request states: the
// verdict document of the program that really ran (parameters bound, or the repaired text),
// every intent decided in list order. The first intent whose check fails ends it with that
// message and no document. Sampled intents re-run the job in the calling thread.
#pragma once

#include <cstdint>

#include "core/result.hpp"
#include "job/verdict_document.hpp"

namespace vop::verdict {

// Where the job comes from: one that has just run read its program, so a program that does not
// read marks a fault here; a stored job may hold one that never read here (edited since, or
// written elsewhere), and is told so with the reader's reason.
enum class JudgedJob { JustRun, Stored };

// `budget`: the bytes the job was admitted with; no re-run is admitted above it.
Result<Json> check_intent_for(const Json& request, const Json& result, std::uint64_t budget,
                              JudgedJob job = JudgedJob::JustRun);

}  // namespace vop::verdict
