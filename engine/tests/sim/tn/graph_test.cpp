// The bisection's graph kernels: merging, one coarsening level, and refinement.
#include <gtest/gtest.h>

#include <tuple>

#include "core/splitmix.hpp"
#include "sim/tn/graph.hpp"

namespace vop::tn {
namespace {

// Node weights 1; each edge (a, b, w) listed at both ends.
TnGraph graph_of(std::uint64_t n, std::vector<std::tuple<std::uint64_t, std::uint64_t, double>> edges) {
    TnGraph g;
    g.weights.assign(n, 1.0);
    g.adjacency.resize(n);
    for (const auto& [a, b, w] : edges) {
        g.adjacency[a].push_back({b, w});
        g.adjacency[b].push_back({a, w});
    }
    tn_merge_adjacency(g.adjacency);
    return g;
}

std::uint64_t after_draws(std::uint64_t state, int draws) {
    for (int i = 0; i < draws; ++i) splitmix64_next(state);
    return state;
}

TEST(TnGraph, MergeSortsAndSumsParallelEntries) {
    std::vector<std::vector<TnEdge>> lists{{{3, 1.0}, {1, 0.5}, {3, 2.0}, {1, 0.25}}, {}};
    tn_merge_adjacency(lists);
    EXPECT_EQ(lists[0], (std::vector<TnEdge>{{1, 0.75}, {3, 3.0}}));
    EXPECT_TRUE(lists[1].empty());
}

TEST(TnGraph, CoarsenMatchesHeavyEdgesWithinSides) {
    // A 4-cycle with heavy edges 0-1 and 2-3: whatever the visit order, those pairs merge.
    const TnGraph ring = graph_of(4, {{0, 1, 3.0}, {1, 2, 1.0}, {2, 3, 3.0}, {3, 0, 1.0}});
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        std::uint64_t state = seed;
        const auto [coarse, map] = tn_coarsen(ring, nullptr, state);
        EXPECT_EQ(map, (std::vector<std::uint64_t>{0, 0, 1, 1}));
        EXPECT_EQ(coarse.weights, (std::vector<double>{2.0, 2.0}));
        EXPECT_EQ(coarse.adjacency[0], (std::vector<TnEdge>{{1, 2.0}}));  // the two light edges, summed
        EXPECT_EQ(state, after_draws(seed, 3));
        // Sides {0, 3} and {1, 2}: only the light edges stay inside a side.
        const TnPartition sides{0, 1, 1, 0};
        state = seed;
        const auto [within, within_map] = tn_coarsen(ring, &sides, state);
        EXPECT_EQ(within_map, (std::vector<std::uint64_t>{0, 1, 1, 0}));
        EXPECT_EQ(within.adjacency[1], (std::vector<TnEdge>{{0, 6.0}}));
    }
    // The same state gives the same levels.
    const TnGraph path = graph_of(30, [] {
        std::vector<std::tuple<std::uint64_t, std::uint64_t, double>> e;
        for (std::uint64_t i = 0; i + 1 < 30; ++i) e.emplace_back(i, i + 1, 1.0 + static_cast<double>(i % 3));
        return e;
    }());
    std::uint64_t s1 = 9, s2 = 9;
    EXPECT_EQ(tn_coarsen(path, nullptr, s1).second, tn_coarsen(path, nullptr, s2).second);
}

TEST(TnGraph, CoarsenWithoutEdgesOrNodes) {
    const TnGraph loose = graph_of(5, {});
    std::uint64_t state = 7;
    const auto [coarse, map] = tn_coarsen(loose, nullptr, state);
    EXPECT_EQ(map, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(coarse.weights.size(), 5u);
    EXPECT_EQ(state, after_draws(7, 4));
    const TnGraph one = graph_of(1, {});
    EXPECT_EQ(tn_coarsen(one, nullptr, state).second, (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(state, after_draws(7, 4));  // one node: no draw
}

TEST(TnGraph, RefineKeepsTheBestPrefixWithinBounds) {
    const TnGraph path = graph_of(4, {{0, 1, 1.0}, {1, 2, 1.0}, {2, 3, 1.0}});
    const TnPartition alternating{1, 0, 1, 0};
    struct Case {
        const TnGraph& graph;
        TnPartition start;
        double lo, hi;
        std::uint64_t passes;
        TnPartition after;
    };
    const TnGraph strong = graph_of(2, {{0, 1, 1.0}}), faint = graph_of(2, {{0, 1, 1e-10}});
    const TnGraph loose = graph_of(3, {});
    const Case cases[] = {
        {path, alternating, 1.0, 3.0, 2, {1, 1, 1, 0}},  // cut 3 down to 1
        {path, alternating, 1.0, 3.0, 0, alternating},   // no pass
        {path, alternating, 2.0, 2.0, 5, alternating},   // no single move stays within bounds
        {strong, {1, 0}, 0.0, 2.0, 3, {0, 0}},
        {faint, {1, 0}, 0.0, 2.0, 3, {1, 0}},  // a gain of 1e-10 is not kept
        {loose, {1, 0, 0}, 0.0, 3.0, 3, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        TnPartition p = c.start;
        tn_refine(c.graph, p, c.lo, c.hi, c.passes);
        EXPECT_EQ(p, c.after);
    }
    EXPECT_EQ(tn_cut_weight(path, alternating), 3.0);
    EXPECT_EQ(tn_side_weight(path, alternating), 2.0);
}

}  // namespace
}  // namespace vop::tn
