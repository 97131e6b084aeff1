// Local method routes: whether one run method takes a read job, through the checks every
// method shares whatever its own planning says (noise it cannot model, a plan for another
// method), the sentence that holds a plan to the job's memory, the class a method's route
// states and its route record with the price of a local run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/run_method.hpp"
#include "registry/registry.hpp"

namespace vop::planner {

using Json = nlohmann::ordered_json;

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

// Whether the options ask the stabilizer-rank run for an estimate (a non-null "terms" or
// "epsilon").
bool options_ask_estimate(const Json& options);

// The weakest guarantee among a method's classes: its one class, "unknown" for none, else the
// first of bit-exact, exact, single, bounded, estimate, heuristic every class meets.
std::string weakest_class(const std::vector<std::string>& classes);

// The weakest guarantee the method gives this job: its own rule for cutrank (the plan's
// precision), stabilizer_rank (terms or epsilon) and stabilizer (noise or a device target),
// else the weakest class its list names ("unknown" for none).
std::string method_class(const run::RunMethod& method, const run::CircuitJob* checked, const run::Plan* plan,
                         bool on_target);

// Local work per second of a built-in method; none when its work does not predict its time.
std::optional<double> method_rate(std::string_view method);

// The local route record {"route", "kind", "method", "class", "host_dependent", "auto_rank",
// "price"}: the price null without a plan, else free money, nominal time, memory, work, no
// energy estimate and nothing left out.
Json method_route(const run::RunMethod& method, const registry::Component* entry, const run::CircuitJob* checked,
                  const run::Plan* plan, bool on_target, std::optional<std::uint32_t> auto_rank);

// "free", "at least {} {}", "{amount} {currency}", the money's own "unknown" text, or "its
// cost is unknown".
std::string cost_text(const Json& money);

// "{route}: {why}" for each record but those rejected as not named.
std::vector<std::string> refusal_lines(const Json* routes);

// An unsigned figure as JSON holds it: an integer below 2^53, else the nearest double.
Json json_figure(std::uint64_t figure);

}  // namespace vop::planner
