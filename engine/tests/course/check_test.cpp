// The course check on small exercises made here: its cases, its decision and statement, the
// findings of a verdict, the constraints measured on programs, and the critique's notes.
#include <gtest/gtest.h>

#include <cmath>

#include <map>

#include <complex>

#include "compile/program_text.hpp"
#include "course/check/constraints.hpp"
#include "course/check/feedback.hpp"
#include "course_support.hpp"
#include "equiv/critique/document.hpp"
#include "qasm/unroll.hpp"

namespace vop::course {
namespace {

// Shared by the tests that run the whole check. The tests of findings, constraints and notes
// further down call their functions directly and use plain TEST.
class CourseCheck : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the job services are in place before a
    // test uses the engine's own runner or checks a lesson.
    static void SetUpTestSuite() { test::install_course_job_services(); }
};

const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";

// A runner that answers one fixed verdict and keeps the requests it was given.
struct StubRunner {
    // Needs at least one entry, because the runner takes the last one when the calls outnumber the
    // list.
    std::vector<Json> verdicts;
    std::vector<Json> requests{};
    // The function it returns points back to this stub, so the stub must stay alive and in place
    // while the check runs.
    CaseRunner runner() {
        return [this](const Json& request, std::uint64_t) -> Result<Json> {
            requests.push_back(request);
            // The request is stored first, so size() is already 1 on the first call and picks
            // index 0. Past the end the last verdict repeats: with two verdicts, calls 1, 2 and 3
            // pick 0, 1 and 1.
            const Json verdict = verdicts[std::min(requests.size(), verdicts.size()) - 1];
            return Json{{"verdict", verdict}};
        };
    }
};

// A verdict for a program that was read and not refused, so level and holds are what drive the
// decision. holds is a Json so that a test can pass true, false or nullptr, the last for a check
// that came to no answer.
Json stub_verdict(const char* level, Json holds) {
    return Json{{"level", level}, {"holds", holds}, {"statement", "s"}, {"parsed", {{"ok", true}}},
                {"refusal", nullptr}, {"intent", Json::array()}};
}

// Fixes the second argument and the budget, so a test varies just the exercise, the program, the
// runner and the language.
Json check(const Json& exercise, const std::string& program, const CaseRunner& runner, const char* locale = "en") {
    return check_exercise_answer(exercise, "made", program, test::test_budget, locale, runner);
}

// The measured bit has to be 1 with certainty. x_program meets this, since x takes the qubit from
// 0 to 1 before the measurement.
const Json one_bit = Json::parse(R"({"intent": {"distribution": {"1": 1.0}}})");
const std::string x_program = head + "qubit[1] q;\nbit[1] c;\nx q[0];\nc = measure q;\n";

// A missing "cases" key means one run with no inputs and a null name. That differs from an empty
// list, which the next test covers.
TEST_F(CourseCheck, WithoutCasesOneUnnamedCase) {
    const Json doc = check(one_bit, x_program, engine_case_runner());
    ASSERT_EQ(doc["cases"].size(), 1u);
    EXPECT_EQ(doc["cases"][0]["name"], nullptr);
    EXPECT_EQ(doc["cases"][0]["inputs"], Json::object());
    EXPECT_EQ(doc["passed"], true);
    EXPECT_EQ(doc["level"], "proof");
    EXPECT_EQ(doc["statement"], "Passed: checked as proof, your program does what the exercise asks.");
    EXPECT_EQ(doc["measures"]["qubits"], 1);
    EXPECT_EQ(doc["engine"]["name"], "vop-quantum");
}

// With no case run there is nothing to show that the program is right, so the check must not pass
// by default. It reports one finding with the level refused, and measures is null.
TEST_F(CourseCheck, AnEmptyCaseListRunsNothing) {
    const Json exercise = Json::parse(R"({"intent": {"distribution": {"1": 1.0}}, "cases": []})");
    const Json doc = check(exercise, x_program, engine_case_runner());
    EXPECT_EQ(doc["cases"], Json::array());
    EXPECT_EQ(doc["level"], "refused");
    EXPECT_EQ(doc["passed"], false);
    EXPECT_EQ(doc["statement"], "Not yet: 1 thing(s) to look at under What went wrong?.");
    EXPECT_EQ(doc["pointer"], "Make the program smaller, or remove measurements in the middle, so that the engine can decide.");
    EXPECT_EQ(doc["measures"], nullptr);
}

TEST_F(CourseCheck, InputsAreBoundAsWholeNumbersInNameOrder) {
    const Json exercise = Json::parse(R"({"intent": {"distribution": {"0": 1.0}}, "cases": [
        {"inputs": {"b": 1, "a": 0}, "name": {"en": "first"}},
        {"inputs": {"a": 2.5, "b": "1"}, "name": "second"},
        {"inputs": {"a": 9223372036854775808, "b": 2.0}}]})");
    // One verdict is enough for three cases, since the stub repeats its last.
    StubRunner stub{{stub_verdict("proof", true)}};
    const std::string program = head + "input int a;\ninput int b;\nqubit q;\n";
    const Json doc = check(exercise, program, stub.runner());
    ASSERT_EQ(doc["cases"].size(), 3u);
    // The lesson writes b before a. dump() shows the order of the keys, so this comparison checks
    // the sorting as well as the values.
    EXPECT_EQ(doc["cases"][0]["inputs"].dump(), R"({"a":0,"b":1})");
    EXPECT_EQ(doc["cases"][0]["name"], "first");
    // Neither 2.5 nor the string "1" is a whole number in the JSON, so both are bound as 0 and the
    // case still runs.
    EXPECT_EQ(doc["cases"][1]["inputs"].dump(), R"({"a":0,"b":0})");
    // A name may be a plain string or a table by language; both come out as one string.
    EXPECT_EQ(doc["cases"][1]["name"], "second");
    // 9223372036854775808 is 2^63, one past the largest signed 64-bit value, and 2.0 is written as
    // a fraction although its value is whole. Both become 0.
    EXPECT_EQ(doc["cases"][2]["inputs"].dump(), R"({"a":0,"b":0})");
    EXPECT_EQ(doc["cases"][2]["name"], nullptr);
    EXPECT_EQ(doc["passed"], true);
}

