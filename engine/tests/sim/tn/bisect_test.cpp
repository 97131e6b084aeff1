// The bisection builder: small groups, balanced cuts, loose groups and reproducibility.
#include <gtest/gtest.h>

#include <numeric>

#include "core/splitmix.hpp"
#include "sim/tn/bisect.hpp"
#include "sim/tn/greedy.hpp"
#include "sim/tn/plan.hpp"

namespace vop::tn {
namespace {

// A side x side lattice of tensors, a bond to the right and one downwards.
std::vector<IndexList> lattice(std::uint32_t side) {
    std::vector<IndexList> tensors(side * side);
    std::uint32_t next = 0;
    for (std::uint32_t r = 0; r < side; ++r)
        for (std::uint32_t c = 0; c < side; ++c) {
            const std::uint32_t t = r * side + c;
            if (c + 1 < side) {
                tensors[t].push_back(next);
                tensors[t + 1].push_back(next++);
            }
            if (r + 1 < side) {
                tensors[t].push_back(next);
                tensors[t + side].push_back(next++);
            }
        }
    return tensors;
}

struct Built {
    std::vector<Step> steps;
    std::uint64_t root = 0, state = 0;
};

Built bisect(const std::vector<IndexList>& tensors, std::span<const std::uint64_t> dims, const BisectParams& params,
             std::uint64_t seed) {
    std::vector<std::uint64_t> group(tensors.size());
    std::iota(group.begin(), group.end(), 0);
    TnSlots slots(tensors.begin(), tensors.end());
    Built b;
    b.state = seed;
    b.root = tn_bisect_group(group, slots, b.steps, dims, {}, params, b.state);
    return b;
}

// Leaves under every node of a complete plan; each node is an operand once at most.
std::vector<std::uint64_t> leaf_counts(std::uint64_t n, const std::vector<Step>& steps) {
    std::vector<std::uint64_t> leaves(n, 1);
    std::vector<int> used(n + steps.size(), 0);
    for (const auto& [a, b] : steps) {
        EXPECT_LT(a, leaves.size());
        EXPECT_LT(b, leaves.size());
        EXPECT_EQ(used[a]++ + used[b]++, 0);
        leaves.push_back(leaves[a] + leaves[b]);
    }
    return leaves;
}

TEST(TnBisect, SmallGroupIsTheGreedyBuild) {
    const std::vector<IndexList> tensors{{0, 1}, {1, 2}, {2, 3}, {3, 4, 0}, {4, 5}, {5}};
    const std::vector<std::uint64_t> dims(6, 2);
    BisectParams params;
    params.leaf_size = 6;
    params.alpha = 1.3;
    params.temperature = 0.4;
    const Built got = bisect(tensors, dims, params, 11);
    std::vector<std::uint64_t> group{0, 1, 2, 3, 4, 5};
    TnSlots slots(tensors.begin(), tensors.end());
    std::vector<Step> steps;
    std::uint64_t state = 11;
    EXPECT_EQ(got.root, tn_greedy_group(group, slots, steps, dims, {}, 1.3, 0.4, state));
    EXPECT_EQ(got.steps, steps);
    EXPECT_EQ(got.state, state);
}

TEST(TnBisect, OddGroupWithoutABalancedCut) {
    // lo = 1.47, hi = 1.53: no side weight fits, so the first grown partition (two and one) holds.
    const std::vector<IndexList> chain{{0}, {0, 1}, {1}};
    const std::vector<std::uint64_t> dims(2, 2);
    BisectParams params;
    params.leaf_size = 2;
    params.imbalance = 0.02;
    for (std::uint64_t seed = 0; seed < 6; ++seed) {
        const Built b = bisect(chain, dims, params, seed);
        ASSERT_EQ(b.steps.size(), 2u);
        EXPECT_EQ(b.steps[1].first, 3u);  // the side-1 pair's result joins the side-0 tensor, last
        EXPECT_EQ(b.root, 4u);
        EXPECT_EQ(leaf_counts(3, b.steps).back(), 3u);
    }
}

TEST(TnBisect, LatticeCutsAreBalancedAndReproducible) {
    const std::vector<IndexList> tensors = lattice(10);
    const std::vector<std::uint64_t> dims(180, 2);
    BisectParams params;
    params.imbalance = 0.1;  // lo 45, hi 55
    params.leaf_size = 6;
    params.fm_passes = 3;
    params.temperature = 0.01;
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        const Built b = bisect(tensors, dims, params, seed);
        ASSERT_EQ(b.steps.size(), 99u);
        EXPECT_EQ(b.root, 198u);
        const std::vector<std::uint64_t> leaves = leaf_counts(100, b.steps);
        EXPECT_GE(leaves[b.steps.back().first], 45u);
        EXPECT_LE(leaves[b.steps.back().first], 55u);
        const Built again = bisect(tensors, dims, params, seed);
        EXPECT_EQ(again.steps, b.steps);
        EXPECT_EQ(again.state, b.state);
        // A good cut of a 10 x 10 lattice crosses about ten bonds; the halves' join holds them.
        const ContractionPlan plan = tn_evaluate_plan({SearchSettings{}, tensors, dims, {}}, b.steps);
        EXPECT_LE(plan.largest_tensor, 0x1.0p16);
    }
}

TEST(TnBisect, LooseGroupsGrowSeedBySeed) {
    // Thirty tensors without shared indices (scalars and lone legs): no edge, no coarsening.
    std::vector<IndexList> loose(30);
    for (std::uint32_t i = 0; i < 30; i += 3) loose[i] = {i};
    const std::vector<std::uint64_t> dims(30, 2);
    BisectParams params;
    params.leaf_size = 4;
    const Built b = bisect(loose, dims, params, 5);
    ASSERT_EQ(b.steps.size(), 29u);
    EXPECT_EQ(leaf_counts(30, b.steps).back(), 30u);
    EXPECT_EQ(b.root, 58u);
}

TEST(TnBisect, SubgroupLeavesOtherSlotsAlone) {
    // One colour of a 7 x 7 checkerboard: every bond leads outside the group, so there is no edge.
    const std::vector<IndexList> tensors = lattice(7);
    const std::vector<std::uint64_t> dims(84, 2);
    std::vector<std::uint64_t> group;
    for (std::uint64_t t = 0; t < tensors.size(); t += 2) group.push_back(t);
    TnSlots slots(tensors.begin(), tensors.end());
    std::vector<Step> steps;
    std::uint64_t state = 4;
    BisectParams params;
    params.leaf_size = 3;
    const std::uint64_t root = tn_bisect_group(group, slots, steps, dims, {}, params, state);
    ASSERT_EQ(steps.size(), group.size() - 1);
    EXPECT_EQ(root, slots.size() - 1);
    for (std::uint64_t t = 0; t < tensors.size(); ++t) EXPECT_EQ(slots[t].has_value(), t % 2 == 1) << t;
    EXPECT_EQ(slots[root]->size(), 84u);  // every bond has one end in the group and stays
}

}  // namespace
}  // namespace vop::tn
