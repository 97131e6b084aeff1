// The built-in content checked against itself: every reference passes its exercise, every
// known wrong answer fails where its "fails" says, and the two feedback tables agree.
#include <algorithm>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "course/documents.hpp"
#include "course_support.hpp"
#include "json/json_write.hpp"

namespace vop::course {
namespace {

// Runs the built-in course through the same exercise checker for known right answers, known wrong
// answers and shortcuts, and compares the English and Chinese texts. Most tests follow one path: a
// program and a lesson's exercise go to the check, and the returned JSON is read for its overall
// verdict, its cases, its constraints and its wording. The small predicates below tell which part
// of a failed check did the failing. The tests share the course and the services that this fixture
// installs before the first of them runs, and none depends on another's result.
class CourseContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::install_course_job_services(); }
};

// Anything other than an explicit true counts as a failure here, so a case whose result is null is
// taken as failed too.
bool some_case_fails(const Json& check) {
    for (const Json& one : check["cases"]) {
        if (one["passed"] != Json(true)) return true;
    }
    return false;
}

// Stricter than the case test above: only an explicit false counts, so a constraint left undecided
// as null is not reported as broken.
bool some_constraint_fails(const Json& check) {
    for (const Json& one : check["constraints"]) {
        if (one["holds"] == Json(false)) return true;
    }
    return false;
}

// Looks at whether the program was read at all, not at what it computed: one case whose verdict
// says parsing did not succeed is enough.
bool some_case_refused(const Json& check) {
    for (const Json& one : check["cases"]) {
        if (one["verdict"]["parsed"]["ok"] == Json(false)) return true;
    }
    return false;
}

TEST_F(CourseContent, EachReferencePassesAndEachWrongAnswerFailsWhereItSays) {
    const auto& course = built_in_course();
    // An assertion rather than an expectation, because everything after it dereferences the
    // course; the load error is printed in its place.
    ASSERT_TRUE(course) << course.error();
    // The count is pinned so that a lesson dropped from the content cannot go unnoticed; adding a
    // lesson means changing this number as well.
    ASSERT_EQ(course->lessons.size(), 21u);
    for (const CourseLesson& lesson : course->lessons) {
        SCOPED_TRACE(lesson.id);
        const Json passing = check_exercise_answer(lesson.exercise, lesson.id, lesson.exercise["reference"].get<std::string>(),
                                                   test::test_budget, "en", engine_case_runner());
        EXPECT_EQ(passing["passed"], Json(true)) << compact_json_text(passing).substr(0, 4000);
        // The pointer is compared as a whole English sentence, which ties this line to the "en"
        // locale passed to the check.
        EXPECT_EQ(passing["pointer"], "Nothing to fix: the check passes.");
        std::size_t n = 0;
        for (const Json& wrong : lesson.exercise["wrong"]) {
            // The number is raised before use, so the traces count wrong answers from 1 within
            // each lesson.
            SCOPED_TRACE("wrong " + std::to_string(++n) + ": " + wrong["note"].get<std::string>());
            const Json check = check_exercise_answer(lesson.exercise, lesson.id, wrong["qasm"].get<std::string>(),
                                                     test::test_budget, "en", engine_case_runner());
            EXPECT_EQ(check["passed"], Json(false));
            // The overall failure alone is not enough: the answer must fail in the part its author
            // named. "intent" needs a failed case, "constraint" a broken constraint, and whatever
            // other value stands there needs a program that did not parse.
            const std::string fails = wrong["fails"].get<std::string>();
            if (fails == "intent") {
                EXPECT_TRUE(some_case_fails(check)) << compact_json_text(check).substr(0, 4000);
            } else if (fails == "constraint") {
                EXPECT_TRUE(some_constraint_fails(check)) << compact_json_text(check["constraints"]);
            } else {
                EXPECT_TRUE(some_case_refused(check)) << compact_json_text(check["cases"]).substr(0, 2000);
            }
        }
    }
}

