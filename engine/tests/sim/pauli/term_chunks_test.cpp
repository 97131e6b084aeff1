/*
 * Checks the storage of a Pauli sum and the chunked walk over its terms, serial and fanned out.
 * Sums are filled with strings that encode their own position, so a term that is skipped,
 * repeated, torn or paired with the wrong coefficient can be recognised afterwards. Both the walk
 * and the direct compaction must remove zero coefficients and reset the dead count.
 */
#include "sim/pauli/term_chunks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using vop::Pool;
using vop::Status;

// Writes the storage directly instead of inserting terms: string p has p in its first word and ~p
// in its last, with coefficient 1.0. `bytes` must be a width that pauli_sum_new accepts, since the
// result is unwrapped unchecked.
vop::PauliSum numbered_sum(std::uint64_t n, std::size_t bytes) {
    vop::PauliSum sum = std::move(vop::pauli_sum_new(bytes).value());
    sum.strings.assign(n * sum.term_words, 0);
    sum.coefficients.assign(n, 1.0);
    for (std::uint64_t p = 0; p < n; ++p) {
        sum.term(p)[0] = p;
        sum.term(p)[sum.term_words - 1] = ~p;
    }
    return sum;
}

TEST(PoolChunks, ParChunksVisitsEveryTermOnceWithItsCoefficient) {
    struct Case {
        std::uint64_t n;
        std::size_t participants;
        bool serial;
    };
    for (const Case& c : {Case{32767, 8, true}, Case{100000, 2, false}, Case{70000, 3, false}}) {
        vop::PauliSum sum = numbered_sum(c.n, 32);
        // The callback may run on several threads at once, so it records its findings in atomics
        // that are asserted after the fan-out.
        std::atomic<bool> off_caller{false};
        std::atomic<bool> mismatched{false};
        const auto caller = std::this_thread::get_id();
        Status s = vop::pool_scope_fan_out(c.participants, [&](Pool* pool, std::size_t count) -> Status {
            return vop::pool_par_chunks(count, pool, sum, [&](std::span<std::uint64_t> term, double& coef) {
                if (std::this_thread::get_id() != caller) off_caller = true;
                if (term.size() != 4 || term[3] != ~term[0]) mismatched = true;
                // One visit leaves 1 + p in the coefficient; for p = 5 that is 6, while a missed
                // term would keep 1 and a second visit would give 11.
                coef += static_cast<double>(term[0]);
            });
        });
        ASSERT_TRUE(s.ok()) << s.error();
        EXPECT_FALSE(mismatched.load());
        if (c.serial) {
            EXPECT_FALSE(off_caller.load()) << c.n << " items left the calling thread";
        }
        for (std::uint64_t p = 0; p < c.n; ++p) {
            ASSERT_EQ(sum.coefficients[p], 1.0 + static_cast<double>(p)) << "term " << p;
        }
    }
}

TEST(PoolChunks, ParChunksDropsZeroedTermsFirst) {
    vop::PauliSum sum = numbered_sum(6, 16);
    sum.coefficients = {1.0, 0.0, -0.0, std::nan(""), 2.0, 0.0};
    // `dead` is set by hand and must match the zero coefficients, here positions 1, 2 and 5.
    // Negative zero counts as zero, but NaN does not compare equal to zero and is kept.
    sum.dead = 3;
    std::vector<std::uint64_t> seen;
    ASSERT_TRUE(vop::pool_par_chunks(1, nullptr, sum, [&](std::span<std::uint64_t> term, double&) {
                    seen.push_back(term[0]);
                }).ok());
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 3, 4}));
    EXPECT_EQ(sum.dead, 0u);
    EXPECT_EQ(sum.term_count(), 3u);

    vop::PauliSum failing = numbered_sum(100000, 16);
    Status s = vop::pool_scope_fan_out(2, [&](Pool* pool, std::size_t count) -> Status {
        return vop::pool_par_chunks(count, pool, failing, [](std::span<std::uint64_t>, double& c) {
            if (c > 0) throw std::runtime_error("term broke");
        });
    });
    // Whichever participant fails first, the dispatch fails.
    EXPECT_TRUE(s.error() == "term broke" || s.error() == "a worker panicked") << s.error();
}

TEST(PauliSumStorage, WidthsAndDropZeroTerms) {
    for (std::size_t bytes : {16u, 32u, 64u, 128u, 256u}) {
        auto sum = vop::pauli_sum_new(bytes);
        ASSERT_TRUE(sum.ok());
        EXPECT_EQ(sum->term_bytes(), bytes);
        EXPECT_EQ(sum->term_count(), 0u);
    }
    EXPECT_EQ(vop::pauli_sum_new(24).error(),
              "ask for Pauli terms of 16, 32, 64, 128 or 256 bytes, not 24");

    vop::PauliSum sum = numbered_sum(7, 256);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    sum.coefficients = {0.0, 0.5, -0.0, nan, 0.0, -3.0, 0.0};
    sum.dead = 4;
    vop::spd_drop_zero_terms(sum);
    EXPECT_EQ(sum.dead, 0u);
    ASSERT_EQ(sum.coefficients.size(), 3u);
    ASSERT_EQ(sum.strings.size(), 3u * 32);
    EXPECT_EQ(sum.coefficients[0], 0.5);
    EXPECT_TRUE(std::isnan(sum.coefficients[1]));
    EXPECT_EQ(sum.coefficients[2], -3.0);
    const std::uint64_t kept[] = {1, 3, 5};
    for (std::uint64_t p = 0; p < 3; ++p) {
        EXPECT_EQ(sum.term(p)[0], kept[p]);
        // The last of the 32 words must move along with the first, which shows that compaction
        // carries whole terms.
        EXPECT_EQ(sum.term(p)[31], ~kept[p]);
    }
}

}  // namespace
