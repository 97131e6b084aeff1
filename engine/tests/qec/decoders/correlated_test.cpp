#include "qec/decoders/correlated.hpp"

#include <gtest/gtest.h>

#include "qec/decoders/cost.hpp"
#include "qec/decoders/decoder_test_support.hpp"

namespace vop::qec {
namespace {

CorrelatedDecoder correlated(const std::string& text) {
    return std::get<CorrelatedDecoder>(testing::built_decoder("correlated", testing::model_text(text)));
}

CorrelatedShot shot(const CorrelatedDecoder& d, const std::vector<std::uint32_t>& fired) {
    auto out = decode_correlated(d, fired);
    if (!out) {
        ADD_FAILURE() << out.error().debug_text();
        return {};
    }
    return *out;
}

TEST(Correlated, NoSecondPass) {
    const CorrelatedDecoder d = correlated("error(0.05) D0 D1 ^ D2 D3\nerror(0.1) D4 D5 L0\n");
    const CorrelatedShot none = shot(d, {});
    EXPECT_EQ(none.predicted, 0u);
    EXPECT_EQ(none.first_pass, 0u);
    EXPECT_EQ(none.reweighted, 0u);
    EXPECT_FALSE(none.second_taken);
    EXPECT_FALSE(none.cost.has_value());
    // A correction outside every correlated mechanism.
    const CorrelatedShot plain = shot(d, {4, 5});
    EXPECT_EQ(plain.predicted, 1u);
    EXPECT_EQ(plain.first_pass, 1u);
    EXPECT_FALSE(plain.cost.has_value());
    // A reweight no lighter than the edge's own weight is pruned: (2, 3) carries an
    // independent error far likelier than the mechanism's share of (0, 1).
    const CorrelatedDecoder pruned =
        correlated("error(0.01) D0 D1 ^ D2 D3\nerror(0.2) D0 D1\nerror(0.2) D2 D3\n");
    const CorrelatedShot kept = shot(pruned, {0, 1, 2, 3});
    EXPECT_EQ(kept.reweighted, 0u);
    EXPECT_FALSE(kept.cost.has_value());
}

TEST(Correlated, SecondPassTakenWhenCheaper) {
    // The first pass pairs 2 and 3 through 5 (two light edges, one flagged) rather than along
    // the mechanism's heavy (2, 3); knowing that (0, 1) was used, (2, 3) weighs 0.
    const CorrelatedDecoder d = correlated("error(0.05) D0 D1 ^ D2 D3\nerror(0.3) D2 D5 L0\nerror(0.3) D3 D5\n");
    const CorrelatedShot s = shot(d, {0, 1, 2, 3});
    EXPECT_EQ(s.first_pass, 1u);
    EXPECT_EQ(s.predicted, 0u);
    EXPECT_TRUE(s.second_taken);
    EXPECT_EQ(s.reweighted, 1u);
    ASSERT_TRUE(s.cost.has_value());
    const std::int64_t w05 = edge_weight(0.05), w3 = edge_weight(0.3);
    EXPECT_EQ(s.cost->first, w05 + 2 * w3);
    EXPECT_EQ(s.cost->second, w05);
}

TEST(Correlated, EqualCostsKeepTheFirstPass) {
    // The partner is as likely as the edge: its other edge weighs 0; the second pass finds the
    // same correction, at the same cost.
    const CorrelatedDecoder d = correlated("error(0.05) D0 D1 ^ D2 D3 L0\nerror(0.04) D1 D2\nerror(0.04) D0 D3\n");
    const CorrelatedShot s = shot(d, {0, 1, 2, 3});
    EXPECT_EQ(s.first_pass, 1u);
    EXPECT_EQ(s.predicted, 1u);
    EXPECT_FALSE(s.second_taken);
    EXPECT_EQ(s.reweighted, 2u);
    ASSERT_TRUE(s.cost.has_value());
    EXPECT_EQ(s.cost->first, s.cost->second);
    EXPECT_EQ(s.cost->first, edge_weight(0.05));
}

}  // namespace
}  // namespace vop::qec
