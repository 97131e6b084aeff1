/*
 * Checks how a participant's record becomes numbers, from the bottom up. Row readers drop elements
 * that do not fit, the answer measures summarise the rows that remain, and edit quality compares a
 * person's versions with their parents. measure_participant joins these, adding the history
 * measures only when the record has a history. The expected texts are compared through dump() in
 * many places, so member order and rounding are part of what is pinned.
 */
#include <gtest/gtest.h>

#include "taste/converge/cohort.hpp"

#include "study/measures/answers.hpp"
#include "study/measures/participant.hpp"
#include "study/measures/quality.hpp"
#include "study/measures/rows.hpp"
#include "study_fixtures.hpp"

namespace vop::study {
namespace {

using testing::history_of;
using testing::study_version;
using versions::AuthorKind;

// Builds a record with a single member, so a measure sees its own input and nothing else.
// Malformed JSON throws from parse and fails the test.
Json record_with(const char* member, const char* json) {
    Json record = Json::object();
    record[member] = Json::parse(json);
    return record;
}

TEST(StudyRows, ShareRowsSkipWhatDoesNotFit) {
    // The first, second and last elements stay. The bounds 0 and 1 are allowed, 1.01 is not, and
    // neither a quoted number nor a bare 7 makes a row. A right that is not a boolean does not
    // cost the row its place: "yes" reads as false.
    const auto rows = read_share_rows(Json::parse(
        R"([{"share": 1, "got": 0}, {"share": 0.5, "got": 0.5, "right": "yes"}, {"share": 1.01, "got": 0.2},
            {"share": "0.5", "got": 0.2}, 7, {"share": 0.25, "got": 1, "right": true}])"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].share, 1.0);
    EXPECT_EQ(rows[0].got, 0.0);
    EXPECT_FALSE(rows[0].right);
    EXPECT_FALSE(rows[1].right);
    EXPECT_TRUE(rows[2].right);
    EXPECT_TRUE(read_share_rows(Json::array()).empty());
}

TEST(StudyRows, ItemRowsNeedFiveAnswersFromOneToSeven) {
    // The count is taken over the numbers, so the list with "x" still has five answers and passes.
    // An answer of 0 is out of range and rejects its whole row, as do four or six answers, items
    // that are not a list, and a bare list in place of an object.
    const struct {
        const char* element;
        bool row;
    } cases[] = {
        {R"({"items": [1, 2, 3, 4, 5]})", true},  {R"({"items": [1, 2, 3, 4, "x", 5]})", true},
        {R"({"items": [0, 2, 3, 4, 5]})", false}, {R"({"items": [1, 2, 3, 4]})", false},
        {R"({"items": [1, 2, 3, 4, 5, 6]})", false}, {R"({"items": {}})", false},
        {R"([1, 2, 3, 4, 5])", false},
    };
    for (const auto& c : cases) {
        // Each element is wrapped in a list of its own, so the row count is 1 or 0 and speaks for
        // that element alone.
        Json list = Json::array({Json::parse(c.element)});
        EXPECT_EQ(read_item_rows(list).size(), c.row ? 1u : 0u) << c.element;
    }
    EXPECT_EQ(collect_numbers(Json::parse(R"([7, "n/a", 2.5, null])")), (std::vector<double>{7, 2.5}));
}

TEST(StudyAnswers, EmptyRecordAnswersZeroCountsAndNulls) {
    // A record that is not an object is treated like an empty one. Counts come out as 0 but means
    // and rates as null, which keeps "nothing measured" apart from a measured zero.
    for (const Json& record : {Json::object(), Json("text"), Json::array()}) {
        EXPECT_EQ(selection_measure(record).dump(), R"({"choices":0,"best_taken":0,"rate":null,"chance":null})");
        EXPECT_EQ(calibration_measure(record).dump(),
                  R"({"predictions":0,"top_right":0,"mean_off":null,"slope":null,"intercept":null})");
        EXPECT_EQ(unassisted_measure(record).dump(), R"({"probes":0,"mean":null,"trend":null,"by_probe":{}})");
        EXPECT_EQ(ownership_measure(record).dump(), R"({"answers":0,"mean":null,"latest":null})");
    }
}

TEST(StudyAnswers, Selection) {
    // Two choices count: the first, where the best was taken, and the second, where it was not.
    // The others fall out because k is 1, picked is 3 with k = 3, k is written 2.0 and so is not
    // an integer, and picked is negative. Rate is 1 / 2, and chance is the mean of 1/k: (1/2 +
    // 1/4) / 2 = 0.375.
    const Json record = record_with("choices",
        R"([{"k": 2, "picked": 1, "best": 1}, {"k": 4, "picked": 0, "best": 2}, {"k": 1, "picked": 0, "best": 0},
            {"k": 3, "picked": 3, "best": 0}, {"k": 2.0, "picked": 0, "best": 1}, {"k": 3, "picked": -1, "best": 0}])");
    EXPECT_EQ(selection_measure(record).dump(), R"({"choices":2,"best_taken":1,"rate":0.5,"chance":0.375})");
}

TEST(StudyAnswers, Calibration) {
    const Json three = record_with("predictions",
        R"([{"share": 0.2, "got": 0.3, "right": true}, {"share": 0.5, "got": 0.5}, {"share": 0.8, "got": 0.9}])");
    // mean_off is (0.1 + 0 + 0.1) / 3 = 0.0667, rounded to 0.067. The line fits got against share:
    // the shares lie -0.3, 0 and 0.3 from their mean, so the slope is (-0.3 * 0.3 + 0.3 * 0.9) /
    // 0.18 = 1. The intercept is the mean of got less the mean of share, 0.5667 - 0.5.
    const Json c = calibration_measure(three);
    EXPECT_EQ(c["predictions"], 3);
    EXPECT_EQ(c["top_right"], 1);
    EXPECT_EQ(c["mean_off"], 0.067);
    EXPECT_EQ(c["slope"], 1.0);
    EXPECT_EQ(c["intercept"], 0.067);

    // The offs are 0.1 and 0.4, so the mean is 0.25. Two rows still give a mean but no fitted
    // line.
    const Json two = calibration_measure(record_with("predictions", R"([{"share": 0.2, "got": 0.3}, {"share": 0.6, "got": 0.2}])"));
    EXPECT_EQ(two["mean_off"], 0.25);
    EXPECT_TRUE(two["slope"].is_null());
    EXPECT_TRUE(two["intercept"].is_null());
    // Three rows are enough for a line, but equal shares have no spread, and the slope would
    // divide by zero; it is null instead.
    const Json flat = calibration_measure(record_with("predictions",
        R"([{"share": 0.5, "got": 0.3}, {"share": 0.5, "got": 0.2}, {"share": 0.5, "got": 0.9}])"));
    EXPECT_TRUE(flat["slope"].is_null());
}

TEST(StudyAnswers, Ownership) {
    // The answers average 3 and 7, so the mean is 5; latest is the average of the last answer in
    // the list.
    const Json o = ownership_measure(record_with("ownership", R"([{"items": [1, 2, 3, 4, 5]}, {"items": [7, 7, 7, 7, 7]}])"));
    EXPECT_EQ(o.dump(), R"({"answers":2,"mean":5.0,"latest":7.0})");
}

TEST(StudyAnswers, UnassistedScoresProbes) {
    // Six gates, the same cost as the tidy probe's reference, so this source scores 1 without
    // being simplified.
    const std::string tidy = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\nrz(0.25) q[0];\nrz(0.5) q[0];\n";
    Json record = Json::object();
    // The unreadable program counts as a probe with score 0, while the unknown id and the id that
    // is not a string are skipped. That leaves scores 0 and 1, hence two probes with a mean of
    // 0.5.
    record["probes"] = Json::array({
        Json{{"probe", "tidy"}, {"source", "not a program"}},
        Json{{"probe", "nope"}, {"source", tidy}},
        Json{{"probe", "tidy"}, {"source", tidy}},
        Json{{"probe", 3}, {"source", tidy}},
    });
    const Json u = unassisted_measure(record);
    EXPECT_EQ(u["probes"], 2);
    EXPECT_EQ(u["mean"], 0.5);
    EXPECT_TRUE(u["trend"].is_null());
    EXPECT_EQ(u["by_probe"].dump(), R"({"tidy":0.5})");
}

// The trend of outcomes: the later half less the earlier half.
TEST(StudyQuality, TrendOfOutcomes) {
    // (1 + 1) / 2 - (1 + 0) / 2 = 0.5.
    EXPECT_DOUBLE_EQ(outcome_trend({1, 0, 1, 1}), 0.5);
    // With an odd count the middle outcome belongs to the later half: (0 + 0 - 1) / 3 - (1 + 1) /
    // 2 = -4/3.
    EXPECT_NEAR(outcome_trend({1, 1, 0, 0, -1}), -4.0 / 3.0, 1e-12);
    // Three outcomes are too few for a trend, which is reported as NaN here.
    EXPECT_TRUE(std::isnan(outcome_trend({1, 1, 1})));
}

const char* head = "OPENQASM 3.0;\nqubit[2] q;\n";

TEST(StudyQuality, CountsProvedCheaperEdits) {
    // base has 4 gates, cheaper 2 and dearer 6. Pairs of x cancel, so these three are equal
    // programs and differ in cost alone; different lacks the cx and is not equal to them.
    const std::string base = std::string(head) + "h q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\n";
    const std::string cheaper = std::string(head) + "h q[0];\ncx q[0], q[1];\n";
    const std::string dearer = std::string(head) + "h q[0];\nx q[1];\nx q[1];\nx q[1];\nx q[1];\ncx q[0], q[1];\n";
    const std::string different = std::string(head) + "h q[0];\n";
    // An edit is a person's version set against its parent, whoever wrote the parent. So b counts
    // although a is the assistant's, and f does not although its parent is the person's.
    const std::vector<versions::Version> history{
        study_version("a", {}, AuthorKind::assistant, base),
        study_version("b", {"a"}, AuthorKind::person, cheaper),   // +1, parent by the assistant
        study_version("c", {"b"}, AuthorKind::person, dearer),    // -1
        study_version("d", {"c"}, AuthorKind::person, different), // not equal: not counted
        study_version("e", {"zz"}, AuthorKind::person, base),     // no such parent
        study_version("f", {"c"}, AuthorKind::assistant, base),   // not the person's
    };
    const Json q = edit_quality(history, {});
    EXPECT_EQ(q["edits"], 2);
    EXPECT_EQ(q["improved"], 1);
    EXPECT_EQ(q["worsened"], 1);
    EXPECT_EQ(q["share"], 0.5);
    EXPECT_TRUE(q["trend"].is_null());
    EXPECT_EQ(q["mean_saving"]["gates"], -1.0);  // (4 - 2 + 2 - 6) / 2
    std::vector<std::string> keys;
    for (const auto& [k, v] : q["mean_saving"].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"depth", "gates", "t_count", "two_qubit"}));

    // With no edits mean_saving is an empty object, while share and trend are null.
    const std::vector<versions::Version> assistant_only{study_version("a", {}, AuthorKind::assistant, base)};
    EXPECT_EQ(edit_quality(assistant_only, {}).dump(),
              R"({"edits":0,"improved":0,"worsened":0,"share":null,"trend":null,"mean_saving":{}})");
}

