/*
 * Pins the rules for a study protocol and the way participants get a condition. Small edits to a
 * valid sample protocol drive check_protocol, which returns either its first objection or the
 * protocol as given. assign_condition then picks a condition from a hash of the protocol's digest
 * and the participant, with no stored state, so repeating a call gives the same answer. The tests
 * recompute that hash themselves, which makes a change to its input or byte order show up as a
 * failure.
 */
#include "study/protocol.hpp"

#include <gtest/gtest.h>

#include "receipt/digest.hpp"
#include "study/features.hpp"
#include "study_fixtures.hpp"

namespace vop::study {
namespace {

using testing::sample_protocol;

// Written out by hand and not built from feature_names(), so renaming or reordering a flag breaks
// the expected messages.
constexpr const char* flag_list =
    "critique, assistant_asks, alternatives, predict_first, workbench, rules, shortcuts, novelty, taste, rewrites, "
    "convergence";

// Returns a changed copy of the sample with the value at a JSON pointer replaced or added;
// "/conditions/1" is the second condition.
Json with(const char* pointer, const Json& value) {
    Json p = sample_protocol();
    p[Json::json_pointer(pointer)] = value;
    return p;
}

// Takes a plain member name, not a pointer, so it can only drop members at the top level.
Json without(const char* member) {
    Json p = sample_protocol();
    p.erase(member);
    return p;
}

TEST(StudyProtocol, RefusesWithTheFirstBrokenRule) {
    // Breaks two rules at once, a single condition and a control that is not a string. The
    // expected message is about the number of conditions, so that check must come first.
    Json one_condition = with("/conditions", Json::parse(R"([{"name": "a"}])"));
    one_condition["control"] = 5;
    // Whole numbers are judged by their JSON type, so 1000.0 and 1e3 are refused although their
    // value is whole. Flag names are case-sensitive and their values must be booleans, not 1 or
    // "yes". The level excludes 1, and resamples stop just outside 100 and 1,000,000.
    const struct {
        Json protocol;
        std::string message;
    } cases[] = {
        {Json("text"), "the protocol needs \"study\""},
        {Json::array(), "the protocol needs \"study\""},
        {with("/study", ""), "the study needs a name"},
        {with("/study", 3), "the study needs a name"},
        {without("hypotheses"), "the protocol needs \"hypotheses\""},
        {with("/hypotheses", Json::array()), "the protocol needs hypotheses: one sentence or more, written before any data"},
        {with("/hypotheses", Json::array({1})), "the protocol needs hypotheses: one sentence or more, written before any data"},
        {without("primary"), "the protocol needs \"primary\""},
        {with("/primary", 1), "primary: a measure's name"},
        {with("/primary", "Quality"),
         "Quality: the primary measure is one of quality, quality_trend, selection, calibration_off, calibration_slope, "
         "unassisted, ownership, authorship, novelty, diversity, convergence"},
        {without("conditions"), "the protocol needs \"conditions\""},
        {with("/conditions", Json::object()), "conditions: a list"},
        {one_condition, "a study compares two conditions or more"},
        {with("/conditions/1", Json::parse(R"({"flags": {}})")), "each condition needs a name"},
        {with("/conditions/1", 7), "each condition needs a name"},
        {with("/conditions/1/name", "control"), "control: two conditions have this name"},
        {with("/conditions/1", Json::parse(R"({"name": "b", "flags": {"critique": 1}})")),
         std::string("b: critique is not a flag (flags: ") + flag_list + "), or is not true or false"},
        {with("/conditions/1", Json::parse(R"({"name": "b", "flags": {"Critique": true}})")),
         std::string("b: Critique is not a flag (flags: ") + flag_list + "), or is not true or false"},
        {with("/conditions/1", Json::parse(R"({"name": "b", "flags": {"taste": "yes"}})")),
         std::string("b: taste is not a flag (flags: ") + flag_list + "), or is not true or false"},
        {without("control"), "the protocol needs \"control\""},
        {with("/control", 1), "control: a condition's name"},
        {with("/control", "z"), "z: the control is not one of the conditions"},
        {without("analysis"), "the protocol needs \"analysis\""},
        {with("/analysis", 5), "analysis.resamples: a whole number"},
        {with("/analysis/resamples", 99), "analysis.resamples: 100 to 1,000,000"},
        {with("/analysis/resamples", 1000001), "analysis.resamples: 100 to 1,000,000"},
        {with("/analysis/resamples", Json::parse("1000.0")), "analysis.resamples: a whole number"},
        {with("/analysis/resamples", Json::parse("1e3")), "analysis.resamples: a whole number"},
        {with("/analysis/seed", -1), "analysis.seed: a whole number"},
        {with("/analysis/seed", 1.5), "analysis.seed: a whole number"},
        {with("/analysis/level", 1), "analysis.level: between 0.5 and 1"},
        {with("/analysis/level", 0.49), "analysis.level: between 0.5 and 1"},
        {with("/analysis/level", "0.95"), "analysis.level: as 0.95"},
    };
    for (const auto& c : cases) {
        auto checked = check_protocol(c.protocol);
        ASSERT_FALSE(checked) << c.protocol.dump();
        // The full message is compared, unlike a prefix test, so any change of wording fails here.
        EXPECT_EQ(checked.error(), c.message) << c.protocol.dump();
    }
}

TEST(StudyProtocol, PassesTheBoundsAndKeepsTheProtocolAsGiven) {
    Json extra = sample_protocol();
    extra["notes"] = "kept";
    // The values on the edge that must pass: both ends of resamples, seed 0 and level 0.5. A study
    // name of one space, an empty hypothesis and an empty condition name are accepted, and so are
    // flags that are not an object.
    const Json cases[] = {
        with("/study", " "),
        with("/hypotheses", Json::array({""})),
        with("/analysis/resamples", 100),
        with("/analysis/resamples", 1000000),
        with("/analysis/seed", 0),
        with("/analysis/level", 0.5),
        with("/conditions/1/flags", true),
        with("/conditions/1/flags", Json::array()),
        with("/conditions/1/flags", Json::parse(R"({"taste": true, "novelty": false})")),
        with("/conditions/1/name", ""),
        extra,
    };
    for (const Json& p : cases) {
        Json given = p;
        auto checked = check_protocol(given);
        ASSERT_TRUE(checked) << given.dump() << ": " << checked.error();
        // Comparing the texts shows that nothing is reordered, filled in or dropped, including the
        // unknown member "notes".
        EXPECT_EQ(checked->dump(), given.dump());
    }
}

TEST(StudyProtocol, MeasureAndFlagTables) {
    const auto names = measure_names();
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names.front(), "quality");
    EXPECT_EQ(names.back(), "convergence");
    EXPECT_TRUE(is_measure_name("novelty"));
    EXPECT_FALSE(is_measure_name("Novelty"));
    const auto flags = feature_names();
    ASSERT_EQ(flags.size(), 11u);
    EXPECT_EQ(flags.front(), "critique");
    EXPECT_EQ(flags.back(), "convergence");
}

TEST(StudyProtocol, SealRequests) {
    // These compare exact text, so both the members and their order are fixed.
    EXPECT_EQ(protocol_seal_request().dump(), R"({"study_protocol":1})");
    EXPECT_EQ(record_seal_request("abc", "did:key:z1").dump(), R"({"study_record":"abc","participant":"did:key:z1"})");
}

// The condition by the hash of "{digest}|{participant}", computed here byte for byte.
std::size_t expected_index(const std::string& digest, const std::string& participant, std::size_t n) {
    Blake3 h;
    h.update(digest + "|" + participant);
    const Digest32 d = h.finish();
    std::uint64_t word = 0;
    // Byte 0 becomes the lowest byte of the word. The cast comes before the shift so that byte 7
    // can move up 56 bits within a 64-bit value.
    for (std::size_t i = 0; i < 8; ++i) word |= static_cast<std::uint64_t>(d[i]) << (8 * i);
    // The remainder picks the index: a word of 10 with four conditions gives 2.
    return static_cast<std::size_t>(word % n);
}

TEST(StudyAssignment, FollowsTheHashOfDigestAndParticipant) {
    Json protocol = sample_protocol();
    // Two conditions are added to the sample's two. The third has flags that are not an object and
    // the fourth has none, to cover how flags are handed back.
    protocol["conditions"].push_back(Json::parse(R"({"name": "third", "flags": true})"));
    protocol["conditions"].push_back(Json::parse(R"({"name": "fourth"})"));
    // An arbitrary text of digest length; assign_condition uses the digest it is given, so the
    // protocol need not be sealed first.
    const std::string digest(64, 'a');
    int seen[4] = {0, 0, 0, 0};
    for (int i = 0; i < 64; ++i) {
        const std::string participant = "did:key:z" + std::to_string(i);
        auto answer = assign_condition(protocol, digest, participant);
        ASSERT_TRUE(answer);
        const std::size_t k = expected_index(digest, participant, 4);
        ++seen[k];
        EXPECT_EQ((*answer)["condition"], protocol["conditions"][k]["name"]);
        // A missing flags member is expected back as an empty object. The conditional yields a
        // temporary, which the const reference keeps alive until the end of this round.
        const Json& flags = protocol["conditions"][k].contains("flags") ? protocol["conditions"][k]["flags"] : Json::object();
        EXPECT_EQ((*answer)["flags"], flags);
        EXPECT_EQ(answer->dump(), assign_condition(protocol, digest, participant)->dump());
    }
    // Each condition must be reached at least once in the 64 participants; the inputs are fixed,
    // so the outcome does not vary between runs.
    for (int k : seen) EXPECT_GT(k, 0);
}

TEST(StudyAssignment, DigestComesFirstAndCaseMatters) {
    const Json protocol = sample_protocol();
    // Over many pairs, swapping the two parts or the case changes some assignments.
    int swapped = 0, cased = 0;
    for (int i = 0; i < 32; ++i) {
        const std::string d = "d" + std::to_string(i), p = "did:key:zAb" + std::to_string(i);
        const auto a = (*assign_condition(protocol, d, p))["condition"];
        // Adds 1 when the condition differs. With two conditions a changed hash can still land on
        // the same one, so the test asks for some differences over 32 pairs and not for one in
        // each.
        swapped += a != (*assign_condition(protocol, p, d))["condition"];
        // Only the letter A changes to a, so a difference here means the participant is hashed
        // without folding case.
        cased += a != (*assign_condition(protocol, d, "did:key:zab" + std::to_string(i)))["condition"];
        EXPECT_EQ(a, protocol["conditions"][expected_index(d, p, 2)]["name"]);
    }
    EXPECT_GT(swapped, 0);
    EXPECT_GT(cased, 0);
    // Without conditions there is nothing to choose from, and the call returns an error.
    EXPECT_FALSE(assign_condition(Json::object(), "d", "p"));
}

}  // namespace
}  // namespace vop::study
