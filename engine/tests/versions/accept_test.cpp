/*
 * Exercises accepting parts of a proposed text against a base version: which refusal wins when
 * several apply, and what the resulting version and its review hold. Changes are numbered from 0,
 * and both tests start from a single three-line version.
 */
#include "versions/accept.hpp"

#include <gtest/gtest.h>

#include "versions_support.hpp"

namespace vop::versions::accept_test {
namespace {

using support::Grown;
using support::test_key;

Result<Version> propose(std::vector<Version>& h, const std::string& base, const std::string& proposed,
                        std::vector<std::uint64_t> accepted, std::vector<std::uint64_t> blocked) {
    return accept_proposal(h, base, proposed, accepted, blocked, support::assistant("helper"), std::nullopt, 5, test_key());
}

TEST(AcceptingProposals, RefusalsInTheirOrder) {
    Grown g;
    g.start("a\nb\nc");
    struct Case {
        std::string base, proposed;
        std::vector<std::uint64_t> accepted, blocked;
        std::string message;
    };
    // Several rows break two rules at once to pin the order. Row one shows that a change both
    // accepted and blocked is reported before the unknown base, and row four that an accepted
    // number out of range comes before a blocked one. In row five two changes allow only 0 and 1,
    // and of blocked 5 and 2 the smaller is named.
    const std::vector<Case> cases = {
        {"v9", "x", {1}, {1}, "change 1 is blocked by the rules, so it cannot be accepted"},
        {"v9", "x", {}, {}, "v9: no such version"},
        {"v0", "a\nb\nc", {}, {}, "the proposal is v0 as it is"},
        {"v0", "a\nB\nc\nd", {3}, {5}, "change 3: the proposal makes 2 changes"},
        {"v0", "a\nB\nc\nd", {0}, {5, 2}, "blocked change 2: the proposal makes 2"},
        {"v0", "A\nb\nC\nc\nd", {2}, {5, 3}, "blocked change 3: the proposal makes 3"},
        {"v0", "a\nb\nc\n", {1}, {}, "change 1: the proposal makes 1 change"},
    };
    for (const auto& c : cases) {
        auto made = propose(g.versions, c.base, c.proposed, c.accepted, c.blocked);
        ASSERT_FALSE(made) << c.message;
        EXPECT_EQ(made.error(), c.message);
        // A refusal must leave the history with just its starting version.
        EXPECT_EQ(g.versions.size(), 1u);
    }
}

TEST(AcceptingProposals, TheReviewRecordsWhatWasTaken) {
    Grown g;
    g.start("a\nb\nc");
    // The changes are 0, a to A; 1, C inserted; 2, d appended. Leaving out 1 gives A, b, c, d.
    auto made = propose(g.versions, "v0", "A\nb\nC\nc\nd", {2, 0, 2}, {1, 1});
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(made->id, "v1");
    EXPECT_EQ(made->how, How::proposal);
    EXPECT_EQ(made->parents, (std::vector<std::string>{"v0"}));
    EXPECT_EQ(made->source, "A\nb\nc\nd");
    ASSERT_TRUE(made->review);
    // The review keeps the whole proposed text, with the number lists sorted and their duplicates
    // removed.
    EXPECT_EQ(*made->review, (Review{"A\nb\nC\nc\nd", 3, {0, 2}, {1}}));
    ASSERT_TRUE(made->seal);
    // Taking nothing passes: the base text, every change offered, none accepted.
    auto none = propose(g.versions, "v0", "a\nb\nc\n", {}, {});
    ASSERT_TRUE(none);
    // The single change was the trailing newline, so the untaken proposal leaves the source
    // without it.
    EXPECT_EQ(none->source, "a\nb\nc");
    EXPECT_EQ(*none->review, (Review{"a\nb\nc\n", 1, {}, {}}));
}

}  // namespace
}  // namespace vop::versions::accept_test
