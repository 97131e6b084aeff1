// Local method routes: whether one run method takes a read job, through the checks every
// method shares whatever its own planning says (noise it cannot model, a plan for another
// method), and the sentence that holds a plan to the job's memory.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/run_method.hpp"

namespace vop::planner {

// The method's plan for the job, or the refusal: a job that was not read; a noisy job on a
// method that models no noise (J061, before the method plans); the method's own refusal,
// unchanged; a plan for another method (J064); the first noise channel the method cannot
// model (its sentence, J061).
Result<run::Plan> plan_with_method(const run::RunMethod& method, const run::RunInput& input);

// "it takes {} bytes, and a job here takes at most {}": the memory as JSON writes it (an
// integer below 2^53, else the nearest double), the budget as its shortest plain decimal.
std::string memory_why(std::uint64_t memory_bytes, std::uint64_t job_bytes);

// Nothing when the plan's memory fits the job's, else "{method}: " and memory_why (no code).
Status check_plan_memory(const run::Plan& plan, std::uint64_t job_bytes);

}  // namespace vop::planner