TEST(StudyParticipant, RecordWithoutHistory) {
    // A record that is not an object still succeeds. The six members checked below are those that
    // need no history, in their output order.
    auto m = measure_participant(Json("text"));
    ASSERT_TRUE(m);
    std::vector<std::string> keys;
    for (const auto& [k, v] : m->items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"participant", "condition", "selection", "calibration", "unassisted", "ownership"}));
    EXPECT_TRUE((*m)["participant"].is_null());
    // A null inputs member is accepted, not refused.
    EXPECT_TRUE(measure_participant(Json::parse(R"({"inputs": null})")));
    // Both members are bad here, and the error must name inputs, so inputs are read before the
    // history.
    auto bad = measure_participant(Json::parse(R"({"inputs": {"n": 2.5}, "history": 5})"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().rfind("inputs: ", 0), 0u) << bad.error();
    auto bad_history = measure_participant(Json::parse(R"({"history": 5})"));
    ASSERT_FALSE(bad_history);
    // The reader's own message is passed on unchanged, with no prefix added.
    EXPECT_EQ(bad_history.error(), versions::read_history(Json(5)).error());
}

TEST(StudyParticipant, HistoryMeasures) {
    const std::string one = std::string(head) + "h q[0];\ncx q[0], q[1];\n";
    Json record = Json::object();
    record["participant"] = "did:key:zP";
    record["condition"] = "control";
    // b is a's text with blank lines around it, so it is no new design, and c is the assistant's.
    // That leaves one design, and the diversity score of a single design is null.
    record["history"] = history_of({
        study_version("a", {}, AuthorKind::person, one),
        study_version("b", {"a"}, AuthorKind::person, "\n" + one + "\n\n"),
        study_version("c", {"b"}, AuthorKind::assistant, std::string(head) + "h q[1];\n"),
    });
    auto m = measure_participant(record);
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ((*m)["participant"], "did:key:zP");
    EXPECT_EQ((*m)["diversity"].dump(), R"({"designs":1,"vendi":null})");
    EXPECT_EQ((*m)["novelty"]["designs"].get<int>() <= 1, true);
    EXPECT_TRUE(m->contains("quality"));
    EXPECT_TRUE(m->contains("authorship"));

    // An empty history differs from a missing one: diversity and novelty appear with zero designs,
    // but authorship is left out.
    const std::vector<versions::Version> empty;
    Json none = Json::object();
    none["history"] = history_of(empty);
    auto e = measure_participant(none);
    ASSERT_TRUE(e) << e.error();
    EXPECT_EQ((*e)["diversity"].dump(), R"({"designs":0,"vendi":null})");
    EXPECT_EQ((*e)["novelty"].dump(), R"({"designs":0,"mean":null})");
    EXPECT_FALSE(e->contains("authorship"));
}

