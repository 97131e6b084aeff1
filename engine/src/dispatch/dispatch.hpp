// The job dispatch: the engine's side of every run. Given a job request and its plan it runs
// the job by one of three roads (a method reading its own program, a device target, every other
// circuit job) and answers the vop.rodavar.job-result/1 document or one message.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "catalog/catalog.hpp"
#include "registry/registry.hpp"
#include "catalog/run_method.hpp"

namespace vop::qasm {
class FedText;
}

namespace vop::registry {

// The roads whose runs live in subsystems above the dispatch, handed in by the caller that
// links them (the planner): the run on a device target. A road left empty refuses its jobs.
struct DispatchRoads {
    std::function<Result<Json>(const Json& request, const run::Plan& plan)> run_target_job;
};

// The built-in registry must be built before the first call (builtin_registry does it).
// `checked`: the job its plan checked, taken when it serves this run (checked_job_serves),
// else the request is checked again.
Result<Json> run_job_request(const Json& request, const run::Plan& plan, const run::CheckedJob* checked = nullptr,
                             const DispatchRoads* roads = nullptr);

// What every road shares after its run: the contract refusal, the verdict of a job that asks
// for one (checked within `budget`, the plan's memory; a method that read its own program
// writes its own), the engine's stamp and the components used when any is registered.
Result<Json> close_job_result(const Json& request, Json result, bool reads_own, std::uint64_t budget);

// The registry entries a job used, in order, each once: its front end, the passes of its
// "compile" (the level's, twirl and dd when the options read, then those it names), the
// channels of its noise and the result's method.
std::vector<const Component*> components_used(const Registry& registry, const Json& request, const Json& result);

// A noiseless job on the stabilizer method whose program is all Clifford and streams
// (qasm_stream_program): read a stretch at a time straight into the tableau, its plan and its
// result those of run_job_request after its plan, without the program's gates ever held.
// Nothing when the job is not of that kind or does not read: the caller plans and runs it
// the usual way, which gives every refusal.
struct StreamedRun {
    run::Plan plan;
    Json result;
};
std::optional<StreamedRun> run_streamed_clifford_job(const Json& request, std::uint64_t job_bytes);
// The same of a program that arrives a piece at a time (a job's string read from a file): the
// request's "qasm" is the empty string, standing for `fed`'s text. Nothing also when the text
// does not arrive whole or names "input" (its parameters are bound on the whole text).
std::optional<StreamedRun> run_streamed_clifford_job(const Json& request, std::uint64_t job_bytes, qasm::FedText& fed);

// The methods that rank for the kind, best rank first, ties in registry order.
std::vector<const run::RunMethod*> auto_method_candidates(const std::vector<Component>& methods, run::JobKind kind);

// A registered method's result: an object, the engine's own members untouched, a declared
// accuracy class. Messages end in " [J064]".
Status check_registered_result(const run::RunMethod& method, const Json& before, const Json& result);

// Whole milliseconds since `start`, 0 when the clock reads earlier.
std::uint64_t elapsed_ms_since(std::chrono::steady_clock::time_point start);

}  // namespace vop::registry
