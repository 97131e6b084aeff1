// One run of the order search: randomised trials of the greedy or the bisection builder (the
// settings' `builder` picks one, or both: alternating, then mostly the one doing better), with
// drawn parameters (the later half may exploit the best so far), the four cheapest kept, each
// refined by subtree reconfiguration and a simulated annealing of its contraction tree.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sim/tn/plan.hpp"

namespace vop::tn {

ContractionPlan tn_search_trials(const PlanContext& context, std::span<const std::vector<Step>> seed_plans);

// The annealed steps of a plan with more than two steps; sizes under `dims`.
std::vector<Step> tn_anneal_tree(const PlanContext& context, std::span<const std::uint64_t> dims,
                                 std::span<const Step> steps, std::uint64_t seed);

}  // namespace vop::tn
