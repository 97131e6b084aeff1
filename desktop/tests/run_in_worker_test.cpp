/*
 * Checks what run_in_worker gives back for each way a job's child process can behave, mostly with
 * small shell scripts in the child's place. The fixture writes a script, then runs it with its own
 * request, key and board, and the result is either a sealed answer or an error text. Most scripts
 * read their whole standard input before they print, sleep or exit. The board counts the runs in
 * flight and carries a cancel to them, so several tests check that the count is back at zero. The
 * last test runs the real program instead of a script.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "job/verify.hpp"
#include "main/run_in_worker.hpp"
#include "support/process.hpp"

namespace vop::desktop {
namespace {

using testing::TempFolder;

// GoogleTest builds a new fixture object for each test, so the folder, key and board are fresh and
// no cancel or run count carries over from another test.
class RunInWorker : public ::testing::Test {
protected:
    // A worker of its own: a shell script that answers as the test needs.
    std::string worker(const std::string& name, const std::string& body) {
        const std::string path = folder_.file(name);
        // The script is started by its path, so it needs both the `#!/bin/sh` line and the owner's
        // execute bit in 0700.
        testing::write_file(path, "#!/bin/sh\n" + body + "\n", 0700);
        return path;
    }
    Result<Json> run(const std::string& exe, std::uint64_t cap = max_answer_bytes) {
        // The job's memory allowance is 1 << 30, which is the 1073741824 that the child reads as
        // "job_bytes".
        return run_in_worker(exe, request_, 1 << 30, key_, board_, cap);
    }

    TempFolder folder_;
    Json request_ = Json::parse(R"({"qasm":"OPENQASM 3.0; qubit q;","shots":1})");
    UserKey key_ = *fresh_signing_key();
    RunBoard board_;
};

TEST_F(RunInWorker, ChildrenThatEndWithoutAnAnswer) {
    const std::string tail = "); a job too large for this computer's memory ends this way";
    // Each script drains its input first, so it ends in its own way and not while the request is
    // still being written to it. `$$` is the shell's own process, so the signal hits the child
    // itself. The last case prints half an object before exit 3, and that still counts as no
    // answer.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cat > /dev/null; exit 101", "exit code: 101"},
        {"cat > /dev/null; exit 0", "exit code: 0"},
        {"cat > /dev/null; kill -ABRT $$", "signal: 6 (SIGABRT)"},
        {"cat > /dev/null; kill -KILL $$", "signal: 9 (SIGKILL)"},
        {"cat > /dev/null; printf 'half {\"plan\"'; exit 3", "exit code: 3"},
    };
    int n = 0;
    for (const auto& [body, status] : cases) {
        // The counter names the scripts w0 to w4, so no case writes over the script of another.
        auto answer = run(worker(std::string("w").append(std::to_string(n++)), body));
        ASSERT_FALSE(answer) << body;
        EXPECT_EQ(answer.error(), "the job's process ended without an answer (" + status + tail) << body;
    }
    EXPECT_EQ(board_.in_flight(), 0u);
}

TEST_F(RunInWorker, AnswersOfTheChild) {
    const std::string plan = R"("plan":{"method":"m","why":"w","memory_bytes":1,"work":2,"qubits":1})";
    auto error = run(worker("error", "cat > /dev/null; printf '{\"error\":\"boom [J001]\"}\\n'"));
    ASSERT_FALSE(error);
    EXPECT_EQ(error.error(), "boom [J001]");

    auto no_why = run(worker("nowhy", "cat > /dev/null; printf '{\"plan\":{\"method\":\"m\",\"memory_bytes\":1,"
                                      "\"work\":2,\"qubits\":1},\"result\":{}}\\n'"));
    ASSERT_FALSE(no_why);
    EXPECT_EQ(no_why.error(), "the job's plan did not read: missing field `why`");

    auto no_plan = run(worker("noplan", "cat > /dev/null; printf '[1]\\n'"));
    ASSERT_FALSE(no_plan);
    EXPECT_EQ(no_plan.error(), "the job's plan did not read: invalid type: null, expected struct Plan");

    // A plan with no "result" beside it is still sealed: the result then holds just the energy
    // note and the receipt. The estimate takes memory_bytes and work from the plan, and the plan's
    // qubits do not appear in it.
    auto no_result = run(worker("noresult", "cat > /dev/null; printf '{" + plan + "}\\n'"));
    ASSERT_TRUE(no_result) << no_result.error();
    const Json& sealed = *no_result;
    std::vector<std::string> top;
    for (auto& [k, v] : sealed.items()) top.push_back(k);
    // A vector is compared, so the order of the top-level names is checked as well as their
    // presence.
    EXPECT_EQ(top, (std::vector<std::string>{"status", "method", "why", "estimate", "request", "result"}));
    EXPECT_EQ(sealed["estimate"].dump(), R"({"memory_bytes":1,"work":2})");
    EXPECT_EQ(sealed["result"].size(), 2u);
    EXPECT_EQ(sealed["result"]["energy"].dump(), R"({"unmetered":"the desktop app does not meter a run's energy"})");
    EXPECT_TRUE(sealed["result"].contains("receipt"));
    EXPECT_EQ(verify_command(sealed.dump())["valid"], true);
}

TEST_F(RunInWorker, TheJobAsTheChildReadsIt) {
    const std::string copy = folder_.file("job.txt");
    // The script prints nothing, so the run itself must fail; what matters is the copy it made of
    // its input. `cat` ends only at end of input, so the parent has to close the pipe after the
    // job.
    auto answer = run(worker("copy", "cat > '" + copy + "'"));
    ASSERT_FALSE(answer);
    EXPECT_EQ(testing::read_file(copy), R"({"request":{"qasm":"OPENQASM 3.0; qubit q;","shots":1},"job_bytes":1073741824})");
}

TEST_F(RunInWorker, AnswerPastTheCapKillsTheChild) {
    // The script offers 100,000 bytes against a cap of 1000, then stays alive in `sleep`. With
    // `exec`, the sleep takes over the shell's process, so a kill of the child leaves no sleeper
    // behind.
    auto answer = run(worker("big", "cat > /dev/null; head -c 100000 /dev/zero | tr '\\0' a; exec sleep 30"), 1000);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "the job's answer did not arrive: it is larger than 1000 bytes");
    // Octal 377 is the byte 0xFF, which cannot occur in UTF-8.
    auto latin = run(worker("latin", "cat > /dev/null; printf '\\377\\n'"));
    ASSERT_FALSE(latin);
    EXPECT_EQ(latin.error(), "the job's answer did not arrive: stream did not contain valid UTF-8");
}

TEST_F(RunInWorker, ChildThatDoesNotStart) {
    auto answer = run(folder_.file("nothing-here"));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "the job's process did not start: No such file or directory");
    EXPECT_EQ(board_.in_flight(), 0u);
}

TEST_F(RunInWorker, ChildIsFirstForTheMemoryKiller) {
    // The child reports its own score through the "error" field, so the number arrives as the
    // error text. `cat` inherits the score from the shell, and 1000 is the highest the kernel
    // accepts.
    auto answer = run(worker("oom", "cat > /dev/null; printf '{\"error\":\"%s\"}\\n' \"$(cat /proc/self/oom_score_adj)\""));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "1000");
}

TEST_F(RunInWorker, TwoRunsAndACancel) {
    const std::string slow = worker("slow", "cat > /dev/null; exec sleep 30");
    auto first = std::async(std::launch::async, [&] { return run(slow); });
    auto second = std::async(std::launch::async, [&] { return run(slow); });
    while (board_.in_flight() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Let both children be recorded before the cancel; a run cancelled earlier is killed as it records.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    board_.cancel_all();
    // Both children sleep for 30 s: an answer of "cancelled" is one the cancel ended.
    for (auto* run : {&first, &second}) {
        auto answer = run->get();
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "cancelled");
    }
    EXPECT_EQ(board_.in_flight(), 0u);
    // A cancel from before a run does not reach it.
    auto after = run(worker("quick", "cat > /dev/null; exit 101"));
    // The script exits by itself with code 101, so an error is expected here, just not the
    // cancelled one.
    ASSERT_FALSE(after);
    EXPECT_NE(after.error(), "cancelled");
}

TEST_F(RunInWorker, TheProgramItselfRunsABellPair) {
    // The request names no method. H, CX and measurement are all a stabilizer simulation needs,
    // and that is the method the answer must show.
    request_ = Json::parse(R"({"qasm":"OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;","shots":50})");
    auto answer = run(testing::desktop_exe());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["method"], "stabilizer");
    EXPECT_EQ((*answer)["request"], request_);
    EXPECT_EQ(verify_command(answer->dump())["valid"], true);
}

}  // namespace
}  // namespace vop::desktop