// A case's inputs as the lesson's JSON holds them reach the words that name the case, in
// name order and bound as the run binds them.
TEST_F(CourseCheck, ACaseIsNamedByItsInputsAsTheLessonWritesThem) {
    const Json exercise = Json::parse(R"({"intent": {"distribution": {"0": 1.0}}, "cases": [
        {"inputs": {"b": 1, "a": 0}}, {"inputs": {"b": 2.5, "a": 7}}]})");
    // The verdict has a code and no line, and the cases have no names, so the message can tell the
    // two cases apart only by their inputs. The 2.5 given for b shows up as the bound value, b =
    // 0.
    const Json unread = Json{{"parsed", {{"ok", false}, {"code", "Q100"}}}, {"refusal", nullptr}};
    const std::string program = head + "input int a;\ninput int b;\nqubit q;\n";
    for (const auto& [locale, texts] : std::map<std::string, std::vector<std::string>>{
             {"en", {"The engine did not read your program at a = 0, b = 1: code Q100.",
                     "The engine did not read your program at a = 7, b = 0: code Q100."}},
             {"zh-CN", {"在 a = 0, b = 1 下，引擎没有读取你的程序：代码 Q100。", "在 a = 7, b = 0 下，引擎没有读取你的程序：代码 Q100。"}}}) {
        StubRunner stub{{unread}};
        const Json doc = check(exercise, program, stub.runner(), locale.c_str());
        ASSERT_EQ(doc["what_went_wrong"].size(), 2u) << doc["what_went_wrong"].dump();
        for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(doc["what_went_wrong"][i]["text"], texts[i]) << locale << i;
    }
}

// The verdicts do not matter here: the test looks at the requests the stub kept. The shots come
// from the exercise's job, while the seed is added although the exercise gives none.
TEST_F(CourseCheck, TheJobKeepsItsShotsAndGetsSeedOne) {
    const Json exercise = Json::parse(R"({"intent": {"distribution": {"1": 1.0}}, "job": {"shots": 1000}})");
    StubRunner stub{{stub_verdict("proof", true)}};
    (void)check(exercise, x_program, stub.runner());
    ASSERT_EQ(stub.requests.size(), 1u);
    EXPECT_EQ(stub.requests[0]["shots"], 1000);
    EXPECT_EQ(stub.requests[0]["seed"], 1);
    EXPECT_EQ(stub.requests[0]["intent"], one_bit["intent"]);
    StubRunner plain{{stub_verdict("proof", true)}};
    (void)check(one_bit, x_program, plain.runner());
    // Without a job in the exercise the request still carries a number of shots, 16.
    EXPECT_EQ(plain.requests[0]["shots"], 16);
}

// A program that cannot be read does not cut the case list short: each of the two cases keeps its
// own record and its own finding.
TEST_F(CourseCheck, AProgramThatDoesNotReadIsRefusedInEveryCase) {
    const Json exercise = Json::parse(R"({"intent": {"distribution": {"1": 1.0}},
        "cases": [{"inputs": {}, "name": {"en": "one"}}, {"inputs": {}, "name": {"en": "two"}}]})");
    const Json doc = check(exercise, head + "qubit q;\nnot q;\n", engine_case_runner());
    ASSERT_EQ(doc["cases"].size(), 2u);
    for (const Json& one : doc["cases"]) {
        const Json& parsed = one["verdict"]["parsed"];
        EXPECT_EQ(parsed["ok"], false);
        // rfind from position 0 can match only at the start, so this tests a prefix and leaves the
        // rest of the reader's message free.
        EXPECT_EQ(parsed["text"].get<std::string>().rfind("line 4: ", 0), 0u) << parsed.dump();
        EXPECT_EQ(one["passed"], false);
    }
    EXPECT_EQ(doc["passed"], false);
    ASSERT_EQ(doc["what_went_wrong"].size(), 2u);
    const Json& first = doc["what_went_wrong"][0];
    EXPECT_EQ(first["kind"], "refused");
    EXPECT_EQ(first["case"], 0);
    EXPECT_EQ(first["lines"], Json::array({4}));
    // The prefix stops after the Q, so the test does not depend on which reader code is given.
    EXPECT_EQ(first["text"].get<std::string>().rfind("With one: The engine did not read your program: line 4, code Q", 0), 0u);
    EXPECT_EQ(doc["pointer"], "Try the case one first. Start at line 4: that is where the reader stops.");
}

TEST_F(CourseCheck, TheDecisionAndItsStatement) {
    const Json two_cases = Json::parse(R"({"intent": {"distribution": {"1": 1.0}},
        "cases": [{"inputs": {}, "name": {"en": "a"}}, {"inputs": {}, "name": {"en": "b"}}]})");
    {
        // holds is true, yet a program that was merely executed does not pass. The levels that
        // pass in this test are proof and evidence.
        StubRunner stub{{stub_verdict("executed", true)}};
        const Json doc = check(one_bit, x_program, stub.runner());
        EXPECT_EQ(doc["passed"], false);
        EXPECT_EQ(doc["level"], "executed");
        EXPECT_EQ(doc["statement"], "Not yet: 1 thing(s) to look at under What went wrong?.");
    }
    {
        // The two cases differ in level and the document reports the weaker one: proof with
        // evidence gives evidence.
        StubRunner stub{{stub_verdict("proof", true), stub_verdict("evidence", true)}};
        const Json doc = check(two_cases, x_program, stub.runner());
        EXPECT_EQ(doc["passed"], true);
        EXPECT_EQ(doc["level"], "evidence");
        EXPECT_EQ(doc["statement"], "Passed: checked as evidence, your program does what the exercise asks.");
        EXPECT_EQ(doc["pointer"], "Nothing to fix: the check passes.");
    }
    {
        // A null holds in one case keeps the exercise from passing even though the other case is
        // proved. Nothing was found against the program, so the statement says not decided and not
        // "not yet".
        StubRunner stub{{stub_verdict("proof", true), stub_verdict("evidence", nullptr)}};
        const Json doc = check(two_cases, x_program, stub.runner());
        EXPECT_EQ(doc["passed"], false);
        EXPECT_EQ(doc["statement"],
                  "Not decided: the engine could not check every case, so the exercise is not passed.");
        EXPECT_EQ(doc["pointer"],
                  "Make the program smaller, or remove measurements in the middle, so that the engine can decide.");
    }
    {
        // Three things found: a failing distribution and two constraints.
        const Json exercise = Json::parse(R"({"intent": {"distribution": {"1": 1.0}},
            "constraints": {"allow": ["x"], "counts": {"h": {"max": 0}}}})");
        // The h gate causes all three findings: it gives 0 and 1 equally often where 1 is asked
        // for, it is not in the allowed list, and its count of 1 is over the maximum of 0. The
        // distribution comes first in the list, and the pointer follows it.
        const Json doc = check(exercise, head + "qubit[1] q;\nbit[1] c;\nh q[0];\nc = measure q;\n", engine_case_runner());
        EXPECT_EQ(doc["statement"], "Not yet: 3 thing(s) to look at under What went wrong?.");
        EXPECT_EQ(doc["what_went_wrong"][0]["kind"], "distribution");
        EXPECT_EQ(doc["pointer"],
                  "Look first at the outcome 0: that is where your program is furthest from what is asked.");
    }
    {
        // A locale in the system's form, with an underscore and an encoding, is brought to the tag
        // zh-CN before the texts are chosen.
        const Json doc = check(one_bit, x_program, engine_case_runner(), "zh_CN.UTF-8");
        EXPECT_EQ(doc["locale"], "zh-CN");
        EXPECT_EQ(doc["pointer"], "无需修改：检查通过。");
    }
}

