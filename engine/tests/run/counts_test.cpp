// Counts sampling and the counts document.
#include <gtest/gtest.h>

#include "run/counts.hpp"

namespace {

using namespace vop::run;

TEST(SampleCounts, DeterministicAndNormalised) {
    const std::vector<double> p = {0.1, 0.4, 0.2, 0.3};
    const std::vector<double> doubled = {0.2, 0.8, 0.4, 0.6};
    const auto a = sample_counts(p, 1000, 7);
    EXPECT_EQ(a.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
    EXPECT_EQ(a, sample_counts(p, 1000, 7));
    EXPECT_EQ(a, sample_counts(doubled, 1000, 7));
    EXPECT_NE(a, sample_counts(p, 1000, 8));
}

TEST(SampleCounts, EdgeVectors) {
    struct Case {
        std::vector<double> p;
        std::uint64_t every;
    } cases[] = {{{1, 0, 0, 0}, 0}, {{0, 0, 0, 1}, 3}, {{0, 0, 0}, 2}};
    for (const Case& c : cases) {
        const auto drawn = sample_counts(c.p, 50, 1);
        ASSERT_EQ(drawn.size(), 50u);
        for (const auto index : drawn) EXPECT_EQ(index, c.every);
    }
    EXPECT_TRUE(sample_counts({}, 50, 1).empty());
    EXPECT_TRUE(sample_counts(std::vector<double>{1.0}, 0, 1).empty());
}

TEST(CountsJson, OrderAndCut) {
    EXPECT_EQ(counts_json({{"01", 5}, {"10", 5}, {"11", 7}}).dump(),
              R"({"counts":{"11":7,"01":5,"10":5},"distinct_outcomes":3,"omitted_shots":0})");
    EXPECT_EQ(counts_json({}).dump(), R"({"counts":{},"distinct_outcomes":0,"omitted_shots":0})");
    EXPECT_EQ(counts_json({{"1", 2}, {"", 2}}).dump(), R"({"counts":{"":2,"1":2},"distinct_outcomes":2,"omitted_shots":0})");
}

TEST(CountsJson, SeventyThousandOutcomesListSixtyFiveThousand) {
    CountsMap counts;
    std::uint64_t expected_omitted = 0;
    for (std::uint32_t i = 0; i < 70000; ++i) {
        std::string text(20, '0');
        for (int b = 0; b < 20; ++b) text[19 - b] = ((i >> b) & 1) ? '1' : '0';
        const std::uint64_t count = i < 65536 ? 2 : 1;
        counts[text] = count;
        if (i >= 65536) expected_omitted += count;
    }
    const auto doc = counts_json(std::move(counts));
    EXPECT_EQ(doc["counts"].size(), 65536u);
    EXPECT_EQ(doc["distinct_outcomes"], 70000);
    EXPECT_EQ(doc["omitted_shots"], expected_omitted);
}

}  // namespace