// A built-in lesson by its id (the course reads whole, as the test above holds).
const CourseLesson& content_lesson(std::string_view id) {
    const auto& lessons = built_in_course()->lessons;
    return *std::find_if(lessons.begin(), lessons.end(), [&](const CourseLesson& l) { return l.id == id; });
}

// Each program in these tests adds its own register declarations after these two lines.
const std::string content_program_head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";

// Programs that read the asked bits while dropping what the exercise teaches: each fails the
// rule named, and the right variant beside it passes.
TEST_F(CourseContent, AnExercisePassesOnlyWithItsAlgorithm) {
    // The rule picks out one constraint of the check, and found is the exact text that constraint
    // must report: the missing oracle line for "keeps", the offending operation for "unitary".
    struct Row {
        std::string lesson, program, rule, found;
    };
    // Each row reaches definite bits by a shortcut. In the first, x sets q[2] to 1 and the two cx
    // copy it, so c reads 1, 1 with no superposition. In the second, only q[0] and q[2] are
    // flipped, giving 1, 0, 1. The grover row resets to zeros, where cz does nothing, and x writes
    // 1, 1. The first phase row swaps the 1 of q[3] into q[0] after its resets, giving 1, 0, 0;
    // the last gets the same bits but measures q[2] before further gates.
    const std::vector<Row> cheats{
        {"deutsch-jozsa", content_program_head + "qubit[3] q;\nbit[2] c;\nx q[2];\ncx q[2], q[0];\ncx q[2], q[1];\nc[0] = measure q[0];\nc[1] = measure q[1];\n",
         "keeps", "cx q[0], q[2];"},
        {"bernstein-vazirani",
         content_program_head + "qubit[4] q;\nbit[3] c;\nx q[3];\ncx q[3], q[0];\ncx q[3], q[2];\nc[0] = measure q[0];\nc[1] = measure q[1];\nc[2] = measure q[2];\n",
         "keeps", "cx q[0], q[3];"},
        {"grover", content_program_head + "qubit[2] q;\nbit[2] c;\nh q;\ncz q[0], q[1];\nreset q;\ncz q[0], q[1];\nx q;\nc = measure q;\n", "unitary",
         "reset"},
        {"phase-estimation",
         content_program_head + "qubit[4] q;\nbit[3] c;\nx q[3];\nh q[0];\nh q[1];\nh q[2];\ncp(pi/4) q[0], q[3];\ncp(pi/2) q[1], q[3];\ncp(pi) q[2], q[3];\n"
                "reset q[0];\nreset q[1];\nreset q[2];\nswap q[0], q[3];\nh q[1];\nh q[1];\nh q[2];\nh q[2];\n"
                "cp(0) q[1], q[2];\ncp(0) q[1], q[2];\ncp(0) q[1], q[2];\nc[0] = measure q[0];\nc[1] = measure q[1];\nc[2] = measure q[2];\n",
         "unitary", "reset"},
        {"phase-estimation",
         content_program_head + "qubit[4] q;\nbit[3] c;\nx q[3];\nh q[0];\nh q[1];\nh q[2];\ncp(pi/4) q[0], q[3];\ncp(pi/2) q[1], q[3];\ncp(pi) q[2], q[3];\n"
                "h q[2];\nc[2] = measure q[2];\ncp(-pi/2) q[1], q[2];\nh q[1];\ncp(-pi/4) q[0], q[2];\ncp(-pi/2) q[0], q[1];\nh q[0];\n"
                "swap q[0], q[2];\nc[0] = measure q[0];\nc[1] = measure q[1];\nc[2] = measure q[2];\n",
         "unitary", "measure"},
    };
    for (const Row& row : cheats) {
        SCOPED_TRACE(row.lesson + " " + row.rule);
        const Json check = check_exercise_answer(content_lesson(row.lesson).exercise, row.lesson, row.program, test::test_budget, "en",
                                                 engine_case_runner());
        EXPECT_EQ(check["passed"], Json(false));
        auto broken = std::find_if(check["constraints"].begin(), check["constraints"].end(),
                                   [&](const Json& c) { return c["rule"] == row.rule; });
        // Guards the dereferences below: without a constraint of that rule the iterator would be
        // the end of the array.
        ASSERT_NE(broken, check["constraints"].end()) << compact_json_text(check["constraints"]);
        EXPECT_EQ((*broken)["holds"], Json(false));
        EXPECT_EQ((*broken)["found"], row.found);
        // The findings are searched as one serialized text, so the sentence may stand in whichever
        // finding carries it.
        const std::string words = compact_json_text(check["what_went_wrong"]);
        EXPECT_NE(words.find(row.rule == "keeps" ? "does not keep the oracle's line" : "the exercise asks for gates only"),
                  std::string::npos)
            << words;
    }
    // Right answers written otherwise: the oracle's gates under ctrl, the diffusion with inv and
    // a reset of fresh qubits before any gate.
    const std::vector<std::pair<std::string, std::string>> right{
        {"deutsch-jozsa", content_program_head + "qubit[3] q;\nbit[2] c;\nx q[2];\nh q;\nctrl @ x q[0], q[2];\ncx q[1], q[2];\nh q[0];\nh q[1];\n"
                                 "c[0] = measure q[0];\nc[1] = measure q[1];\n"},
        {"grover", content_program_head + "qubit[2] q;\nbit[2] c;\nreset q;\nh q;\ncz q[0], q[1];\nh q;\ninv @ z q[0];\nz q[1];\ncz q[0], q[1];\nh q;\n"
                          "c = measure q;\n"},
    };
    // The first program passes only if ctrl @ x q[0], q[2] is accepted as the oracle's cx q[0],
    // q[2]. The second shows that inv @ z, equal to z because z is its own inverse, and a leading
    // reset are both allowed, while the grover row above fails for a reset after gates. Checking
    // in zh-CN also shows that the verdict holds in the other language.
    for (const auto& [lesson, program] : right) {
        SCOPED_TRACE(lesson);
        const Json check = check_exercise_answer(content_lesson(lesson).exercise, lesson, program, test::test_budget, "zh-CN",
                                                 engine_case_runner());
        EXPECT_EQ(check["passed"], Json(true)) << compact_json_text(check).substr(0, 3000);
    }
}

