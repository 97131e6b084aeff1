// Running, planning and cancelling jobs: a run goes to a worker child and comes back sealed
// with the user's key; planning happens here and starts no process, on the main loop unless
// the job names a device target or carries a contract (then it plans on the blocking pool).
#include "main/dispatcher.hpp"
#include "main/job_request.hpp"
#include "main/run_in_worker.hpp"
#include "main/worker_plan.hpp"
#include "planner/planner.hpp"
#include "shell/child.hpp"

namespace vop::desktop {

using shell::CommandReply;

CommandReply run_job_command(Caldra& caldra, const CallArgs& args) {
    auto request = parse_job_request(args.text(1));
    if (!request) return {true, error_reply(request.error())};
    std::string exe = caldra.worker_exe;
    if (exe.empty()) {
        auto own = shell::own_executable();
        if (!own) return {false, own.error()};
        exe = std::move(*own);
    }
    // The run's own copies: the key is zeroed when this call ends.
    const UserKey key = caldra.signing_key;
    auto board = caldra.running;
    auto sealed = run_in_worker(exe, *request, caldra.job_bytes, key, *board);
    if (!sealed) return {true, error_reply(sealed.error())};
    return {true, compact_json_text(*sealed)};
}

CommandReply plan_job_command(Caldra& caldra, const CallArgs& args) {
    auto request = parse_job_request(args.text(1));
    if (!request) return {true, error_reply(request.error())};
    auto plan = planner::plan_job_request(*request, caldra.job_bytes);
    if (!plan) return {true, error_reply(plan.error())};
    return {true, compact_json_text(write_plan(*plan))};
}

// A device target's placement, and a contract's planning of every registered method, go to the
// blocking pool.
bool plan_names_target(const CallArgs& args) {
    const std::string_view text = args.text(1);
    const bool may_target = text.find("\"target\"") != std::string_view::npos;
    const bool may_contract = text.find("\"contract\"") != std::string_view::npos;
    if (!may_target && !may_contract) return false;  // most plans, unread
    auto request = read_json_text(text);
    if (!request || !request->is_object()) return false;
    for (const char* member : {"target", "contract"}) {
        const auto it = request->find(member);
        if (it != request->end() && !it->is_null()) return true;
    }
    return false;
}

CommandReply cancel_command(Caldra& caldra, const CallArgs&) {
    caldra.running->cancel_all();
    return {true, R"({"ok":true})"};
}

}  // namespace vop::desktop