// A history of more distinct designs than the diversity compares keeps its participant: the
// diversity is the Vendi score of its latest designs, and says over how many.
TEST(StudyParticipant, ALongHistoryIsMeasuredOverItsLatestDesigns) {
    std::vector<versions::Version> list;
    std::vector<taste::CohortProgram> texts;
    std::string body;
    for (int i = 0; i < 12; ++i) {
        // One gate is appended per round, cycling through h, cx and t, so each version's text is
        // longer than the last and the twelve designs are distinct.
        body += i % 3 == 0 ? "h q[0];\n" : i % 3 == 1 ? "cx q[0], q[1];\n" : "t q[1];\n";
        const std::string id = "v" + std::to_string(i);
        // Each version names the one before it as its parent; only v0 has none.
        list.push_back(study_version(id, i == 0 ? std::vector<std::string>{} : std::vector<std::string>{"v" + std::to_string(i - 1)},
                                     AuthorKind::person, std::string(head) + body, static_cast<std::uint64_t>(i)));
        texts.push_back({id, std::string(head) + body, static_cast<std::uint64_t>(i)});
    }
    Json record = Json::object();
    record["history"] = history_of(list);
    // The third argument caps how many designs the diversity compares. The cap is below the twelve
    // designs, so the shortened result is forced.
    const auto bounded = measure_participant(record, {}, 5);
    ASSERT_TRUE(bounded) << bounded.error();
    const Json& d = (*bounded)["diversity"];
    EXPECT_EQ(d["designs"], 12);
    EXPECT_EQ(d["measured"], 5);
    EXPECT_EQ(d["over"], "the last 5 of the history's 12 distinct designs: the diversity compares at most 5");
    // v7 to v11. Scoring these directly with converge_cohort shows that the latest designs are
    // kept, not the first five.
    const std::vector<taste::CohortProgram> last(texts.end() - 5, texts.end());
    EXPECT_EQ(d["vendi"], (*taste::converge_cohort(last, {}, 0))["vendi"]);
    const auto whole = measure_participant(record);
    ASSERT_TRUE(whole) << whole.error();
    // Comparing the whole object also proves that "measured" and "over" are absent when nothing
    // was cut.
    EXPECT_EQ((*whole)["diversity"], (Json{{"designs", 12}, {"vendi", (*taste::converge_cohort(texts, {}, 0))["vendi"]}}));
}

