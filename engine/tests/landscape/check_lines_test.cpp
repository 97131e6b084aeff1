// Check lines judged on states, with their sentences, and the word distance.
#include <gtest/gtest.h>

#include "landscape/program/check_lines.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

using testing::state_of;

TEST(LandscapeCheckLines, Sentences) {
    // In "++0+" the pairs 0-1 and 1-3 are equal, which gives 2 of 5. In "+-0+" variables 0 and 3
    // are equal too, but they are not a listed pair.
    const CheckLine colour = DifferentCheck{{{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}}};
    // Cells run row by row and only a plus is a choice. "++00" puts two in the first row and none
    // in the second, so both rows fail while each column has one. "+0-+" has a sound diagonal and
    // fails for its minus alone.
    const CheckLine grid = PermutationCheck{2};
    // The sign picks the pile and 0 leaves the number out. "+-+-+-+-" gives 2+3+4+6 = 15 against
    // 7+9+1+8 = 25, a difference of 10; "-+-++---" gives 20 against 20.
    const CheckLine piles = BalanceCheck{{2, 7, 3, 9, 4, 1, 6, 8}};
    // A state with every sign turned round matches as well. The failing state differs from the
    // planted one in 3 places and from its mirror image in 4, and the message gives 3.
    const CheckLine planted = MatchesCheck{state_of("0+00+0-00+0-0+")};
    struct Case {
        // Points at the check lines declared above, which have to outlive the table.
        const CheckLine* line;
        const char* state;
        bool passed;
        const char* message;
    };
    const std::vector<Case> cases = {
        {&colour, "+-0+", true, "All 5 pairs that must differ do differ."},
        {&colour, "++0+", false, "2 of 5 pairs that must differ are the same."},
        {&grid, "+00+", true, "Every row and column of the 2×2 grid has exactly one choice."},
        {&grid, "++00", false,
         "This is not a valid assignment on the 2×2 grid: 2 rows and 0 columns do not have exactly one choice."},
        {&grid, "+0-+", false,
         "This is not a valid assignment on the 2×2 grid: 0 rows and 0 columns do not have exactly one choice, and "
         "1 cell holds a minus, which an assignment has no meaning for."},
        {&grid, "-00-", false,
         "This is not a valid assignment on the 2×2 grid: 2 rows and 2 columns do not have exactly one choice, and "
         "2 cells hold a minus, which an assignment has no meaning for."},
        {&piles, "+-+-+-+-", false, "The two piles differ by 10, and 0 numbers were left out."},
        {&piles, "+-+-+00-", false, "The two piles differ by 15, and 2 numbers were left out."},
        {&piles, "-+-++---", true, "The two piles are equal, and every number is used."},
        {&planted, "0+00+0-00+0-0+", true, "This matches the planted answer."},
        {&planted, "0-00-0+00-0+0-", true, "This matches the planted answer."},
        {&planted, "0-00-0000+0-0+", false, "This differs from the planted answer in 3 places."},
    };
    for (const Case& c : cases) {
        const auto result = evaluate_check_line(*c.line, state_of(c.state));
        EXPECT_EQ(result.passed, c.passed) << c.state;
        EXPECT_EQ(result.message, c.message) << c.state;
        EXPECT_EQ(result.kind, check_kind_name(*c.line));
    }
    // With no row or column there is nothing to fail, so an empty grid passes.
    const auto empty_grid = evaluate_check_line(PermutationCheck{0}, State{});
    EXPECT_TRUE(empty_grid.passed);
    EXPECT_EQ(empty_grid.message, "Every row and column of the 0×0 grid has exactly one choice.");
    EXPECT_TRUE(evaluate_check_line(MatchesCheck{{}}, State{}).passed);
}

TEST(LandscapeCheckLines, BalanceSumsBeyondSixtyFourBits) {
    // All 4096 numbers go to one pile, so the difference is 2^40 × 2^12 = 2^52, and the message
    // must show it to the last digit.
    const std::int64_t big = std::int64_t{1} << 40;
    BalanceCheck huge{std::vector<std::int64_t>(4096, big)};
    const auto result = evaluate_check_line(huge, State(4096, 1));
    EXPECT_EQ(result.message, "The two piles differ by 4503599627370496, and 0 numbers were left out.");
}

TEST(LandscapeCheckLines, WordDistance) {
    EXPECT_EQ(word_distance("oppos", "oppose").distance, 1u);
    EXPECT_EQ(word_distance("vars", "vars").distance, 0u);
    EXPECT_EQ(word_distance("", "solve").distance, 5u);
    EXPECT_EQ(word_distance("solve", "").distance, 5u);
    // Two letters put in, u and p, turn "cole" into "couple".
    EXPECT_EQ(word_distance("cole", "couple").distance, 2u);
    EXPECT_EQ(word_distance("VARS", "vars").distance, 4u);
    EXPECT_EQ(word_distance("värs", "vars").distance, 1u);  // one character, two bytes
    // The candidate is the second word. The distance of 3 is k to s, e to i, and a g added at the
    // end.
    EXPECT_EQ(word_distance("kitten", "sitting").candidate, "sitting");
    EXPECT_EQ(word_distance("kitten", "sitting").distance, 3u);
}

}  // namespace
}  // namespace vop::landscape
