// Pools whose threads grow on demand: a job handed over when every thread is busy gets a new
// thread, and idle threads wait for the next jobs, so no job ever waits for another.
//
// The pool for blocking work numbers its tasks from 1 in the order handed over and reports a
// task whose body throws as the runtime reports a panic: "task {n} panicked with message
// {quoted text}", or "task {n} panicked" for anything that is not a standard exception.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vop::shell {

class GrowingPool {
public:
    GrowingPool();
    ~GrowingPool();
    GrowingPool(const GrowingPool&) = delete;
    GrowingPool& operator=(const GrowingPool&) = delete;

    // Runs the job on a pool thread; the job must not throw.
    void submit(std::function<void()> job);

    struct State;

private:
    std::shared_ptr<State> state_;
};

using BlockingTask = std::function<void()>;
using TaskFailed = std::function<void(std::string failure)>;

// Runs `task` on a thread of the blocking pool; when it throws, `failed` runs there with the
// failure text.
void spawn_blocking(BlockingTask task, TaskFailed failed);

}  // namespace vop::shell
