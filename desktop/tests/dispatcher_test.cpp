// The dispatcher in this process, with a main loop of the test's own.
#include <gtest/gtest.h>

#include "main/dispatcher.hpp"
#include "support/main_loop.hpp"
#include "support/process.hpp"

namespace vop::desktop {
namespace {

using shell::CommandReply;
using testing::Answered;
using testing::TestLoop;

TEST(Dispatcher, SynchronousCommandsAnswerAtOnce) {
    Caldra caldra;
    caldra.signing_key = *fresh_signing_key();
    Answered a;
    EXPECT_TRUE(dispatch_command(caldra, "signer", "{}", a.slot()));
    ASSERT_TRUE(a.reply);
    EXPECT_TRUE(a.reply->ok);
    EXPECT_EQ(a.reply->text.rfind(R"({"did":"did:key:z6Mk)", 0), 0u);
    Answered missing;
    EXPECT_TRUE(dispatch_command(caldra, "lint", "{}", missing.slot()));
    ASSERT_TRUE(missing.reply);
    EXPECT_FALSE(missing.reply->ok);
    Answered unknown;
    EXPECT_FALSE(dispatch_command(caldra, "lint ", "{}", unknown.slot()));
    EXPECT_EQ(unknown.calls, 0);
    command_handler(caldra)("lint ", "{}", unknown.slot());
    EXPECT_EQ(unknown.reply->text, "Command lint  not found");
}

TEST(Dispatcher, AsynchronousCommandsReplyThroughTheMainLoop) {
    TestLoop loop;
    Caldra caldra;
    Answered refused, answered;
    // Handed over at once, before any argument is read; the refusal comes later.
    EXPECT_TRUE(dispatch_command(caldra, "qec", R"({"op":"x"})", refused.slot()));
    EXPECT_TRUE(dispatch_command(caldra, "qec", R"({"op":"x","args":"{}"})", answered.slot()));
    loop.run_until([&] { return refused.reply && answered.reply; });
    ASSERT_TRUE(refused.reply);
    EXPECT_FALSE(refused.reply->ok);
    EXPECT_EQ(refused.reply->text, "invalid args `args` for command `qec`: command qec missing required key args");
    ASSERT_TRUE(answered.reply);
    EXPECT_TRUE(answered.reply->ok);
    EXPECT_EQ(answered.reply->text, R"({"error":"no error-correction call x: code, decode or threshold [J009]"})");
    EXPECT_EQ(refused.calls + answered.calls, 2);
}

TEST(Dispatcher, RunJobAnswersTheRunnersMessageAsAnErrorObject) {
    testing::TempFolder folder;
    const std::string worker = folder.file("worker");
    testing::write_file(worker, "#!/bin/sh\ncat > /dev/null\nexit 101\n", 0700);
    TestLoop loop;
    Caldra caldra;
    caldra.worker_exe = worker;
    Answered a;
    EXPECT_TRUE(dispatch_command(caldra, "run_job", R"({"request":"{\"qasm\":\"x\"}"})", a.slot()));
    loop.run_until([&] { return a.reply.has_value(); });
    ASSERT_TRUE(a.reply);
    EXPECT_TRUE(a.reply->ok);
    EXPECT_EQ(a.reply->text, R"({"error":"the job's process ended without an answer (exit code: 101); a job too large )"
                             R"(for this computer's memory ends this way"})");
}

// A program nested far past what the reader takes is refused before it is written out, and
// the desktop goes on answering.
TEST(Dispatcher, InstantiateRefusesDeepNestingAndTheNextCallAnswers) {
    Caldra caldra;
    std::string program = "input int n; bit c; qubit q;\n";
    for (int i = 0; i < 100000; ++i) program += "if (c) {\n";
    program += "x q[n];\n";
    for (int i = 0; i < 100000; ++i) program += "}\n";
    Json arguments = Json::object();
    arguments["qasm"] = program;
    arguments["inputs"] = R"({"n": 0})";
    Answered deep;
    EXPECT_TRUE(dispatch_command(caldra, "instantiate", arguments.dump(), deep.slot()));
    ASSERT_TRUE(deep.reply);
    EXPECT_TRUE(deep.reply->ok);
    EXPECT_EQ(deep.reply->text,
              R"({"error":"line 66: this nests deeper than 64 levels (statements, parentheses and operators )"
              R"(together); write it in steps, with a `const` for a part, or a long `else if` chain as a `switch` )"
              R"([Q006]"})");
    Answered next;
    EXPECT_TRUE(dispatch_command(caldra, "instantiate",
                                 R"({"qasm":"input int n; qubit[n] q;","inputs":"{\"n\": 2}"})", next.slot()));
    ASSERT_TRUE(next.reply);
    EXPECT_EQ(next.reply->text, R"({"text":"qubit[2] q;\n"})");
    Answered negative;
    EXPECT_TRUE(dispatch_command(caldra, "instantiate",
                                 R"({"qasm":"input int n; qubit[n] q;","inputs":"{\"n\": -1}"})", negative.slot()));
    ASSERT_TRUE(negative.reply);
    EXPECT_EQ(negative.reply->text, R"({"error":"line 1: -1 is not a register size or index [Q110]"})");
}

// A branch tree at its cap of 4096 measurements nests 12,288 levels: written all the same.
TEST(Dispatcher, DebugBranchesAtTheirDeepestAreWritten) {
    TestLoop loop;
    Caldra caldra;
    std::string program = "OPENQASM 3.0;\nqubit q;\nbit c;\n";
    for (int i = 0; i < 4096; ++i) program += "c = measure q;\nid q;\n";
    Json inner = Json::object();
    inner["qasm"] = program;
    Json arguments = Json::object();
    arguments["name"] = "branches";
    arguments["args"] = compact_json_text(inner);
    Answered deep;
    EXPECT_TRUE(dispatch_command(caldra, "debug", compact_json_text(arguments), deep.slot()));
    loop.run_until([&] { return deep.reply.has_value(); });
    ASSERT_TRUE(deep.reply);
    EXPECT_TRUE(deep.reply->ok);
    EXPECT_EQ(deep.reply->text.rfind(R"({"ok":true,"method":)", 0), 0u) << deep.reply->text.substr(0, 300);
    EXPECT_GT(deep.reply->text.size(), 4096u * 40);
}

// A program with nothing to work out is written as lexed; it is read with the same bound, at
// every depth past it, and the desktop answers the next call.
TEST(Dispatcher, InstantiateRefusesDeepNestingWithNothingToWorkOut) {
    Caldra caldra;
    auto blocks = [](int levels) {
        std::string program = "bit c; qubit q;\n";
        for (int i = 0; i < levels; ++i) program += "if (c) {\n";
        program += "x q[0];\n";
        for (int i = 0; i < levels; ++i) program += "}\n";
        return Json{{"qasm", program}, {"inputs", "{}"}}.dump();
    };
    for (int levels : {65, 200, 2000, 20000, 100000}) {
        Answered deep;
        EXPECT_TRUE(dispatch_command(caldra, "instantiate", blocks(levels), deep.slot()));
        ASSERT_TRUE(deep.reply);
        EXPECT_TRUE(deep.reply->ok);
        EXPECT_EQ(deep.reply->text,
                  R"({"error":"line 66: this nests deeper than 64 levels (statements, parentheses and operators )"
                  R"(together); write it in steps, with a `const` for a part, or a long `else if` chain as a `switch` )"
                  R"([Q006]"})")
            << levels;
        Answered next;
        EXPECT_TRUE(dispatch_command(caldra, "instantiate", R"({"qasm":"qubit q; h q;","inputs":"{}"})", next.slot()));
        ASSERT_TRUE(next.reply);
        EXPECT_EQ(next.reply->text, R"({"text":"qubit q;\nh q;\n"})");
    }
    Answered shallow;
    EXPECT_TRUE(dispatch_command(caldra, "instantiate", blocks(63), shallow.slot()));
    ASSERT_TRUE(shallow.reply);
    const Json written = Json::parse(shallow.reply->text);
    ASSERT_TRUE(written.contains("text")) << shallow.reply->text.substr(0, 200);
    EXPECT_NE(written["text"].get<std::string>().find(std::string(126, ' ') + "x q[0];\n"), std::string::npos);
}

TEST(Dispatcher, ABodyThatDoesNotCompleteByReplyForm) {
    const std::string failure = R"(task 7 panicked with message "boom")";
    for (ReplyForm form : {ReplyForm::A, ReplyForm::C, ReplyForm::D}) {
        CommandReply r = failed_task_reply(form, failure);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.text, failure);
    }
    CommandReply b = failed_task_reply(ReplyForm::B, failure);
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.text, R"({"error":"task 7 panicked with message \"boom\""})");
}

}  // namespace
}  // namespace vop::desktop
