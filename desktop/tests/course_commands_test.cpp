// The course's four commands through the dispatcher, as the page calls them.
#include <gtest/gtest.h>

#include "main/dispatcher.hpp"
#include "support/main_loop.hpp"
#include "support/process.hpp"

namespace vop::desktop {
namespace {

using testing::Answered;
using testing::TestLoop;

const std::string x_program =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[1] c;\nx q[0];\nc = measure q;\n";
const std::string starter =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[1] c;\n// your gate here\nc = measure q;\n";

std::string args_of(const Json& object) { return compact_json_text(object); }

Json answer_of(Caldra& caldra, TestLoop& loop, const std::string& name, const Json& args) {
    Answered a;
    EXPECT_TRUE(dispatch_command(caldra, name, args_of(args), a.slot()));
    loop.run_until([&] { return a.reply.has_value(); });
    EXPECT_TRUE(a.reply && a.reply->ok) << (a.reply ? a.reply->text : "no reply");
    if (!a.reply) return nullptr;
    return Json::parse(a.reply->text);
}

TEST(CourseCommands, TheCourseAndALessonAnswerAtOnce) {
    Caldra caldra;
    TestLoop loop;
    const Json course = answer_of(caldra, loop, "course", {{"locale", "zh_CN.UTF-8"}});
    EXPECT_EQ(course["locale"], "zh-CN");
    EXPECT_EQ(course["lessons"], 21);
    const Json lesson = answer_of(caldra, loop, "course_lesson", {{"lesson", "first-circuit"}, {"locale", "en"}});
    EXPECT_EQ(lesson["starter"], starter);
    const Json unknown = answer_of(caldra, loop, "course_lesson", {{"lesson", "nope"}, {"locale", "en"}});
    EXPECT_EQ(unknown, Json::parse(R"({"error":"nope: no such lesson; `vop-quantum learn` lists them"})"));
    Answered refused;
    EXPECT_TRUE(dispatch_command(caldra, "course", "{}", refused.slot()));
    ASSERT_TRUE(refused.reply);
    EXPECT_FALSE(refused.reply->ok);
}

TEST(CourseCommands, TheCheckAndTheHintRunTheirJobsInAWorker) {
    Caldra caldra;
    caldra.worker_exe = testing::desktop_exe();
    TestLoop loop;
    const Json passed =
        answer_of(caldra, loop, "course_check", {{"lesson", "first-circuit"}, {"qasm", x_program}, {"locale", "en"}});
    EXPECT_EQ(passed["schema"], "vop.rodavar.course-check/1");
    EXPECT_EQ(passed["passed"], true) << passed.dump();
    const Json not_yet =
        answer_of(caldra, loop, "course_check", {{"lesson", "first-circuit"}, {"qasm", starter}, {"locale", "en"}});
    EXPECT_EQ(not_yet["passed"], false);
    EXPECT_EQ(not_yet["what_went_wrong"][0]["kind"], "distribution");
    const Json hint = answer_of(caldra, loop, "course_hint",
                                {{"lesson", "first-circuit"}, {"qasm", x_program}, {"level", 2}, {"locale", "en"}});
    EXPECT_EQ(hint["label"], "Hint 2 of 2");
    EXPECT_EQ(hint["passed"], true);
    EXPECT_EQ(hint["pointer"], "Nothing to fix: the check passes.");
    Answered too_high;
    EXPECT_TRUE(dispatch_command(caldra, "course_hint",
                                 R"({"lesson":"bell","qasm":"","level":4294967296,"locale":"en"})", too_high.slot()));
    loop.run_until([&] { return too_high.reply.has_value(); });
    ASSERT_TRUE(too_high.reply);
    EXPECT_FALSE(too_high.reply->ok);
}

// A worker that ends without an answer fails that case's job; the check still answers, and
// so does the next command.
TEST(CourseCommands, AWorkerThatExitsAtOnceFailsTheCaseNotTheWindow) {
    testing::TempFolder folder;
    const std::string worker = folder.file("worker");
    testing::write_file(worker, "#!/bin/sh\ncat > /dev/null\nexit 101\n", 0700);
    TestLoop loop;
    Caldra caldra;
    caldra.worker_exe = worker;
    const Json check =
        answer_of(caldra, loop, "course_check", {{"lesson", "first-circuit"}, {"qasm", x_program}, {"locale", "en"}});
    EXPECT_EQ(check["passed"], false);
    ASSERT_EQ(check["cases"].size(), 1u);
    EXPECT_NE(check["cases"][0]["verdict"].dump().find("the job's process ended without an answer (exit code: 101)"),
              std::string::npos)
        << check["cases"][0]["verdict"].dump();
    const Json course = answer_of(caldra, loop, "course", {{"locale", "en"}});
    EXPECT_EQ(course["title"], "Rodavar circuits, checked");
}

}  // namespace
}  // namespace vop::desktop
