// The answers of the course's commands: the course for a locale, a lesson, a check and a hint.
#include <gtest/gtest.h>

#include "course/lessons.hpp"
#include "course/requests.hpp"
#include "course_support.hpp"

namespace vop::course {
namespace {

// Tests that check a program run it through the engine, so the services must be in place before
// the first of them.
class CourseRequests : public ::testing::Test {
protected:
    // Being static and under this name, it is run by GoogleTest once before the first test of the
    // suite, not before each one.
    static void SetUpTestSuite() { test::install_course_job_services(); }
};

// A right answer to first-circuit: the qubit starts as 0, x flips it, and the measured bit is 1
// with certainty, which is the distribution the lesson asks for.
const std::string first_x =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[1] c;\nx q[0];\nc = measure q;\n";
// The same program with a comment where the gate belongs, so it measures 0 and fails the check. It
// must also match the lesson's own starter exactly, as the Lessons test compares the two.
const std::string first_starter =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[1] c;\n// your gate here\nc = measure q;\n";

// Lists the names in the order the object holds them. Json keeps members as they were written, so
// comparing these lists pins the order of a reply as well as its members.
std::vector<std::string> member_names(const Json& object) {
    std::vector<std::string> names;
    for (const auto& [name, value] : object.items()) names.push_back(name);
    return names;
}

// Asks with a regional locale, en-GB, and expects plain English. Most of the values are the
// shipped texts word for word, so editing those means editing this test.
TEST_F(CourseRequests, TheCourseInEnglish) {
    const std::string text = course_reply("en-GB");
    // Checks that the reply is written compactly, with no space after the colon of a member. The
    // titles contain spaces, so the first half cannot hold and the second half decides.
    EXPECT_EQ(text.find(' ', 0) == std::string::npos || text.find("\": ") == std::string::npos, true);
    const Json course = Json::parse(text);
    // The English course has no `translation` member. The Chinese one adds it at the end.
    EXPECT_EQ(member_names(course), (std::vector<std::string>{"schema", "id", "locale", "locales", "title", "summary",
                                                              "lessons", "units", "companions", "kept"}));
    EXPECT_EQ(course["schema"], "vop.rodavar.course/1");
    EXPECT_EQ(course["id"], "circuits");
    EXPECT_EQ(course["locale"], "en");
    EXPECT_EQ(course["title"], "Rodavar circuits, checked");
    // At this level `lessons` is a count, while inside each unit it is a list.
    EXPECT_EQ(course["lessons"], 21);
    EXPECT_EQ(course["kept"], "Your progress is kept only on this device, and nothing is sent anywhere.");
    ASSERT_EQ(course["units"].size(), 8u);
    // Numbers run on across units: the first unit has lessons 1 and 2, so this one starts at 3.
    EXPECT_EQ(course["units"][1], Json::parse(R"({"id":"superposition","title":"Superposition","lessons":[
        {"id":"superposition","number":3,"title":"Superposition"},
        {"id":"uniform","number":4,"title":"Every outcome at once"},
        {"id":"rotation","number":5,"title":"Probabilities other than one half"}]})"));
    const Json& last = course["units"][7]["lessons"];
    // The last unit holds lessons 19 to 21, which leaves 18 for the seven units before it.
    EXPECT_EQ(last[0]["id"], "toffoli");
    EXPECT_EQ(last[0]["number"], 19);
    EXPECT_EQ(last[2]["id"], "estimate");
    EXPECT_EQ(last[2]["number"], 21);
    ASSERT_EQ(course["companions"].size(), 1u);
    EXPECT_EQ(course["companions"][0]["id"], "reconsidered");
    EXPECT_EQ(course["companions"][0]["modules"].size(), 7u);
    EXPECT_EQ(course["companions"][0]["url"].get<std::string>().rfind("https://", 0), 0u);
    // An unknown locale and an empty one both fall back to English, and the whole reply is the
    // same text, not just the same values.
    for (const char* other : {"fr", ""}) EXPECT_EQ(course_reply(other), text) << other;
}

// A locale in the form of an environment variable, with an underscore and an encoding, must reach
// the same course as zh-Hans does.
TEST_F(CourseRequests, TheCourseInChinese) {
    const std::string text = course_reply("zh_CN.UTF-8");
    EXPECT_NE(text.find("纠缠"), std::string::npos);  // UTF-8, not escapes
    const Json course = Json::parse(text);
    EXPECT_EQ(course["locale"], "zh-CN");
    EXPECT_EQ(course["translation"], "machine-assisted: to be reviewed by a fluent reader before it is advertised");
    EXPECT_EQ(course["kept"], "你的进度只保存在这台设备上，不会发送到任何地方。");
    // Last in order, so the members before it keep the places they have in the English reply.
    EXPECT_EQ(member_names(course).back(), "translation");
    EXPECT_EQ(course_reply("zh-Hans"), text);
}

// Goes through lessons that differ in what they have: the first and the last, one whose cases
// carry the intents, one with a job, and one whose cases share an intent.
TEST_F(CourseRequests, Lessons) {
    auto first = build_lesson("first-circuit", "en");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(member_names(*first),
              (std::vector<std::string>{"id", "number", "of", "unit", "unit_title", "locale", "title", "task", "text",
                                        "starter", "hints", "intent", "cases", "job", "constraints", "requirements",
                                        "previous", "next"}));
    EXPECT_EQ((*first)["number"], 1);
    // The first lesson has no previous one and the last has no next. The member stays in the reply
    // as null and is not left out.
    EXPECT_EQ((*first)["previous"], nullptr);
    EXPECT_EQ((*first)["starter"], first_starter);
    // The tolerance of 1e-9 is given as a number but not mentioned in the sentence. The wider 0.02
    // of the noise lesson, below, is put into words.
    EXPECT_EQ((*first)["intent"], Json::parse(R"([{"kind":"distribution","distribution":{"1":1.0},"tolerance":1e-9,
        "text":"the exact distribution of the measured bits: 1 with probability 1"}])"));
    // An exercise without a job or cases still answers with both members, as an empty object and
    // an empty list, so a reader of the reply need not test for them.
    EXPECT_EQ((*first)["job"], Json::object());
    EXPECT_EQ((*first)["cases"], Json::array());
    auto last = build_lesson("estimate", "en");
    ASSERT_TRUE(last);
    EXPECT_EQ((*last)["number"], 21);
    EXPECT_EQ((*last)["of"], 21);
    EXPECT_EQ((*last)["next"], nullptr);
    // Ids are matched with their case, and the message repeats the id as it was asked for.
    EXPECT_EQ(build_lesson("First-Circuit", "en").error(), "First-Circuit: no such lesson; `vop-quantum learn` lists them");