// Here the runner gives an error and no verdict at all. The check must still return a full
// document, with a verdict in the case that carries the error's words.
TEST_F(CourseCheck, AJobThatFailsGivesTheFailedJobsVerdict) {
    const CaseRunner failing = [](const Json&, std::uint64_t) -> Result<Json> {
        return fail("the job's process ended without an answer");
    };
    const Json doc = check(one_bit, x_program, failing);
    EXPECT_EQ(doc["passed"], false);
    const Json& verdict = doc["cases"][0]["verdict"];
    // Searches the whole dumped verdict, so the test does not tie the message to one field.
    EXPECT_NE(verdict.dump().find("the job's process ended without an answer"), std::string::npos) << verdict.dump();
}

// A run that is cancelled or dies decides nothing: the exercise is undecided with the reason,
// never the learner's fault and never "code ?"; one the engine refuses with a code stays "not run".
TEST_F(CourseCheck, ACancelledOrFailedRunLeavesTheExerciseUndecided) {
    struct Case {
        const char* message;
        const char* locale;
        const char* statement;
        const char* kind;
        const char* text;
        const char* pointer;
    };
    // The error's message selects the wording. A bare "cancelled" is translated and gets the
    // advice to check again; another message is quoted in the text; a code in brackets at the end,
    // as in [J011], is taken out and reported as a program that was read but not run.
    const Case cases[] = {
        {"cancelled", "en", "Not decided: the engine could not check every case, so the exercise is not passed.",
         "undecided", "The engine did not finish this check (cancelled), so it decides nothing about your program.",
         "The check was cancelled before it ended: check again to have it decided."},
        {"cancelled", "zh-CN", "未判定：引擎无法检查每一种情况，所以练习没有通过。", "undecided",
         "引擎没有完成这项检查（已取消），因此它对你的程序没有作出判定。",
         "这项检查在完成之前被取消了：再检查一次即可得到判定。"},
        {"the job's process ended without an answer (exit code: 9)", "en",
         "Not decided: the engine could not check every case, so the exercise is not passed.", "undecided",
         "The engine did not finish this check (the job's process ended without an answer (exit code: 9)), so it "
         "decides nothing about your program.",
         "Make the program smaller, or remove measurements in the middle, so that the engine can decide."},
        // No method here takes a job this size: nothing against the program either.
        {"the program needs more memory than this computer has [J011]", "en",
         "Not decided: the engine could not check every case, so the exercise is not passed.", "undecided",
         "The engine read your program but did not run it: code J011.",
         "Make the program smaller, or remove measurements in the middle, so that the engine can decide."},
    };
    for (const Case& c : cases) {
        // Captures the row by reference, which is sound because the runner is used only within
        // this turn of the loop.
        const CaseRunner failing = [&](const Json&, std::uint64_t) -> Result<Json> { return fail(c.message); };
        const Json doc = check(one_bit, x_program, failing, c.locale);
        EXPECT_EQ(doc["passed"], false) << c.message;
        if (c.statement != nullptr) { EXPECT_EQ(doc["statement"], c.statement) << c.message; }
        ASSERT_EQ(doc["what_went_wrong"].size(), 1u) << doc["what_went_wrong"].dump();
        EXPECT_EQ(doc["what_went_wrong"][0]["kind"], c.kind);
        EXPECT_EQ(doc["what_went_wrong"][0]["text"], c.text);
        EXPECT_EQ(doc["pointer"], c.pointer);
        EXPECT_EQ(doc.dump().find("code ?"), std::string::npos) << c.message;
    }
}

// ---- the findings of one verdict ----

