// The `answer` command: one operation of the answer layer on the blocking pool. Its engine
// calls' jobs run in a worker child, so a model's program that faults or runs out of memory
// ends that child, not the window; the key copy the body holds is zeroed when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "answer/mod.hpp"
#include "main/answer_job_memo.hpp"
#include "main/dispatcher.hpp"
#include "main/key.hpp"

namespace vop::desktop {

// The reply text: the compact JSON of the answer layer's reply, or {"error": message}. Once
// `cancelled` answers true no further statement is computed.
std::string answer_work(std::string_view op, std::string_view args, UserKey key, std::uint64_t job_bytes,
                        answer::AnswerJobRunner runner, answer::AnswerCancelled cancelled = {});

// Runs each job in the worker `exe`, unsealed, under the window's run board; a job `memo`
// has run already is answered from it.
answer::AnswerJobRunner worker_job_runner(std::string exe, std::shared_ptr<RunBoard> board,
                                          std::shared_ptr<AnswerJobMemo> memo = nullptr);

shell::CommandReply answer_command(Caldra& caldra, const CallArgs& args);

}  // namespace vop::desktop
