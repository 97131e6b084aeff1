// The `qec` command in the running program: a request whose blocks unroll past the limit, or
// past the window's job bytes, is refused by arithmetic, the program's own peak memory small
// throughout; a running decode stops when `cancel` comes, and the program's processor time
// stops growing.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/headless_suite.hpp"
#include "support/process_ticks.hpp"

namespace vop::testing {
namespace {

using Json = nlohmann::ordered_json;

std::string qec_payload(const std::string& op, const Json& args) {
    return Json{{"op", op}, {"args", args.dump()}}.dump();
}

// The kernel's figure for the process, in KiB ("VmHWM": its peak resident memory).
long status_kib(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

class QecCommand : public HeadlessSuite {};

TEST_F(QecCommand, BlocksPastTheLimitAreRefusedWhileTheProgramStaysSmall) {
    const std::vector<std::pair<Json, std::string>> cases{
        {Json{{"model", "repeat 1000000000 {\nerror(0.1) D0\nshift_detectors 1\n}"}, {"shots", 10}},
         "model: line 1: the blocks unroll to more than 50000000 instructions [J009]"},
        {Json{{"circuit", "REPEAT 1000000000 {\nX_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]\n}"}, {"shots", 10}},
         "circuit: line 1: the circuit unrolls to more than 50000000 operations and passes through its blocks [J009]"},
    };
    for (const auto& [args, message] : cases) {
        const Answer a = program_->invoke("qec", qec_payload("decode", args));
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(Json::parse(a.body), Json({{"error", message}})) << a.body;
    }
    // Counted by arithmetic, nothing of the billion passes was built: before, the model grew
    // the program to 5.4 GB and the circuit to 5.5 GB.
    const long peak = status_kib(program_->pid(), "VmHWM");
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, 512L * 1024) << peak << " KiB";
    std::printf("the program's peak resident memory: %ld KiB\n", peak);
    EXPECT_EQ(program_->invoke("signer", "{}").status, 200);
}

TEST(QecCommandBudget, ACircuitWithinTheLimitButPastTheJobBytesIsRefusedBeforeItIsBuilt) {
    HeadlessProgram program(Environment{{"VOP_RODAVAR_MEMORY_GB", "1"}});
    // 48,000,000 operations and passes, within the limit; whole, it would hold some 2.5 GB.
    const Json args{{"circuit", "REPEAT 16000000 {\nX_ERROR(0.1) 0\nM 0\nDETECTOR rec[-1]\n}"}, {"shots", 10}};
    const Answer a = program.invoke("qec", qec_payload("decode", args));
    EXPECT_EQ(Json::parse(a.body),
              Json({{"error", "circuit: line 1: the circuit unrolls to more than 1073741824 bytes, the most a job here "
                              "takes; give fewer passes or a smaller circuit [J009]"}}))
        << a.body;
    const long peak = status_kib(program.pid(), "VmHWM");
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, 512L * 1024) << peak << " KiB";
}

TEST_F(QecCommand, CancelStopsARunningDecode) {
    // Long, yet within the decode's work budget (a bp_osd decode of 2,000,000 shots here is
    // refused before it starts, and so is a union-find decode of 4,000): a dense syndrome makes
    // each union-find shot slow.
    const Json slow{{"memory", {{"distance", 11}, {"rounds", 50}, {"p", 0.05}}}, {"decoder", "union_find"},
                    {"shots", 3000}};
    const long idle = process_ticks(program_->pid());
    auto decode = std::async(std::launch::async, [&] { return program_->invoke("qec", qec_payload("decode", slow)); });
    // Running once the program has spent half a second of processor time on it.
    ASSERT_TRUE(spent_half_a_second_since(program_->pid(), idle)) << "the decode did not start";
    EXPECT_EQ(program_->invoke("cancel", "{}").body, R"({"ok":true})");
    // The invoke's own read time-out stops a decode that goes on.
    ASSERT_EQ(decode.wait_for(std::chrono::seconds(90)), std::future_status::ready);
    EXPECT_EQ(decode.get().body, R"({"error":"cancelled"})");
    // Stopped, not left running: an idle program spends next to nothing in a second.
    EXPECT_TRUE(idle_for_a_second(program_->pid()));
    // The next decode is not touched by that cancel.
    const Answer next = program_->invoke("qec", qec_payload("decode", Json{{"memory", true}, {"shots", 100}}));
    EXPECT_TRUE(Json::parse(next.body).contains("result")) << next.body;
}

}  // namespace
}  // namespace vop::testing
