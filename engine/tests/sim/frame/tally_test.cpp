#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "core/splitmix.hpp"
#include "sim/frame/frame.hpp"

namespace vop {
namespace {

using Words = std::vector<std::uint64_t>;

std::map<Words, std::uint64_t> as_map(const PackedCounts& counts) {
    std::map<Words, std::uint64_t> out;
    for (std::size_t i = 0; i < counts.counts.size(); ++i) {
        const auto row = counts.words.begin() + static_cast<std::ptrdiff_t>(i * counts.width);
        const auto [at, fresh] = out.emplace(Words(row, row + static_cast<std::ptrdiff_t>(counts.width)), counts.counts[i]);
        EXPECT_TRUE(fresh) << "a row tallied twice";
    }
    return out;
}

TEST(PackedTally, CountsEqualRowsOnceWhateverItExpected) {
    struct Case {
        std::size_t width;
        std::uint64_t rows;
        std::uint64_t expected;  // the tally's guess of its distinct rows
        unsigned bits;           // random bits of each row: few bits, many repeats
    };
    // Repeats, a guess far too small (the slots grow), one word, several, rows differing only
    // past word 0, rows wider than the hash's four lanes with a tail, and slots large enough to be
    // mapped on their own that grow into a larger mapping.
    const Case cases[] = {{1, 5000, 10, 9},  {3, 4000, 4000, 140}, {2, 3000, 1, 70},
                          {1, 100, 100, 0}, {7, 3000, 50, 12},    {16, 2000, 2000, 900},
                          {1, 70000, 40000, 40}};
    for (const Case& c : cases) {
        std::uint64_t stream = c.rows + c.bits;
        std::vector<std::uint64_t> rows(c.rows * c.width, 0);
        std::map<Words, std::uint64_t> want;
        for (std::uint64_t r = 0; r < c.rows; ++r) {
            Words row(c.width, 0);
            for (unsigned b = 0; b < c.bits && b < 64 * c.width; ++b) {
                // Row bits from word 1 up when there is more than one word.
                const std::size_t at = c.width > 1 ? 64 + b % (64 * (c.width - 1)) : b;
                if (splitmix64_next(stream) & 1) row[at / 64] ^= std::uint64_t{1} << (at % 64);
            }
            std::copy(row.begin(), row.end(), rows.begin() + static_cast<std::ptrdiff_t>(r * c.width));
            ++want[row];
        }
        PackedTally tally(c.width, c.expected);
        // In two runs, the second of one row.
        tally.add_rows(rows.data(), static_cast<std::size_t>(c.rows - 1));
        tally.add_rows(rows.data() + (c.rows - 1) * c.width, 1);
        const PackedCounts got = tally.take();
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(as_map(got), want) << c.rows << " rows of " << c.bits << " bits";

        // Tallies added with their counts merge.
        PackedTally twice(c.width, 1);
        twice.add_counts(got);
        twice.add_counts(got);
        std::map<Words, std::uint64_t> doubled = want;
        for (auto& [row, n] : doubled) n *= 2;
        EXPECT_EQ(as_map(twice.take()), doubled);
    }
}

TEST(PackedTally, ThePackedNoisyCountsAreTheOrderedOnes) {
    // Three qubits in a GHZ state under depolarizing noise, qubit 1 measured twice, readout noise.
    std::vector<NoisyStep> steps = {noisy_gate({CliffordOp::H, 0, 0}), noisy_depolarizing_1q(0, 0.2),
                                    noisy_gate({CliffordOp::Cx, 0, 1}), noisy_depolarizing_2q(0, 1, 0.1),
                                    noisy_gate({CliffordOp::Cx, 1, 2})};
    const std::vector<std::uint32_t> measured = {0, 1, 2, 1};
    for (std::uint64_t shots : {1u, 20000u}) {
        // Batches on two threads tallied apart, and on this thread into one tally.
        auto ordered = stabilizer_sample_batches(3, steps, measured, 0.05, shots, 5, 2);
        auto packed = stabilizer_sample_packed(3, steps, measured, 0.05, shots, 5, 1);
        ASSERT_TRUE(ordered.ok() && packed.ok());
        std::map<Words, std::uint64_t> want;
        for (const OutcomeCount& row : ordered.value()) want[row.outcome] = row.count;
        EXPECT_EQ(as_map(packed.value()), want) << shots;
    }
    const std::vector<std::uint32_t> outside = {7};
    auto refused = stabilizer_sample_packed(3, steps, outside, 0.0, 10, 5, 1);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(fmt_tableau_error(refused.error()), "qubit 7 of a 3-qubit tableau");
}

}  // namespace
}  // namespace vop
