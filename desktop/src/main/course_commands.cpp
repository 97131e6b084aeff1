// The course's four commands. The check's jobs run in a worker child, as every local run does,
// so a program too large for this computer ends its child and not the window.
#include "course/requests.hpp"
#include "main/dispatcher.hpp"
#include "main/run_in_worker.hpp"
#include "shell/child.hpp"

namespace vop::desktop {

namespace {

// The runner of the check's cases: each job goes to a worker child, its unsealed result back.
Result<course::CaseRunner> worker_case_runner(Caldra& caldra) {
    std::string exe = caldra.worker_exe;
    if (exe.empty()) {
        auto own = shell::own_executable();
        if (!own) return std::move(own).take_error();
        exe = std::move(*own);
    }
    auto board = caldra.running;
    return course::CaseRunner([exe, board](const Json& request, std::uint64_t budget) -> Result<Json> {
        auto exchanged = exchange_with_worker(exe, request, budget, *board);
        if (!exchanged) return std::move(exchanged).take_error();
        return std::move(exchanged->result);
    });
}

}  // namespace

shell::CommandReply course_command(Caldra&, const CallArgs& args) { return {true, course::course_reply(args.text(0))}; }

shell::CommandReply course_lesson_command(Caldra&, const CallArgs& args) {
    return {true, course::lesson_reply(args.text(0), args.text(1))};
}

shell::CommandReply course_check_command(Caldra& caldra, const CallArgs& args) {
    auto runner = worker_case_runner(caldra);
    if (!runner) return {false, runner.error()};
    return {true, course::course_check_reply(args.text(1), args.text(2), args.text(3), caldra.job_bytes, *runner)};
}

shell::CommandReply course_hint_command(Caldra& caldra, const CallArgs& args) {
    auto runner = worker_case_runner(caldra);
    if (!runner) return {false, runner.error()};
    const auto level = static_cast<std::uint32_t>(args.number(3));
    return {true,
            course::course_hint_reply(args.text(1), args.text(2), level, args.text(4), caldra.job_bytes, *runner)};
}

}  // namespace vop::desktop
