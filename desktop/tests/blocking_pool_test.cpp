/*
 * Checks what spawn_blocking tells its failure callback when a task throws, and that tasks run
 * side by side. The failure text carries the task's number, which the second test reads back to
 * check the order.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <regex>
#include <stdexcept>

#include "shell/blocking_pool.hpp"

namespace vop::shell {
namespace {

// Waits for the task and gives its failure text. A task that returns sets the empty text; one that
// throws skips that line and the callback sets the text instead.
std::string failure_of(BlockingTask task) {
    std::promise<std::string> failed;
    auto text = failed.get_future();
    std::promise<void> ran;
    spawn_blocking(
        [&, task] {
            task();
            failed.set_value("");
        },
        [&](std::string failure) { failed.set_value(std::move(failure)); });
    return text.get();
}

TEST(BlockingPool, PanicsAreReportedWithTheTaskNumber) {
    const std::string boom = failure_of([] { throw std::runtime_error("boom \"quoted\"\n"); });
    std::smatch m;
    ASSERT_TRUE(std::regex_match(boom, m, std::regex(R"(task ([0-9]+) panicked with message (.*))"))) << boom;
    EXPECT_EQ(m[2].str(), R"("boom \"quoted\"\n")");
    // A thrown int has no what(), so the text ends without a message.
    const std::string other = failure_of([] { throw 5; });
    ASSERT_TRUE(std::regex_match(other, m, std::regex(R"(task ([0-9]+) panicked)"))) << other;
    EXPECT_EQ(failure_of([] {}), "");
}

TEST(BlockingPool, TasksNumberedInOrderAndNoneWaitsForAnother) {
    // Sixteen tasks that only finish together: each needs a thread of its own.
    constexpr int count = 16;
    std::mutex lock;
    std::condition_variable all_in;
    int arrived = 0;
    std::vector<std::promise<std::string>> failures(count);
    for (int i = 0; i < count; ++i) {
        spawn_blocking(
            [&] {
                std::unique_lock<std::mutex> hold(lock);
                ++arrived;
                all_in.notify_all();
                all_in.wait(hold, [&] { return arrived == count; });
                throw std::logic_error("x");
            },
            [&, i](std::string failure) { failures[i].set_value(std::move(failure)); });
    }
    std::vector<unsigned long> numbers;
    for (auto& f : failures) {
        const std::string text = f.get_future().get();
        // Skips the five characters of "task "; stoul then stops at the first non-digit.
        numbers.push_back(std::stoul(text.substr(5)));
    }
    // Numbers follow the order of spawning, whichever thread arrived first. A task spawned
    // elsewhere meanwhile would leave a gap.
    for (int i = 1; i < count; ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
}

}  // namespace
}  // namespace vop::shell
