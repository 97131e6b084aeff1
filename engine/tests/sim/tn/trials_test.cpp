// Which builder the order-search trials use.
#include <gtest/gtest.h>

#include "sim/tn/plan.hpp"
#include "sim/tn/trials.hpp"

namespace vop::tn {
namespace {

// A 6 x 6 lattice of tensors, bonds to the right and downwards.
std::vector<IndexList> trials_lattice() {
    std::vector<IndexList> tensors(36);
    std::uint32_t next = 0;
    for (std::uint32_t t = 0; t < 36; ++t) {
        if (t % 6 < 5) {
            tensors[t].push_back(next);
            tensors[t + 1].push_back(next++);
        }
        if (t < 30) {
            tensors[t].push_back(next);
            tensors[t + 6].push_back(next++);
        }
    }
    return tensors;
}

ContractionPlan trials_with(std::uint8_t builder, std::uint64_t trials, std::uint64_t leaves) {
    static const std::vector<IndexList> tensors = trials_lattice();
    static const std::vector<std::uint64_t> dims(60, 2);
    SearchSettings settings;
    settings.builder = builder;
    settings.trials = trials;
    settings.seed = 3;
    settings.reconfigure_leaves = leaves;
    return tn_search_trials({settings, tensors, dims, {}}, {});
}

TEST(TnTrials, BuilderChoice) {
    // Trial 0 of the default mode is the greedy builder's, and no choice is drawn before trial 8.
    EXPECT_EQ(trials_with(0, 1, 2).steps, trials_with(1, 1, 2).steps);
    // Any value but 0 and 1 runs the bisection builder only.
    EXPECT_EQ(trials_with(2, 4, 2).steps, trials_with(7, 4, 2).steps);
    for (std::uint8_t builder : {0, 1, 2}) {
        const ContractionPlan plan = trials_with(builder, 12, 2);
        EXPECT_EQ(plan.steps.size(), 35u) << int(builder);
        EXPECT_EQ(trials_with(builder, 12, 2).steps, plan.steps) << int(builder);
        // A 6 x 6 lattice contracts with a bond of six legs at most in a sensible order.
        EXPECT_LE(plan.largest_tensor, 0x1.0p8) << int(builder);
    }
}

}  // namespace
}  // namespace vop::tn
