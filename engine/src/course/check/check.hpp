// The course check: a learner's program run against one exercise, once per case, each run an
// ordinary job with the exercise's intent; the constraints measured; the findings gathered;
// one document vop.rodavar.course-check/1 that says whether it passed and what to fix. Every
// failure (a program that does not read, an input that cannot be bound, a job that cannot be
// planned or that fails) becomes a verdict inside the document; the check never fails.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::course {

using Json = nlohmann::ordered_json;

// Plans and runs one case's job request within the budget: its job-result document, or the
// message with which planning or running failed. The desktop runs jobs in a worker process.
using CaseRunner = std::function<Result<Json>(const Json& request, std::uint64_t memory_budget)>;

// In this process: the planner's plan, then the dispatch's run.
CaseRunner engine_case_runner();

Json check_exercise_answer(const Json& exercise, std::string_view lesson, std::string_view program_text,
                           std::uint64_t memory_budget, std::string_view locale, const CaseRunner& runner);

}  // namespace vop::course
