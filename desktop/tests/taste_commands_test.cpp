// The taste, novelty and convergence commands through the dispatcher, as the page calls them:
// their documents as compact JSON, their refusals as error objects with the exact messages.
#include <gtest/gtest.h>

#include "main/taste_commands.hpp"
#include "support/dispatched.hpp"

namespace vop::desktop {
namespace {


// The reply text, awaited on the test's loop for a command that runs on the blocking pool.
std::string call(const std::string& command, const Json& args) {
    // Each call gets a fresh loop and a fresh Caldra, so nothing carries over through them from
    // one call to the next. The loop is declared first and so outlives caldra.
    testing::TestLoop loop;
    Caldra caldra;
    return testing::dispatched_reply(caldra, loop, command, args);
}

// The arguments travel as text inside the command's JSON and are parsed a second time by the
// command, which is why a test can send malformed text such as a lone brace.
std::string novelty(const std::string& args) { return call("novelty", Json{{"args", args}}); }
std::string converge(const std::string& name, const std::string& args) {
    return call("converge", Json{{"name", name}, {"args", args}});
}

// The two programs differ in a single gate, so a measured difference between them comes from h
// against x alone.
const std::string h1 = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nh q[0];\n";
const std::string x1 = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nx q[0];\n";

TEST(NoveltyCommand, Refusals) {
    // An array is valid JSON but has no "qasm", so it gets the same refusal as a "qasm" that is
    // not text. The other rows show that inputs are checked before the program is read: "x" is no
    // program, yet the reply is about the inputs.
    struct Case {
        std::string args;
        std::string reply;
    } cases[] = {
        {"[]", R"({"error":"give \"qasm\": the program"})"},
        {R"({"qasm": 5})", R"({"error":"give \"qasm\": the program"})"},
        {R"({"qasm": "x", "inputs": {"n": -1}})", R"({"error":"inputs: invalid value: integer `-1`, expected u64"})"},
        {R"({"qasm": "x", "inputs": {"n": 1.5}})", R"({"error":"inputs: invalid type: floating point `1.5`, expected u64"})"},
        {R"({"qasm": "x", "inputs": []})", R"({"error":"inputs: invalid type: sequence, expected a map"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(novelty(c.args), c.reply) << c.args;
    EXPECT_TRUE(novelty("{").starts_with(R"({"error":"the arguments are not JSON: )"));
    EXPECT_TRUE(novelty(R"({"qasm": "nope"})").starts_with(R"({"error":"the candidate does not read: )"));
}

TEST(NoveltyCommand, MeasuresAgainstTheNamedPrograms) {
    // Null inputs count as none given. In "against", the entry without a "qasm" and the 7 are
    // passed over without an error, and the 3 in "weighed" causes no refusal either.
    const Json args{{"qasm", x1},
                    {"inputs", nullptr},
                    {"against", Json::array({Json{{"name", "a"}}, Json{{"name", "b"}, {"qasm", x1}}, 7})},
                    {"weighed", Json::array({"x", 3, "gates"})},
                    {"reference", h1}};
    const Json answer = Json::parse(novelty(args.dump()));
    EXPECT_EQ(answer["ok"], true);
    EXPECT_EQ(answer["compared"], 3);  // two constructions and "b"
    EXPECT_EQ(answer["nearest"]["name"], "b");
    // "b" has the same text as the candidate, so the nearest distance is 0 and so is the novelty.
    EXPECT_EQ(answer["novelty"], 0.0);
    EXPECT_EQ(answer["unasked"], Json::array());
}

TEST(NamedPrograms, SkipsElementsWithoutBothTexts) {
    const Json list = Json::parse(R"([{"name": "a"}, 3, {"name": "b", "qasm": "q"}, {"qasm": "r", "name": 1}, {"name": "c", "qasm": "s"}])");
    // read_named_program moves this iterator forward past what it skipped and what it returned, so
    // the loop resumes there and ends when no complete element is left.
    auto at = list.cbegin();
    std::vector<std::string> names;
    while (auto named = read_named_program(at, list.cend())) names.push_back(named->name + "=" + named->qasm);
    EXPECT_EQ(names, (std::vector<std::string>{"b=q", "c=s"}));
}

TEST(ConvergeCommand, Refusals) {
    EXPECT_EQ(converge("blame", "{}"), R"({"error":"blame: no such call on the convergence monitor"})");
    // The inputs are checked before the name of the call, so the same unknown call now fails on
    // its inputs.
    EXPECT_EQ(converge("blame", R"({"inputs": {"n": "2"}})"), R"({"error":"inputs: invalid type: string \"2\", expected u64"})");
    EXPECT_EQ(converge("history", "{}"), R"({"error":"history: give \"history\""})");
    EXPECT_EQ(converge("history", "[]"), R"({"error":"history: give \"history\""})");
    EXPECT_EQ(converge("cohort", "{}"), R"({"error":"cohort: give \"programs\": [{name, qasm, at?}]"})");
    // A cohort refuses a program without a name, where the novelty list passes over such an entry.
    EXPECT_EQ(converge("cohort", R"({"programs": [{"qasm": "x"}]})"), R"({"error":"a program needs a name"})");
    // An empty list is still a list, so it gets past the check for "programs" and fails on the
    // count.
    EXPECT_EQ(converge("cohort", R"({"programs": []})"), R"({"error":"a cohort is two programs or more"})");
    EXPECT_TRUE(converge("cohort", "{").starts_with(R"({"error":"cohort: the arguments are not JSON: )"));
    EXPECT_TRUE(converge("history", R"({"history": 5})").starts_with(R"({"error":"not a history: )"));
}

TEST(ConvergeCommand, CohortWindowsDefaultToThree) {
    Json programs = Json::array();
    // Even numbers are x1 and odd ones h1, three of each, at times 0 to 5.
    for (int i = 0; i < 6; ++i) programs.push_back(Json{{"name", "p" + std::to_string(i)}, {"qasm", i % 2 ? h1 : x1}, {"at", i}});
    // The null stands for leaving "windows" out. A fraction or a text is not refused but falls
    // back to the default of three.
    for (const Json& windows : {Json(nullptr), Json(2.5), Json("2")}) {
        Json args{{"programs", programs}};
        if (!windows.is_null()) args["windows"] = windows;
        const Json answer = Json::parse(converge("cohort", args.dump()));
        ASSERT_TRUE(answer.contains("windows")) << answer.dump();
        EXPECT_EQ(answer["windows"].size(), 3u);
    }
    const Json two = Json::parse(converge("cohort", Json{{"programs", programs}, {"windows", 2}}.dump()));
    EXPECT_EQ(two["windows"].size(), 2u);
    // The Vendi score is an effective number of distinct items: two unlike programs in equal
    // shares, three copies each, count as 2.
    EXPECT_EQ(two["vendi"], 2.0);
}

TEST(ConvergeCommand, History) {
    const Json answer = Json::parse(converge("history", R"({"history": {"versions": []}})"));
    EXPECT_EQ(answer["why"], "no version of yours follows a model's proposal yet");
    // With no versions the distance is null, not 0, which would say that nothing had changed.
    EXPECT_EQ(answer["organic"].dump(), R"({"versions":0,"distance":null})");
}

TEST(TasteCommandBody, AnswersAndRefusals) {
    EXPECT_EQ(call("taste", Json{{"name", "summary"}, {"args", "{}"}}),
              R"({"name":"mine","choices":0,"parts":{},"leanings":[],"as_made":{"right":0,"of":0},)"
              R"("held_out":{"right":0,"of":0},"unmeasured":0})");
    // The name is not trimmed, so the trailing space makes it an unknown call and appears in the
    // message.
    EXPECT_EQ(call("taste", Json{{"name", "rank "}, {"args", "{}"}}), R"({"error":"rank : no such call on the taste model"})");
    // The rejected program adds two h gates on the same qubit, which cancel each other, so it does
    // the same as the chosen one with more gates.
    const std::string chose = call("taste", Json{{"name", "choose"}, {"args", Json{{"chosen", h1}, {"other", h1 + "h q[0];\nh q[0];\n"}}.dump()}});
    const Json answer = Json::parse(chose);
    EXPECT_EQ(answer["summary"]["choices"], 1);
    EXPECT_EQ(answer["profile"]["choices"].size(), 1u);
}

}  // namespace
}  // namespace vop::desktop