TEST(CourseFeedback, WhatAVerdictSays) {
    // The empty braces leave the case index unset. A verdict that was read, not refused and has no
    // failing intent gives no findings.
    EXPECT_TRUE(verdict_feedback(Json::parse(R"({"parsed": {"ok": true}, "refusal": null, "intent": []})"), {}, "en").empty());

    // The line appears three times: in the text, in the pointer and in the list of lines. The
    // reader's own words go to engine and stay out of the text.
    auto refused = verdict_feedback(Json::parse(R"({"parsed": {"ok": false, "line": 3, "code": "Q003", "text": "t"}})"), {}, "en");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text, "The engine did not read your program: line 3, code Q003.");
    EXPECT_EQ(refused[0].pointer, "Start at line 3: that is where the reader stops.");
    EXPECT_EQ(refused[0].lines, (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(refused[0].engine, "t");

    // A line has to be a whole number that is not negative. 2.5 and -1 are dropped, so the text
    // and the pointer use their forms without a line and the list of lines stays empty.
    for (const char* line : {"2.5", "-1"}) {
        // The last argument names the case by its inputs, and the text places it after "your
        // program".
        auto no_line = verdict_feedback(Json::parse(std::string(R"({"parsed": {"ok": false, "code": "Q100", "line": )") + line + "}}"),
                                        1, "en", "err = 2");
        ASSERT_EQ(no_line.size(), 1u);
        EXPECT_EQ(no_line[0].text, "The engine did not read your program at err = 2: code Q100.");
        EXPECT_EQ(no_line[0].pointer, "Start with the reader's message: the program does not read yet.");
        EXPECT_TRUE(no_line[0].lines.empty());
        EXPECT_EQ(no_line[0].case_index, 1u);
    }
    // A verdict that is a JSON string has no fields to look up. It is treated as a program that
    // was not read, with ? where the code would stand.
    EXPECT_EQ(verdict_feedback(Json("text"), {}, "en")[0].text, "The engine did not read your program: code ?.");
    EXPECT_EQ(verdict_feedback(Json("text"), {}, "zh-CN")[0].text, "引擎没有读取你的程序：代码 ?。");

    // The refusal is reported alone. The failing distribution in the same verdict adds no second
    // finding, because a program that did not run says nothing about its outcomes.
    auto not_run = verdict_feedback(Json::parse(R"({"parsed": {"ok": true}, "refusal": {"code": "J010", "message": ""},
        "intent": [{"kind": "distribution", "outcome": "fails"}]})"), {}, "en");
    ASSERT_EQ(not_run.size(), 1u);
    EXPECT_EQ(not_run[0].kind, "not_run");
    EXPECT_EQ(not_run[0].text, "The engine read your program but did not run it: code J010.");
    // An empty refusal message is kept as empty text. An empty "why" on an intent, checked below,
    // leaves engine unset instead.
    EXPECT_EQ(not_run[0].engine, "");

    auto intents = verdict_feedback(Json::parse(R"({"parsed": {"ok": true}, "intent": [
        {"kind": "unknown", "outcome": "holds"},
        {"kind": "distribution", "outcome": "unchecked", "why": ""},
        {"kind": "distribution", "outcome": "fails", "distance": 0.5, "tolerance": 0.0001},
        {"kind": "equivalent", "outcome": "fails", "why": "on |01 the two differ"},
        {"kind": "equivalent", "outcome": "fails", "why": "the input |001⟩ goes to |011⟩, |a⟩ stays"},
        {"kind": "sampled", "outcome": "fails"},
        {"kind": "prepares", "outcome": "fails"}]})"), {}, "en");
    // Seven intents go in and the one that holds gives no finding, so intents[i] belongs to entry
    // i + 1 of the list, counting from 0.
    ASSERT_EQ(intents.size(), 6u);
    EXPECT_EQ(intents[0].kind, "unchecked");
    EXPECT_FALSE(intents[0].engine.has_value());
    // 0.5 is written plainly, while a small figure such as 0.0001 takes the form 1.00e-4.
    EXPECT_EQ(intents[1].text, "The distribution of your measured bits is 0.5 from the one asked for, past the tolerance 1.00e-4.");
    // This intent has no largest_gaps, so there is no outcome to name and its place in the
    // sentence stays empty.
    EXPECT_EQ(intents[1].pointer, "Look first at the outcome : that is where your program is furthest from what is asked.");
    // "|01" has no closing ⟩, so no input can be read from it and the general advice is given.
    EXPECT_EQ(intents[2].pointer, "Compare what your program does to each input with what the task describes.");
    // The engine writes qubit 0 first; the course the highest qubit first.
    EXPECT_EQ(intents[3].pointer,
              "Follow the input |100⟩ through your program and through what the task describes: that is where they part.");
    // Labels made of 0 and 1 are reversed, so |001⟩ becomes |100⟩ and |011⟩ becomes |110⟩. |a⟩ is
    // not a basis state and stays as written.
    EXPECT_EQ(intents[3].engine, "the input |100⟩ goes to |110⟩, |a⟩ stays");
    EXPECT_EQ(intents[4].text, "The samples of your program are not consistent with the distribution asked for.");
    EXPECT_EQ(intents[5].pointer, "Write out the state your program prepares, amplitude by amplitude, and compare it with the task.");

    // Whole figures such as a distance of 1 or a tolerance of 0 are written without decimals, and
    // the gaps are joined by semicolons in the order of the list.
    const Json gaps = Json::parse(R"({"parsed": {"ok": true}, "intent": [{"kind": "distribution", "outcome": "fails",
        "distance": 1, "tolerance": 0, "largest_gaps": [{"outcome": "0", "program": 1, "intent": 0},
        {"outcome": "1", "program": 0, "intent": 1}]}]})");
    EXPECT_EQ(verdict_feedback(gaps, {}, "en")[0].text,
              "The distribution of your measured bits is 1 from the one asked for, past the tolerance 0. "
              "0: your program gives 1, the exercise asks for 0; 1: your program gives 0, the exercise asks for 1");
    // A gap the rounding would hide keeps the digits that tell the figures apart.
    const Json close = Json::parse(R"({"parsed": {"ok": true}, "intent": [{"kind": "distribution", "outcome": "fails",
        "distance": 2.5e-5, "tolerance": 1e-9, "largest_gaps": [{"outcome": "1", "program": 0.999975, "intent": 1},
        {"outcome": "0", "program": 0.25, "intent": 0.5}]}]})");
    EXPECT_EQ(verdict_feedback(close, {}, "en")[0].text,
              "The distribution of your measured bits is 2.50e-5 from the one asked for, past the tolerance 1.00e-9. "
              "1: your program gives 0.999975, the exercise asks for 1; 0: your program gives 0.25, the exercise asks for 0.5");
    // Rounding noise is no gap, and the figures show the digits the tolerance needs.
    const Json noise = Json::parse(R"({"parsed": {"ok": true}, "intent": [{"kind": "distribution", "outcome": "fails",
        "distance": 0.25, "tolerance": 0.0001, "largest_gaps": [{"outcome": "11", "program": 0.25, "intent": 0.5},
        {"outcome": "00", "program": 0.5000000000000001, "intent": 0.5}, {"outcome": "01", "program": 1.33e-32, "intent": 0}]}]})");
    // 0.5000000000000001 is about 1e-16 away from 0.5, and 1.33e-32 is as good as 0. Both
    // differences lie far below the tolerance of 0.0001, so the outcomes 00 and 01 are left out of
    // the sentence.
    EXPECT_EQ(verdict_feedback(noise, {}, "en")[0].text,
              "The distribution of your measured bits is 0.25 from the one asked for, past the tolerance 1.00e-4. "
              "11: your program gives 0.25, the exercise asks for 0.5");
    const std::string zh = verdict_feedback(gaps, {}, "zh-CN")[0].text;
    // The fragment spans the end of one gap and the start of the next, so it also checks the
    // full-width semicolon that joins them in Chinese.
    EXPECT_NE(zh.find("练习要求 0；1："), std::string::npos) << zh;
}

// Right answers with measurements in the middle or resets are decided from their exact
// distribution; a near miss keeps the digits that show its gap.
TEST_F(CourseCheck, FirstCircuitAnswersThatBranch) {
    // Both programs end in 1 on every path. In the first, a measured 1 stays 1 and a measured 0 is
    // flipped by x; in the second, reset gives 0 and x makes it 1.
    for (const char* body : {"h q[0];\nc[0] = measure q[0];\nif (c[0] == 0) x q[0];\nc = measure q;\n",
                             "h q[0];\nreset q[0];\nx q[0];\nc = measure q;\n"}) {
        const Json doc = test::check_lesson("first-circuit", head + "qubit[1] q;\nbit[1] c;\n" + body);
        EXPECT_EQ(doc["passed"], true) << body << doc["what_went_wrong"].dump();
        EXPECT_EQ(doc["level"], "proof");
    }
    // The chance of measuring 1 after rx(pi - 0.01) is sin²((pi - 0.01)/2) = cos²(0.005), about
    // 0.9999750002. Rounded to a few digits it would read as 1, the very figure it is compared
    // with.
    const Json near = test::check_lesson("first-circuit", head + "qubit[1] q;\nbit[1] c;\nrx(pi - 0.01) q[0];\nc = measure q;\n");
    EXPECT_EQ(near["passed"], false);
    const std::string text = near["what_went_wrong"][0]["text"];
    EXPECT_NE(text.find("1: your program gives 0.9999750002, the exercise asks for 1"), std::string::npos) << text;
    // An empty text has no line to point at, so the message gives the code alone.
    const Json empty = test::check_lesson("first-circuit", "");
    EXPECT_EQ(empty["what_went_wrong"][0]["text"], "The engine did not read your program: code Q100.");
}

// ---- pointers checked against the unitaries ----

// A plain dense simulator of the few gates these programs use: amplitude index bit q is qubit q.
using Amplitudes = std::vector<std::complex<double>>;

