// The exact-distribution check of a distribution intent: the exact distribution of the measured
// bits, from the state vector or, under noise, the density matrix, against the stated one in
// total variation distance. Programs outside what it computes or the job's memory budget are
// answered with an unchecked record, never by a failed allocation; a failed computation is a
// message. Measured probabilities are kept in one flat array keyed by the measured bits, so a
// wide program costs no text per outcome.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.hpp"
#include "qasm/elab/program.hpp"
#include "registry/noise_model.hpp"
#include "job/verdict_document.hpp"

namespace vop::verdict {

// {kind, outcome, strength, how, why, distance, tolerance, outcomes, distribution?,
// largest_gaps?}, or the unchecked record; `noise` is null for a noiseless job.
Result<Json> check_distribution(const Json& intent, const qasm::Program& program, const noise::NoiseModel* noise,
                                std::uint64_t budget);

// {kind "distribution", outcome "unchecked", strength "none", how "none", why, tolerance}.
Json unchecked_distribution(double tolerance, const std::string& why);

}  // namespace vop::verdict
