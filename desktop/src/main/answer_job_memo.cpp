/*
 * Holds recent runs in a queue under one lock, found by budget and request text and dropped oldest
 * first once a limit is passed.
 */
#include "main/answer_job_memo.hpp"

#include "json/json_write.hpp"
#include "main/state.hpp"

namespace vop::desktop {

namespace {

// The budget is part of the key, so a request run under 1024 bytes is not answered from its run
// under 2048.
std::string answer_memo_key(const answer::Json& request, std::uint64_t job_bytes) {
    return std::to_string(job_bytes) + " " + compact_json_text(request);
}

}  // namespace

std::optional<answer::AnswerRun> AnswerJobMemo::find(const answer::Json& request, std::uint64_t job_bytes) const {
    const std::string key = answer_memo_key(request, job_bytes);
    std::lock_guard<std::mutex> hold(lock_);
    for (auto held = runs_.rbegin(); held != runs_.rend(); ++held) {
        if (held->key == key) return held->run;
    }
    return std::nullopt;
}

void AnswerJobMemo::keep(const answer::Json& request, std::uint64_t job_bytes, const answer::AnswerRun& run) {
    std::string key = answer_memo_key(request, job_bytes);
    const std::size_t bytes = key.size() + compact_json_text(run.result).size() + run.method.size() + run.why.size();
    // A quarter of the limit is 16 MiB. As no entry exceeds it, the trimming below ends before it
    // reaches the run just added.
    if (bytes > max_bytes / 4) return;  // a run this large is run again rather than held
    std::lock_guard<std::mutex> hold(lock_);
    // Two threads can both miss and run the same job; the second to arrive leaves the first's
    // entry in place.
    for (const Held& held : runs_) {
        if (held.key == key) return;
    }
    runs_.push_back(Held{std::move(key), run, bytes});
    bytes_ += bytes;
    while (runs_.size() > max_runs || bytes_ > max_bytes) {
        bytes_ -= runs_.front().bytes;
        runs_.pop_front();
    }
}

std::shared_ptr<AnswerJobMemo> make_answer_job_memo() { return std::make_shared<AnswerJobMemo>(); }

std::size_t AnswerJobMemo::size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return runs_.size();
}

}  // namespace vop::desktop
