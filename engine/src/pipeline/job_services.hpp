// The compile pipeline's service to the job check: a job's "compile" member read, its extra
// passes checked and its program compiled against the process's registry, refusals worded as
// the job's own ("compile: …" [J006]).
#pragma once

namespace vop::pipeline {

// Once, at start-up, beside the other subsystems' services.
void install_job_services();

}  // namespace vop::pipeline
