#include "qec/decoders/bp_osd.hpp"

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "qec/decoders/decoder_test_support.hpp"

namespace vop::qec {
namespace {

BpOsdDecoder bp(const detector::DetectorErrorModel& model) {
    return std::get<BpOsdDecoder>(testing::built_decoder("bp_osd", model));
}

// The syndrome a solution gives on the check matrix.
std::vector<std::uint32_t> syndrome_of_solution(const BpOsdDecoder& d, const std::vector<std::uint8_t>& chosen) {
    std::vector<std::uint32_t> out;
    for (std::uint64_t r = 0; r < d.row_count; ++r) {
        std::uint8_t parity = 0;
        for (std::uint64_t k = d.row_offsets[r]; k < d.row_offsets[r + 1]; ++k) parity ^= chosen[d.row_columns[k]];
        if (parity) out.push_back(static_cast<std::uint32_t>(r));
    }
    return out;
}

TEST(BpOsd, ConvergesAtOnce) {
    const BpOsdDecoder d = bp(testing::model_text("error(0.1) D0 D1 L0\nerror(0.1) D1\n"));
    const BpOsdShot none = decode_bp_osd(d, {});
    EXPECT_TRUE(none.converged);
    EXPECT_EQ(none.iterations, 1u);
    EXPECT_EQ(none.predicted, 0u);
    const BpOsdShot rowless = decode_bp_osd(bp(detector::DetectorErrorModel{}), {});
    EXPECT_TRUE(rowless.converged);
    EXPECT_EQ(rowless.iterations, 1u);
    // D0 fired alone: only the first mechanism explains it.
    const BpOsdShot one = decode_bp_osd(d, {0});
    EXPECT_TRUE(one.converged);
    EXPECT_EQ(one.predicted, 1u);
    EXPECT_EQ(one.chosen, (std::vector<std::uint8_t>{1, 1}));
}

TEST(BpOsd, UnreachableSyndromeGoesToOsd) {
    // Both rows see the one column alike: (1, 0) cannot be reproduced; OSD keeps the pivot row.
    const BpOsdDecoder d = bp(testing::model_text("error(0.1) D0 D1 L0\n"));
    ASSERT_EQ(d.rank, 1u);
    const BpOsdShot s = decode_bp_osd(d, {0});
    EXPECT_FALSE(s.converged);
    EXPECT_EQ(s.iterations, 200u);
    EXPECT_EQ(s.predicted, 1u);
    BpOsdDecoder few = d;
    few.max_iterations = 3;
    EXPECT_EQ(decode_bp_osd(few, {0}).iterations, 3u);
    // No iterations at all: every posterior 0, the columns in index order.
    few.max_iterations = 0;
    const BpOsdShot zero = decode_bp_osd(few, {0});
    EXPECT_FALSE(zero.converged);
    EXPECT_EQ(zero.iterations, 0u);
    EXPECT_EQ(zero.predicted, 1u);
}

TEST(BpOsd, OsdSolutionsReproduceReachableSyndromes) {
    // Random sparse matrices, BP held to a few iterations so OSD runs: every syndrome in the
    // column space is reproduced, with OSD-0 alone too; order 7 never costs more than order 0.
    std::uint64_t state = 11;
    for (int trial = 0; trial < 40; ++trial) {
        std::string text;
        for (int c = 0; c < 14; ++c) {
            text += "error(0." + std::to_string(1 + splitmix64_next(state) % 4) + ")";
            for (int r = 0; r < 8; ++r) {
                if (splitmix64_next(state) % 3 == 0) text += " D" + std::to_string(r);
            }
            text += " D" + std::to_string(splitmix64_next(state) % 8) + " L" + std::to_string(c % 3) + "\n";
        }
        text += "detector D7\n";
        BpOsdDecoder d = bp(testing::model_text(text));
        d.max_iterations = 2;
        std::vector<std::uint8_t> error(d.column_count, 0);
        for (auto& e : error) e = splitmix64_next(state) % 4 == 0 ? 1 : 0;
        const std::vector<std::uint32_t> fired = syndrome_of_solution(d, error);
        const BpOsdShot full = decode_bp_osd(d, fired);
        EXPECT_EQ(syndrome_of_solution(d, full.chosen), fired) << trial;
        BpOsdDecoder plain = d;
        plain.osd_order = 0;
        const BpOsdShot zero = decode_bp_osd(plain, fired);
        EXPECT_EQ(syndrome_of_solution(d, zero.chosen), fired) << trial;
        if (!full.converged && !zero.converged) {
            double cost_full = 0, cost_zero = 0;
            for (std::uint64_t c = 0; c < d.column_count; ++c) {
                cost_full += full.chosen[c] ? d.column_cost[c] : 0;
                cost_zero += zero.chosen[c] ? d.column_cost[c] : 0;
            }
            EXPECT_LE(cost_full, cost_zero + 1e-9) << trial;
        }
    }
}

TEST(BpOsd, DecodesSingleMechanismsOfAMemoryCircuit) {
    const auto model = testing::memory_model(3, 3, 0.001);
    const BpOsdDecoder d = bp(model);
    std::uint64_t right = 0, total = 0;
    for (const detector::ErrorMechanism& m : model.mechanisms) {
        if (m.detectors.empty()) continue;
        ++total;
        if (decode_bp_osd(d, m.detectors).predicted == m.observables) ++right;
    }
    // Some single mechanisms share their detectors with a likelier one of other observables.
    EXPECT_GT(right, total * 95 / 100);
}

}  // namespace
}  // namespace vop::qec