TEST(StudyParticipant, DistinctDesignsArePersonTextsFirstWins) {
    // The text of c equals a's once its outer blank lines are ignored, so the first name, a,
    // stands for both. b is dropped for its author. None of these texts is a program, so picking
    // designs does not depend on parsing them.
    const std::vector<versions::Version> list{
        study_version("a", {}, AuthorKind::person, "x\n"),
        study_version("b", {"a"}, AuthorKind::assistant, "y\n"),
        study_version("c", {"b"}, AuthorKind::person, "\n\nx\n\n"),
        study_version("d", {"c"}, AuthorKind::person, "z"),
    };
    const auto designs = distinct_designs(list);
    ASSERT_EQ(designs.size(), 2u);
    EXPECT_EQ(designs[0].name, "a");
    EXPECT_EQ(designs[1].name, "d");
}

TEST(StudyParticipant, AuthorshipCountsHalfForEditedAssistantLines) {
    // The counts are indexed by the numeric value of Hand and start at zero.
    versions::HandCounts gates{};
    gates[static_cast<std::size_t>(versions::Hand::person)] = 6;
    gates[static_cast<std::size_t>(versions::Hand::assistant_then_person)] = 2;
    gates[static_cast<std::size_t>(versions::Hand::assistant)] = 2;
    // (6 + 2 / 2 + 0) / 10 = 0.7: gates by the assistant alone add nothing to the share but stay
    // in the total.
    EXPECT_DOUBLE_EQ(authorship_share(gates, 10), 0.7);
    // Two person versions whose gates the person wrote give authorship 1.
    const std::string two = std::string(head) + "h q[0];\ncx q[0], q[1];\n";
    Json record = Json::object();
    record["history"] = history_of({study_version("a", {}, AuthorKind::person, two)});
    EXPECT_EQ((*measure_participant(record))["authorship"], 1.0);
    record["history"] = history_of({study_version("a", {}, AuthorKind::assistant, two)});
    EXPECT_EQ((*measure_participant(record))["authorship"], 0.0);
}

}  // namespace
}  // namespace vop::study
