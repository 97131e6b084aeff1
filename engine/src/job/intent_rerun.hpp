// Helpers of the intent checks: the job request that re-runs a program for a sampled intent's
// test, the mark of an intent's record that could not be checked, and memory figures in MiB.
#pragma once

#include <cstdint>
#include <string>

#include "job/verdict_document.hpp"

namespace vop::verdict {

// {qasm, shots, seed, method, noise, options, target, params}: the intent's shots (else 1), its
// seed (else the request's, else 1), and the request's run members that are present and not
// null. Nothing else of the request, its intents least of all, is carried over.
Json rerun_request(const Json& intent, const Json& request, const std::string& qasm);

// Sets "outcome" "unchecked", "strength" "none" and "why", each in place when present.
void mark_unchecked(Json& record, const std::string& why);

// The byte count in mebibytes rounded up, as "2 MiB".
std::string mebibytes_text(std::uint64_t bytes);

}  // namespace vop::verdict
