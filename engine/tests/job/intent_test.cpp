/*
 * Follows an intent from raw JSON to the point where it can be compared with a program.
 * read_intent judges one intent and gives its kind or a message; read_intents takes a single
 * intent or a list, adds the code to the message and, in a longer list, the position. Reading does
 * not know the program's width, so check_intent_outcomes compares bit string lengths as a later
 * step. wants_verdict looks only at the request and decides whether a verdict is asked for.
 */
#include "job/intent.hpp"

#include <gtest/gtest.h>

namespace vop::verdict {
namespace {

// Shared by the tests of read_intent and read_intents; the second uses it for refusals only.
struct ReadCase {
    const char* intent;
    const char* answer;  // the kind word, or the message
};

// Rows with several faults fix which message comes first. An unknown field is named before a
// misplaced alpha, and a value is judged before its bit string, so "0a" with the value "x"
// complains about the probability. Probabilities of -0.5 and 1.5 sum to 1 but are refused one by
// one before the sum is taken.
TEST(ReadIntent, KindsAndMessagesInOrder) {
    // Limits differ in kind: tolerance may be 0 or 1, while alpha must lie strictly between them.
    // Shots run from 1 to 1000000 and must be an integer in the JSON, so 5.0 is refused. A seed
    // may be as large as 2^64 - 1, but 1e3 parses as floating point and fails. The sum of a
    // distribution has a little slack: 1.0000000001 passes and 0.75 does not.
    const ReadCase cases[] = {
        {R"({"distribution": {"00": 0.5, "11": 0.5}})", "distribution"},
        {R"({"distribution": {"00": 0.5, "11": 0.5}, "tolerance": 0})", "distribution"},
        {R"({"distribution": {"00": 0.5, "11": 0.5}, "tolerance": 1})", "distribution"},
        {R"({"distribution": {"00": 0.5, "11": 0.5}, "tolerance": 1.5})",
         "\"tolerance\" is a total variation distance, 0 to 1"},
        {R"({"distribution": {"0": 1}, "tolerance": null})", "\"tolerance\" is a total variation distance, 0 to 1"},
        {R"({"distribution": {}})", "distribution: its probabilities sum to 0, not 1"},
        {R"({"distribution": {"0": 0.25, "1": 0.5}})", "distribution: its probabilities sum to 0.75, not 1"},
        {R"({"distribution": {"0": 0.5, "1": 0.5000000001}})", "distribution"},
        {R"({"distribution": {"00": 0.5, "11": "0.5"}})", "distribution: 11 takes a probability, 0 to 1"},
        {R"({"distribution": {"0": -0.5, "1": 1.5}})", "distribution: 0 takes a probability, 0 to 1"},
        {R"({"distribution": {"0a": 1}})", "distribution: 0a is not a bit string (the highest bit first)"},
        {R"({"distribution": {"": 1}})", "distribution:  is not a bit string (the highest bit first)"},
        {R"({"sampled": {"0a": "x"}})", "sampled: 0a takes a probability, 0 to 1"},
        {R"({"distribution": null})",
         "\"distribution\" is an object of bit strings and probabilities, as {\"00\": 0.5, \"11\": 0.5}"},
        {R"({"distribution": {"0": 1}, "sampled": {"0": 1}})",
         "an intent names one of distribution, equivalent, prepares or sampled"},
        {R"({"note": 1})", "an intent names one of distribution, equivalent, prepares or sampled"},
        {"[1]", "an intent is an object, as {\"distribution\": {...}} or {\"equivalent\": \"<the reference program>\"}"},
        {R"({"distribution": {"0": 1}, "alpha": 0.05})",
         "a distribution intent takes no alpha: only a sampled intent is a statistical test"},
        {R"({"equivalent": "x", "seed": 1, "test": "g_test"})",
         "a equivalent intent takes no test: only a sampled intent is a statistical test"},
        {R"({"distribution": {"0": 1}, "alpha": 0.05, "tol": 0})",
         "`tol` is not a field of an intent (distribution, equivalent, prepares, sampled, tolerance, test, alpha, "
         "shots, seed, require, note, name)"},
        {R"({"distribution": {"0": 1}, "require": "evidence"})", "\"require\" takes \"proof\""},
        {R"({"prepares": "x", "require": true})", "\"require\" takes \"proof\""},
        {R"({"distribution": {"0": 1}, "require": "proof", "note": [1], "name": null})", "distribution"},
        {R"({"prepares": "bell.qasm"})", "\"prepares\" is the reference program's text, not its file name (bell.qasm)"},
        {R"({"equivalent": "  dir/bell.qasm \n"})",
         "\"equivalent\" is the reference program's text, not its file name (dir/bell.qasm)"},
        {R"({"prepares": "bell.qasm;"})", "the reference does not read: line 1: unexpected character '.' [Q001]"},
        {R"({"prepares": 3})", "\"prepares\" is the reference program's text"},
        {R"({"equivalent": "OPENQASM 3.0;\nqubit q;\nh q;\n"})", "equivalent"},
        {R"({"equivalent": "OPENQASM 3.0;\nqubit q;\n", "tolerance": 0.1})", "a equivalent intent takes no tolerance"},
        {R"({"sampled": {"0": 1}, "tolerance": 0.1})",
         "a sampled intent takes no tolerance: its test and alpha say how close"},
        {R"({"sampled": {"0": 1}, "alpha": 0.05, "shots": 10})",
         "a sampled intent states its test: \"test\", one of chi_squared or g_test"},
        {R"({"sampled": {"0": 1}, "test": "z_test", "alpha": 0.05, "shots": 10})",
         "\"test\": z_test is not a test here; the tests are chi_squared and g_test"},
        {R"({"sampled": {"0": 1}, "test": "g_test", "alpha": 0, "shots": 10})",
         "a sampled intent states its significance level: \"alpha\", between 0 and 1, as 0.01"},
        {R"({"sampled": {"0": 1}, "test": "g_test", "alpha": 1, "shots": 10})",
         "a sampled intent states its significance level: \"alpha\", between 0 and 1, as 0.01"},
        {R"({"sampled": {"0": 1}, "test": "g_test", "alpha": 0.01})",
         "a sampled intent states its sample size: \"shots\", 1 to 1000000"},
        {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 1000000})", "sampled"},
        {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 1000001})",
         "a sampled intent states its sample size: \"shots\", 1 to 1000000"},
        {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 0})",
         "a sampled intent states its sample size: \"shots\", 1 to 1000000"},
        {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 5.0})",
         "a sampled intent states its sample size: \"shots\", 1 to 1000000"},
        {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": -3})",
         "a sampled intent states its sample size: \"shots\", 1 to 1000000"},
        {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 1, "seed": 0})", "sampled"},
        {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 1, "seed": 18446744073709551615})",
         "sampled"},
        {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 1, "seed": -1})",
         "\"seed\" is a whole number"},
        {R"({"sampled": {"0": 1}, "test": "chi_squared", "alpha": 0.05, "shots": 1, "seed": 1e3})",
         "\"seed\" is a whole number"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.intent);
        // A reference that looks like a file name is caught before it is parsed, even with spaces
        // or a line break around it. With a semicolon added, "bell.qasm;" goes to the parser and
        // comes back as a syntax error instead.
        auto kind = read_intent(Json::parse(c.intent));
        // Success and failure are folded into one string, so a case that goes the wrong way shows
        // the kind or message it gave.
        EXPECT_EQ(kind ? *kind : kind.error(), c.answer);
    }
}