// Applies one statement to psi. It cuts the gate name, the angle and the qubit indexes out of the
// text, builds the new amplitudes in a second vector and then replaces the old state.
void apply_line(Amplitudes& psi, std::string line) {
    const double pi = std::acos(-1.0);
    // Without the spaces, "cp(pi/2) q[1], q[0]" becomes "cp(pi/2)q[1],q[0]", so the name ends
    // directly at the bracket or at the first "q[".
    std::erase(line, ' ');
    // Headers, comments, the register declaration and empty pieces change no amplitude. They have
    // to be left out here, since the code below takes whatever remains as a gate.
    if (line.empty() || line.rfind("//", 0) == 0 || line.rfind("OPENQASM", 0) == 0 || line.rfind("include", 0) == 0 ||
        line.rfind("qubit", 0) == 0) {
        return;
    }
    const std::size_t q_at = line.find("q[");
    // find returns npos, the largest size_t, when there is no bracket, so the minimum falls back
    // to the first operand. "hq[0]" gives h, and "cp(pi/2)q[1],q[0]" gives cp.
    const std::string name = line.substr(0, std::min(line.find('('), q_at));
    double angle = 0;
    if (const std::size_t open = line.find('('); open < q_at) {
        const std::string a = line.substr(open + 1, line.find(')') - open - 1);  // pi/2, -pi/4, ...
        const double sign = a.front() == '-' ? -1 : 1;
        const std::size_t slash = a.find('/');
        // The angle has to be pi, or pi over a number, with an optional minus in front: "-pi/4"
        // gives -1 · pi / 4, and "pi" is divided by 1.
        angle = sign * pi / (slash == std::string::npos ? 1.0 : std::stod(a.substr(slash + 1)));
    }
    std::vector<std::size_t> qs;
    // Collects the operands in written order, which matters below: for x, cx and ccx the last one
    // is the target.
    for (std::size_t at = line.find("q["); at != std::string::npos; at = line.find("q[", at + 1)) {
        qs.push_back(std::stoul(line.substr(at + 2)));
    }
    const std::complex<double> i(0, 1);
    const double r = 1 / std::sqrt(2.0);
    auto bit = [](std::size_t k, std::size_t q) { return (k >> q) & 1; };
    // A separate vector is needed because an entry may read two old amplitudes; writing into psi
    // would feed new values into later entries.
    Amplitudes out(psi.size());
    for (std::size_t k = 0; k < psi.size(); ++k) {
        if (name == "h") {
            const std::size_t other = k ^ (std::size_t{1} << qs[0]);
            // When the bit of k is 1, other is the index with that bit 0, so the minus sign falls
            // on psi[k]. Starting from |1⟩ this gives r at index 0 and -r at index 1.
            out[k] = bit(k, qs[0]) ? r * (psi[other] - psi[k]) : r * (psi[k] + psi[other]);
        } else if (name == "x" || name == "cx" || name == "ccx") {
            bool on = true;
            // All operands but the last are controls. For a plain x the loop has no turn, so on
            // stays true and the flip happens for every k.
            for (std::size_t c = 0; c + 1 < qs.size(); ++c) on = on && bit(k, qs[c]);
            // Each new amplitude is fetched from where it came. These gates undo themselves, so
            // the source of k is k with the target flipped: for ccx q[0], q[1], q[3], index 0011
            // takes from 1011.
            out[k] = psi[on ? k ^ (std::size_t{1} << qs.back()) : k];
        } else if (name == "swap") {
            // Equal bits leave the index alone; unequal bits are both flipped. Swapping qubits 0
            // and 2 makes index 001 take from 100.
            const std::size_t j = bit(k, qs[0]) == bit(k, qs[1]) ? k : k ^ (std::size_t{1} << qs[0]) ^ (std::size_t{1} << qs[1]);
            out[k] = psi[j];
        } else {
            // What remains are gates that only turn the phase of states whose operand bits are all
            // 1, so the order of operands does not matter for cp.
            const std::map<std::string, double> phases{{"z", pi}, {"s", pi / 2}, {"sdg", -pi / 2}, {"t", pi / 4},
                                                        {"tdg", -pi / 4}, {"cp", angle}};
            bool on = true;
            for (std::size_t q : qs) on = on && bit(k, q);
            // at() throws for a name that is not in the table, so a gate this simulator does not
            // know cannot be skipped unnoticed.
            out[k] = on ? psi[k] * std::exp(i * phases.at(name)) : psi[k];
        }
    }
    psi = std::move(out);
}

// Runs the program on one basis state of n qubits and returns the 2^n amplitudes. A statement is
// applied when its semicolon or newline is found, so the last one in the program needs its ending.
Amplitudes output_of(const std::string& program, std::size_t n, std::size_t input) {
    Amplitudes psi(std::size_t{1} << n);
    psi[input] = 1;
    std::size_t start = 0;
    // "h q[0];\n" is cut twice, at the semicolon and at the newline. The second piece is empty,
    // and apply_line ignores it.
    for (std::size_t end; (end = program.find_first_of(";\n", start)) != std::string::npos; start = end + 1) {
        apply_line(psi, program.substr(start, end - start));
    }
    return psi;
}

// The inner product with a conjugated; both vectors must have the same length. For two unit states
// its size is 1 exactly when they agree up to a phase, and its angle is then that phase.
std::complex<double> overlap(const Amplitudes& a, const Amplitudes& b) {
    std::complex<double> sum = 0;
    for (std::size_t k = 0; k < a.size(); ++k) sum += std::conj(a[k]) * b[k];
    return sum;
}

