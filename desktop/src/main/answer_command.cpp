/*
 * Answers one operation as JSON text while its jobs run in a worker child. The command settles the
 * worker's path, takes an entry on the run board and builds a job runner and a cancel test; the
 * work function parses the arguments and passes both to the answer layer. The runner looks in the
 * memo before starting a worker and files a successful run there afterwards.
 */
#include "main/answer_command.hpp"

#include <sodium.h>

#include "answer/eval.hpp"
#include "main/run_in_worker.hpp"
#include "shell/child.hpp"

namespace vop::desktop {

answer::AnswerJobRunner worker_job_runner(std::string exe, std::shared_ptr<RunBoard> board,
                                          std::shared_ptr<AnswerJobMemo> memo) {
    // The lambda owns the path and shares ownership of the board and memo, so it stays usable
    // after this function returns. With a null memo each job goes to a worker.
    return [exe = std::move(exe), board = std::move(board), memo = std::move(memo)](
               const Json& request, std::uint64_t job_bytes) -> Result<answer::AnswerRun> {
        if (memo) {
            if (auto held = memo->find(request, job_bytes)) return std::move(*held);
        }
        auto run = run_unsealed_in_worker(exe, request, job_bytes, *board);
        if (!run) return fail(run.error());
        answer::AnswerRun out{run->plan.method, run->plan.why, std::move(run->result)};
        if (memo) memo->keep(request, job_bytes, out);
        return out;
    };
}

std::string answer_work(std::string_view op, std::string_view args, UserKey key, std::uint64_t job_bytes,
                        answer::AnswerJobRunner runner, answer::AnswerCancelled cancelled) {
    answer::AnswerHost host{job_bytes, key.key(), std::move(runner), std::move(cancelled)};
    std::string reply;
    auto parsed = read_json_text(args);
    if (!parsed) {
        reply = error_reply("not JSON: " + parsed.error());
    } else {
        auto outcome = answer::answer_request(op, *parsed, host);
        reply = outcome ? compact_json_text(*outcome) : error_reply(outcome.error());
    }
    // The host's copy of the key goes with this call; `key` zeroes its own when it ends.
    if (host.signing_key) sodium_memzero(&*host.signing_key, sizeof(SigningKey));
    return reply;
}

// Only a failed lookup of the program's own path answers false; bad JSON or a failed operation
// comes back as an error object with true.
shell::CommandReply answer_command(Caldra& caldra, const CallArgs& args) {
    std::string exe = caldra.worker_exe;
    if (exe.empty()) {
        auto own = shell::own_executable();
        if (!own) return {false, own.error()};
        exe = std::move(*own);
    }
    // The request holds a record of its own, so `cancel` stops it between statements as well
    // as killing the child of the job in flight.
    BoardEntry entry(*caldra.running);
    auto cancelled = [run = entry.run()] { return run->cancelled.load(std::memory_order_relaxed); };
    return {true, answer_work(args.text(1), args.text(2), caldra.signing_key, caldra.job_bytes,
                              worker_job_runner(std::move(exe), caldra.running, caldra.answer_jobs), cancelled)};
}

}  // namespace vop::desktop
