// Counts sampling and the counts document.
#include <gtest/gtest.h>

#include "run/counts.hpp"

#include "core/splitmix.hpp"

namespace {

using namespace vop::run;

TEST(SampleCounts, DeterministicAndNormalised) {
    const std::vector<double> p = {0.1, 0.4, 0.2, 0.3};
    // The vector p times two, summing to 2 instead of 1. The draws must match those from p, so the
    // sampler has to scale by the total.
    const std::vector<double> doubled = {0.2, 0.8, 0.4, 0.6};
    const auto a = sample_counts(p, 1000, 7);
    EXPECT_EQ(a.size(), 1000u);
    // Outcome indices come back in ascending order, not in the order of the shots.
    EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
    EXPECT_EQ(a, sample_counts(p, 1000, 7));
    EXPECT_EQ(a, sample_counts(doubled, 1000, 7));
    // A different seed must change the result, or the equal runs above would prove little.
    EXPECT_NE(a, sample_counts(p, 1000, 8));
}

TEST(SampleCounts, EdgeVectors) {
    struct Case {
        std::vector<double> p;
        // The index that all 50 draws must give.
        std::uint64_t every;
    } cases[] = {{{1, 0, 0, 0}, 0}, {{0, 0, 0, 1}, 3}, {{0, 0, 0}, 2}};
    // With the weight on one entry, draws give index 0 or 3. A vector of three zeros has no weight
    // to share out, and its draws fall on the last index, 2.
    for (const Case& c : cases) {
        const auto drawn = sample_counts(c.p, 50, 1);
        ASSERT_EQ(drawn.size(), 50u);
        for (const auto index : drawn) EXPECT_EQ(index, c.every);
    }
    // No outcomes, or no shots, gives an empty list.
    EXPECT_TRUE(sample_counts({}, 50, 1).empty());
    EXPECT_TRUE(sample_counts(std::vector<double>{1.0}, 0, 1).empty());
}

TEST(CountsJson, OrderAndCut) {
    // The largest count comes first and equal counts go by text, so "11" with 7 leads, then "01"
    // before "10".
    EXPECT_EQ(counts_json({{"01", 5}, {"10", 5}, {"11", 7}}).dump(),
              R"({"counts":{"11":7,"01":5,"10":5},"distinct_outcomes":3,"omitted_shots":0})");
    EXPECT_EQ(counts_json({}).dump(), R"({"counts":{},"distinct_outcomes":0,"omitted_shots":0})");
    // On a tie the empty text sorts before "1".
    EXPECT_EQ(counts_json({{"1", 2}, {"", 2}}).dump(), R"({"counts":{"":2,"1":2},"distinct_outcomes":2,"omitted_shots":0})");
}

TEST(CountsJson, SeventyThousandOutcomesListSixtyFiveThousand) {
    CountsMap counts;
    std::uint64_t expected_omitted = 0;
    for (std::uint32_t i = 0; i < 70000; ++i) {
        std::string text(20, '0');
        // Writes i in binary with bit 0 as the last character; 20 digits are enough, since 2^20 is
        // above 70000.
        for (int b = 0; b < 20; ++b) text[19 - b] = ((i >> b) & 1) ? '1' : '0';
        // The first 65536 outcomes outweigh the rest, so the cut must fall on the others: 70000 -
        // 65536 = 4464 outcomes of one shot each.
        const std::uint64_t count = i < 65536 ? 2 : 1;
        counts[text] = count;
        if (i >= 65536) expected_omitted += count;
    }
    const auto doc = counts_json(std::move(counts));
    EXPECT_EQ(doc["counts"].size(), 65536u);
    EXPECT_EQ(doc["distinct_outcomes"], 70000);
    EXPECT_EQ(doc["omitted_shots"], expected_omitted);
}

// Bit b of the words at text position length - 1 - b; positions past the words are '0'.
std::string word_text(std::span<const std::uint64_t> words, std::uint64_t length) {
    std::string text(length, '0');
    // Stops at whichever ends first. With 6 bits in a 64-bit word the length stops it; with one
    // word and 2^20 characters the words do, and the rest stays '0'.
    for (std::uint64_t b = 0; b < words.size() * 64 && b < length; ++b) {
        if ((words[b / 64] >> (b % 64)) & 1) text[length - 1 - b] = '1';
    }
    return text;
}

TEST(CountsJson, PackedWordsGiveTheDocumentOfTheirTexts) {
    struct Case {
        std::uint64_t rows;
        std::uint32_t bits;    // random bits of each row's words
        std::uint64_t length;  // text length, at least `bits`
        std::uint64_t counts;  // counts drawn from [1, counts]
    };
    // Ties, duplicate rows, two words, last words differing in every byte, three words read
    // past their zero padding, a document cut at 16 rows of 2^20 characters, a few rows, none.
    const Case cases[] = {{300, 6, 6, 3},   {500, 70, 70, 2},      {1000, 64, 64, 2}, {800, 150, 160, 1},
                          {40, 12, 1u << 20, 2}, {20, 3, 3, 5}, {0, 4, 4, 1},      {5, 0, 0, 4}};
    for (const Case& c : cases) {
        // The random stream depends on the case alone, so a failing case repeats exactly.
        std::uint64_t stream = c.rows * 31 + c.bits;
        std::vector<vop::OutcomeCount> rows;
        CountsMap texts;
        for (std::uint64_t i = 0; i < c.rows; ++i) {
            // Rounds up to whole words: 64 bits take 1, 70 take 2, 150 take 3 and 0 take none,
            // which makes the rows of the last case equal and empty.
            std::vector<std::uint64_t> words((std::size_t{c.bits} + 63) / 64);
            for (std::uint32_t b = 0; b < c.bits; ++b) {
                if (vop::splitmix64_next(stream) & 1) words[b / 64] |= std::uint64_t{1} << (b % 64);
            }
            const std::uint64_t count = 1 + vop::splitmix64_next(stream) % c.counts;
            // The map merges equal texts here, while rows keeps them apart, so the packed form has
            // to add up duplicates itself. This must come before words is moved into rows.
            texts[word_text(words, c.length)] += count;
            rows.push_back({std::move(words), count});
        }
        std::uint64_t calls = 0;
        const vop::Json packed = counts_json_of_words(std::move(rows), c.length, [&](std::span<const std::uint64_t> w) {
            ++calls;
            return word_text(w, c.length);
        });
        const vop::Json reference = counts_json(std::move(texts));
        EXPECT_EQ(packed.dump(), reference.dump()) << c.rows << " rows of " << c.bits << " bits";
        // The text is made once for each outcome listed, not for duplicates or for outcomes cut
        // from the document.
        EXPECT_EQ(calls, reference["counts"].size());
    }
}

}  // namespace
