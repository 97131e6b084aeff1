/*
 * Checks a study's statistics from the random stream up to the answer for a whole cohort. The
 * resampled interval and Cronbach's alpha are compared with plain versions written here; the
 * interval must match exactly, so the order of draws and additions is part of what is fixed. The
 * group functions are then run on small hand-made records. The cohort tests seal a protocol, build
 * records assigned to its conditions, seal these with the participants' keys and pass them all to
 * analyse_cohort, whose comparison is checked against a direct call of resample_interval.
 */
#include "study/analysis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/splitmix.hpp"
#include "study/groups.hpp"
#include "study_fixtures.hpp"

namespace vop::study {
namespace {

using namespace testing;

TEST(StudyAnalysis, SplitMixReferenceOutputs) {
    std::uint64_t state = 0;
    // The call advances the state it is given, so the second call returns the next output of the
    // same stream. The intervals further down rest on this sequence.
    EXPECT_EQ(splitmix64_next(state), 0xe220a8397b1dcdafull);
    EXPECT_EQ(splitmix64_next(state), 0x6e789e6aa1b965f4ull);
}

// A plain resampler written apart from the engine's: the same stream, draws and quantiles.
std::pair<double, double> plain_interval(const std::vector<double>& a, const std::vector<double>& b, int r,
                                         std::uint64_t seed, double level) {
    std::uint64_t x = seed;
    auto next = [&x] {
        x += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    std::vector<double> v;
    for (int i = 0; i < r; ++i) {
        double sa = 0, sb = 0;
        // Each round draws the whole first group before the second, one number per member. Another
        // order would hand the same numbers to different members and change the interval.
        for (std::size_t j = 0; j < a.size(); ++j) sa += a[next() % a.size()];
        for (std::size_t j = 0; j < b.size(); ++j) sb += b[next() % b.size()];
        // The difference is the second group's mean minus the first's, so a positive value means
        // that the second group scored higher.
        v.push_back(sb / b.size() - sa / a.size());
    }
    std::sort(v.begin(), v.end());
    const double h = (1 - level) / 2;
    // The ends are entries of the sorted list, without interpolation. For r = 1000 and level 0.95
    // the places are 0.025 * 999 = 24.975, rounded to 25, and 0.975 * 999 = 974.025, rounded to
    // 974.
    return {v[static_cast<std::size_t>(std::llround(h * (r - 1)))], v[static_cast<std::size_t>(std::llround((1 - h) * (r - 1)))]};
}

TEST(StudyAnalysis, IntervalAgreesWithAPlainResampler) {
    const std::vector<double> control{0.5, 0.6, 0.7}, treated{0.8, 0.9};
    const Interval got = resample_interval(control, treated, 1000, 7, 0.95);
    const auto [low, high] = plain_interval(control, treated, 1000, 7, 0.95);
    EXPECT_EQ(got.low, low);
    EXPECT_EQ(got.high, high);
    // The difference comes from the groups as given, not from the resampled ones: 0.85 - 0.6 =
    // 0.25.
    EXPECT_NEAR(got.difference, 0.25, 1e-12);
    // Fixed figures catch a change that alters both resamplers alike. A low end of 0.133 arises,
    // for example, from a treated mean of 0.8 and a control mean of (0.6 + 0.7 + 0.7) / 3.
    EXPECT_EQ(std::round(got.low * 1000) / 1000, 0.133);
    EXPECT_EQ(std::round(got.high * 1000) / 1000, 0.367);
}

TEST(StudyAnalysis, EachComparisonRestartsTheStream) {
    const std::vector<double> control{1, 2, 3, 4}, same{2, 2, 5};
    const Interval first = resample_interval(control, same, 500, 11, 0.9);
    const Interval second = resample_interval(control, same, 500, 11, 0.9);
    EXPECT_EQ(first.low, second.low);
    EXPECT_EQ(first.high, second.high);
    // A compared group of one: its mean never moves, the spread is the control's alone.
    const Interval one = resample_interval(control, {3.0}, 500, 11, 0.9);
    // The plain version still draws a number for the single member, so the engine must do so too,
    // or the rounds after the first would read the stream from another place.
    const auto [low, high] = plain_interval(control, {3.0}, 500, 11, 0.9);
    EXPECT_EQ(one.low, low);
    EXPECT_EQ(one.high, high);
    // A control mean lies between 1 and 4, so the differences from 3 lie between -1 and 2.
    EXPECT_LE(one.high - one.low, 3.0);
}

TEST(StudyAnalysis, QuantileIndices) {
    const struct {
        std::uint64_t r;
        double level;
        std::uint64_t low, high;
    } cases[] = {{100, 0.95, 2, 97}, {10000, 0.95, 250, 9749}, {1000, 0.9, 50, 949}};
    // The place is the fraction times r - 1, rounded to the nearest whole number. For r = 100 and
    // level 0.95 this gives 2.475, so 2, and 96.525, so 97.
    for (const auto& c : cases) {
        const double h = (1 - c.level) * 0.5;
        EXPECT_EQ(quantile_index(h, c.r), c.low);
        EXPECT_EQ(quantile_index(1 - h, c.r), c.high);
    }
}

// Cronbach's alpha straight from its definition.
double plain_alpha(const std::vector<std::vector<double>>& rows) {
    const double n = rows.size(), k = rows[0].size();
    // Sample variance, divided by n - 1, of whatever number the getter takes from a row. It serves
    // both for one item's column and for the row totals.
    auto var = [&](auto get) {
        double m = 0;
        for (const auto& r : rows) m += get(r);
        m /= n;
        double s = 0;
        for (const auto& r : rows) s += (get(r) - m) * (get(r) - m);
        return s / (n - 1);
    };
    double items = 0;
    for (std::size_t j = 0; j < k; ++j) items += var([j](const std::vector<double>& r) { return r[j]; });
    const double totals = var([](const std::vector<double>& r) { double t = 0; for (double x : r) t += x; return t; });
    return (1 - items / totals) * k / (k - 1);
}

TEST(StudyAnalysis, CronbachAlpha) {
    const std::vector<std::vector<double>> rows{{1, 2, 3, 4, 5}, {7, 7, 7, 7, 7}};
    EXPECT_NEAR(cronbach_alpha(rows), plain_alpha(rows), 1e-12);
    // The items differ by 6, 5, 4, 3 and 2, so their variances add up to 90 / 2 = 45. The totals
    // 15 and 35 have variance 200. Alpha is (1 - 45 / 200) * 5 / 4 = 0.96875.
    EXPECT_EQ(std::round(cronbach_alpha(rows) * 1000) / 1000, 0.969);
    const std::vector<std::vector<double>> three{{1, 2, 3, 4, 5}, {2, 2, 3, 5, 5}, {6, 7, 5, 6, 7}};
    EXPECT_NEAR(cronbach_alpha(three), plain_alpha(three), 1e-12);
    // One row has no variance, as n - 1 is 0. In the next case the totals do not vary, so the
    // plain formula would divide by zero and give minus infinity; the engine has to return NaN for
    // both.
    EXPECT_TRUE(std::isnan(cronbach_alpha({{1, 2, 3, 4, 5}})));
    EXPECT_TRUE(std::isnan(cronbach_alpha({{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}})));  // equal totals
}

TEST(StudyGroups, MeasureValuesReadTheTablePlaces) {
    const auto map = measure_values(Json::parse(R"({"quality": {"share": 1}, "authorship": 0.25})"));
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->first, "authorship");
    EXPECT_EQ(map.at("quality"), 1.0);
    // A null share is left out instead of counting as zero, so just the trend remains.
    EXPECT_EQ(measure_values(Json::parse(R"({"quality": {"share": null, "trend": -0.5}})")).size(), 1u);
    // Authorship is read as a bare number, unlike quality, whose figure sits under share. Values
    // of another shape give an empty map and no exception.
    EXPECT_TRUE(measure_values(Json::parse(R"({"authorship": {"share": 0.4}})")).empty());
    EXPECT_TRUE(measure_values(Json::parse(R"([1])")).empty());
    EXPECT_TRUE(measure_values(Json("x")).empty());
    EXPECT_TRUE(measure_values(Json::parse(R"({"quality": [1]})")).empty());
}

TEST(StudyGroups, OwnershipItemsKeepFiveNumbers) {
    Groups groups;
    // Entries that are not numbers are dropped before counting, so the first list still has its
    // five numbers. The second has four and is left out.
    groups["b"].push_back({Json::parse(R"({"ownership": [{"items": [7, 7, "n/a", 7, 7, 7]}, {"items": [1, 2, 3, 4]}]})"), {}});
    groups["a"].push_back({Json::parse(R"({"ownership": [{"items": [0, 9, 3, 4, 5]}]})"), {}});
    // Here ownership is an object and not a list, so this record adds no row.
    groups["a"].push_back({Json::parse(R"({"ownership": {"items": [1, 1, 1, 1, 1]}})"), {}});
    const auto rows = ownership_answer_items(groups);
    ASSERT_EQ(rows.size(), 2u);
    // Groups are visited in the order of their names, so the row of "a" comes first although "b"
    // was filled first.
    EXPECT_EQ(rows[0], (std::vector<double>{0, 9, 3, 4, 5}));
    EXPECT_EQ(rows[1], (std::vector<double>{7, 7, 7, 7, 7}));
}

TEST(StudyGroups, SummariesRoundAndKeepElevenMeans) {
    Groups groups;
    groups["g"].push_back({Json::object(), Json::parse(R"({"ownership": {"mean": 0.0125}, "diversity": {"vendi": 1}})")});
    groups["g"].push_back({Json::object(), Json::parse(R"({"ownership": {"mean": 0.0125}})")});
    groups["n"].push_back({Json::object(), Json::parse(R"({"ownership": {"mean": -0.0125}})")});
    const Json g = summarize_condition("g", groups);
    EXPECT_EQ(g["condition"], "g");
    EXPECT_EQ(g["participants"], 2);
    // 0.0125 lies halfway between two thousandths and is rounded away from zero, to 0.013; the
    // negative case below gives -0.013. Rounding half to even would give 0.012.
    EXPECT_EQ(g["means"]["ownership"], 0.013);
    // The mean is taken over the participants who have the measure: one of the two has a diversity
    // score, so the result is 1 and not 0.5.
    EXPECT_EQ(g["means"]["diversity"], 1.0);
    EXPECT_TRUE(g["means"]["quality"].is_null());
    std::vector<std::string> keys;
    for (const auto& [k, v] : g["means"].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"authorship", "calibration_off", "calibration_slope", "convergence",
                                              "diversity", "novelty", "ownership", "quality", "quality_trend",
                                              "selection", "unassisted"}));
    EXPECT_TRUE(g["final_designs_vendi"].is_null());
    EXPECT_EQ(summarize_condition("n", groups)["means"]["ownership"], -0.013);
    // A name that is not among the groups gives a summary with zero participants, and its means
    // are null rather than 0.
    const Json empty = summarize_condition("none", groups);
    EXPECT_EQ(empty["participants"], 0);
    for (const auto& [k, v] : empty["means"].items()) EXPECT_TRUE(v.is_null()) << k;
}

