// Gives the job check and the dispatch the error mitigation: the reader of "mitigate" and the
// driver they call. Called once at start-up, before any job is checked.
#pragma once

namespace vop::mitigate {

void install_job_services();

}  // namespace vop::mitigate
