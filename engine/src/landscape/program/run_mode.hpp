// How a program runs: a settle, a quench or a sample, decided by the run line and the
// request's temperature; temperature checks, sweep temperatures and per-sweep schedules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "landscape/program/model.hpp"

namespace vop::landscape {

struct SettleMode {
    std::uint32_t sweeps = 0;
};
struct QuenchMode {
    std::uint32_t restarts = 0;
    std::uint32_t steps = 0;
    std::string temperature_from;
};
struct SampleMode {
    std::uint32_t restarts = 0;
    std::uint32_t steps = 0;
    double temperature = 0.0;
    std::string temperature_from;  // "landscape", "program" or "request"
};
using RunMode = std::variant<SettleMode, QuenchMode, SampleMode>;

// "settle", "quench" or "sample".
const char* run_mode_name(const RunMode& mode);

struct SweepPoint {
    RunMode mode;
    std::uint64_t seeds = 0;
};

// Nothing, or why the temperature is refused.
std::optional<std::string> check_temperature(double t);

// max(1, sqrt(2 * floor(K / 2) / n)) for K nonzero coupling entries; 1 when n = 0.
double density_temperature(const LandscapeModel& model);

Result<RunMode> job_run_mode(const LandscapeProgram& program, std::optional<double> temperature);
Result<RunMode> plan_run_mode(const LandscapeProgram& program, std::optional<double> temperature);
Result<std::vector<SweepPoint>> sweep_points(const LandscapeProgram& program,
                                             const std::vector<double>& temperatures,
                                             std::uint64_t seeds);
std::vector<double> default_sweep_temperatures(const LandscapeModel& model);
std::vector<double> temperature_schedule(const RunMode& mode);

}  // namespace vop::landscape
