/*
 * Builds matching graphs from small error models and checks their edges, the shortest paths
 * through them and the decoded result for fired detectors. The helpers make the models,
 * build_matching_graph turns parts into edges, and shortest_paths and decode_matching then work on
 * the finished graph. The boundary is the node whose index equals the detector count, so with
 * three detectors it is node 3. A shortest path may start or end at the boundary but does not pass
 * through it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/splitmix.hpp"
#include "qec/match/decode.hpp"
#include "qec/match/graph.hpp"

namespace vop::qec {
namespace {

using detector::DetectorErrorModel;
using detector::ErrorMechanism;
using detector::MechanismPart;

// Derives the mechanism's detectors and mask by xor over its parts, so a detector in two parts
// cancels: {0, 1} and {1, 2} leave {0, 2}. The parts are moved in last, after the loop has read
// them.
ErrorMechanism mechanism(double p, std::vector<MechanismPart> parts) {
    ErrorMechanism m;
    m.probability = p;
    for (const MechanismPart& part : parts) {
        m.detectors = detector::xor_sorted(m.detectors, part.detectors);
        m.observables ^= part.observables;
    }
    m.parts = std::move(parts);
    return m;
}

DetectorErrorModel model_of(std::uint32_t detectors, std::vector<ErrorMechanism> mechanisms) {
    DetectorErrorModel model;
    model.detectors = detectors;
    model.observables = 1;
    model.mechanisms = std::move(mechanisms);
    return model;
}

// The weight falls as the probability rises and is 0 from one half up, so it does not go negative.
// A negative or NaN probability also gives 0, while exactly zero gives INT64_MAX.
TEST(EdgeWeight, Values) {
    EXPECT_EQ(edge_weight(0.5), 0);
    EXPECT_EQ(edge_weight(0.9), 0);
    EXPECT_EQ(edge_weight(0.1), 35999);
    EXPECT_EQ(edge_weight(0.01), 75286);
    EXPECT_EQ(edge_weight(0.0), INT64_MAX);
    EXPECT_EQ(edge_weight(-0.1), 0);
    EXPECT_EQ(edge_weight(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(MatchingGraph, EmptyModel) {
    const auto graph = build_matching_graph(model_of(3, {}));
    ASSERT_TRUE(graph.ok());
    EXPECT_EQ(graph->adjacency.size(), 4u);
    for (const auto& list : graph->adjacency) EXPECT_TRUE(list.empty());
    for (const PathRecord& r : graph->boundary_distance) EXPECT_FALSE(r.reached);
    EXPECT_EQ(graph->boundary_distance.size(), 3u);
    EXPECT_EQ(graph->undetectable_probability, 0.0);
}

TEST(MatchingGraph, PartsMergesAndMasks) {
    // One mechanism with two parts gives two edges, 0-1 and 2-boundary. The boundary edge takes
    // the mechanism's full 0.1, and the observable stays with the part that carries it.
    const auto two_parts = build_matching_graph(model_of(3, {mechanism(0.1, {{{0, 1}, 0}, {{2}, 1}})}));
    ASSERT_TRUE(two_parts.ok());
    ASSERT_EQ(two_parts->adjacency[0].size(), 1u);
    EXPECT_EQ(two_parts->adjacency[0][0].neighbour, 1u);
    EXPECT_EQ(two_parts->adjacency[3].size(), 1u);
    EXPECT_EQ(two_parts->adjacency[3][0].neighbour, 2u);
    EXPECT_EQ(two_parts->adjacency[3][0].observables, 1u);
    EXPECT_EQ(two_parts->adjacency[2][0].weight, edge_weight(0.1));

    // Same ends and same mask: the two combine to the chance that exactly one happens, 0.1 + 0.2 -
    // 0.04 = 0.26. The order of the ends makes no difference.
    const auto same = build_matching_graph(model_of(2, {mechanism(0.1, {{{0, 1}, 1}}), mechanism(0.2, {{{1, 0}, 1}})}));
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same->adjacency[0][0].weight, edge_weight(0.1 + 0.2 - 2 * 0.1 * 0.2));

    // Same ends but different masks are not combined: the likelier one stays, with its own mask.
    const auto other = build_matching_graph(model_of(2, {mechanism(0.1, {{{0, 1}, 0}}), mechanism(0.2, {{{0, 1}, 1}})}));
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(other->adjacency[0][0].weight, edge_weight(0.2));
    EXPECT_EQ(other->adjacency[0][0].observables, 1u);

    // On a tie the one that came first stays.
    const auto kept = build_matching_graph(model_of(2, {mechanism(0.2, {{{0, 1}, 0}}), mechanism(0.2, {{{0, 1}, 1}})}));
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept->adjacency[0][0].observables, 0u);

    // Of the parts without detectors, the two that flip an observable combine to 0.26; the 0.3 one
    // flips none and is left out.
    const auto silent = build_matching_graph(model_of(1, {mechanism(0.1, {{{}, 1}}), mechanism(0.2, {{{}, 1}}),
                                                          mechanism(0.3, {{{}, 0}})}));
    ASSERT_TRUE(silent.ok());
    EXPECT_DOUBLE_EQ(silent->undetectable_probability, 0.1 + 0.2 - 2 * 0.1 * 0.2);
}

TEST(MatchingGraph, HyperedgeAnywhere) {
    // A valid edge before it does not save the build; the figure in the error is the part's
    // detector count.
    const auto graph = build_matching_graph(model_of(4, {mechanism(0.1, {{{0, 1}, 0}}), mechanism(0.1, {{{0, 1, 2}, 0}})}));
    ASSERT_FALSE(graph.ok());
    EXPECT_EQ(graph.error().debug_text(), "Hyperedge(3)");
    EXPECT_EQ(GraphError{}.debug_text(), "Unmatchable");
}

TEST(MatchingGraph, ProbabilityZeroAddsNoEdge) {
    const auto graph = build_matching_graph(model_of(2, {mechanism(0.0, {{{0, 1}, 0}}), mechanism(0.1, {{{0}, 0}})}));
    ASSERT_TRUE(graph.ok());
    EXPECT_EQ(graph->adjacency[0].size(), 1u);
    EXPECT_EQ(graph->adjacency[0][0].neighbour, 2u);
    EXPECT_TRUE(graph->adjacency[1].empty());
    // Detector 0 can go to the boundary, but 1 has no edge at all, and one event that cannot be
    // matched fails the whole shot.
    const auto decoded = decode_matching(*graph, {0, 1});
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().debug_text(), "Unmatchable");
}

// Random graphs against Floyd-Warshall with the boundary kept out of the middle of paths.
TEST(ShortestPaths, AgainstFloydWarshall) {
    std::uint64_t rng = 99;
    for (int trial = 0; trial < 300; ++trial) {
        const std::uint32_t D = 1 + static_cast<std::uint32_t>(splitmix64_next(rng) % 10);
        std::vector<ErrorMechanism> mechanisms;
        const std::uint64_t count = splitmix64_next(rng) % 25;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint32_t a = static_cast<std::uint32_t>(splitmix64_next(rng) % D);
            // b runs up to D inclusive; drawing D or a itself gives a boundary edge.
            const std::uint32_t b = static_cast<std::uint32_t>(splitmix64_next(rng) % (D + 1));
            // From 0.001 to 0.4, below one half, so the weights are positive.
            const double p = 0.001 + static_cast<double>(splitmix64_next(rng) % 400) / 1000.0;
            std::vector<std::uint32_t> dets = b == D || b == a ? std::vector<std::uint32_t>{a}
                                                                : std::vector<std::uint32_t>{std::min(a, b), std::max(a, b)};
            mechanisms.push_back(mechanism(p, {{dets, splitmix64_next(rng) % 4}}));
        }
        const auto graph = build_matching_graph(model_of(D, mechanisms));
        ASSERT_TRUE(graph.ok());
        const std::size_t V = D + 1;
        // A quarter of the maximum, so adding two unreached distances does not overflow.
        constexpr std::int64_t inf = INT64_MAX / 4;
        std::vector<std::vector<std::int64_t>> w(V, std::vector<std::int64_t>(V, inf));
        for (std::size_t u = 0; u < V; ++u) {
            // Read from the built graph, not from the mechanisms, because parallel ones have been
            // merged there.
            for (const GraphEdge& e : graph->adjacency[u]) w[u][e.neighbour] = e.weight;
        }
        // Through detectors only.
        std::vector<std::vector<std::int64_t>> f = w;
        for (std::size_t u = 0; u < V; ++u) f[u][u] = 0;
        // m stops before D, so 0 - boundary - 1 does not count as a path from 0 to 1.
        for (std::size_t m = 0; m < D; ++m) {
            for (std::size_t u = 0; u < V; ++u) {
                for (std::size_t v = 0; v < V; ++v) f[u][v] = std::min(f[u][v], f[u][m] + f[m][v]);
            }
        }
        for (std::uint32_t s = 0; s <= D; ++s) {
            const ShortestPaths paths = shortest_paths(*graph, s);
            for (std::uint32_t v = 0; v <= D; ++v) {
                const std::int64_t expected = f[s][v];
                EXPECT_EQ(paths.records[v].reached, expected < inf) << trial << " " << s << "->" << v;
                if (expected < inf) { EXPECT_EQ(paths.records[v].distance, expected); }
            }
        }
        for (std::uint32_t v = 0; v < D; ++v) {
            // Row D holds distances from the boundary, which equal those towards it because the
            // edges have no direction.
            EXPECT_EQ(graph->boundary_distance[v].reached, f[D][v] < inf);
            if (f[D][v] < inf) { EXPECT_EQ(graph->boundary_distance[v].distance, f[D][v]); }
        }
    }
}

TEST(ShortestPaths, TargetsNeverReachTheBoundary) {
    const auto graph = build_matching_graph(model_of(3, {mechanism(0.1, {{{0}, 0}}), mechanism(0.1, {{{0, 1}, 0}})}));
    ASSERT_TRUE(graph.ok());
    // Given targets, the search leaves the boundary unreached although 0 has an edge to it.
    // Without targets the search from 1 reaches it through 0.
    const ShortestPaths with = shortest_paths(*graph, 0, std::vector<PathTarget>{{1, INT64_MAX}});
    EXPECT_FALSE(with.records[3].reached);
    EXPECT_TRUE(with.records[1].reached);
    const ShortestPaths without = shortest_paths(*graph, 1);
    EXPECT_TRUE(without.records[3].reached);
    EXPECT_EQ(without.predecessors[3], 0u);
}

TEST(DecodeMatching, SmallShots) {
    // Chain: boundary - 0 - 1 - 2 - boundary, observable on the left boundary edge.
    const auto graph = build_matching_graph(model_of(3, {mechanism(0.1, {{{0}, 1}}), mechanism(0.1, {{{0, 1}, 0}}),
                                                         mechanism(0.1, {{{1, 2}, 0}}), mechanism(0.1, {{{2}, 0}})}));
    ASSERT_TRUE(graph.ok());
    const auto none = decode_matching(*graph, {});
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->observables, 0u);
    EXPECT_TRUE(none->edges.empty());
    const auto one = decode_matching(*graph, {0});
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one->observables, 1u);
    EXPECT_EQ(one->edges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 3}}));
    // Directly the pair costs one edge weight; by way of the boundary it would cost three, one for
    // 0 and two for 1.
    const auto pair = decode_matching(*graph, {0, 1});
    ASSERT_TRUE(pair.ok());
    EXPECT_EQ(pair->edges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}}));
    // 0 and 2: the direct path (two edges) equals the two boundary paths; both go to the boundary.
    const auto ends = decode_matching(*graph, {0, 2});
    ASSERT_TRUE(ends.ok());
    EXPECT_EQ(ends->edges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 3}, {2, 3}}));
    EXPECT_EQ(ends->observables, 1u);
    EXPECT_EQ(decode_matching(*graph, {0, 2})->edges, ends->edges);

    const auto isolated = build_matching_graph(model_of(2, {mechanism(0.1, {{{0}, 0}})}));
    ASSERT_TRUE(isolated.ok());
    EXPECT_FALSE(decode_matching(*isolated, {1}).ok());
}

TEST(DecodeMatching, SharedEdgesCancel) {
    // 0 and 1 each joined to 2, and 2 to the boundary at weight 0: the pair costs exactly the two
    // boundary paths, so both go out through 2 and their shared edge cancels.
    const auto graph = build_matching_graph(model_of(3, {mechanism(0.1, {{{0, 2}, 0}}), mechanism(0.2, {{{1, 2}, 0}}),
                                                         mechanism(0.5, {{{2}, 1}})}));
    ASSERT_TRUE(graph.ok());
    const auto decoded = decode_matching(*graph, {0, 1});
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->edges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 2}, {1, 2}}));
    // The paths 0-2-3 and 1-2-3 both use 2-3, which carries the observable, so it flips twice and
    // ends at 0.
    EXPECT_EQ(decoded->observables, 0u);
}

}  // namespace
}  // namespace vop::qec
