// Contraction plans: the pairwise order of a network's tensors, the indices sliced so that no
// tensor of one slice passes a size limit, and what one slice costs. Node ids 0..n-1 are the
// tensors; step k makes node n + k. A plan is better than another only when its total,
// `multiply_adds` x `slices`, is strictly lower.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/tn/index_lists.hpp"

namespace vop::tn {

struct ContractionPlan {
    std::vector<Step> steps;
    std::vector<std::uint32_t> sliced;  // in the order chosen
    double multiply_adds = 0.0;         // one slice, sliced indices counted as 1
    double largest_tensor = 0.0;
    double slices = 1.0;

    double total() const { return multiply_adds * slices; }
};

struct SearchSettings {
    std::optional<double> size_limit;  // entries of one slice's largest tensor; none: no slicing
    std::uint64_t trials = 64;
    std::uint64_t seed = 0;
    std::uint64_t reconfigure_leaves = 8;
    std::uint8_t builder = 0;
};

struct PlanContext {
    SearchSettings settings;
    std::span<const IndexList> tensors;
    std::span<const std::uint64_t> dims;
    std::span<const std::uint32_t> open;
};

// Slices greedily first when the settings carry a limit, then measures. Steps naming nodes not
// yet made are a broken invariant.
ContractionPlan tn_evaluate_plan(const PlanContext& context, std::span<const Step> steps);

}  // namespace vop::tn
