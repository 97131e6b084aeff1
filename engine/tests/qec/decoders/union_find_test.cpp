#include "qec/decoders/union_find.hpp"

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "qec/decoders/decoder_test_support.hpp"
#include "qec/match/decode.hpp"
#include "qec/operations/bounds.hpp"

namespace vop::qec {
namespace {

UnionFindGraph uf_graph(const detector::DetectorErrorModel& model) {
    return std::get<UnionFindGraph>(testing::built_decoder("union_find", model));
}

std::string outcome(const UnionFindGraph& graph, const std::vector<std::uint32_t>& fired, UnionFindWorkspace& w) {
    auto mask = decode_union_find(graph, fired, w);
    return mask ? std::to_string(*mask) : mask.error().debug_text();
}

TEST(UnionFind, SmallGraphs) {
    UnionFindWorkspace w;
    // One detector whose only edge leads to the boundary: peeled from the boundary.
    const UnionFindGraph lone = uf_graph(testing::model_text("error(0.1) D0 L1\n"));
    EXPECT_EQ(outcome(lone, {}, w), "0");
    UnionFindWorkspace fresh;
    EXPECT_EQ(outcome(lone, {0}, fresh), "2");
    // Two detectors joined by a light edge, the boundary far: the edge fills first (rate 2).
    const UnionFindGraph pair =
        uf_graph(testing::model_text("error(0.1) D0 D1 L0\nerror(0.001) D0 L1\nerror(0.001) D1 L1\n"));
    EXPECT_EQ(outcome(pair, {0, 1}, w), "1");
    EXPECT_EQ(outcome(pair, {0}, w), "2");
    // A detector without edges.
    const UnionFindGraph bare = uf_graph(testing::model_text("detector D0\nerror(0.1) D1\n"));
    EXPECT_EQ(outcome(bare, {0}, w), "Unmatchable");
    EXPECT_EQ(outcome(bare, {1}, w), "0");
}

TEST(UnionFind, ZeroLengthsAndEqualTimes) {
    // D0-D1 has length 0: D1 joins at time 0. Both boundary edges then fill at the same time;
    // the one pushed last (D1's, rescheduled at the merge) is handled first, so the cluster
    // reaches the boundary through D1 and the peel crosses the flagged edge.
    const UnionFindGraph g = uf_graph(testing::model_text("error(0.6) D0 D1 L0\nerror(0.1) D0\nerror(0.1) D1\n"));
    ASSERT_EQ(g.lengths, (std::vector<std::uint64_t>{0, 2 * static_cast<std::uint64_t>(edge_weight(0.1)),
                                                      2 * static_cast<std::uint64_t>(edge_weight(0.1))}));
    UnionFindWorkspace w;
    EXPECT_EQ(outcome(g, {0}, w), "1");
    EXPECT_EQ(outcome(g, {1}, w), "1");
    EXPECT_EQ(outcome(g, {0, 1}, w), "1");
}

TEST(UnionFind, WorkspaceReuseAndMatchingAgreement) {
    const auto model = testing::memory_model(3, 3, 0.01);
    const UnionFindGraph g = uf_graph(model);
    const auto graph = build_matching_graph(model);
    ASSERT_TRUE(graph.ok());
    UnionFindWorkspace shared;
    std::uint64_t state = 7, agree = 0, shots = 0;
    for (int s = 0; s < 400; ++s) {
        std::vector<std::uint32_t> fired;
        for (std::uint32_t d = 0; d < model.detectors; ++d) {
            if (splitmix64_next(state) % 12 == 0) fired.push_back(d);
        }
        UnionFindWorkspace fresh;
        const std::string again = outcome(g, fired, shared);
        EXPECT_EQ(again, outcome(g, fired, fresh)) << s;
        auto matched = decode_matching(*graph, fired);
        ASSERT_TRUE(matched.ok());
        ++shots;
        if (again == std::to_string(matched->observables)) ++agree;
    }
    // Union-find is not minimum weight, but on a graph of this size it rarely differs.
    EXPECT_GT(agree, shots * 8 / 10);
}

// The steps a decode makes, counted by the decoder, within what the decode budget plans for
// the same shots, from sparse to dense syndromes. The shots are drawn here from the model's own
// mechanisms, each firing its detectors with its probability.
TEST(UnionFind, StepsWithinThePlannedWork) {
    const struct {
        std::uint32_t distance, rounds;
        double p;
    } models[] = {{3, 3, 0.01}, {5, 5, 0.05}, {5, 5, 0.3}, {7, 7, 0.3}};
    for (const auto& m : models) {
        SCOPED_TRACE(std::to_string(m.distance) + " " + std::to_string(m.p));
        const auto model = testing::memory_model(m.distance, m.rounds, m.p);
        const UnionFindGraph g = uf_graph(model);
        UnionFindWorkspace w;
        std::uint64_t state = 11;
        const std::uint64_t shots = 40;
        for (std::uint64_t s = 0; s < shots; ++s) {
            std::vector<std::uint8_t> flips(model.detectors, 0);
            for (const auto& mechanism : model.mechanisms) {
                const double u = static_cast<double>(splitmix64_next(state) >> 11) * 0x1.0p-53;
                if (u < mechanism.probability)
                    for (std::uint32_t d : mechanism.detectors) flips[d] ^= 1;
            }
            std::vector<std::uint32_t> fired;
            for (std::uint32_t d = 0; d < model.detectors; ++d)
                if (flips[d]) fired.push_back(d);
            (void)decode_union_find(g, fired, w);
        }
        const std::uint64_t planned = decode_work("union_find", model, shots) - decode_work("union_find", model, 0);
        EXPECT_GT(w.steps, 0u);
        EXPECT_LE(w.steps * union_find_step_cost, planned);
    }
}

}  // namespace
}  // namespace vop::qec
