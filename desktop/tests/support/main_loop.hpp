// Test support: a main loop of the test's own, on which asynchronous commands reply, and the
// slot that keeps a command's reply.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "shell/command_handler.hpp"
#include "shell/main_loop.hpp"

namespace vop::testing {

// Tasks posted to the main loop wait here until the test runs them.
class TestLoop {
public:
    TestLoop() {
        shell::set_main_loop_poster([this](shell::MainTask task) {
            std::lock_guard<std::mutex> hold(lock_);
            tasks_.push_back(std::move(task));
            wake_.notify_all();
        });
    }
    ~TestLoop() { shell::set_main_loop_poster(nullptr); }
    // Runs posted tasks until `done` holds (at most a few seconds).
    void run_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait_until(hold, deadline, [&] { return !tasks_.empty(); });
            while (!tasks_.empty()) {
                auto task = std::move(tasks_.front());
                tasks_.pop_front();
                hold.unlock();
                task();
                hold.lock();
            }
        }
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<shell::MainTask> tasks_;
};

struct Answered {
    std::optional<shell::CommandReply> reply;
    int calls = 0;
    shell::ReplyFn slot() {
        return [this](shell::CommandReply r) {
            ++calls;
            reply = std::move(r);
        };
    }
};

}  // namespace vop::testing
