/*
 * Pins down which version and which hand attribute_lines credits for each line of a program. Each
 * test grows a small history from v0, reads the credits of one version by its index, and compares
 * them with values built by own and edited. Between them the tests cover untouched lines, reworked
 * lines, merges, a return to an earlier text, and histories whose parents are out of order.
 */
#include "versions/attribute.hpp"

#include <gtest/gtest.h>

#include "versions_support.hpp"

namespace vop::versions::attribute_test {
namespace {

using support::assistant;
using support::Grown;
using support::of_kind;
using support::person;

// A failed attribution is recorded with its message and answered with an empty list, so no error
// result is dereferenced here.
std::vector<LineCredit> credits_of(const std::vector<Version>& h, std::size_t target) {
    auto all = attribute_lines(h, target);
    EXPECT_TRUE(all) << all.error();
    return all ? all->at(target) : std::vector<LineCredit>{};
}

// The middle member is the version a reworked line came from; own leaves it empty and edited fills
// it.
LineCredit own(std::size_t v, Hand hand) { return {v, std::nullopt, hand}; }
LineCredit edited(std::size_t v, std::size_t from, Hand hand) { return {v, from, hand}; }

// The text ends in a line feed, so it splits into three lines, the last one empty, and that one is
// credited too.
TEST(LineAttribution, StartVersionOwnsEveryLine) {
    Grown g;
    g.start("a\nb\n", of_kind(AuthorKind::origin));
    EXPECT_EQ(credits_of(g.versions, 0), (std::vector<LineCredit>(3, own(0, Hand::origin))));
}

// After two reworks the line in v2 names v2 as its editor but still v0, not v1, as its source, so
// the assistant's part survives repeated edits.
TEST(LineAttribution, PersonsReworkOfAnAssistantsLine) {
    Grown g;
    g.start("OPENQASM 3.0;\nh q[0];", assistant())
        .commit("v0", "OPENQASM 3.0;\nh q[1];")
        .commit("v1", "OPENQASM 3.0;\nh q[2];");
    EXPECT_EQ(credits_of(g.versions, 1)[1], edited(1, 0, Hand::assistant_then_person));
    EXPECT_EQ(credits_of(g.versions, 2)[1], edited(2, 0, Hand::assistant_then_person));
    EXPECT_EQ(credits_of(g.versions, 2)[0], own(0, Hand::assistant));

    Grown agent;
    agent.start("h q[0];", of_kind(AuthorKind::agent)).commit("v0", "h q[1];");
    EXPECT_EQ(credits_of(agent.versions, 1)[0], edited(1, 0, Hand::agent_then_person));
}

TEST(LineAttribution, WhoseEditAndHowSimilar) {
    struct Case {
        By editor;
        std::string before, after;
        LineCredit expected;
    };
    // The old line is always the assistant's, so only the editor and the likeness decide. An
    // engine's edit becomes the engine's own even when the lines are alike. Keeping "a_b x" and
    // changing the last word is a rework, while a bare brace that only gains an indent counts as a
    // new line.
    const std::vector<Case> cases = {
        {of_kind(AuthorKind::engine), "h q[0];", "h q[1];", own(1, Hand::engine)},
        {person(), "h q[0];", "x q[2];", own(1, Hand::person)},
        {person(), "}", "  }", own(1, Hand::person)},
        {person(), "rz(θ) q;", "rz(θ) r;", edited(1, 0, Hand::assistant_then_person)},
        {person(), "a.b x", "a.b y", own(1, Hand::person)},  // one word "a.b": one shared of three
        {person(), "a_b x y", "a_b x z", edited(1, 0, Hand::assistant_then_person)},
    };
    for (const auto& c : cases) {
        Grown g;
        g.start(c.before, assistant()).commit("v0", c.after, c.editor);
        EXPECT_EQ(credits_of(g.versions, 1)[0], c.expected) << c.before << " -> " << c.after;
    }
}

// Both new gate lines resemble the old "h q[0];", but the first uses it up, so the second is the
// person's own.
TEST(LineAttribution, OneOldLineMatchesOnce) {
    Grown g;
    g.start("keep\nh q[0];\nend", assistant()).commit("v0", "keep\nh q[1];\nh q[2];\nend");
    const auto c = credits_of(g.versions, 1);
    EXPECT_EQ(c[1], edited(1, 0, Hand::assistant_then_person));
    EXPECT_EQ(c[2], own(1, Hand::person));
    EXPECT_EQ(c[3], own(0, Hand::assistant));
}

TEST(LineAttribution, MergesUndoAndBadParents) {
    Grown g;
    // The merge takes "c" from v1 and "d" from v2 with their credits, and only "e", found in
    // neither parent, is its own.
    g.start("a\nb", of_kind(AuthorKind::origin))
        .commit("v0", "a\nb\nc", assistant())
        .commit("v0", "a\nb\nd", of_kind(AuthorKind::engine))
        .merge("v1", "v2", "a\nb\nc\nd\ne");
    const auto m = credits_of(g.versions, 3);
    EXPECT_EQ(m, (std::vector<LineCredit>{own(0, Hand::origin), own(0, Hand::origin), own(1, Hand::assistant),
                                          own(2, Hand::engine), own(3, Hand::person)}));
    // An edit back to an earlier text takes that text's credits, edited ones included.
    Grown u;
    // The engine made v3, yet its text equals v1's, so the line keeps v1's mixed credit.
    u.start("h q[0];", assistant()).commit("v0", "h q[1];").commit("v1", "x").commit("v2", "h q[1];", of_kind(AuthorKind::engine));
    EXPECT_EQ(credits_of(u.versions, 3)[0], edited(1, 0, Hand::assistant_then_person));

    // A parent must stand earlier in the list: v2 naming itself, the later v3 or an unknown id
    // gives the same message.
    auto bad = g.versions;
    bad[2].parents = {"v2"};
    EXPECT_EQ(attribute_lines(bad, 3).error(), "v2: a parent is not an earlier version");
    bad[2].parents = {"v3"};
    EXPECT_EQ(attribute_lines(bad, 2).error(), "v2: a parent is not an earlier version");
    bad[2].parents = {"nope"};
    EXPECT_EQ(attribute_lines(bad, 3).error(), "v2: a parent is not an earlier version");
}

}  // namespace
}  // namespace vop::versions::attribute_test
