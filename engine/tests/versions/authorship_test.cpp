/*
 * Checks the totals built on line attribution: gates and lines counted by hand, rows for
 * contributors, and the hand behind each gate. The programs must be readable for gates to be
 * counted, so the tests also cover programs that do not parse and histories with a bad parent. The
 * last tests hold AuthorshipBook to the answers of summarize_authorship and pass input values
 * through to the reader.
 */
#include "versions/authorship.hpp"

#include <gtest/gtest.h>

#include "versions/reports.hpp"
#include "versions_support.hpp"

namespace vop::versions::authorship_test {
namespace {

using support::assistant;
using support::Grown;
using support::person;

// These two lines hold no gate but count as lines, so each program below has two lines more than
// its gate lines.
const std::string head = "OPENQASM 3.0;\nqubit[2] q;\n";

TEST(Authorship, CountsByHandWithContributors) {
    Grown g;
    // Of v1's lines, the comment and the blanks are not counted, which leaves four: two header
    // lines, the reworked h and the new cx. The reworked line's row carries Ada, who wrote it
    // first, not Lin, and Ada gets a separate row for each hand.
    g.start(head + "h q[0];\n", assistant("Ada"))
        .commit("v0", head + "h q[1];\n// a note\n\ncx q[0], q[1]; // pair\n", person("Lin"));
    auto a = summarize_authorship(g.versions, "v1", {});
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(authorship_json(*a).dump(),
              R"({"gates":{"person":1,"assistant_then_person":1},"lines":{"person":1,"assistant":2,"assistant_then_person":1},)"
              R"("of":{"gates":2,"lines":4},"contributors":[)"
              R"({"kind":"person","name":"Lin","hand":"person","gates":1,"lines":1},)"
              R"({"kind":"assistant","name":"Ada","hand":"assistant_then_person","gates":1,"lines":1},)"
              R"({"kind":"assistant","name":"Ada","hand":"assistant","gates":0,"lines":2}]})");
    // The hands follow program order: the h line, then cx.
    auto hands = hand_of_gates(g.versions, "v1", {});
    ASSERT_TRUE(hands);
    EXPECT_EQ(*hands, (std::vector<Hand>{Hand::assistant_then_person, Hand::person}));
}

// Bo's work in v0 and v1 falls into one row: the header, x and y make four lines, two of them
// gates. The person without a name is kept as a separate contributor.
TEST(Authorship, SamePersonMergesAndNamesOrderRows) {
    Grown g;
    g.start(head + "x q[0];\n", person("Bo")).commit("v0", head + "x q[0];\ny q[1];\n", person("Bo"))
        .commit("v1", head + "x q[0];\ny q[1];\nz q[0];\n", person());
    auto a = summarize_authorship(g.versions, "v2", {});
    ASSERT_TRUE(a);
    ASSERT_EQ(a->contributors.size(), 2u);
    EXPECT_EQ(a->contributors[0].name, std::optional<std::string>("Bo"));
    EXPECT_EQ(a->contributors[0].gates, 2u);
    EXPECT_EQ(a->contributors[0].lines, 4u);
    EXPECT_EQ(a->contributors[1].name, std::nullopt);
}

TEST(Authorship, Refusals) {
    Grown g;
    // The second program lacks a semicolon, so v1 is a valid version whose text cannot be read as
    // a program.
    g.start(head + "h q[0];\n").commit("v0", head + "h q[0]\n");
    EXPECT_EQ(summarize_authorship(g.versions, "v5", {}).error(), "v5: no such version");
    EXPECT_EQ(hand_of_gates(g.versions, "v5", {}).error(), "v5: no such version");
    auto unread = summarize_authorship(g.versions, "v1", {});
    ASSERT_FALSE(unread);
    // Finding the prefix at position 0 checks the version and the word "line" without fixing the
    // reader's own wording.
    EXPECT_EQ(unread.error().rfind("v1: line ", 0), 0u) << unread.error();
    auto bad = g.versions;
    bad[1].parents = {"v1"};
    EXPECT_EQ(summarize_authorship(bad, "v1", {}).error(), "v1: a parent is not an earlier version");
    // An empty program counts nothing.
    Grown empty;
    empty.start(head);
    auto none = summarize_authorship(empty.versions, "v0", {});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->total_gates, 0u);
    // Hands with a count of zero are left out, so no gates gives an empty object.
    EXPECT_EQ(hand_counts_json(none->gates).dump(), "{}");
    EXPECT_TRUE(hand_of_gates(empty.versions, "v0", {})->empty());
}

// The book attributes the whole history once and answers each version as summarize_authorship
// does on its own: the same summaries, the same messages, a fault sparing the versions before it.
TEST(Authorship, TheBookAnswersAsEachSummaryDoes) {
    // v3 lacks a semicolon and v9 does not exist, so the loop below compares messages as well as
    // summaries.
    Grown g;
    g.start(head + "h q[0];\n", assistant("Ada"))
        .commit("v0", head + "h q[1];\ncx q[0], q[1];\n", person("Lin"))
        .commit("v1", head + "h q[1];\ncx q[0], q[1];\nx q[0];\n", assistant())
        .commit("v2", head + "h q[1];\ncx q[0], q[1]\n", person())
        .commit("v1", head + "h q[1];\ncx q[0], q[1];\ny q[1];\n", person("Bo"))
        .merge("v2", "v4", head + "h q[1];\ncx q[0], q[1];\nx q[0];\nz q[1];\n");
    std::vector<Version> faulty = g.versions;
    // v4 comes after v3, so this breaks the parent order at v3 and leaves v0 to v2 sound.
    faulty[3].parents = {"v4"};
    for (const std::vector<Version>* history : {&g.versions, &faulty}) {
        const AuthorshipBook book(*history, {});
        for (const std::string id : {"v0", "v1", "v2", "v3", "v4", "v5", "v9"}) {
            auto alone = summarize_authorship(*history, id, {});
            auto booked = book.summarize(id);
            ASSERT_EQ(static_cast<bool>(alone), static_cast<bool>(booked)) << id;
            if (alone) {
                EXPECT_EQ(authorship_json(*alone), authorship_json(*booked)) << id;
            } else {
                EXPECT_EQ(alone.error(), booked.error()) << id;
            }
        }
    }
    EXPECT_TRUE(AuthorshipBook(faulty, {}).summarize("v2"));
    // v5 descends from v2 and v4, not from v3, yet v3's fault is its answer, because the fault
    // stops every version after it.
    EXPECT_EQ(AuthorshipBook(faulty, {}).summarize("v5").error(), "v3: a parent is not an earlier version");
}

TEST(Authorship, InputsReachTheReader) {
    Grown g;
    g.start("OPENQASM 3.0;\ninput int n;\nqubit[4] q;\nfor int i in [0:n-1] { h q[i]; }\n");
    // With n at 3 the range runs from 0 to 2 with both ends included, so the single h line counts
    // as three gates.
    auto a = summarize_authorship(g.versions, "v0", {{"n", 3}});
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->total_gates, 3u);
}

}  // namespace
}  // namespace vop::versions::authorship_test