// What a check says of a program that differs from the exercise in what it declares or in what
// it computes: the exercise's own figure, or what the program has, in both languages.
TEST_F(CourseContent, TheWordsOfAProgramThatDiffersFromItsExercise) {
    struct Words {
        const char* locale;
        const char* bits;          // the finding of bit[2] c in an exercise of one bit
        const char* bits_pointer;
    };
    for (const Words& w : {Words{"en",
                                 "Your program's classical register is bit[2], and this exercise's outcomes have the width of bit[1]: "
                                 "declare bit[1] as the starter does.",
                                 "Declare bit[1], as the starter does."},
                           Words{"zh-CN",
                                 "你的程序的经典寄存器是 bit[2]，而这个练习的结果宽度是 bit[1]：请像起始程序那样声明 bit[1]。",
                                 "像起始程序那样声明 bit[1]。"}}) {
        SCOPED_TRACE(w.locale);
        // The program sets and measures its qubit and differs in the register width, so the check
        // must give one finding, about the width, and a pointer that repeats the remedy in short
        // form.
        const Json wide = check_exercise_answer(content_lesson("first-circuit").exercise, "first-circuit",
                                                content_program_head + "qubit[1] q;\nbit[2] c;\nx q[0];\nc[0] = measure q[0];\n", test::test_budget,
                                                w.locale, engine_case_runner());
        EXPECT_EQ(wide["passed"], Json(false));
        ASSERT_EQ(wide["what_went_wrong"].size(), 1u) << compact_json_text(wide["what_went_wrong"]);
        EXPECT_EQ(wide["what_went_wrong"][0]["text"], w.bits);
        EXPECT_EQ(wide["pointer"], w.bits_pointer);
        // A copy of the carry with no Toffoli at all: the estimate counts none, which the
        // constraint allows; what fails is the circuit itself.
        const Json copied = check_exercise_answer(content_lesson("estimate").exercise, "estimate", content_program_head + "qubit[4] q;\ncx q[2], q[3];\n",
                                                  test::test_budget, w.locale, engine_case_runner());
        EXPECT_EQ(copied["passed"], Json(false));
        ASSERT_EQ(copied["constraints"].size(), 1u);
        EXPECT_EQ(copied["constraints"][0]["holds"], Json(true));
        EXPECT_EQ(copied["constraints"][0]["found"], 0);
        // A constraint that holds must not be blamed: the failure has to be explained by findings
        // of other kinds.
        for (const Json& finding : copied["what_went_wrong"]) EXPECT_NE(finding["kind"], "constraint") << compact_json_text(finding);
    }
}

