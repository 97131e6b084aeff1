/*
 * Runs ProcessChannel against a small sh script that plays a provider, and checks what exchange
 * gives back: the parsed answer or the exact error. The fixture writes the script into a temporary
 * folder, and a mode word passed as its first argument picks how it behaves. The script counts the
 * lines it has read in n, so the number in an answer tells a process still running from a fresh
 * one.
 */
#include "open_provider/process_channel.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "fake_programs.hpp"

namespace vop::qpu {
namespace {

// A provider program in sh, its behaviour chosen by its first argument.
const char* kFakeProvider = R"SH(#!/bin/sh
mode="$1"
n=0
if [ "$mode" = first ]; then head -c 300000 /dev/zero | tr '\0' a; echo; fi
while IFS= read -r line; do
  n=$((n+1))
  case "$mode" in
    normal) printf '  {"ok":true,"n":%d,"got":%s} \r\n' "$n" "$line" ;;
    env) printf '{"names":"%s","credential":"%s","set":"%s"}\n' "$(env | cut -d= -f1 | tr '\n' ' ')" "$VOP_PROVIDER_CREDENTIAL" "${VOP_PROVIDER_CREDENTIAL+yes}" ;;
    two) printf '{"n":%d,"line":1}\n{"n":%d,"line":2}\n' "$n" "$n" ;;
    silent) : ;;
    exit3) exit 3 ;;
    hello) if [ "$n" = 1 ]; then echo hello; else printf '{"n":%d}\n' "$n"; fi ;;
    echo) echo "$VOP_PROVIDER_CREDENTIAL" ;;
    endless) yes aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa | tr -d '\n' ;;
    badutf8) printf '\377\n' ;;
    first) printf '{"n":%d,"size":%d}\n' "$n" "${#line}" ;;
  esac
done
)SH";

class FakeProvider : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each has its own folder and script; channel()
    // relies on the path set here.
    void SetUp() override { program = testing::write_script(dir.path() / "provider", kFakeProvider).string(); }
    // The mode reaches the script as $1. Tests that want the deadline or the size limit to strike
    // pass smaller values than these defaults.
    ProcessChannel channel(const char* mode, std::optional<std::string> credential = std::nullopt,
                           std::chrono::seconds timeout = std::chrono::seconds(120), std::size_t limit = kMostAnswerBytes) {
        return ProcessChannel({program, mode}, std::move(credential), timeout, limit);
    }
    // The script never looks at the protocol or op; it only counts, echoes or measures the line.
    static Json describe() {
        Json m = Json::object();
        m["protocol"] = "vop.rodavar.provider/1";
        m["op"] = "describe";
        return m;
    }
    testing::TempFolder dir;
    std::string program;
};

TEST_F(FakeProvider, CompactLineInAndTrimmedLineOut) {
    auto c = channel("normal");
    auto r = c.exchange(describe());
    ASSERT_TRUE(r) << r.error().display();
    // The script pastes the line it read into its answer unquoted, so equality shows the message
    // arrived as JSON on a single line. The answer itself has spaces around it and a carriage
    // return, which must not upset the reading.
    EXPECT_EQ(r.value()["got"], describe());
    EXPECT_EQ(r.value()["n"], 1);
    EXPECT_EQ(c.exchange(describe()).value()["n"], 2);  // the same process answers again
    EXPECT_EQ(c.locator(), program + " normal");
}

TEST_F(FakeProvider, EnvironmentLessProviderVariables) {
    ::setenv("VOP_QPU_TASKS_REGION", "r", 1);
    ::setenv("VOP_PROVIDER_X", "x", 1);
    ::setenv("vop_qpu_y", "y", 1);
    ::setenv("VOP_PROVIDER_CREDENTIAL", "inherited", 1);
    auto with = channel("env", std::string("own-key"));
    auto without = channel("env");
    // The variables stay set until both exchanges are done, so they are there whenever the channel
    // takes its copy of the environment.
    auto a = with.exchange(describe());
    auto b = without.exchange(describe());
    ::unsetenv("VOP_QPU_TASKS_REGION");
    ::unsetenv("VOP_PROVIDER_X");
    ::unsetenv("vop_qpu_y");
    ::unsetenv("VOP_PROVIDER_CREDENTIAL");
    // The asserts come after the unsets because a failed ASSERT leaves the test at once, and the
    // variables would then leak into later tests.
    ASSERT_TRUE(a) << a.error().display();
    ASSERT_TRUE(b) << b.error().display();
    // The script ends each name with a space; the one added in front lets the first name match
    // too, and a search with spaces on both sides finds whole names only.
    std::string names = " " + a.value()["names"].get<std::string>();
    // The lower-case name gets through, so the filter on names heeds case.
    EXPECT_NE(names.find(" vop_qpu_y "), std::string::npos);
    EXPECT_EQ(names.find(" VOP_QPU_TASKS_REGION "), std::string::npos);
    EXPECT_EQ(names.find(" VOP_PROVIDER_X "), std::string::npos);
    EXPECT_EQ(a.value()["credential"], "own-key");
    // The shell's + form gives yes even for a variable set to nothing, so an empty answer means
    // the variable is absent, not merely blank.
    EXPECT_EQ(b.value()["set"], "");
    EXPECT_EQ(b.value()["credential"], "");
}

