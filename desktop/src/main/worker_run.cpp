// The worker's job runner: the planner plans and runs the job.
#include "planner/planner.hpp"
#include "main/worker.hpp"
#include "main/worker_plan.hpp"

namespace vop::desktop {

Result<WorkerRun> run_worker_job(const Json& request, std::uint64_t job_bytes) {
    auto run = planner::run_planned_job(request, job_bytes);
    if (!run) return std::move(run).take_error();
    return WorkerRun{write_plan(run->plan), std::move(run->result)};
}

}  // namespace vop::desktop