// Every pointer a wrong program gets names, read with the highest qubit on the left, an input on
// which the learner's program and the exercise part: their outputs differ, or agree only up to a
// phase other than the one they share on |0…0⟩.
TEST_F(CourseCheck, PointersNameAnInputWhereTheProgramsPart) {
    struct Case {
        const char* lesson;
        // Gives the size of the simulation and also the number of digits expected in the pointer's
        // label.
        std::size_t qubits;
        std::string program;
    };
    // The qft case below runs these gates and then the same gates in reverse order with the angles
    // still positive. Undoing them would take negative angles, so the two halves do not cancel.
    const std::string qft = "h q[0];\ncp(pi/2) q[1], q[0];\ncp(pi/4) q[2], q[0];\nh q[1];\ncp(pi/2) q[2], q[1];\nh q[2];\n"
                            "swap q[0], q[2];\n";
    const Case cases[] = {
        {"estimate", 4, head + "qubit[4] q;\nccx q[0], q[1], q[3];\n"},
        {"qft", 3,
         head + "qubit[3] q;\n" + qft + "swap q[0], q[2];\nh q[2];\ncp(pi/2) q[2], q[1];\nh q[1];\ncp(pi/4) q[2], q[0];\n"
                "cp(pi/2) q[1], q[0];\nh q[0];\n"},
        {"t-count", 2, head + "qubit[2] q;\nsdg q[0];\ncx q[0], q[1];\nz q[1];\n"},
        {"t-count", 2, head + "qubit[2] q;\ns q[0];\ncx q[1], q[0];\nz q[1];\n"},
    };
    for (const Case& c : cases) {
        const Json doc = test::check_lesson(c.lesson, c.program);
        const std::string pointer = doc["pointer"];
        const std::size_t bar = pointer.find('|');
        ASSERT_NE(bar, std::string::npos) << c.lesson << ": " << pointer;
        const std::string label = pointer.substr(bar + 1, c.qubits);
        // The closing ⟩ takes three bytes in UTF-8, which is why three are cut here and three are
        // added to the length of the label below.
        ASSERT_EQ(pointer.substr(bar + 1 + c.qubits, 3), "⟩") << pointer;
        std::size_t input = 0;
        for (std::size_t i = 0; i < c.qubits; ++i) {
            // With three qubits the label 100 sets bit 2, so input is 4, which matches the
            // simulator's numbering of qubits by index bit.
            if (label[i] == '1') input |= std::size_t{1} << (c.qubits - 1 - i);  // the leftmost is the highest
        }
        auto found = find_lesson(c.lesson);
        ASSERT_TRUE(found);
        // The exercise holds its reference as program text, so the same small simulator can run
        // both sides.
        const std::string reference = found->lesson().exercise["intent"]["equivalent"];
        // The phase the two programs share on |0…0⟩ serves as the baseline. A phase that is the
        // same for every input cannot be observed and must not count as a difference.
        const std::complex<double> on_zero = overlap(output_of(c.program, c.qubits, 0), output_of(reference, c.qubits, 0));
        const std::complex<double> on_input =
            overlap(output_of(c.program, c.qubits, input), output_of(reference, c.qubits, input));
        // For unit states a size below 1 means that the outputs differ by more than a phase. The
        // margin of 1e-9 absorbs rounding.
        const bool outputs_differ = std::abs(on_input) < 1 - 1e-9;
        // Catches programs whose outputs match on each input except for a phase that depends on
        // the input. If the overlap is 1 on |0…0⟩ and -1 on the named input, the sizes agree but
        // the programs still act differently on a superposition.
        const bool phases_differ = std::abs(on_input - on_zero) > 1e-9;
        EXPECT_TRUE(outputs_differ || phases_differ) << c.lesson << ": " << pointer << " names " << input;
        // The case line beside the pointer names the same basis state, in the same order.
        const std::string ket = pointer.substr(bar, 1 + c.qubits + 3);
        // Records that at least one statement named a state; otherwise the loop could skip every
        // case and the test would pass without comparing anything.
        bool said = false;
        for (const Json& record : doc["cases"]) {
            const std::string statement = record["statement"].is_string() ? record["statement"].get<std::string>() : "";
            if (statement.find('|') == std::string::npos) continue;
            said = true;
            EXPECT_NE(statement.find(ket), std::string::npos) << c.lesson << ": " << statement << " against " << pointer;
            for (const Json& intent : record["verdict"]["intent"]) {
                if (intent["kind"] == "equivalent" && intent["why"].is_string()) {
                    EXPECT_NE(intent["why"].get<std::string>().find(ket), std::string::npos) << intent["why"];
                }
            }
        }
        EXPECT_TRUE(said) << c.lesson;
    }
}

// A check the engine could not decide, with nothing found against the program, reads as not
// decided; the pointer of a named case names the case; a byte-order mark is read past.
TEST_F(CourseCheck, UndecidedChecksNamedCasesAndAByteOrderMark) {
    const char* undecided = "Not decided: the engine could not check every case, so the exercise is not passed.";
    struct Case {
        Json verdict;
        const char* statement;
    };
    const Case cases[] = {
        // Wider than the check computes: the intent is unchecked and holds is null.
        {Json::parse(R"x({"level": "executed", "holds": null, "statement": "s", "parsed": {"ok": true}, "refusal": null,
            "intent": [{"kind": "distribution", "outcome": "unchecked",
                        "why": "27 qubits: wider than this check computes a distribution (26 qubits)"}]})x"), undecided},
        // No method here takes the job (the worker's memory).
        {Json::parse(R"x({"level": "parsed", "holds": null, "statement": "s", "parsed": {"ok": true},
            "refusal": {"code": "J011", "message": "more memory than the job may take"}, "intent": []})x"), undecided},
        {Json::parse(R"x({"level": "parsed", "holds": null, "statement": "s", "parsed": {"ok": true},
            "refusal": {"code": "J012", "message": "no method takes this job"}, "intent": []})x"), undecided},
        // A method that does not exist is the program's request, not the machine's limit.
        {Json::parse(R"x({"level": "parsed", "holds": null, "statement": "s", "parsed": {"ok": true},
            "refusal": {"code": "J010", "message": "no method"}, "intent": []})x"),
         "Not yet: 1 thing(s) to look at under What went wrong?."},
    };
    // holds is null in all four rows, so it cannot tell them apart. The refusal code does: J011
    // and J012 leave the check undecided, while J010 counts as something to look at.
    for (const Case& c : cases) {
        StubRunner stub{{c.verdict}};
        const Json doc = check(one_bit, x_program, stub.runner());
        EXPECT_EQ(doc["passed"], false);
        EXPECT_EQ(doc["statement"], c.statement) << c.verdict.dump();
    }
    // Something found against the program outweighs an undecided case.
    const Json two_cases = Json::parse(R"x({"intent": {"distribution": {"1": 1.0}},
        "cases": [{"inputs": {}, "name": {"en": "a", "zh-CN": "甲"}}, {"inputs": {}, "name": {"en": "b"}}]})x");
    {
        // Case a is the undecided one and case b fails. The list of findings keeps the order of
        // the cases, so the failure is at index 1, while the pointer passes over index 0 to reach
        // it.
        StubRunner stub{{cases[0].verdict, stub_verdict("proof", false)}};
        stub.verdicts[1]["intent"] = Json::parse(R"x([{"kind": "distribution", "outcome": "fails", "distance": 1,
            "tolerance": 0, "largest_gaps": [{"outcome": "0", "program": 1, "intent": 0}]}])x");
        const Json doc = check(two_cases, x_program, stub.runner());
        EXPECT_EQ(doc["statement"], "Not yet: 1 thing(s) to look at under What went wrong?.");
        // The pointer leads to what is against the program, past what could not be decided.
        EXPECT_EQ(doc["pointer"], "Try the case b first. Look first at the outcome 0: that is where your program is furthest "
                                  "from what is asked.");
        EXPECT_EQ(doc["what_went_wrong"][1]["text"],
                  "With b: The distribution of your measured bits is 1 from the one asked for, past the tolerance 0. "
                  "0: your program gives 1, the exercise asks for 0");
    }
    // The single verdict repeats, so both cases fail in the same way and the pointer takes the
    // first. Its name comes from the table entry for the locale in use.
    for (const auto& [locale, pointer] : {std::pair{"en", "Try the case a first. Look first at the outcome 0: that is where "
                                                          "your program is furthest from what is asked."},
                                          std::pair{"zh-CN", "先试试“甲”这种情况。先看结果 0：你的程序在那里离要求最远。"}}) {
        StubRunner stub{{stub_verdict("proof", false)}};
        stub.verdicts[0]["intent"] = Json::parse(R"x([{"kind": "distribution", "outcome": "fails", "distance": 1,
            "tolerance": 0, "largest_gaps": [{"outcome": "0", "program": 1, "intent": 0}]}])x");
        const Json doc = check(two_cases, x_program, stub.runner(), locale);
        EXPECT_EQ(doc["pointer"], pointer) << locale;
    }
    const Json with_mark = check(one_bit, "\xEF\xBB\xBF" + x_program, engine_case_runner());
    EXPECT_EQ(with_mark["passed"], true) << with_mark["what_went_wrong"].dump();
}

