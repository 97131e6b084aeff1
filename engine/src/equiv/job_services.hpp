// What the equivalence and rewriting give the job check: the mechanical repair of a job's
// program and the verdict's memory estimate from the critique. A host installs them once, at
// start-up, before any job is checked.
#pragma once

namespace vop::equiv {

void install_job_services();

}  // namespace vop::equiv
