/*
 * Checks the arithmetic that turns raw counts into a logical layout and shares out the error
 * budget. An integer root feeds the tile count, the weighted sums of the counts give the steps and
 * T states, and refusals come back as values whose text is compared in full. No circuit is read
 * and no state passes between tests, so a failure here points at the arithmetic itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "estimate/count/outcome.hpp"

namespace {

using vop::estimate::ceil_sqrt;
using vop::estimate::check_counts;
using vop::estimate::layout_tiles;
using vop::estimate::split_budget;

constexpr std::uint64_t max64 = ~std::uint64_t{0};

TEST(EstimateCounts, TilesTakeTheExactIntegerRoot) {
    // One qubit gives 2 + ceil(sqrt(8)) + 1 = 6 tiles and two give 4 + 4 + 1 = 9. The second root
    // is exact, so rounding up must not add one to it.
    EXPECT_EQ(layout_tiles(1), 6u);
    EXPECT_EQ(layout_tiles(2), 9u);
    // Brute force: the least e with e*e >= x.
    for (std::uint64_t x = 0; x < 5000; ++x) {
        std::uint64_t e = 0;
        while (e * e < x) ++e;
        ASSERT_EQ(ceil_sqrt(x), e) << x;
    }
    // Near squares where the double root is off by one.
    const std::uint64_t big = 3037000499u;  // floor(sqrt(2^63))
    // The three arguments lie within 2 of each other, while doubles just below 2^63 are 1024
    // apart, so a root taken in floating point alone cannot tell them apart.
    EXPECT_EQ(ceil_sqrt(static_cast<unsigned __int128>(big) * big), big);
    EXPECT_EQ(ceil_sqrt(static_cast<unsigned __int128>(big) * big + 1), big + 1);
    EXPECT_EQ(ceil_sqrt(static_cast<unsigned __int128>(big) * big - 1), big);
}

TEST(EstimateCounts, CheckCountsDerivesTheLayoutAndRefusesInOrder) {
    auto layout = check_counts(2, 2, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(layout.ok());
    EXPECT_EQ(layout->tiles, 9u);
    EXPECT_EQ(layout->min_steps, 2u);
    EXPECT_EQ(layout->t_states, 0u);
    EXPECT_FALSE(layout->synthesizes);

    layout = check_counts(10, 1, 4, 30, 7, 5, 40, 10);
    ASSERT_TRUE(layout.ok());
    // A Toffoli weighs 3 in the steps and 4 in the T states, so 5 of them give 15 here and 20
    // below.
    EXPECT_EQ(layout->min_steps, 1u + 4 + 7 + 30 + 15);
    EXPECT_EQ(layout->t_states, 40u + 20 + 7);
    EXPECT_EQ(layout->t_per_rotation, 10u);
    EXPECT_TRUE(layout->synthesizes);

    struct Case {
        std::uint64_t l, m, r, rs, t, c, rt;
        const char* message;
    };
    const char* overflow = "the counts overflow 64 bits [QE07]";
    const char* no_qubits = "the program has no qubits: nothing to estimate [QE05]";
    const char* nothing =
        "the program measures nothing and has no T gate, rotation or Toffoli: in this model it takes no logical step, "
        "and there is nothing to estimate [QE05]";
    // The overflow rows also have zero qubits, which pins the order: overflow is reported before
    // the missing qubits. In the third row the steps are max64 - 3 + 3, which just fits, and the T
    // states are max64 - 3 + 4, which does not.
    const Case cases[] = {
        {0, 0, 0, 0, 0, max64 / 3 + 1, 0, overflow},
        {0, max64, 0, 0, 1, 0, 0, overflow},
        {0, 0, 0, 0, max64 - 3, 1, 0, overflow},  // steps fit, the T states do not
        {0, 1, 0, 0, 0, 0, 0, no_qubits},
        {3, 0, 0, 0, 0, 0, 0, nothing},
    };
    for (const Case& c : cases) {
        const auto r = check_counts(c.l, c.m, c.r, c.rs, c.t, c.c, c.rt, 0);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.message);
    }
}

TEST(EstimateCounts, TheBudgetIsSplitIntoParts) {
    auto none = split_budget(0.003, 0, true);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->synthesis, 0.0);
    EXPECT_EQ(none->each, 0.0);
    auto three = split_budget(0.003, 2, false);
    ASSERT_TRUE(three.ok());
    EXPECT_EQ(three->synthesis, 0.003 / 3);
    EXPECT_EQ(three->each, 0.003 / 3 / 2);
    auto capped = split_budget(0.9, 1, true);
    EXPECT_EQ(capped->each, 0.3);
    EXPECT_EQ(split_budget(0.999, 1, true)->each, 0.333);
    // A third of 3e-12 is 1e-12, and 2000 rotations leave 5e-16 each, under the 1e-15 floor.
    const auto small = split_budget(3e-12, 2000, true);
    ASSERT_FALSE(small.ok());
    EXPECT_EQ(small.error(),
              "a synthesis budget of 1e-12 shared by 2000 rotations leaves 5e-16 each, below the 1e-15 a rotation is "
              "synthesised to; give a larger budget [QE04]");
}

}  // namespace