// ---- constraints measured on case programs ----

CaseProgram case_program_of(const std::string& source, const qasm::ProgramInputs& inputs = {},
                            std::optional<std::string> name = std::nullopt) {
    CaseProgram one;
    // A program given with inputs counts as one of an exercise's cases; without inputs it stands
    // alone.
    one.defines_cases = !inputs.empty();
    one.name = std::move(name);
    one.inputs = inputs;
    one.text = source;
    if (!inputs.empty()) {
        auto bound = qasm::qasm_instantiate(source, inputs);
        EXPECT_TRUE(bound) << bound.error();
        // The bound text takes the place of the source before the next two steps, so the critique
        // and the parsed program both see the input values filled in.
        one.text = *bound;
    }
    one.critique = equiv::critique_text(one.text);
    if (auto read = program_from_qasm(one.text)) one.program = *read;
    return one;
}

struct Measured {
    std::vector<ConstraintResult> results;
    std::vector<Finding> findings;
    Json estimate;
};

// Brings together what evaluate_constraints gives back in two ways: the findings through its last
// parameter, the results and the first estimate through its return value. The language is fixed to
// English, which the expected texts rely on.
Measured measure(const Json& constraints, const std::vector<CaseProgram>& programs) {
    Measured out;
    auto outcome = evaluate_constraints(constraints, programs, "en", out.findings);
    out.results = std::move(outcome.results);
    out.estimate = std::move(outcome.first_estimate);
    return out;
}

TEST(CourseConstraints, GatesAndCounts) {
    // An allow list gives one result for the whole list, and found holds the gates outside it. h
    // and z are allowed, so only x is reported.
    auto allow = measure(Json{{"allow", {"h", "z"}}}, {case_program_of(head + "qubit q;\nh q;\nx q;\nz q;\n")});
    ASSERT_EQ(allow.results.size(), 1u);
    EXPECT_FALSE(allow.results[0].holds);
    EXPECT_EQ(allow.results[0].found, Json::array({"x"}));
    EXPECT_EQ(allow.findings[0].text, "x: not among the gates this exercise allows (h, z).");
    EXPECT_EQ(allow.findings[0].pointer, "Build what x does from the gates this exercise allows.");
    EXPECT_EQ(allow.findings[0].kind, "constraint");

    auto counts = measure(Json::parse(R"({"counts": {"ry": {"min": 1, "max": 1}, "x": {"max": 1}}})"),
                          {case_program_of(head + "qubit q;\nry(0.1) q;\nry(0.2) q;\n")});
    // There is one result for each counted gate, whether it holds or not, but a finding only for
    // ry, which is over its limit. An equal min and max read as "exactly 1", a lone max as "at
    // most 1".
    ASSERT_EQ(counts.results.size(), 2u);
    EXPECT_EQ(counts.results[0].found, 2);
    EXPECT_FALSE(counts.results[0].holds);
    EXPECT_EQ(counts.findings[0].text, "ry: your program has 2, and the exercise asks for exactly 1.");
    EXPECT_EQ(counts.results[1].found, 0);
    EXPECT_TRUE(counts.results[1].holds);
    // dump() keeps the order in which the fields were added, so this fixes their order as well as
    // their values.
    EXPECT_EQ(constraint_result_json(counts.results[1]).dump(),
              R"({"rule":"count","subject":"x","text":"at most 1 x","holds":true,"found":0})");

    // A gate written once under negctrl is counted as the standard gates it is written out as,
    // and the learner is told so.
    auto lowered = measure(Json::parse(R"({"counts": {"x": {"max": 1}}})"),
                           {case_program_of(head + "qubit[2] q;\nnegctrl @ x q[0], q[1];\n")});
    ASSERT_EQ(lowered.findings.size(), 1u);
    // The count is taken from the result itself, so the test requires more than one x but does not
    // fix how many the rewriting produces.
    EXPECT_EQ(lowered.findings[0].text,
              "x: your program has " + lowered.results[0].found.dump() +
                  " once its ctrl and negctrl modifiers are written out as standard gates, and the exercise asks for at "
                  "most 1.");

    auto qubits = measure(Json{{"qubits", {{"max", 3}}}}, {case_program_of(head + "qubit[5] q;\nx q;\n")});
    EXPECT_EQ(qubits.findings[0].text, "Your program has 5 qubits, and the exercise allows 3.");
    auto min_only = measure(Json{{"qubits", {{"min", 6}}}}, {case_program_of(head + "qubit[5] q;\nx q;\n")});
    // With just a min there is no upper figure to put in the sentence, so ? stands in its place.
    EXPECT_EQ(min_only.findings[0].text, "Your program has 5 qubits, and the exercise allows ?.");
}

TEST(CourseConstraints, TAndTwoQubitCounts) {
    const Json none{{"t_count", {{"max", 0}}}};
    // rz(pi/2) equals the S gate up to a global phase. S is a Clifford gate, so no T is counted.
    auto clifford = measure(none, {case_program_of(head + "qubit q;\nrz(pi/2) q;\n")});
    EXPECT_TRUE(clifford.results[0].holds);
    EXPECT_EQ(clifford.results[0].found, 0);
    // rz(pi/4) equals T up to a global phase, which makes one T against a limit of 0.
    auto one_t = measure(none, {case_program_of(head + "qubit q;\nrz(pi/4) q;\n")});
    EXPECT_FALSE(one_t.results[0].holds);
    EXPECT_EQ(one_t.results[0].found, 1);
    EXPECT_EQ(one_t.findings[0].text, "Your program has 1 T and T† gates, and the exercise allows 0.");
    // 0.3 is not a multiple of pi/4, so the gate has no exact T count. found is null and the
    // constraint fails, since counting it as 0 would let the program through.
    auto other = measure(none, {case_program_of(head + "qubit q;\nrz(0.3) q;\n")});
    EXPECT_FALSE(other.results[0].holds);
    EXPECT_EQ(other.results[0].found, nullptr);
    EXPECT_EQ(other.findings[0].text,
              "Your program has a rz gate, which is neither a Clifford nor a T gate, so its T count is not fixed: the "
              "exercise allows 0 T and T† gates.");
    // One cx is within the limit of 2. The constraint fails because of the three-qubit ccx, which
    // has to be written out before its two-qubit gates can be counted.
    auto wide = measure(Json{{"two_qubit", {{"max", 2}}}}, {case_program_of(head + "qubit[3] q;\ncx q[0], q[1];\nccx q[0], q[1], q[2];\n")});
    EXPECT_FALSE(wide.results[0].holds);
    EXPECT_EQ(wide.findings[0].pointer, "Write each ccx with one- and two-qubit gates.");
}

