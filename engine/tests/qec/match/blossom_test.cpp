/*
 * Compares min_weight_perfect_matching with an exhaustive subset search on 2000 random graphs of
 * one to twelve nodes, then pins a few hand-made graphs. Both results are reduced to a pair of
 * edge count and total weight, because ties can have several best matchings with different
 * partners. Pairs compare by count first and then by weight, and the larger weight wins. The
 * random graphs come from a fixed seed, so a failing trial number can be run again.
 */
#include <gtest/gtest.h>

#include <utility>

#include "core/splitmix.hpp"
#include "qec/match/blossom.hpp"

namespace vop::qec {
namespace {

using Partners = std::vector<std::optional<std::uint64_t>>;

// The best (cardinality, weight) of a matching among the nodes of `mask`, by dynamic
// programming over subsets: the lowest node is left alone or paired with a neighbour.
struct Exhaustive {
    std::uint64_t n;
    std::vector<std::vector<std::pair<std::uint64_t, std::int64_t>>> adjacent;
    // An entry means something only where known is set. Both tables have one slot per subset, 4096
    // for twelve nodes, so the node count must stay small.
    std::vector<std::pair<std::int64_t, std::int64_t>> memo;
    std::vector<bool> known;

    Exhaustive(std::uint64_t nodes, const std::vector<WeightedEdge>& edges)
        : n(nodes), adjacent(nodes), memo(std::size_t{1} << nodes), known(std::size_t{1} << nodes, false) {
        for (const WeightedEdge& e : edges) {
            // Stored at both ends, since best looks up edges from the lowest node left, which can
            // be either end.
            adjacent[e.a].push_back({e.b, e.weight});
            adjacent[e.b].push_back({e.a, e.weight});
        }
    }

    // Pairs compare lexicographically, so (2, -5) beats (1, 100): one more edge outweighs weight.
    std::pair<std::int64_t, std::int64_t> best(std::uint64_t mask) {
        if (mask == 0) return {0, 0};
        if (known[mask]) return memo[mask];
        std::uint64_t i = 0;
        while (((mask >> i) & 1) == 0) ++i;
        // Leaving node i alone is the starting value. Each recursive call clears bit i, so the
        // masks shrink to 0, where the recursion ends.
        auto result = best(mask & ~(std::uint64_t{1} << i));
        for (const auto& [j, w] : adjacent[i]) {
            if (((mask >> j) & 1) == 0) continue;
            auto rest = best(mask & ~(std::uint64_t{1} << i) & ~(std::uint64_t{1} << j));
            rest.first += 1;
            rest.second += w;
            result = std::max(result, rest);
        }
        known[mask] = true;
        memo[mask] = result;
        return result;
    }
};

std::pair<std::int64_t, std::int64_t> value_of(const Partners& partners, const std::vector<WeightedEdge>& edges) {
    std::pair<std::int64_t, std::int64_t> out{0, 0};
    for (std::uint64_t v = 0; v < partners.size(); ++v) {
        // Counts each pair once, from its lower end: with partners 1, 0 the pair is taken at v = 0
        // and skipped at v = 1.
        if (!partners[v] || *partners[v] < v) continue;
        const std::uint64_t u = *partners[v];
        bool found = false;
        std::int64_t w = 0;
        for (const WeightedEdge& e : edges) {
            if ((e.a == v && e.b == u) || (e.a == u && e.b == v)) {
                found = true;
                w = e.weight;
            }
        }
        EXPECT_TRUE(found) << v << "-" << u << " is no edge";
        out.first += 1;
        out.second += w;
    }
    return out;
}

TEST(Blossom, AgainstExhaustiveMatching) {
    std::uint64_t rng = 2024;
    for (int trial = 0; trial < 2000; ++trial) {
        const std::uint64_t n = 1 + splitmix64_next(rng) % 12;
        const std::uint64_t density = 1 + splitmix64_next(rng) % 4;  // of 4
        const int weights = static_cast<int>(splitmix64_next(rng) % 3);
        std::vector<WeightedEdge> edges;
        for (std::uint64_t a = 0; a < n; ++a) {
            for (std::uint64_t b = a + 1; b < n; ++b) {
                if (splitmix64_next(rng) % 4 >= density) continue;
                std::int64_t w = 0;
                if (weights == 0) w = 7;  // all equal
                else if (weights == 1) w = static_cast<std::int64_t>(splitmix64_next(rng) % 21) - 10;  // negative and zero
                else w = static_cast<std::int64_t>(splitmix64_next(rng) % 1000);
                // The order of an edge's ends is shuffled because it must not change the value of
                // the result.
                const bool flip = splitmix64_next(rng) % 2 == 0;
                edges.push_back({flip ? b : a, flip ? a : b, w});
            }
        }
        const Partners partners = min_weight_perfect_matching(n, edges);
        ASSERT_EQ(partners.size(), n);
        for (std::uint64_t v = 0; v < n; ++v) {
            if (partners[v]) {
                ASSERT_LT(*partners[v], n);
                EXPECT_EQ(partners[*partners[v]], v);
            }
        }
        Exhaustive brute(n, edges);
        EXPECT_EQ(value_of(partners, edges), brute.best((std::uint64_t{1} << n) - 1)) << "trial " << trial;
        // The same input must give the same partners again, even among ties.
        EXPECT_EQ(min_weight_perfect_matching(n, edges), partners);
    }
}

TEST(Blossom, SmallCases) {
    EXPECT_EQ(min_weight_perfect_matching(0, {}), Partners{});
    EXPECT_EQ(min_weight_perfect_matching(3, {}), Partners(3));
    // One edge is matched whatever its weight: cardinality first.
    EXPECT_EQ(min_weight_perfect_matching(2, {{0, 1, -50}}), (Partners{1, 0}));
    // A path a-b-c-d: 5, 1, 5 and 1, 10, 1 both pair a-b and c-d.
    const Partners ends{1, 0, 3, 2};
    EXPECT_EQ(min_weight_perfect_matching(4, {{0, 1, 5}, {1, 2, 1}, {2, 3, 5}}), ends);
    // The middle edge alone weighs 10 against 2 for the ends, yet two edges beat one.
    EXPECT_EQ(min_weight_perfect_matching(4, {{0, 1, 1}, {1, 2, 10}, {2, 3, 1}}), ends);
    // An odd triangle leaves one node alone.
    const Partners triangle = min_weight_perfect_matching(3, {{0, 1, 1}, {1, 2, 1}, {0, 2, 1}});
    EXPECT_EQ(std::count(triangle.begin(), triangle.end(), std::nullopt), 1);
    // A node without edges stays alone.
    const Partners lonely = min_weight_perfect_matching(3, {{0, 1, 4}});
    EXPECT_FALSE(lonely[2].has_value());
}

}  // namespace
}  // namespace vop::qec