// Returns the distinct placeholders in sorted order, so neither position nor repetition matters:
// "{b} of {a}, {b}" gives {a}, {b}. Names with digits or capitals do not match the pattern.
std::vector<std::string> placeholders_of(const std::string& text) {
    // Static, so the pattern is compiled once and reused for every text compared.
    static const std::regex placeholder(R"(\{[a-z_]+\})");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it) {
        found.insert(it->str());
    }
    return {found.begin(), found.end()};
}

TEST_F(CourseContent, BothFeedbackTablesHoldTheSameKeysInOrderWithTheSamePlaceholders) {
    const auto& course = built_in_course();
    ASSERT_TRUE(course) << course.error();
    const Json& en = course->locale_texts[0];
    const Json& zh = course->locale_texts[1];
    // Both sizes are asserted before the walk below, which tests only the English iterator for its
    // end; equal sizes keep the Chinese one in range. The 104 entries include _meta, leaving 103
    // texts.
    ASSERT_EQ(en.size(), 104u);
    ASSERT_EQ(zh.size(), 104u);
    EXPECT_EQ(en["_meta"], (Json{{"locale", "en"}, {"translation", "source"}}));
    EXPECT_EQ(zh["_meta"]["translation"], "machine-assisted: to be reviewed by a fluent reader before it is advertised");
    auto e = en.items().begin();
    auto z = zh.items().begin();
    // The tables are walked in step, so a key that is present in both but at another position is
    // reported as a difference.
    for (; e != en.items().end(); ++e, ++z) {
        EXPECT_EQ(e.key(), z.key());
        // _meta holds an object, which the string assertion below would reject; its content was
        // compared above.
        if (e.key() == "_meta") continue;
        ASSERT_TRUE(e.value().is_string() && z.value().is_string()) << e.key();
        // An empty text and one made only of blanks both give npos here, so neither passes as a
        // translation.
        EXPECT_FALSE(z.value().get<std::string>().find_first_not_of(" \t\n") == std::string::npos) << e.key();
        // Compared as sets because word order differs between the languages; what must agree is
        // which values a text can be filled with.
        EXPECT_EQ(placeholders_of(e.value().get<std::string>()), placeholders_of(z.value().get<std::string>()))
            << e.key();
    }
}

TEST_F(CourseContent, ChineseLessonTextsOpenWithTheTranslationNote) {
    const auto& course = built_in_course();
    ASSERT_TRUE(course) << course.error();
    for (const CourseLesson& lesson : course->lessons) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(lesson.lesson_zh.rfind("<!-- machine-assisted translation", 0), 0u) << lesson.id;
        EXPECT_FALSE(lesson.lesson_en.empty()) << lesson.id;
        // Their command lines speak Chinese too.
        for (std::size_t at = lesson.lesson_zh.find("```sh runnable"); at != std::string::npos;
             at = lesson.lesson_zh.find("```sh runnable", at + 1)) {
            // The search for the closing fence starts past the three backticks of the opening one,
            // which it would otherwise find again. The option is then required once per block, not
            // once per command in it.
            const std::size_t end = lesson.lesson_zh.find("```", at + 3);
            const std::string block = lesson.lesson_zh.substr(at, end - at);
            EXPECT_NE(block.find("--lang zh-CN"), std::string::npos) << lesson.id;
        }
    }
}

