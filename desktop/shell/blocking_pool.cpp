#include "shell/blocking_pool.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

namespace vop::shell {

namespace {

struct Job {
    std::uint64_t number = 0;
    BlockingTask task;
    TaskFailed failed;
};

// Lives as long as the process: threads may still run while it exits.
struct Pool {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::size_t idle = 0;
    std::uint64_t handed = 0;
};

Pool& pool() {
    static Pool* the_pool = new Pool;
    return *the_pool;
}

void run_job(Job& job) {
    std::string failure;
    try {
        job.task();
        return;
    } catch (const std::exception& e) {
        failure = "task " + std::to_string(job.number) + " panicked with message " +
                  nlohmann::json(std::string(e.what())).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (...) {
        failure = "task " + std::to_string(job.number) + " panicked";
    }
    if (job.failed) {
        try {
            job.failed(std::move(failure));
        } catch (...) {
        }
    }
}

void serve(Pool& p) {
    std::unique_lock<std::mutex> hold(p.lock);
    for (;;) {
        ++p.idle;
        p.wake.wait(hold, [&] { return !p.jobs.empty(); });
        --p.idle;
        Job job = std::move(p.jobs.front());
        p.jobs.pop_front();
        hold.unlock();
        run_job(job);
        hold.lock();
    }
}

}  // namespace

void spawn_blocking(BlockingTask task, TaskFailed failed) {
    Pool& p = pool();
    std::uint64_t number = 0;
    bool grow = false;
    {
        std::lock_guard<std::mutex> hold(p.lock);
        number = ++p.handed;
        p.jobs.push_back(Job{number, std::move(task), std::move(failed)});
        // Every idle thread already has a job waiting for it: one more thread.
        grow = p.idle < p.jobs.size();
    }
    if (!grow) {
        p.wake.notify_one();
        return;
    }
    try {
        std::thread(serve, std::ref(p)).detach();
    } catch (const std::system_error&) {
        // No new thread: the task waits for a busy one to come free.
        p.wake.notify_one();
    }
}

}  // namespace vop::shell