TEST(StudyGroups, FinalDesignsNeedOneHeadAndAParticipant) {
    const std::string p = "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n";
    Json one = Json::object();
    one["participant"] = "did:key:zA";
    one["history"] = history_of({study_version("a", {}, versions::AuthorKind::person, p, 5)});
    Json two_heads = one;
    // Two versions without a link between them leave the history with two heads, so there is no
    // single final design to take.
    two_heads["history"] = history_of({study_version("a", {}, versions::AuthorKind::person, p),
                                       study_version("b", {}, versions::AuthorKind::person, p)});
    Json numbered = one;
    // The participant has to be a string, as it becomes the design's name, so this record is
    // passed over as well.
    numbered["participant"] = 3;
    Group group{{one, {}}, {two_heads, {}}, {numbered, {}}};
    const auto designs = group_final_designs(&group);
    ASSERT_EQ(designs.size(), 1u);
    EXPECT_EQ(designs[0].name, "did:key:zA");
    EXPECT_EQ(designs[0].at, 5u);
}

// Past one cohort's bound the final designs get no Vendi score, and the summary says why.
TEST(StudyGroups, TooManyFinalDesignsGiveTheirReason) {
    Group group;
    // 2001 is one more than the bound. Each record has its own participant and a single version,
    // so each contributes one final design.
    for (std::size_t i = 0; i < 2001; ++i) {
        Json record = Json::object();
        record["participant"] = "did:key:z" + std::to_string(i);
        record["history"] = history_of({study_version("a", {}, versions::AuthorKind::person,
                                                      "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n", i)});
        group.push_back({std::move(record), Json::object()});
    }
    Groups groups;
    groups["g"] = group;
    const Json g = summarize_condition("g", groups);
    EXPECT_TRUE(g["final_designs_vendi"].is_null());
    EXPECT_EQ(g["final_designs_vendi_why"], "the condition has 2001 final designs, and one cohort compares at most 2000");
    // Within the bound no reason is written.
    groups["g"].resize(3);
    EXPECT_FALSE(summarize_condition("g", groups).contains("final_designs_vendi_why"));
}