TEST_F(FakeProvider, ASecondLineAnswersTheNextMessage) {
    auto c = channel("two");
    EXPECT_EQ(c.exchange(describe()).value(), Json::parse(R"({"n":1,"line":1})"));
    // The first message drew two lines. The second was kept, and it answers the second message
    // with n still 1: answers are paired with messages by order alone.
    EXPECT_EQ(c.exchange(describe()).value(), Json::parse(R"({"n":1,"line":2})"));
}

TEST_F(FakeProvider, FailuresAndRestarts) {
    // The script reads on without answering or exiting, so only the one-second deadline can end
    // this exchange.
    auto silent = channel("silent", std::nullopt, std::chrono::seconds(1));
    EXPECT_EQ(silent.exchange(describe()).error().display(),
              "transport: the provider's process gave no answer within 1 s, and was ended");
    auto exit3 = channel("exit3");
    EXPECT_EQ(exit3.exchange(describe()).error().display(),
              "transport: the provider's process ended without an answer (exit status: 3)");
    EXPECT_EQ(exit3.exchange(describe()).error().display(),
              "transport: the provider's process ended without an answer (exit status: 3)");

    auto hello = channel("hello");
    // The bare word is not JSON, yet unlike the timeout above this failure leaves the process
    // running, which the n of 2 below confirms.
    auto h1 = hello.exchange(describe());
    ASSERT_FALSE(h1);
    EXPECT_EQ(h1.error().kind, ProviderError::Kind::Answer);
    EXPECT_EQ(h1.error().text.rfind("the provider's answer is not one line of JSON: ", 0), 0u);
    EXPECT_EQ(hello.exchange(describe()).value()["n"], 2) << "the same process";

    // The reader's error quotes what it read, here the whole credential.
    auto echo = channel("echo", std::string("12345678901234567890x"));
    // The credential is the run 1234567890 twice and an x, so the check fails if either run is
    // quoted whole. The bytes looked for next are the UTF-8 form of the ellipsis character.
    auto e = echo.exchange(describe());
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().text.find("1234567890"), std::string::npos) << e.error().text;
    EXPECT_NE(e.error().text.find("\xE2\x80\xA6"), std::string::npos) << e.error().text;

    // Octal 377 is the byte 0xFF, which no UTF-8 text contains; it counts as a transport failure,
    // not as a bad answer.
    auto bad = channel("badutf8");
    EXPECT_EQ(bad.exchange(describe()).error().display(),
              "transport: reading the provider's answer: stream did not contain valid UTF-8");

    // Building the channel succeeds without the program; the failure shows at the first exchange.
    ProcessChannel missing({(dir.path() / "absent").string()}, std::nullopt);
    EXPECT_EQ(missing.exchange(describe()).error().display(),
              "transport: " + (dir.path() / "absent").string() + ": No such file or directory");
}

TEST_F(FakeProvider, EndlessLineStopsAtTheLimitAndRestarts) {
    // The limit is 1048576 bytes, the 1 MiB of the message. With its newlines stripped the output
    // is one line without end, so size has to stop the reading.
    auto c = channel("endless", std::nullopt, std::chrono::seconds(120), std::size_t{1} << 20);
    EXPECT_EQ(c.exchange(describe()).error().display(),
              "transport: the provider's answer passed 1 MiB, and was not read: a read answer takes up to 5 times that, "
              "and this desktop's memory budget (VOP_RODAVAR_MEMORY_GB) admits no more");
    EXPECT_EQ(c.exchange(describe()).error().display(),
              "transport: the provider's answer passed 1 MiB, and was not read: a read answer takes up to 5 times that, "
              "and this desktop's memory budget (VOP_RODAVAR_MEMORY_GB) admits no more");
}

// The program writes more than a pipe holds before it reads, while the message is more than a
// pipe holds too: neither side may wait on the other.
TEST_F(FakeProvider, ALongMessageBesideUnreadOutput) {
    auto c = channel("first");
    Json big = describe();
    big["pad"] = std::string(300000, 'b');
    // The 300000 letters written before the loop are taken as this message's answer and refused as
    // not JSON. The script then reads the big message as its first line, and that answer waits for
    // the next exchange.
    auto first = c.exchange(big);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().kind, ProviderError::Kind::Answer);
    auto second = c.exchange(describe());
    ASSERT_TRUE(second) << second.error().display();
    EXPECT_EQ(second.value()["n"], 1);
    // The size is that of the big message, not of the one just sent; equality shows that it
    // arrived whole.
    EXPECT_EQ(second.value()["size"], big.dump().size());
}

TEST_F(FakeProvider, TwoThreadsAreServedInTurn) {
    auto c = channel("normal");
    std::vector<int> seen(2, 0);
    std::thread a([&] { seen[0] = c.exchange(describe()).value()["n"].get<int>(); });
    std::thread b([&] { seen[1] = c.exchange(describe()).value()["n"].get<int>(); });
    a.join();
    b.join();
    // One process serves both threads, so one sees 1 and the other 2. Which is first is not fixed,
    // hence the sum; two separate processes would give 2.
    EXPECT_EQ(seen[0] + seen[1], 3);
}

}  // namespace
}  // namespace vop::qpu