    auto syndrome = build_lesson("syndrome", "en");
    ASSERT_TRUE(syndrome);
    EXPECT_EQ((*syndrome)["number"], 18);
    EXPECT_EQ((*syndrome)["unit"], "error-correction");
    EXPECT_EQ((*syndrome)["unit_title"], "Error correction");
    // The exercise has no intent of its own, so the reply gives null here and the requirements are
    // made from the cases instead.
    EXPECT_EQ((*syndrome)["intent"], nullptr);
    EXPECT_EQ((*syndrome)["previous"], "bit-flip-code");
    EXPECT_EQ((*syndrome)["next"], "toffoli");
    const Json& requirements = (*syndrome)["requirements"];
    // The three cases give one line each and the fourth line names them all together. Further
    // lines may follow, hence at least 4, and the check keeps the indexes below in range.
    ASSERT_GE(requirements.size(), 4u);
    EXPECT_EQ(requirements[0], "a flip of q[0]: the exact distribution of the measured bits: 01 with probability 1");
    EXPECT_EQ(requirements[1], "a flip of q[1]: the exact distribution of the measured bits: 11 with probability 1");
    EXPECT_EQ(requirements[3], "in each case: a flip of q[0]; a flip of q[1]; a flip of q[2]");
    // The names of the cases are translated along with the sentences around them.
    auto zh = build_lesson("syndrome", "zh-Hans");
    ASSERT_TRUE(zh);
    EXPECT_EQ((*zh)["requirements"][0], "q[0] 被翻转: 被测比特的精确分布：01 的概率为 1");
    EXPECT_EQ((*zh)["requirements"][3], "在每种情况下：q[0] 被翻转；q[1] 被翻转；q[2] 被翻转");
    EXPECT_EQ((*zh)["translation"], "machine-assisted: to be reviewed by a fluent reader before it is advertised");

    auto noise = build_lesson("noise", "en");
    ASSERT_TRUE(noise);
    // The tolerance is part of the requirement here, and the noise of the lesson's job becomes a
    // requirement line of its own.
    EXPECT_EQ((*noise)["requirements"][0],
              "the exact distribution of the measured bits: 11 with probability 1, within a total variation distance of 0.02");
    EXPECT_EQ((*noise)["requirements"][1], "run under this noise: depolarizing_1q = 0.01, depolarizing_2q = 0.03");