class StudyCohort : public ::testing::Test {
protected:
    SigningKey researcher = seeded_test_key(40);

    // The sealing result is used without a check, so a protocol passed in here must be one that
    // seal_protocol accepts.
    Json sealed_protocol(Json protocol = sample_protocol()) { return *seal_protocol(protocol, researcher); }
};

TEST_F(StudyCohort, ComparesEachConditionWithTheControl) {
    const Json sealed = sealed_protocol();
    std::vector<Json> records;
    std::map<std::string, std::vector<double>> by_condition;
    for (std::uint8_t who = 50; who < 62; ++who) {
        const SigningKey key = seeded_test_key(who);
        // Answers run from 1 to 7, and giving the same answer to all five items makes a
        // participant's ownership mean equal to it. That is why the bare answers can stand in for
        // the measure below.
        const double answer = 1 + who % 7;
        Json record = assigned_record(sealed, key, Json::array({answer, answer, answer, answer, answer}));
        // Answers are gathered in the order of the records. The resampler picks members by
        // position, so another order would give another interval.
        by_condition[record["condition"].get<std::string>()].push_back(answer);
        records.push_back(sealed_for(record, key));
    }
    auto answer = analyse_cohort(sealed, records);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["study"], "cost under critique");
    EXPECT_EQ((*answer)["protocol"], sealed["seal"]["digest"]);
    EXPECT_EQ((*answer)["included"], 12);
    EXPECT_EQ((*answer)["refused"], Json::array());
    EXPECT_EQ((*answer)["ownership_answers"], 12);
    const Json& conditions = (*answer)["conditions"];
    ASSERT_EQ(conditions.size(), 2u);
    EXPECT_FALSE(conditions[0].contains("primary"));
    // Which condition a key falls into is decided by the assignment, so both groups have to be
    // checked for members before their means are compared.
    ASSERT_FALSE(by_condition["control"].empty());
    ASSERT_FALSE(by_condition["critique"].empty());
    // The count 200, seed 7 and level 0.95 have to agree with the sample protocol. If its analysis
    // settings change, these must change with it.
    const Interval expected = resample_interval(by_condition["control"], by_condition["critique"], 200, 7, 0.95);
    const Json& primary = conditions[1]["primary"];
    EXPECT_EQ(primary["difference"], std::round(expected.difference * 1000) / 1000);
    EXPECT_EQ(primary["low"], std::round(expected.low * 1000) / 1000);
    // Whether zero is excluded is decided on the unrounded ends: a low end of 0.0004 is shown as 0
    // and still excludes zero.
    EXPECT_EQ(primary["excludes_zero"], expected.low > 0 || expected.high < 0);
    EXPECT_EQ(answer->dump(), analyse_cohort(sealed, records)->dump());
    EXPECT_EQ((*answer)["analysis"]["method"], "the difference of means, each group's participants resampled with replacement");
}

