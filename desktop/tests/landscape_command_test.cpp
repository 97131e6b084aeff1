// The `landscape` command in the running program: a replay stops when `cancel` comes, its
// processor time stops growing, and the next job answers.
#include <chrono>
#include <future>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/headless_suite.hpp"
#include "support/process_ticks.hpp"

namespace vop::testing {
namespace {

using Json = nlohmann::ordered_json;

std::string landscape_payload(const std::string& op, const Json& request) {
    return Json{{"op", op}, {"request", request.dump()}}.dump();
}

class LandscapeCommand : public HeadlessSuite {};

TEST_F(LandscapeCommand, CancelStopsARunningReplay) {
    // A ring of 40 cells sampled 20 times over 1,000 steps a seed, 5,000 seeds: within the work
    // limit, and some seconds of processor time.
    std::string program = "vars 40\n";
    for (int i = 0; i < 40; ++i) program += "agree " + std::to_string(i) + " " + std::to_string((i + 1) % 40) + "\n";
    program += "solve restarts=20 steps=1000\n";
    const long idle = process_ticks(program_->pid());
    auto replay = std::async(std::launch::async, [&] {
        return program_->invoke("landscape", landscape_payload("replay", Json{{"program", program}, {"seeds", 5000}}));
    });
    ASSERT_TRUE(spent_half_a_second_since(program_->pid(), idle)) << "the replay did not start";
    EXPECT_EQ(program_->invoke("cancel", "{}").body, R"({"ok":true})");
    ASSERT_EQ(replay.wait_for(std::chrono::seconds(90)), std::future_status::ready);
    EXPECT_EQ(replay.get().body, R"({"error":"cancelled"})");
    // Stopped, not left running: an idle program spends next to nothing in a second.
    EXPECT_TRUE(idle_for_a_second(program_->pid()));
    // The next job is not touched by that cancel.
    const auto next = program_->invoke(
        "landscape", landscape_payload("run", Json{{"program", "vars 2\nagree 0 1\nsolve restarts=1 steps=1\n"}}));
    EXPECT_TRUE(Json::parse(next.body).contains("result")) << next.body;
}

}  // namespace
}  // namespace vop::testing