TEST(CourseConstraints, SmellsAndEstimates) {
    auto smells = measure(Json{{"no_smells", {"cancels"}}},
                          {case_program_of(head + "qubit q;\nbit c;\nh q;\nh q;\nc = measure q;\n")});
    ASSERT_EQ(smells.results.size(), 1u);
    EXPECT_FALSE(smells.results[0].holds);
    EXPECT_EQ(smells.results[0].found, Json::array({"cancels"}));
    EXPECT_EQ(smells.findings[0].lines, (std::vector<std::uint64_t>{5, 6}));
    EXPECT_EQ(smells.findings[0].text, "The critique finds a smell the exercise rules out, at line(s) 5, 6.");
    EXPECT_TRUE(smells.findings[0].engine.has_value());

    auto estimate = measure(Json{{"estimate", {{"toffolis", {{"max", 1}}}}}},
                            {case_program_of(head + "qubit[3] q;\nccx q[0], q[1], q[2];\nccx q[0], q[1], q[2];\n")});
    ASSERT_EQ(estimate.results.size(), 1u);
    EXPECT_EQ(estimate.results[0].found, 2);
    EXPECT_EQ(estimate.findings[0].text, "The resource estimate counts 2 Toffoli gates, and the exercise allows 1.");
    // The estimate is handed back along with the result although the limit was broken, so a caller
    // can show it either way.
    EXPECT_EQ(estimate.estimate["counts"]["toffolis"], 2);
    EXPECT_TRUE(estimate.estimate["figures"].is_string());
}

TEST(CourseConstraints, TheInjectedError) {
    const Json inject{{"inject", "err"}};
    // Builds the same source three times with err bound to 0, 1 and 2. The constraint compares
    // these programs, so what changes between them is what err controls.
    auto family = [&](const std::string& body) {
        const std::string source = head + "input uint err;\nqubit[3] q;\n" + body;
        return std::vector<CaseProgram>{case_program_of(source, {{"err", 0}}), case_program_of(source, {{"err", 1}}),
                                        case_program_of(source, {{"err", 2}})};
    };
    // h and cx are the same in all three programs, and the x moves from qubit 0 to 1 to 2 with
    // err, which is the form the constraint accepts.
    auto holds = measure(inject, family("h q[0];\nx q[err];\ncx q[0], q[1];\n"));
    ASSERT_EQ(holds.results.size(), 1u);
    EXPECT_TRUE(holds.results[0].holds);
    EXPECT_EQ(holds.results[0].found, nullptr);
    // In the first row err is declared but the body ignores it, so the three programs are alike.
    // In the second err also steers an h. In the third the gate that moves is a y and not an x.
    const std::vector<std::pair<std::string, std::string>> rows{
        {"h q[0];\ncx q[0], q[1];\n", "unused"},
        {"x q[err];\nh q[err];\n", "read"},
        {"y q[err];\n", "where"},
    };
    for (const auto& [body, word] : rows) {
        auto measured = measure(inject, family(body));
        ASSERT_EQ(measured.results.size(), 1u) << body;
        EXPECT_FALSE(measured.results[0].holds) << body;
        EXPECT_EQ(measured.results[0].found, word) << body;
        ASSERT_EQ(measured.findings.size(), 1u);
        EXPECT_EQ(measured.findings[0].pointer, "Look at every line that uses err.");
    }
    EXPECT_EQ(measure(inject, family("y q[err];\n")).findings[0].text,
              "The gate err changes in your program is not an x on qubit err: flip that qubit with `x q[err];`.");
    // One case program is not enough to judge.
    EXPECT_TRUE(measure(inject, {family("x q[err];\n")[0]}).results.empty());
}

TEST(CourseConstraints, AFailureOnANamedCaseNamesIt) {
    // An OpenQASM range includes its end, so [0:n] runs once for n = 0 and twice for n = 1.
    const std::string source = head + "input uint n;\nqubit[3] q;\nfor uint i in [0:n] { x q[0]; }\n";
    auto measured = measure(Json{{"counts", {{"x", {{"max", 1}}}}}},
                            {case_program_of(source, {{"n", 0}}, "none"), case_program_of(source, {{"n", 1}}, "two")});
    // The first case has one x and is within the limit; the second has two, and its finding begins
    // with the name of that case.
    ASSERT_EQ(measured.findings.size(), 1u);
    EXPECT_EQ(measured.findings[0].text, "With two: x: your program has 2, and the exercise asks for at most 1.");
    // The case is named in the text alone; the JSON of this finding has no case index.
    EXPECT_FALSE(finding_json(measured.findings[0]).contains("case"));
}

// ---- notes from the critique ----

TEST(CourseNotes, SmellsBecomeNotes) {
    // Smells of the kinds idle and unmeasured give no note, even when the exercise says nothing
    // about them.
    const Json only_quiet = Json::parse(R"({"smells": [{"kind": "idle", "lines": [1]}, {"kind": "unmeasured", "lines": [2]}]})");
    EXPECT_TRUE(critique_notes_of(only_quiet, Json::object(), "en").empty());
    const Json two = Json::parse(R"({"smells": [{"kind": "cancels", "lines": [4], "message": "m"},
        {"kind": "merges", "lines": [3, 7]}]})");
    // The exercise rules out cancels under no_smells, so that smell is a matter for the
    // constraints and is not repeated as a note. What remains is merges.
    auto notes = critique_notes_of(two, Json{{"no_smells", {"cancels"}}}, "en");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "The critique notes something at line(s) 3, 7.");
    EXPECT_EQ(notes[0].pointer, "Look at line(s) 3, 7: the critique flags them.");
    // The note has a pointer, but its JSON holds just the kind, the text and the lines.
    EXPECT_EQ(finding_json(notes[0]).dump(), R"({"kind":"note","text":"The critique notes something at line(s) 3, 7.","lines":[3,7]})");
}

}  // namespace
}  // namespace vop::course
