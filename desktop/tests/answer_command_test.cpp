// The `answer` command through the dispatcher: its replies, and its engine calls' jobs run in a
// worker child, so a child that dies costs one statement, not the window.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "answer/eval.hpp"
#include "main/answer_command.hpp"
#include "main/dispatcher.hpp"
#include "support/main_loop.hpp"
#include "support/process.hpp"

namespace vop::desktop {
namespace {

using testing::Answered;
using testing::TestLoop;

// Sends one `answer` call through the dispatcher and runs the loop on this thread until the reply
// is in. The arguments travel as a string inside the payload, so they are JSON within JSON and a
// test can pass text that is not JSON at all. A missing or unreadable reply marks the test failed
// and gives null instead of stopping it.
Json answer_call(Caldra& caldra, const std::string& op, const std::string& args) {
    TestLoop loop;
    Answered a;
    EXPECT_TRUE(dispatch_command(caldra, "answer", Json{{"op", op}, {"args", args}}.dump(), a.slot()));
    loop.run_until([&] { return a.reply.has_value(); });
    EXPECT_TRUE(a.reply && a.reply->ok);
    if (!a.reply) return nullptr;
    auto parsed = read_json_text(a.reply->text);
    EXPECT_TRUE(parsed.ok()) << a.reply->text;
    return parsed ? *parsed : Json(nullptr);
}

std::string text_args(const std::string& text) { return Json{{"text", text}}.dump(); }

// A Bell pair: both qubits measure alike, so 00 and 11 are the only outcomes. The block's name,
// bell, is what @Sample refers to, and counts is the key its statement gets under "results".
const std::string bell_answer =
    "```qasm bell\nOPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n```\n"
    "counts = Histogram(@Sample(bell, 200))\n";

// A refused call still counts as a successful dispatch, as answer_call expects ok for each: the
// refusal is an "error" member in the reply. Empty arguments fail as JSON, "[1]" reads but has no
// text member, and `prompt` accepts null.
TEST(AnswerCommand, RefusalsAreErrorDocuments) {
    Caldra caldra;
    const Json not_json = answer_call(caldra, "parse", "");
    ASSERT_TRUE(not_json.contains("error"));
    EXPECT_TRUE(not_json["error"].get<std::string>().starts_with("not JSON: ")) << not_json;
    EXPECT_EQ(answer_call(caldra, "nope", "{}")["error"],
              "no answer call nope: parse, snapshot, value, values, evaluate, verify, marker or prompt");
    EXPECT_EQ(answer_call(caldra, "parse", "[1]")["error"], "give \"text\": the answer's text");
    EXPECT_EQ(answer_call(caldra, "prompt", "null")["prompt"], answer::answer_prompt());
}

TEST(AnswerCommand, SamplesRunInTheWorker) {
    Caldra caldra;
    caldra.worker_exe = testing::desktop_exe();
    caldra.job_bytes = std::uint64_t{1} << 30;
    const Json reply = answer_call(caldra, "evaluate", text_args(bell_answer));
    const Json& counts = reply["results"]["counts"];
    // Asserted, not just expected: the lines below index a const Json, which must not be done with
    // a key that is absent, and a failed statement need not have a value.
    ASSERT_EQ(counts["ok"], true) << reply;
    std::uint64_t shots = 0;
    for (const auto& item : counts["value"]["result"]["counts"].items()) {
        EXPECT_TRUE(item.key() == "00" || item.key() == "11");
        shots += item.value().get<std::uint64_t>();
    }
    // Each shot lands in exactly one outcome, so the counts add up to the shots asked for.
    EXPECT_EQ(shots, 200u);
    EXPECT_FALSE(counts["value"]["result"].contains("elapsed_ms"));
    EXPECT_FALSE(counts["value"]["result"].contains("receipt"));  // the answer's seal signs, not the run
}

TEST(AnswerCommand, AWorkerThatDiesCostsOneStatement) {
    testing::TempFolder folder;
    const std::string worker = folder.file("dies");
    // The script reads its input to the end before it exits with 3, so it dies after the request
    // was taken and not in the middle of its being written. Mode 0700 lets it be executed.
    testing::write_file(worker, "#!/bin/sh\ncat > /dev/null\nexit 3\n", 0700);
    Caldra caldra;
    caldra.worker_exe = worker;
    const Json reply = answer_call(caldra, "evaluate", text_args(bell_answer));
    const Json& counts = reply["results"]["counts"];
    EXPECT_EQ(counts["ok"], false);
    EXPECT_EQ(counts["error"], "the job's process ended without an answer (exit code: 3); a job too large for this "
                               "computer's memory ends this way");
    // The same Caldra must still answer after the death, and the ended job must no longer be
    // counted as in flight.
    const Json next = answer_call(caldra, "parse", text_args(bell_answer));
    EXPECT_EQ(next["format"], "vop.rodavar.answer/1");
    EXPECT_EQ(caldra.running->in_flight(), 0u);
}

// `cancel` ends the sample in flight and every statement after it: the worker starts once.
TEST(AnswerCommand, CancelStopsTheEvaluation) {
    testing::TempFolder folder;
    const std::string log = folder.file("started");
    const std::string worker = folder.file("slow");
    // The line is logged before the sleep, so the log shows that a job is under way. With exec,
    // sleep takes over the shell's process, so ending the child ends the sleep too and leaves no
    // orphan.
    testing::write_file(worker, "#!/bin/sh\necho started >> '" + log + "'\nexec sleep 60\n", 0700);
    Caldra caldra;
    caldra.worker_exe = worker;
    std::string text = bell_answer;
    for (int i = 0; i < 30; ++i) text += "s" + std::to_string(i) + " = Histogram(@Sample(bell, 100))\n";
    // This thread is busy inside answer_call, so the cancel comes from another one. It waits for
    // the log to fill, up to 2000 times 10 ms, or about 20 seconds, because a cancel sent before
    // the first job starts would test something else.
    std::thread canceller([&] {
        for (int i = 0; i < 2000 && testing::read_file(log).empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        caldra.running->cancel_all();
    });
    const Json reply = answer_call(caldra, "evaluate", text_args(text));
    canceller.join();
    const Json& results = reply["results"];
    // The statement counts and the thirty added ones: each gets a result, even those that never
    // started.
    ASSERT_EQ(results.size(), 31u) << reply;
    EXPECT_EQ(results["counts"]["ok"], false);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(results["s" + std::to_string(i)]["error"], "cancelled") << i;
    EXPECT_EQ(testing::read_file(log), "started\n");
    EXPECT_EQ(caldra.running->in_flight(), 0u);
}

// A job asked for again (the same program, shots and seed) is answered from the command's
// memo: the worker starts once for it, and the value is the one a fresh run gives.
TEST(AnswerCommand, AJobAskedAgainRunsOnce) {
    testing::TempFolder folder;
    const std::string log = folder.file("started");
    const std::string worker = folder.file("counted");
    // The wrapper logs its start, then becomes the real program with the same arguments, so the
    // log has one line per worker started and the answers are genuine.
    testing::write_file(worker, "#!/bin/sh\necho started >> '" + log + "'\nexec '" + testing::desktop_exe() + "' \"$@\"\n",
                        0700);
    Caldra caldra;
    caldra.worker_exe = worker;
    caldra.job_bytes = std::uint64_t{1} << 30;
    // The statement again repeats the job of counts under another name; the extra argument 2 makes
    // other a different job.
    const std::string text = bell_answer + "again = Histogram(@Sample(bell, 200))\nother = Histogram(@Sample(bell, 200, 2))\n";
    const Json first = answer_call(caldra, "values", Json{{"text", text}, {"names", {"counts"}}}.dump());
    // A second, separate call: again can only be served without a worker if the memo outlives the
    // call that filled it.
    const Json later = answer_call(caldra, "values", Json{{"text", text}, {"names", {"again", "other"}}}.dump());
    EXPECT_EQ(testing::read_file(log), "started\nstarted\n");  // counts, then other; again from the memo
    EXPECT_EQ(caldra.answer_jobs->size(), 2u);
    ASSERT_EQ(first["results"]["counts"]["ok"], true) << first;
    EXPECT_EQ(later["results"]["again"], first["results"]["counts"]);
    // A new Caldra starts with no remembered jobs, so it has to run again itself; equal results
    // show that the memo changes no answer.
    Caldra fresh;
    fresh.worker_exe = testing::desktop_exe();
    fresh.job_bytes = caldra.job_bytes;
    const Json alone = answer_call(fresh, "values", Json{{"text", text}, {"names", {"again", "other"}}}.dump());
    EXPECT_EQ(alone["results"], later["results"]);
}

TEST(AnswerCommand, TheJobMemoIsBounded) {
    AnswerJobMemo memo;
    const answer::AnswerRun run{"statevector", "small", Json{{"counts", {{"0", 1}}}}};
    // Forty requests that differ only in seed are forty keys, more than max_runs, so the first
    // ones must give way.
    for (int i = 0; i < 40; ++i) memo.keep(Json{{"qasm", "x"}, {"seed", i}}, 1024, run);
    EXPECT_EQ(memo.size(), AnswerJobMemo::max_runs);
    EXPECT_FALSE(memo.find(Json{{"qasm", "x"}, {"seed", 0}}, 1024).has_value());  // the oldest went first
    ASSERT_TRUE(memo.find(Json{{"qasm", "x"}, {"seed", 39}}, 1024).has_value());
    EXPECT_EQ(memo.find(Json{{"qasm", "x"}, {"seed", 39}}, 1024)->result, run.result);
    EXPECT_FALSE(memo.find(Json{{"qasm", "x"}, {"seed", 39}}, 2048).has_value());  // another budget
    // The blob alone is half of max_bytes, and a run of that size is not kept even though it is
    // below the whole limit.
    const answer::AnswerRun huge{"statevector", "large", Json{{"blob", std::string(AnswerJobMemo::max_bytes / 2, 'a')}}};
    memo.keep(Json{{"qasm", "y"}}, 1024, huge);
    EXPECT_FALSE(memo.find(Json{{"qasm", "y"}}, 1024).has_value());
}

// Calls the work function directly, with no Caldra and no loop. The marker is a string that itself
// holds JSON, hence the escaped quotes, and the statement comes back with a null receipt beside
// it.
TEST(AnswerCommand, WorkOutsideTheDispatcher) {
    const std::string reply = answer_work("marker", R"({"statement":"seal"})", UserKey(), 1 << 20, {});
    EXPECT_EQ(reply, R"({"marker":"]]>vop:receipt {\"statement\":\"seal\",\"receipt\":null}"})");
}

}  // namespace
}  // namespace vop::desktop
