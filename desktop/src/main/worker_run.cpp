// The worker's job runner.
#include "main/worker.hpp"

namespace vop::desktop {

Result<WorkerRun> run_worker_job(const Json&, std::uint64_t) {
    return fail("no method takes this job: the run methods are not in this build yet");
}

}  // namespace vop::desktop
