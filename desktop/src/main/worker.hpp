// The worker protocol: one WorkerJob {"request", "job_bytes"} in, one WorkerAnswer
// {"plan", "result"} or {"error"} out, compact and followed by one line feed; and the Plan
// document inside the answer.
#pragma once

#include <string>
#include <string_view>

#include "main/json_text.hpp"

namespace vop::desktop {

// The budget of a WorkerJob without a usable "job_bytes": 1 GiB.
inline constexpr std::uint64_t default_job_bytes = std::uint64_t{1} << 30;

// The answer text (with its line feed) for the whole of standard input.
std::string worker_answer(std::string_view input);
// The failure answer of a job that did not arrive, for a reason of the system's.
std::string worker_read_failure(std::string_view reason);

// The job planned and run: the plan document and the job result, or the message.
struct WorkerRun {
    Json plan;
    Json result;
};
Result<WorkerRun> run_worker_job(const Json& request, std::uint64_t job_bytes);

}  // namespace vop::desktop