// The work of a call is its records' versions, counted before any record is measured.
TEST_F(StudyCohort, ACallPastItsVersionsIsRefusedBeforeItRuns) {
    const Json sealed = sealed_protocol();
    const auto record_of = [](std::size_t versions) {
        Json history = Json::object();
        history["versions"] = Json::array();
        // Null versions are enough here, because the bound counts the entries of the list without
        // reading them.
        for (std::size_t i = 0; i < versions; ++i) history["versions"].push_back(nullptr);
        return Json{{"record", Json{{"history", history}}}, {"seal", nullptr}};
    };
    EXPECT_EQ(cohort_record_versions(record_of(7)), 7u);
    EXPECT_EQ(cohort_record_versions(Json{{"record", Json::object()}}), 0u);
    // Together these hold exactly 12000 versions, which is still allowed. The pair further down
    // has one more and is refused as a whole.
    const std::vector<Json> within{record_of(6000), record_of(6000)};
    const auto taken = analyse_cohort(sealed, within);
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_EQ((*taken)["refused"].size(), 2u);  // measured (and refused) one by one, not as a whole
    EXPECT_EQ((*taken)["versions"], 12000);
    const std::vector<Json> past{record_of(6000), record_of(6001)};
    EXPECT_EQ(analyse_cohort(sealed, past).error(),
              "the records' histories hold 12001 versions between them, and one cohort call measures at most 12000 "
              "(some minutes of work): give the records in several calls");
}

