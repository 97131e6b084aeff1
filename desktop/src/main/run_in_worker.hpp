// The parent's side of a local run: the job goes to a worker child (`{exe} worker`), its
// answer comes back, a cancel is honoured and the result is sealed with the user's key.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/run_method.hpp"
#include "main/json_text.hpp"
#include "main/key.hpp"
#include "main/state.hpp"

namespace vop::desktop {

// The most answer a child may send; past it the child is killed.
inline constexpr std::uint64_t max_answer_bytes = std::uint64_t{1} << 30;

// The worker's answer as it came: the plan document and the job result, unsealed; or the
// run's message, as for run_in_worker. Blocks until the child has ended.
struct WorkerExchange {
    Json plan;
    Json result;
};
Result<WorkerExchange> exchange_with_worker(const std::string& exe, const Json& request, std::uint64_t job_bytes,
                                            RunBoard& board, std::uint64_t answer_cap = max_answer_bytes);
// The plan the child answered and the job's result document, not sealed; the failures are
// those of run_in_worker below.
struct UnsealedRun {
    run::Plan plan;
    Json result;
};
Result<UnsealedRun> run_unsealed_in_worker(const std::string& exe, const Json& request, std::uint64_t job_bytes,
                                           RunBoard& board, std::uint64_t answer_cap = max_answer_bytes);

// The sealed job document {"status", "method", "why", "estimate", "request", "result"}, or the
// run's message: the child did not start, the job did not reach it, "cancelled", the answer
// did not arrive or is too large, the child ended without an answer (with its exit status),
// the child's own error, or a plan that does not read. Blocks until the child has ended.
Result<Json> run_in_worker(const std::string& exe, const Json& request, std::uint64_t job_bytes, const UserKey& key,
                           RunBoard& board, std::uint64_t answer_cap = max_answer_bytes);

}  // namespace vop::desktop
