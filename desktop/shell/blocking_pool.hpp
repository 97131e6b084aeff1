// The pool for blocking work: each task gets a thread of its own for as long as it runs (the
// pool grows when every thread is busy and keeps idle threads for the next tasks). Tasks are
// numbered from 1 in the order handed over; a task whose body throws is reported as the
// runtime reports a panic: "task {n} panicked with message {quoted text}", or "task {n}
// panicked" for anything that is not a standard exception.
#pragma once

#include <functional>
#include <string>

namespace vop::shell {

using BlockingTask = std::function<void()>;
using TaskFailed = std::function<void(std::string failure)>;

// Runs `task` on a pool thread; when it throws, `failed` runs there with the failure text.
void spawn_blocking(BlockingTask task, TaskFailed failed);

}  // namespace vop::shell
