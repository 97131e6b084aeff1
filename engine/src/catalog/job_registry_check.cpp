/*
 * Runs the shared job check with the built-in services, then empties the accepted job's
 * noise_channel_uses.
 */
#include "catalog/job_registry_check.hpp"

namespace vop {

Result<run::CircuitJob> run_request(const Json& request) {
    auto job = run::check_job_request(request, run::builtin_job_services(), false);
    if (!job) return job;
    job->noise_channel_uses.clear();
    return job;
}

}  // namespace vop
