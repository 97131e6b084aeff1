// The window's managed state: the runs in flight, the user's key and the job memory budget.
// Each run keeps one record from its start to its judgement: the child's pidfd while the child
// lives and a cancelled flag of its own; work run in this process (the `qec` decodes and
// studies) keeps a record too and stops when its flag is set. `cancel` flags every record and
// kills every child found; nobody waits for a child while holding the board's lock, so `cancel`
// never blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

#include "main/key.hpp"
#include "shell/updater.hpp"

namespace vop::desktop {

struct RunRecord {
    int pidfd = -1;  // set while the child is recorded
    // Set under the board's lock; work in this process reads it between its steps.
    std::atomic<bool> cancelled = false;
};

class RunBoard {
public:
    // A new record, not cancelled: a cancel from before this run has no effect on it.
    std::shared_ptr<RunRecord> enter();
    // Records the child; a run already cancelled has it killed at once.
    void record_child(const std::shared_ptr<RunRecord>& run, int pidfd);
    // Takes the child out of the record, so no later cancel reaches its (soon closed) pidfd.
    void forget_child(const std::shared_ptr<RunRecord>& run);
    // Removes the record; answers whether the run was cancelled.
    bool leave(const std::shared_ptr<RunRecord>& run);
    // Flags every run in flight and kills every recorded child.
    void cancel_all();
    std::size_t in_flight();

private:
    std::mutex lock_;
    std::list<std::shared_ptr<RunRecord>> runs_;
};

// Keeps one run's record on the board from its start until the run is judged (leave), or until
// it ends some other way.
class BoardEntry {
public:
    explicit BoardEntry(RunBoard& board) : board_(board), run_(board.enter()) {}
    ~BoardEntry() {
        if (!left_) board_.leave(run_);
    }
    BoardEntry(const BoardEntry&) = delete;
    BoardEntry& operator=(const BoardEntry&) = delete;

    const std::shared_ptr<RunRecord>& run() const { return run_; }
    // Whether a cancel has reached the run so far.
    bool cancelled() const { return run_->cancelled.load(std::memory_order_relaxed); }
    // Takes the record off the board; answers whether the run was cancelled.
    bool leave() {
        left_ = true;
        return board_.leave(run_);
    }

private:
    RunBoard& board_;
    std::shared_ptr<RunRecord> run_;
    bool left_ = false;
};

// An update found by `update_check` and not yet installed. The lock is held only to put one in
// or take it out, never across the network.
class PendingUpdate {
public:
    void put(shell::Update update) {
        std::lock_guard<std::mutex> hold(lock_);
        slot_ = std::move(update);
    }
    std::optional<shell::Update> take() {
        std::lock_guard<std::mutex> hold(lock_);
        std::optional<shell::Update> out = std::move(slot_);
        slot_.reset();
        return out;
    }

private:
    std::mutex lock_;
    std::optional<shell::Update> slot_;
};

class AnswerJobMemo;
std::shared_ptr<AnswerJobMemo> make_answer_job_memo();

struct Caldra {
    std::shared_ptr<RunBoard> running = std::make_shared<RunBoard>();
    UserKey signing_key;
    std::uint64_t job_bytes = std::uint64_t{16} << 30;
    // The worker's executable: this program, unless a test names another.
    std::string worker_exe;
    std::shared_ptr<PendingUpdate> pending = std::make_shared<PendingUpdate>();
    // The answer command's recent job runs, so a statement used again costs no second worker.
    std::shared_ptr<AnswerJobMemo> answer_jobs = make_answer_job_memo();
};

}  // namespace vop::desktop
