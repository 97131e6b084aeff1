// The worker protocol: one WorkerJob {"request", "job_bytes"} in, one WorkerAnswer
// {"plan", "result"} or {"error"} out, compact and followed by one line feed; and the Plan
// document inside the answer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "main/json_text.hpp"

namespace vop::desktop {

// The budget of a WorkerJob without a usable "job_bytes": 1 GiB.
inline constexpr std::uint64_t default_job_bytes = std::uint64_t{1} << 30;

// The job as the worker takes it from its document.
struct WorkerJob {
    Json request;  // null when the document is not an object or has no "request"
    std::uint64_t job_bytes = default_job_bytes;
};

// The job of the whole of standard input, or the message "the job did not arrive: ..." when
// the text is not UTF-8 or not one JSON document the general and strict readers both take, or
// the request check's refusal of an integer of the request past ±(2^53 − 1) [J005].
Result<WorkerJob> read_worker_job(std::string_view input);
// The answer text (with its line feed) of a job that arrived.
std::string answer_worker_job(const WorkerJob& job);

// The answer text (with its line feed) for the whole of standard input.
std::string worker_answer(std::string_view input);
// Where an answer goes: the pieces of its text in order (the same bytes as worker_answer's).
using AnswerSink = std::function<void(std::string_view piece)>;
// What becomes of a job's documents once answered: freed, or left to the end of the process
// (the worker process, whose exit takes them back at once, where freeing a large answer's
// strings one by one is a measurable part of its time; only the last job's are kept).
enum class AfterAnswer { Free, LeaveToExit };
// The answer for the whole of standard input, handed to `sink` a piece at a time: a large
// answer (counts of megabytes) is never held whole.
void write_worker_answer(std::string_view input, const AnswerSink& sink, AfterAnswer after = AfterAnswer::Free);
// The failure answer of a job that did not arrive, for a reason of the system's.
std::string worker_read_failure(std::string_view reason);

// The job planned and run: the plan document and the job result, or the message.
struct WorkerRun {
    Json plan;
    Json result;
};
Result<WorkerRun> run_worker_job(const Json& request, std::uint64_t job_bytes);
// The answer of a run, or of its failure, handed to `sink` as write_worker_answer hands it.
void write_run_answer(Result<WorkerRun> run, const AnswerSink& sink, AfterAnswer after = AfterAnswer::Free);

}  // namespace vop::desktop
