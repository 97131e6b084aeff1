// The worker's planned run of a job whose program the caller has already read (an answer runs
// several jobs of one program): the same plan and result as run_planned_job, the program read
// once.
#pragma once

#include "catalog/read_program.hpp"
#include "planner/planner.hpp"

namespace vop::planner {

// run_planned_job(request, job_bytes), its circuit check taking `read`'s program where
// run::check_job_once would take it.
Result<PlannedRun> run_planned_job(const Json& request, std::uint64_t job_bytes, const run::ReadProgram& read);

}  // namespace vop::planner
