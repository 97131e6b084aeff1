// The pulse plan: the method "pulse", a reason naming the schedule, the qubits, the levels, the
// substeps and the error bound, the memory the run takes (refused past the job's budget) and
// its work; for the planner's source road also an estimate of the answer's size.
#pragma once

#include <array>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "pulse/job.hpp"
#include "catalog/run_method.hpp"

namespace vop::pulse {

using AnswerEstimate = std::array<std::uint64_t, 5>;

struct PlannedPulseJob {
    run::Plan plan;
    AnswerEstimate estimate{};
};

Result<run::Plan> plan_from_pulse_job(const PulseJob& job, std::uint64_t budget);
Result<run::Plan> plan_pulse_run(const Json& request, std::uint64_t budget);
Result<PlannedPulseJob> plan_pulse_job(const Json& request, std::uint64_t budget);

// The five figures of the answer estimate of a read job and its plan.
AnswerEstimate answer_estimate(const PulseJob& job, const run::Plan& plan);

}  // namespace vop::pulse
