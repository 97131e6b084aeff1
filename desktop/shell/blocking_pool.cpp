#include "shell/blocking_pool.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

namespace vop::shell {

// Shared with the threads, which may outlive the pool object while the process ends.
struct GrowingPool::State {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::size_t idle = 0;
    bool closing = false;
};

namespace {

void serve(std::shared_ptr<GrowingPool::State> s) {
    std::unique_lock<std::mutex> hold(s->lock);
    for (;;) {
        ++s->idle;
        s->wake.wait(hold, [&] { return s->closing || !s->jobs.empty(); });
        --s->idle;
        if (s->jobs.empty()) return;
        auto job = std::move(s->jobs.front());
        s->jobs.pop_front();
        hold.unlock();
        job();
        job = nullptr;
        hold.lock();
    }
}

}  // namespace

GrowingPool::GrowingPool() : state_(std::make_shared<State>()) {}

GrowingPool::~GrowingPool() {
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        state_->closing = true;
    }
    state_->wake.notify_all();
}

void GrowingPool::submit(std::function<void()> job) {
    bool grow = false;
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        state_->jobs.push_back(std::move(job));
        // Every idle thread already has a job waiting for it: one thread more.
        grow = state_->idle < state_->jobs.size();
    }
    if (grow) {
        try {
            std::thread(serve, state_).detach();
            return;
        } catch (const std::system_error&) {
            // No new thread: the job waits for a busy one to come free.
        }
    }
    state_->wake.notify_one();
}

void spawn_blocking(BlockingTask task, TaskFailed failed) {
    // Lives as long as the process: blocking tasks may still run while it exits.
    static GrowingPool* pool = new GrowingPool;
    static std::atomic<std::uint64_t> handed{0};
    const std::uint64_t number = ++handed;
    pool->submit([number, task = std::move(task), failed = std::move(failed)] {
        std::string failure;
        try {
            task();
            return;
        } catch (const std::exception& e) {
            failure = "task " + std::to_string(number) + " panicked with message " +
                      nlohmann::json(std::string(e.what())).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        } catch (...) {
            failure = "task " + std::to_string(number) + " panicked";
        }
        if (failed) {
            try {
                failed(std::move(failure));
            } catch (...) {
            }
        }
    });
}

}  // namespace vop::shell
