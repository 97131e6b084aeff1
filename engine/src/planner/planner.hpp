// The job planner's side of a local run: which run method takes a request and why, within the
// job's memory budget, and the worker's planned run of one job.
#pragma once

#include <cstdint>
#include <optional>

#include "registry/registry.hpp"
#include "catalog/run_method.hpp"
#include "planner/answer_memory.hpp"

namespace vop::qasm {
class FedText;
}

namespace vop::planner {

using Json = nlohmann::ordered_json;

struct PlannedRun {
    run::Plan plan;
    Json result;
};

// The planned job of a request without a contract (its plan and, for the branches read here,
// its answer's memory), or why no method takes it.
Result<PlannedJob> read_plan_request(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes);

// Whether the program is read with controlled gates held whole: for auto, statevector, or the
// exact method asked to with "options"."controls": "whole".
bool whole_gates_for(const Json& request);

// Plans a request: under a contract by the planner's route choice (no providers brought),
// else through read_plan_request.
Result<run::Plan> plan_request(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes);

// The worker's job: numbers a receipt binds, planned, run; the plan and the job result. Under a
// contract the run is timed and its result carries the planner's document with what it kept.
Result<PlannedRun> run_planned_job(const Json& request, std::uint64_t job_bytes);
// The same job whose program arrives a piece at a time (`fed`; the request's "qasm" is the
// empty string standing for it), when it takes the streamed Clifford road: its plan and result
// are run_planned_job's of the request with the whole text. Nothing for any other job, or when
// the text does not stream: the caller then runs the whole request.
std::optional<PlannedRun> run_planned_fed_job(const Json& request, std::uint64_t job_bytes, qasm::FedText& fed);

// The plan alone, for planning without running.
Result<run::Plan> plan_job_request(const Json& request, std::uint64_t job_bytes);

}  // namespace vop::planner
