/*
 * Feeds small hand-built histories to converge_history and compares the JSON or the error text it
 * returns with values worked out by hand. Helpers wrap one-qubit programs in versions linked by
 * parent ids, and several tests start from proposed_history and push person versions after it.
 * Those versions become rows of the series, with a distance from the model's proposal. A parent
 * has to be pushed before its child, because an id that is not an earlier version is an error.
 */
#include "taste/converge/history.hpp"

#include "core/double_text.hpp"

#include "taste_support.hpp"

namespace vop::taste {
namespace {

using support::qasm_text;
using versions::AuthorKind;
using versions::History;
using versions::Version;

// Every version gets the time 10, so no expected value can rest on times: order comes from the
// place in the vector and the parent ids.
Version version(std::string id, std::vector<std::string> parents, AuthorKind kind, std::string source,
                std::optional<std::string> note = std::nullopt) {
    Version v;
    v.id = std::move(id);
    v.parents = std::move(parents);
    v.by.kind = kind;
    v.source = std::move(source);
    v.note = std::move(note);
    v.at = 10;
    return v;
}

std::string lines(const std::string& line, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += line;
    return out;
}

// An origin, then an assistant whose proposal (in its review) is four x gates.
History proposed_history() {
    History h;
    h.versions.push_back(version("v0", {}, AuthorKind::origin, qasm_text(1, "")));
    Version a = version("v1", {"v0"}, AuthorKind::assistant, qasm_text(1, ""));
    // The source of v1 has no gates and its review text has four, so a distance that fits four x
    // gates shows that the review text was compared, not the source.
    a.review = versions::Review{qasm_text(1, lines("x q[0];\n", 4)), 1, {0}, {}};
    h.versions.push_back(std::move(a));
    return h;
}

TEST(TasteHistory, AnEmptyHistory) {
    auto answer = converge_history(History{}, {});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->dump(),
              R"({"series":[],"share":null,"distance_trend":null,"share_trend":null,"converging":false,)"
              R"("why":"no version of yours follows a model's proposal yet","organic":{"versions":0,"distance":null},)"
              R"("assisted":{"versions":0,"distance":null}})");
}

TEST(TasteHistory, PersonVersionsOnly) {
    History h;
    h.versions.push_back(version("v0", {}, AuthorKind::person, qasm_text(1, "x q[0];\n")));
    h.versions.push_back(version("v1", {"v0"}, AuthorKind::person, qasm_text(1, "x q[0];\nh q[0];\n")));
    auto answer = converge_history(h, {});
    ASSERT_TRUE(answer);
    EXPECT_TRUE((*answer)["series"].empty());
    EXPECT_EQ((*answer)["share"], 0.0);
    EXPECT_EQ((*answer)["why"], "no version of yours follows a model's proposal yet");
}

TEST(TasteHistory, ALatestVersionAllTheModelsConverges) {
    History h;
    // With no parent and no review, both gates are credited to the assistant. That share alone
    // makes converging true, although there is no row and no trend.
    h.versions.push_back(version("v0", {}, AuthorKind::assistant, qasm_text(1, "x q[0];\nh q[0];\n")));
    auto answer = converge_history(h, {});
    ASSERT_TRUE(answer);
    EXPECT_TRUE((*answer)["series"].empty());
    EXPECT_EQ((*answer)["share"], 1.0);
    EXPECT_EQ((*answer)["converging"], true);
    EXPECT_EQ((*answer)["why"], "100% of the program's gates are a model's");
}

TEST(TasteHistory, PercentagesRoundHalfToEven) {
    // 0.625 * 100 is exactly 62.5 in binary, a true tie, so the even 62 is expected where rounding
    // half up would give 63.
    EXPECT_EQ(double_fixed_text(0.625 * 100.0, 0), "62");
    EXPECT_EQ(double_fixed_text(0.5 * 100.0, 0), "50");
    EXPECT_EQ(double_fixed_text(0.1, 2), "0.10");
}

TEST(TasteHistory, VersionsMovingTowardTheProposal) {
    // Four x gates then k h gates against the four x gates: 1 - 7 / (7 + 2k).
    History h = proposed_history();
    // Counting gates and the links between neighbours, the proposal has 4 + 3 = 7 shapes, and a
    // version with k h gates has (4 + k) + (3 + k), those 7 among them. For k = 3, 2, 1 the
    // distances round to 0.462, 0.364 and 0.222.
    h.versions.push_back(version("v2", {"v1"}, AuthorKind::person, qasm_text(1, lines("x q[0];\n", 4) + lines("h q[0];\n", 3))));
    h.versions.push_back(version("v3", {"v2"}, AuthorKind::person, qasm_text(1, lines("x q[0];\n", 4) + lines("h q[0];\n", 2)),
                                 "organic exploration, mostly"));
    h.versions.push_back(version("v4", {"v3"}, AuthorKind::person, qasm_text(1, lines("x q[0];\n", 4) + "h q[0];\n"),
                                 "Organic exploration"));
    auto answer = converge_history(h, {});
    ASSERT_TRUE(answer) << answer.error();
    const auto& series = (*answer)["series"];
    ASSERT_EQ(series.size(), 3u);
    const double expected[] = {1.0 - 7.0 / 13.0, 1.0 - 7.0 / 11.0, 1.0 - 7.0 / 9.0};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(series[i]["distance"], round3_value(expected[i]));
        // Nearness is not authorship: v1's source had no gates, so the person's versions brought
        // them in and the model is credited with none.
        EXPECT_EQ(series[i]["share"], 0.0);
    }
    EXPECT_EQ(series[0]["version"], "v2");
    EXPECT_EQ(series[1]["organic"], true);
    EXPECT_EQ(series[2]["organic"], false);  // the capital letter does not count
    // The slope of three evenly placed values is half the change from the first to the last.
    const double slope = (round3_value(expected[2]) - round3_value(expected[0])) / 2.0;
    EXPECT_EQ((*answer)["distance_trend"], round3_value(slope));
    EXPECT_EQ((*answer)["converging"], true);
    EXPECT_EQ((*answer)["why"], "the last 3 versions came " + double_fixed_text(-slope, 2) + " closer to the model's proposals each");
    EXPECT_EQ((*answer)["organic"]["versions"], 1);
    EXPECT_EQ((*answer)["organic"]["distance"], round3_value(expected[1]));
    EXPECT_EQ((*answer)["assisted"]["versions"], 2);
    EXPECT_EQ((*answer)["assisted"]["distance"], round3_value((expected[0] + expected[2]) / 2.0));
    EXPECT_EQ((*answer)["share"], 0.0);
}

