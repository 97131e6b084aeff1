// Gives the job check its reading of a request's intents, so a job that states them is checked
// before it runs. Called once at start-up by the programs that run jobs.
#pragma once

namespace vop::verdict {

void install_job_services();

}  // namespace vop::verdict
