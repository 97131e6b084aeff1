/*
 * Runs one job in a child process and turns its answer into a result, in three layers: the lowest
 * starts the child, sends the job, reads the answer and reaps the child; the middle one reads the
 * plan out of that answer; the top one seals the result with the user's key. A failure in a lower
 * layer passes up with its message unchanged. The child's pidfd is shared with cancelling threads
 * through the run board, so it is put there only while it is open and taken off before it is
 * closed.
 */
#include "main/run_in_worker.hpp"

#include "core/utf8.hpp"
#include "job/seal.hpp"
#include "main/worker_plan.hpp"
#include "shell/child.hpp"
#include "shell/files.hpp"

namespace vop::desktop {

Result<WorkerExchange> exchange_with_worker(const std::string& exe, const Json& request, std::uint64_t job_bytes,
                                            RunBoard& board, std::uint64_t answer_cap) {
    BoardEntry entry(board);
    auto started = shell::spawn_worker(exe);
    if (!started) return fail("the job's process did not start: " + started.error());
    shell::Child child = *started;

    Json job = Json::object();
    job["request"] = request;
    job["job_bytes"] = job_bytes;
    const int written = shell::write_fully(child.input, compact_json_text(job));
    // Closing this end marks the end of the job's text for the child.
    shell::close_fd(child.input);
    if (written != 0) {
        // Nothing of a failed run stays behind: the child is stopped and reaped.
        shell::close_fd(child.output);
        shell::kill_child(child.pidfd);
        (void)shell::wait_child(child.pidfd);
        shell::close_fd(child.pidfd);
        return fail("the job did not reach its process: " + shell::errno_text(written));
    }

    // A cancel that came while the job was being written found no pidfd on the board and only set
    // the flag; recording the child acts on that flag.
    board.record_child(entry.run(), child.pidfd);
    std::string answer;
    const int read = shell::read_to_end(child.output, answer, answer_cap);
    shell::close_fd(child.output);
    // After a failed or oversized read the child may still be running or blocked on its output,
    // and the wait below might then never end.
    if (read != 0) shell::kill_child(child.pidfd);
    // This must come before the pidfd is closed: the system may give its number to another
    // descriptor, which a late cancel would then reach.
    board.forget_child(entry.run());
    const shell::ChildEnd end = shell::wait_child(child.pidfd);
    shell::close_fd(child.pidfd);

    // The cancel is judged before the read and the parse, since a killed child leaves a cut or
    // empty answer that would otherwise be reported as a failure of the job.
    if (entry.leave()) return fail("cancelled");
    if (read == EFBIG) {
        return fail("the job's answer did not arrive: it is larger than " + std::to_string(answer_cap) + " bytes");
    }
    if (read != 0) return fail("the job's answer did not arrive: " + shell::errno_text(read));
    if (!utf8_valid(answer)) return fail("the job's answer did not arrive: stream did not contain valid UTF-8");

    auto parsed = read_json_text(answer);
    if (!parsed) {
        if (!end.known) return fail("the job's process ended without an answer");
        return fail("the job's process ended without an answer (" + end.status +
                    "); a job too large for this computer's memory ends this way");
    }
    Json& document = *parsed;
    if (document.is_object()) {
        if (auto it = document.find("error"); it != document.end() && it->is_string()) {
            return fail(it->get<std::string>());
        }
    }
    // A member the answer lacks stays null here and is not refused; the plan is first checked when
    // the caller reads it.
    WorkerExchange exchanged{nullptr, nullptr};
    if (document.is_object()) {
        if (auto it = document.find("plan"); it != document.end()) exchanged.plan = std::move(*it);
        if (auto it = document.find("result"); it != document.end()) exchanged.result = std::move(*it);
    }
    return exchanged;
}

Result<UnsealedRun> run_unsealed_in_worker(const std::string& exe, const Json& request, std::uint64_t job_bytes,
                                           RunBoard& board, std::uint64_t answer_cap) {
    auto exchanged = exchange_with_worker(exe, request, job_bytes, board, answer_cap);
    if (!exchanged) return std::move(exchanged).take_error();
    auto plan = read_plan(exchanged->plan);
    if (!plan) return fail("the job's plan did not read: " + plan.error());
    return UnsealedRun{std::move(*plan), std::move(exchanged->result)};
}

Result<Json> run_in_worker(const std::string& exe, const Json& request, std::uint64_t job_bytes, const UserKey& key,
                           RunBoard& board, std::uint64_t answer_cap) {
    auto run = run_unsealed_in_worker(exe, request, job_bytes, board, answer_cap);
    if (!run) return std::move(run).take_error();
    // Only the result is moved out of the run below, so this reference to its plan stays good.
    const run::Plan& plan = run->plan;
    const SealPlan seal{plan.method, plan.why, plan.memory_bytes, plan.work};
    return seal_job_result(request, seal, std::move(run->result), key.key(), unmetered_energy());
}

}  // namespace vop::desktop