TEST_F(StudyCohort, EmptyControlGivesTheWhyObject) {
    Json protocol = sample_protocol();
    protocol["conditions"].push_back(Json::parse(R"({"name": "third"})"));
    const Json sealed = sealed_protocol(protocol);
    std::vector<Json> records;
    // Keys are tried until four records fall outside the control, as the assignment cannot be
    // chosen directly. Those assigned to the control are dropped, which leaves that group empty.
    for (std::uint8_t who = 70; who < 100 && records.size() < 4; ++who) {
        const SigningKey key = seeded_test_key(who);
        Json record = assigned_record(sealed, key, Json::array({3, 3, 3, 3, 3}));
        if (record["condition"] != "control") records.push_back(sealed_for(record, key));
    }
    const Json answer = *analyse_cohort(sealed, records);
    EXPECT_EQ(answer["conditions"][0]["participants"], 0);
    for (std::size_t i = 1; i < 3; ++i) {
        // Comparing the dumped text fixes the order of the keys as well as their values.
        EXPECT_EQ(answer["conditions"][i]["primary"].dump(),
                  R"({"difference":null,"low":null,"high":null,"why":"a group has no participant with this measure"})");
    }
    EXPECT_TRUE(answer["ownership_alpha"].is_null());  // all rows have the same total
    EXPECT_EQ(analyse_cohort(Json(1), {}).error(), "a sealed protocol is {protocol, seal}");
    // A valid protocol without records is answered with zero counts and is not an error, unlike
    // the malformed protocol above.
    const Json none = *analyse_cohort(sealed, {});
    EXPECT_EQ(none["records"], 0);
    EXPECT_EQ(none["included"], 0);
    EXPECT_TRUE(none["ownership_alpha"].is_null());
}

}  // namespace
}  // namespace vop::study
