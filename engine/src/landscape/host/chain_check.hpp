// What a member must report back for one sampling chain run on a schedule: the host checks
// every chain of every call with this, and the sampling run decides what a failure costs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "landscape/kernels.hpp"

namespace vop::landscape {

// Nothing, or what is wrong with the answer (a lower-case clause).
std::optional<std::string> check_chain_answer(const KernelAnswer& answer, const LandscapeProblem& problem,
                                              const std::vector<double>& schedule);

// a × b, saturating at 2^64 - 1.
std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b);

}  // namespace vop::landscape