TEST(ReadIntents, ListsAndCodes) {
    // The position counts from 1 and appears only when the list has more than one intent: the same
    // empty distribution is "intent 2: ..." in a pair but has no prefix alone, whether in a list
    // or not.
    const ReadCase cases[] = {
        {"[]", "\"intent\" is an empty list: give at least one intent [J020]"},
        {"7",
         "\"intent\" is an intent, as {\"distribution\": {\"00\": 0.5, \"11\": 0.5}}, {\"equivalent\": \"<the reference "
         "program>\"} or {\"sampled\": {...}, \"test\", \"alpha\", \"shots\"}, or a list of them [J020]"},
        {R"([{"distribution": {"0": 1}}, {"distribution": {}}])",
         "intent 2: distribution: its probabilities sum to 0, not 1 [J020]"},
        {R"([{"distribution": {}}])", "distribution: its probabilities sum to 0, not 1 [J020]"},
        {R"({"distribution": {}})", "distribution: its probabilities sum to 0, not 1 [J020]"},
        {R"({"prepares": "bell.qasm"})",
         "\"prepares\" is the reference program's text, not its file name (bell.qasm) [J020]"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.intent);
        auto intents = read_intents(Json::parse(c.intent));
        ASSERT_FALSE(intents);
        EXPECT_EQ(intents.error(), c.answer);
    }
    // Null means that no intent was given and reads as an empty list, while a literal [] is
    // refused in the table above.
    auto none = read_intents(nullptr);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    auto two = read_intents(Json::parse(R"([{"distribution": {"0": 1}}, {"prepares": "OPENQASM 3.0;\nqubit q;"}])"));
    ASSERT_TRUE(two) << two.error();
    ASSERT_EQ(two->size(), 2u);
    // The reference program is kept as the text that was given, not as something parsed from it.
    EXPECT_EQ((*two)[1].dump(), R"({"prepares":"OPENQASM 3.0;\nqubit q;"})");
    // A single object comes back as a list of one, so callers handle one shape.
    auto one = read_intents(Json::parse(R"({"distribution": {"0": 1}})"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 1u);
}

TEST(CheckIntentOutcomes, LengthAgainstTheProgramsBits) {
    // Reading accepts bit strings of different lengths, since the probabilities sum to 1 and no
    // width is known yet. Against 3 bits, "001" fits and "01" does not.
    auto one = read_intents(Json::parse(R"({"distribution": {"001": 0.5, "01": 0.5}})"));
    ASSERT_TRUE(one);
    auto checked = check_intent_outcomes(*one, 3);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), "distribution: 01 is not an outcome of the program's 3 bits (the highest bit first) [J020]");
    EXPECT_TRUE(check_intent_outcomes(*read_intents(Json::parse(R"({"distribution": {"001": 1}})")), 3));

    // Built by hand instead of read, so the entries need not be complete. The equivalent intent
    // has no outcomes to measure and is passed over, but it still counts for the position, which
    // makes the sampled one number 2.
    const std::vector<Intent> two{Json::parse(R"({"equivalent": "x"})"), Json::parse(R"({"sampled": {"1": 1}})")};
    auto second = check_intent_outcomes(two, 2);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "intent 2: sampled: 1 is not an outcome of the program's 2 bits (the highest bit first) [J020]");
    // Entries of the wrong shape are skipped without an error: the number 5 and a null
    // distribution hold no bit strings to measure.
    const std::vector<Intent> odd{Json(5), Json::parse(R"({"distribution": null})")};
    EXPECT_TRUE(check_intent_outcomes(odd, 1));
}

TEST(WantsVerdict, IntentOrVerdictTrue) {
    // An intent that is not null is enough, and so is a "verdict" that is the boolean true. The
    // number 1 and the string "true" do not count, a null intent is the same as none, and a
    // request that is an array asks for nothing even with such a member inside it.
    const std::pair<const char*, bool> cases[] = {
        {R"({"intent": {"distribution": {"0": 1}}})", true},
        {R"({"intent": null})", false},
        {R"({"intent": null, "verdict": true})", true},
        {R"({"verdict": false})", false},
        {R"({"verdict": 1})", false},
        {R"({"verdict": "true"})", false},
        {R"({})", false},
        {R"([{"verdict": true}])", false},
    };
    for (const auto& [request, wanted] : cases) {
        SCOPED_TRACE(request);
        EXPECT_EQ(wants_verdict(Json::parse(request)), wanted);
    }
}

}  // namespace
}  // namespace vop::verdict
