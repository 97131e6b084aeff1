// A sampled intent decided by a fresh run of the job's program, with the intent's shots and
// seed, tested against the intent's distribution. The run is planned first and admitted only
// within the memory the judged job was admitted with; a test is evidence, never proof.
#pragma once

#include <cstdint>

#include "core/result.hpp"
#include "catalog/run_method.hpp"
#include "job/verdict_document.hpp"

namespace vop::verdict {

// A job request run under a plan already made; only the job's result or message is kept.
Result<Json> run_planned_request(const Json& request, const run::Plan& plan);

// The intent's record {kind, how, seed, shots, alpha, method, outcome, strength, why, fit,
// outcomes, counts, name, note}, or a message that ends the verdict. `base` is the job's
// request with its "qasm" the judged text and no "params".
Result<Json> check_sampled_intent(const Json& intent, const Json& base, std::uint32_t bit_count,
                                  std::uint64_t budget);

}  // namespace vop::verdict
