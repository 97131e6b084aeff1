/*
 * Tests what can be reported about a finished history: the log, the blame of single lines and the
 * attestation of a version. Each test grows a history through Grown and then, where needed, edits
 * a version directly to reach states the making functions would not produce. Most reports are
 * compared as dumped text, which pins the order of their members too.
 */
#include "versions/reports.hpp"

#include <gtest/gtest.h>

#include "receipt/did_key.hpp"

#include "versions_support.hpp"

namespace vop::versions::reports_test {
namespace {

using support::assistant;
using support::Grown;
using support::person;

TEST(HistoryReports, LogEntries) {
    Grown g;
    // Texts are split at newlines, and the empty text counts as one empty line. "a\nb" against
    // nothing is therefore 2 added and 1 removed, while "a\nb\n" ends in an empty line that
    // matches, giving 2 and 0.
    g.start("a\nb").commit("v0", "a\nb\n").commit("v0", "a\nc");
    // Set after the version was digested and sealed; the log still lists it as it stands.
    g.versions[1].note = "n";
    const Json log = log_entries(g.versions);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].dump(), R"({"id":"v0","parents":[],"by":{"kind":"person"},"how":"start","at":1,"added":2,"removed":1,)"
                             R"("head":false,"sealed":true,"signer":")" +
                                 did_key_text(support::test_key().public_key) + R"("})");
    // "a\nb\n" has one more line than its parent, the empty one after the last newline.
    EXPECT_EQ(log[1]["added"], 1);
    EXPECT_EQ(log[1]["removed"], 0);
    EXPECT_EQ(log[1]["head"], true);
    EXPECT_EQ(log[1]["note"], "n");
    EXPECT_EQ(log[2]["added"], 1);
    EXPECT_EQ(log[2]["removed"], 1);
    Grown first;
    first.start("a\nb\n");
    EXPECT_EQ(log_entries(first.versions)[0]["added"], 2);
    EXPECT_EQ(log_entries(first.versions)[0]["removed"], 0);
    // A missing first parent is compared with the empty text; a merge with its first parent.
    auto orphan = g.versions;
    orphan[2].parents = {"v9"};
    orphan[2].seal.reset();
    const Json o = log_entries(orphan);
    EXPECT_EQ(o[2]["added"], 2);
    EXPECT_EQ(o[2]["sealed"], false);
    EXPECT_FALSE(o[2].contains("signer"));
    // A seal whose key is no key still shows that it is sealed, by nobody one can name.
    orphan[1].seal = Json{{"key", "zz"}};
    EXPECT_EQ(log_entries(orphan)[1]["signer"], nullptr);
    // v2 no longer names v0, but v1 still does, so v0 is not a head.
    EXPECT_EQ(o[0]["head"], false);
}

TEST(HistoryReports, ReviewOutlineAndMergeBase) {
    Grown g;
    // The merge is counted against v1 alone: a becomes x, one line added and one removed. Against
    // v2 it would only have added d.
    g.start("a\nb\nc").commit("v0", "a\nb\nc\nd").commit("v0", "x\nb\nc").merge("v1", "v2", "x\nb\nc\nd");
    Review r{"p", 4, {0, 2}, {1}};
    g.versions[1].review = r;
    const Json log = log_entries(g.versions);
    // The log gives the lengths of the lists, not the indexes: accepted {0, 2} becomes 2 and
    // blocked {1} becomes 1.
    EXPECT_EQ(log[1]["review"].dump(), R"({"offered":4,"accepted":2,"blocked":1})");
    EXPECT_EQ(log[3]["added"], 1);
    EXPECT_EQ(log[3]["removed"], 1);
    EXPECT_EQ(log[3]["head"], true);
    EXPECT_FALSE(log[0].contains("review"));
    EXPECT_FALSE(log[0].contains("note"));
}

TEST(HistoryReports, BlameLines) {
    Grown g;
    g.start("h q[0];\nx", assistant()).commit("v0", "h q[1];\nx");
    auto lines = blame_lines(g.versions, "v1");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    // A changed line belongs to the version that changed it, and "from" names the version the
    // earlier line came from. The untouched second line stays with v0.
    EXPECT_EQ(blame_line_json((*lines)[0]).dump(), R"({"version":"v1","hand":"assistant_then_person","from":"v0"})");
    EXPECT_EQ(blame_line_json((*lines)[1]).dump(), R"({"version":"v0","hand":"assistant"})");
    EXPECT_EQ(blame_lines(g.versions, "v4").error(), "v4: no such version");
    auto bad = g.versions;
    // Makes v1 its own parent. Blame needs each parent to come earlier in the history, and refuses
    // instead of following the loop.
    bad[1].parents = {"v1"};
    EXPECT_EQ(blame_lines(bad, "v1").error(), "v1: a parent is not an earlier version");
}

TEST(HistoryReports, Attestations) {
    const std::string head = "OPENQASM 3.0;\nqubit[2] q;\n";
    Grown g;
    // v1 adds h and v2 adds x on separate branches, and the merge holds both lines. The person is
    // credited with the two header lines and x, Ada with h: 3 and 1 of 4 lines, and one gate each.
    g.start(head).commit("v0", head + "h q[0];\n", assistant("Ada")).commit("v0", head + "x q[1];\n")
        .merge("v1", "v2", head + "h q[0];\nx q[1];\n");
    auto a = attest_version(g.versions, "v3", {});
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->dump(), R"({"head":")" + g.versions[3].digest +
                             R"(","version":"v3","versions":4,"gates":{"person":1,"assistant":1},)"
                             R"("lines":{"person":3,"assistant":1},"of":{"gates":2,"lines":4},"contributors":[)"
                             R"({"kind":"person","hand":"person","gates":1,"lines":3},)"
                             R"({"kind":"assistant","name":"Ada","hand":"assistant","gates":1,"lines":1}]})");
    EXPECT_EQ((*attest_version(g.versions, "v0", {}))["versions"], 1);
    // The count depends on the version attested: 2 for v1, although the history holds 4.
    EXPECT_EQ((*attest_version(g.versions, "v1", {}))["versions"], 2);
    EXPECT_EQ(attest_version(g.versions, "v8", {}).error(), "v8: no such version");
    Grown line;
    line.start("OPENQASM 3.0;\ninput int n;\ninput int a;\nqubit q;\n").commit("v0", "OPENQASM 3.0;\ninput int n;\ninput int a;\nqubit q;\nx q;\n")
        .commit("v1", "OPENQASM 3.0;\ninput int n;\ninput int a;\nqubit q;\nx q;\nx q;\n");
    auto with_inputs = attest_version(line.versions, "v2", {{"n", -4}, {"a", 1}});
    ASSERT_TRUE(with_inputs) << with_inputs.error();
    EXPECT_EQ((*with_inputs)["versions"], 3);
    // Inputs are written in name order, a before n, although n is both declared and given first.
    EXPECT_EQ((*with_inputs)["inputs"].dump(), R"({"a":1,"n":-4})");
}

}  // namespace
}  // namespace vop::versions::reports_test
