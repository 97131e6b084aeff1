// The bisection builder: a contraction tree built top-down by cutting the group in two balanced
// halves that share little bond (multilevel partitioning of the tensors' bond graph), building
// each half the same way and joining the halves last; small groups go to the greedy builder.
// The same group, slots, parameters and random state give the same steps.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sim/tn/index_lists.hpp"

namespace vop::tn {

struct BisectParams {
    double imbalance = 0.1;       // allowed side-1 deviation from half, as a fraction of the group
    std::uint64_t leaf_size = 8;  // groups of at most max(leaf_size, 2) go to the greedy builder
    std::uint64_t fm_passes = 2;
    double alpha = 1.0;        // the greedy builder's cost weight
    double temperature = 0.0;  // and its temperature
};

// Appends the n - 1 joins of the group to `steps` and `slots`; answers the slot of the whole
// group. The recursion runs on an explicit stack, so unbalanced cuts cannot exhaust a thread's.
std::uint64_t tn_bisect_group(std::span<const std::uint64_t> group, TnSlots& slots, std::vector<Step>& steps,
                              std::span<const std::uint64_t> dims, std::span<const std::uint32_t> open,
                              const BisectParams& params, std::uint64_t& state);

}  // namespace vop::tn