    auto flips = build_lesson("bit-flip-code", "en");
    ASSERT_TRUE(flips);
    // A case that relies on the exercise's intent shows none, so a reader has to fall back to the
    // lesson's `intent`.
    EXPECT_FALSE((*flips)["cases"][0].contains("intent"));
    EXPECT_EQ((*flips)["cases"][0]["inputs"], Json::parse(R"({"err":0})"));
    // lesson_reply gives a failure of build_lesson as a JSON object with a single `error` member,
    // so a caller gets valid JSON either way.
    EXPECT_EQ(lesson_reply("nope", "en"), R"({"error":"nope: no such lesson; `vop-quantum learn` lists them"})");
}

// The reply is the check's document at the top level, with no wrapper around it. Both programs go
// through the real engine runner.
TEST_F(CourseRequests, CheckAnswersTheDocumentItself) {
    const Json passed = Json::parse(course_check_reply("first-circuit", first_x, "en", test::test_budget, engine_case_runner()));
    EXPECT_EQ(passed["schema"], "vop.rodavar.course-check/1");
    EXPECT_EQ(passed["passed"], true);
    EXPECT_EQ(member_names(passed), (std::vector<std::string>{"schema", "lesson", "locale", "passed", "level", "statement",
                                                              "cases", "constraints", "what_went_wrong", "pointer",
                                                              "measures", "engine"}));
    // The unchanged starter measures 0 where 1 is wanted, so exactly one thing is wrong, and it is
    // of the kind `distribution`.
    const Json starter =
        Json::parse(course_check_reply("first-circuit", first_starter, "en", test::test_budget, engine_case_runner()));
    EXPECT_EQ(starter["passed"], false);
    ASSERT_EQ(starter["what_went_wrong"].size(), 1u) << starter.dump();
    EXPECT_EQ(starter["what_went_wrong"][0]["kind"], "distribution");
    // The number in the statement is the length of what_went_wrong, here 1.
    EXPECT_EQ(starter["statement"], "Not yet: 1 thing(s) to look at under What went wrong?.");
    EXPECT_EQ(course_check_reply("nope", first_x, "en", test::test_budget, engine_case_runner()),
              R"({"error":"nope: no such lesson; `vop-quantum learn` lists them"})");
}

// A hint needs no program. When one is given it is also checked, and the reply then says whether
// it passed and where to look.
TEST_F(CourseRequests, Hints) {
    auto hint = [](std::uint32_t level, const std::string& program, const std::string& locale = "en") {
        return Json::parse(course_hint_reply("first-circuit", program, level, locale, test::test_budget, engine_case_runner()));
    };
    // Level 0 is raised to 1. The program is nothing but white space, which counts as none, so no
    // check is made and both `pointer` and `passed` are null.
    const Json zero = hint(0, "  \n ");
    EXPECT_EQ(zero["level"], 1);
    EXPECT_EQ(zero["more"], true);
    EXPECT_EQ(zero["label"], "Hint 1 of 2");
    EXPECT_EQ(zero["pointer"], nullptr);
    EXPECT_EQ(zero["passed"], nullptr);
    EXPECT_EQ(zero["hint"], "A measurement of |0⟩ always gives 0. What gate takes |0⟩ to |1⟩?");
    EXPECT_EQ(member_names(zero),
              (std::vector<std::string>{"lesson", "locale", "level", "of", "label", "hint", "more", "pointer", "passed"}));
    const Json two = hint(2, "");
    EXPECT_EQ(two["label"], "Hint 2 of 2");
    EXPECT_EQ(two["more"], false);
    // A level past the end is lowered to the last hint: 7 becomes 2 of 2, with the same text as
    // asking for 2.
    const Json seven = hint(7, "");
    EXPECT_EQ(seven["level"], 2);
    EXPECT_EQ(seven["of"], 2);
    EXPECT_EQ(seven["more"], false);
    EXPECT_EQ(seven["hint"], two["hint"]);
    // With a program that passes, the hint is still given and the pointer says there is nothing to
    // fix.
    const Json passing = hint(1, first_x);
    EXPECT_EQ(passing["passed"], true);
    EXPECT_EQ(passing["pointer"], "Nothing to fix: the check passes.");
    const Json zh = hint(1, "", "zh_CN.UTF-8");
    EXPECT_EQ(zh["locale"], "zh-CN");
    EXPECT_EQ(zh["label"], "提示 1/2");
    EXPECT_EQ(hint(1, "", "fr")["locale"], "en");
    // An unknown lesson is refused with the same document as the lesson and check replies give.
    EXPECT_EQ(course_hint_reply("nope", "", 1, "en", test::test_budget, engine_case_runner()),
              R"({"error":"nope: no such lesson; `vop-quantum learn` lists them"})");
}

}  // namespace
}  // namespace vop::course
