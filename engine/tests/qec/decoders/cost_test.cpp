#include "qec/decoders/cost.hpp"

#include <gtest/gtest.h>

namespace vop::qec {
namespace {

// A graph of disjoint edges (2i, 2i + 1), each of weight 10, and correlated mechanisms over
// chosen pairs of them with their weights.
struct Builder {
    CorrelatedDecoder d;

    explicit Builder(std::uint32_t edges) {
        d.graph.adjacency.resize(2 * edges + 1);
        d.graph.detector_count = 2 * edges;
        for (std::uint32_t i = 0; i < edges; ++i) {
            d.graph.adjacency[2 * i].push_back({10, 2 * i + 1, 0});
            d.graph.adjacency[2 * i + 1].push_back({10, 2 * i, 0});
        }
    }
    static Edge edge(std::uint32_t i) { return {2 * i, 2 * i + 1}; }
    void mechanism(std::int64_t weight, std::vector<std::uint32_t> edges) {
        CorrelatedMechanism m{weight, {}};
        for (std::uint32_t i : edges) {
            m.edges.push_back(edge(i));
            d.edge_mechanisms[edge(i)].push_back(d.mechanisms.size());
        }
        d.mechanisms.push_back(std::move(m));
    }
    std::int64_t cost(const std::vector<std::uint32_t>& edges) const {
        std::vector<Edge> list;
        for (std::uint32_t i : edges) list.push_back(edge(i));
        return correction_cost(d, list);
    }
};

TEST(CorrectionCost, BaseAndCredits) {
    Builder b(6);
    EXPECT_EQ(b.cost({}), 0);
    EXPECT_EQ(b.cost({0, 0, 1}), 20);
    b.mechanism(12, {0, 1});   // gain 8
    b.mechanism(20, {2, 3});   // no gain
    b.mechanism(5, {4, 5});    // gain 15, but 5 is not in the sets below
    EXPECT_EQ(b.cost({0, 1}), 20 - 8);
    EXPECT_EQ(b.cost({1, 0, 1}), 12);
    EXPECT_EQ(b.cost({2, 3}), 20);
    EXPECT_EQ(b.cost({4}), 10);
    // An edge the graph does not hold weighs nothing.
    EXPECT_EQ(correction_cost(b.d, {{0, 5}, {40, 41}}), 0);
}

TEST(CorrectionCost, ExactCredit) {
    // Two candidates sharing an edge, gains 5 and 4, and a third disjoint from both, gain 3.
    const std::vector<CreditCandidate> three{{5, {{0, 1}, {2, 3}}}, {4, {{2, 3}, {4, 5}}}, {3, {{6, 7}, {8, 9}}}};
    EXPECT_EQ(best_disjoint_credit(three), 8);
    EXPECT_EQ(best_disjoint_credit({}), 0);
    // Where the largest gain blocks two that together give more.
    EXPECT_EQ(best_disjoint_credit({{10, {{0, 1}, {2, 3}}}, {6, {{0, 1}, {4, 5}}}, {6, {{2, 3}, {6, 7}}}}), 12);
}

TEST(CorrectionCost, GreedyPast24Candidates) {
    // X (gain 10) blocks Y and Z (gain 6 each); every filler gains 1.
    const auto build = [](std::uint32_t fillers) {
        Builder b(4 + 2 * fillers);
        b.mechanism(10, {0, 1});
        b.mechanism(14, {0, 2});
        b.mechanism(14, {1, 3});
        for (std::uint32_t f = 0; f < fillers; ++f) b.mechanism(19, {4 + 2 * f, 5 + 2 * f});
        std::vector<std::uint32_t> all;
        for (std::uint32_t i = 0; i < 4 + 2 * fillers; ++i) all.push_back(i);
        return std::make_pair(b, all);
    };
    const auto [exact, exact_edges] = build(21);  // 24 candidates
    EXPECT_EQ(exact.cost(exact_edges), 10 * 46 - (12 + 21));
    const auto [greedy, greedy_edges] = build(22);  // 25 candidates
    EXPECT_EQ(greedy.cost(greedy_edges), 10 * 48 - (10 + 22));
}

}  // namespace
}  // namespace vop::qec
