// One intent of the forms distribution, equivalent and prepares decided against the program a
// job ran: the exact-distribution check, or the equivalence ladder's answer in a verdict's
// words, weighed against the intent's "require". A sampled intent needs its job and is refused.
#pragma once

#include <cstdint>

#include "core/result.hpp"
#include "qasm/elab/program.hpp"
#include "registry/noise_model.hpp"
#include "job/verdict_document.hpp"

namespace vop::verdict {

// The intent's record {kind, outcome, strength, how, why, [global_phase], [name], [note]}, or a
// message; `noise` is null for a noiseless job and, with `budget`, reaches only a distribution.
Result<Json> check_intent_on_program(const Json& intent, const qasm::Program& program,
                                     const noise::NoiseModel* noise, std::uint64_t budget);

}  // namespace vop::verdict