// No lesson text and no hint is its exercise's answer: neither a program block it shows nor the
// statements it names, put into the starter where its comment stands, pass the check. The
// statements are found here by their own pattern, apart from the page's reader.
TEST_F(CourseContent, NoLessonTextOrHintIsItsExercisesAnswer) {
    const auto& course = built_in_course();
    ASSERT_TRUE(course) << course.error();
    // Matches a gate name, optional parameters without nested parentheses, and indexed operands up
    // to the semicolon, as in "cp(pi/2) q[0], q[1];". A gate on a whole register, such as "h q;",
    // is not matched.
    const std::regex statement(R"x(\b[a-z][a-z0-9_]*(\([^()\n]*\))?\s+[a-z_][a-z0-9_]*\[\d+\](\s*,\s*[a-z_][a-z0-9_]*\[\d+\])*\s*;)x");
    // The statement pattern also catches "qreg q[2];" and the "measure q[0];" inside an
    // assignment. These are dropped by their first word, since the starter is to receive gates
    // only.
    const std::regex declaration(R"x(^(qubit|qreg|bit|creg|include|OPENQASM|measure|input)\b)x");
    std::size_t checked = 0;
    for (const CourseLesson& lesson : course->lessons) {
        const Json& exercise = lesson.exercise;
        // An exercise without a text starter gets an empty one; no comment is found in it, so only
        // the program blocks of its texts are tried.
        const std::string starter = exercise["starter"].is_string() ? exercise["starter"].get<std::string>() : "";
        std::vector<std::pair<std::string, std::string>> texts{{"lesson en", lesson.lesson_en}, {"lesson zh", lesson.lesson_zh}};
        for (const char* locale : {"en", "zh-CN"}) {
            // Every hint is a text of its own, so statements spread over several hints are not
            // joined into one program.
            for (const Json& hint : exercise["hints"][locale]) texts.emplace_back(std::string("hint ") + locale, hint.get<std::string>());
        }
        for (const auto& [what, text] : texts) {
            std::vector<std::string> programs;
            for (std::size_t at = text.find("```qasm"); at != std::string::npos; at = text.find("```qasm", at + 1)) {
                // The program begins on the line after the fence, which leaves the language tag
                // out of it.
                const std::size_t from = text.find('\n', at) + 1;
                const std::size_t to = text.find("```", from);
                programs.push_back(text.substr(from, to - from));
            }
            // All statements one text names are joined in reading order into a single program,
            // rather than tried one at a time.
            std::string named;
            for (auto m = std::sregex_iterator(text.begin(), text.end(), statement); m != std::sregex_iterator(); ++m) {
                const std::string one = m->str();
                if (!std::regex_search(one, declaration)) named += one + "\n";
            }
            const std::size_t comment = starter.find("//");
            if (!named.empty() && comment != std::string::npos) {
                const std::size_t line_end = starter.find('\n', comment);
                // The named statements replace the starter's first comment from its slashes to the
                // end of that line; what stands before and after it is kept, so declarations and
                // measurements there still apply.
                programs.push_back(starter.substr(0, comment) + named + starter.substr(line_end + 1));
            }
            for (const std::string& program : programs) {
                ++checked;
                const Json check = test::check_lesson(lesson.id, program);
                // Only an explicit pass is an error: a fragment that does not parse, or that
                // computes something else, gives nothing away.
                EXPECT_NE(check["passed"], Json(true)) << lesson.id << " " << what << " passes as:\n" << program;
            }
        }
    }
    // Keeps the test from succeeding on nothing: if the patterns or fences stopped matching, no
    // program would be tried, so at least five must have been.
    EXPECT_GT(checked, 4u);
}

}  // namespace
}  // namespace vop::course