TEST(TasteHistory, TwoRowsHoldTheirOwn) {
    History h = proposed_history();
    h.versions.push_back(version("v2", {"v1"}, AuthorKind::person, qasm_text(1, lines("x q[0];\n", 4) + "h q[0];\n")));
    h.versions.push_back(version("v3", {"v2"}, AuthorKind::person, qasm_text(1, lines("x q[0];\n", 4) + "h q[0];\ny q[0];\n")));
    auto answer = converge_history(h, {});
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["series"].size(), 2u);
    // The distances go from 0.222 to 0.364, yet two rows give no trend, so a reader of the answer
    // must accept null here.
    EXPECT_TRUE((*answer)["distance_trend"].is_null());
    EXPECT_EQ((*answer)["why"], "holding its own: not moving toward the model's proposals");
}

TEST(TasteHistory, RowsNeedAReadableAssistantAncestor) {
    History h;
    h.versions.push_back(version("v0", {}, AuthorKind::agent, qasm_text(1, "x q[0];\n")));
    // The source reads but the review text does not, and the source does not stand in for it. That
    // costs v3 its row without failing the call.
    Version broken = version("v1", {"v0"}, AuthorKind::assistant, qasm_text(1, "x q[0];\n"));
    broken.review = versions::Review{"not a program", 1, {}, {}};
    h.versions.push_back(std::move(broken));
    h.versions.push_back(version("v2", {"v0"}, AuthorKind::person, qasm_text(1, "x q[0];\nh q[0];\n")));
    h.versions.push_back(version("v3", {"v1"}, AuthorKind::person, qasm_text(1, "x q[0];\nh q[0];\n")));
    auto answer = converge_history(h, {});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE((*answer)["series"].empty());
}

TEST(TasteHistory, TheNearestProposalCounts) {
    History h = proposed_history();
    // Without a review, the source of v2 serves as its proposal. It equals v3, giving 0.0, where
    // the four x gates of v1 would give 1 - 7/9 = 0.222; the smaller distance is kept.
    h.versions.push_back(version("v2", {}, AuthorKind::assistant, qasm_text(1, lines("x q[0];\n", 4) + "h q[0];\n")));
    h.versions.push_back(version("v3", {"v1", "v2"}, AuthorKind::person, qasm_text(1, lines("x q[0];\n", 4) + "h q[0];\n")));
    auto answer = converge_history(h, {});
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_EQ((*answer)["series"].size(), 1u);
    EXPECT_EQ((*answer)["series"][0]["distance"], 0.0);
}

TEST(TasteHistory, AnUnknownParentFailsTheAttribution) {
    History h = proposed_history();
    // The unknown parent sits on a version that would be a row, so the whole call fails instead of
    // returning a partial series.
    h.versions.push_back(version("v2", {"v1", "ghost"}, AuthorKind::person, qasm_text(1, "h q[0];\n")));
    auto answer = converge_history(h, {});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "v2: a parent is not an earlier version");
}

// The attribution is made once for the whole history; a fault after the last row still spares
// the rows before it, as attributing each row on its own would.
TEST(TasteHistory, AFaultAfterTheLastRowSparesTheRows) {
    History h = proposed_history();
    h.versions.push_back(version("v2", {"v1"}, AuthorKind::person, qasm_text(1, lines("x q[0];\n", 3))));
    // An engine's version is not a row, so nothing the series needs depends on the unknown parent
    // here.
    h.versions.push_back(version("v3", {"v2", "ghost"}, AuthorKind::engine, qasm_text(1, "h q[0];\n")));
    auto answer = converge_history(h, {});
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_EQ((*answer)["series"].size(), 1u);
    EXPECT_EQ((*answer)["series"][0]["version"], "v2");
    EXPECT_EQ((*answer)["series"][0]["distance"], 0.286);  // 1 - (3 + 2) / (4 + 3)
}

TEST(TasteHistory, BoundedAndStoppable) {
    History long_one;
    // One over the limit. The versions are default ones with no programs in them, and the error is
    // still about their number.
    long_one.versions.resize(max_converge_versions + 1);
    auto refused = converge_history(long_one, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "the history holds 5001 versions; convergence is measured over at most 5000, so give the latest part of it");
    History h = proposed_history();
    h.versions.push_back(version("v2", {"v1"}, AuthorKind::person, qasm_text(1, lines("x q[0];\n", 3))));
    // A callback that returns true stops the work with an error; one that returns false lets it
    // run to an answer.
    auto stopped = converge_history(h, {}, [] { return true; });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), "cancelled");
    EXPECT_TRUE(converge_history(h, {}, [] { return false; }));
}

}  // namespace
}  // namespace vop::taste
