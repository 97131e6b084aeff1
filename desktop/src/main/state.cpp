/*
 * Tracks the runs in flight so that a cancel from another thread can reach them; one lock guards
 * the list, the pidfds and the setting of the flags.
 */
#include "main/state.hpp"

#include <algorithm>

#include "shell/child.hpp"

namespace vop::desktop {

std::shared_ptr<RunRecord> RunBoard::enter() {
    auto run = std::make_shared<RunRecord>();
    std::lock_guard<std::mutex> hold(lock_);
    runs_.push_back(run);
    return run;
}

void RunBoard::record_child(const std::shared_ptr<RunRecord>& run, int pidfd) {
    std::lock_guard<std::mutex> hold(lock_);
    run->pidfd = pidfd;
    if (run->cancelled) shell::kill_child(pidfd);
}

void RunBoard::forget_child(const std::shared_ptr<RunRecord>& run) {
    std::lock_guard<std::mutex> hold(lock_);
    run->pidfd = -1;
}

bool RunBoard::leave(const std::shared_ptr<RunRecord>& run) {
    std::lock_guard<std::mutex> hold(lock_);
    runs_.remove(run);
    run->pidfd = -1;
    // Read under the lock that removed the record, so a cancel is either seen here or finds this
    // run gone.
    return run->cancelled;
}

void RunBoard::cancel_all() {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& run : runs_) {
        run->cancelled = true;
        shell::kill_child(run->pidfd);
    }
}

std::size_t RunBoard::in_flight() {
    std::lock_guard<std::mutex> hold(lock_);
    return runs_.size();
}

}  // namespace vop::desktop
