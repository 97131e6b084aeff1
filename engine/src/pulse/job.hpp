// A pulse job: the request's members checked, its options and program read, every schedule
// qubit's parameters settled, the transmon model built once to size the integration, and the
// integration plan chosen: the substeps whose proved truncation bound of the order-12 series,
// with the rounding estimate, meets the tolerance, and the work within the simulator's limit.
// Read afresh by every operation; nothing is cached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "pulse/device.hpp"
#include "pulse/model.hpp"
#include "pulse/options.hpp"

namespace vop::pulse {

inline constexpr std::uint64_t kMaxWork = 400000000000ULL;
inline constexpr std::uint32_t kSeriesOrder = 12;

struct PulseIntegration {
    std::vector<std::uint32_t> qubits;
    std::uint64_t levels = 2;
    std::uint64_t dimension = 1;
    std::uint64_t samples = 0;
    double dt_ns = 0.5;
    double step_ns = 0.5;
    std::uint64_t steps = 0;
    double norm_max = 0;
    double truncation_bound = 0;
    double rounding_estimate = 0;
    double tolerance = 1e-6;
    std::uint64_t work = 0;
    std::uint32_t substeps = 1;
    std::uint32_t order = kSeriesOrder;
};

struct PulseJob {
    std::string program;
    PulseSchedule schedule;
    PulseDevice device;
    PulseIntegration integration;
    Json description;
    std::optional<Json> target;
    std::uint64_t shots = 1024;
    std::uint64_t seed = 1;
};

// The request's "qasm" read under the options' ports and sample period, what it holds counted
// against the job's memory budget while it is read.
Result<std::pair<std::string, PulseSchedule>> read_job_program(const Json& request, const PulseOptions& options,
                                                              std::uint64_t budget = UINT64_MAX);

Result<PulseJob> read_pulse_job(const Json& request, std::uint64_t budget = UINT64_MAX);

// The distinct per-sample norm bounds with their sample counts, ascending, and the largest.
struct NormGroups {
    std::vector<std::pair<double, std::uint64_t>> groups;
    double max = 0;
};
NormGroups sample_norms(const TransmonModel& model, const PulseSchedule& schedule);

// (truncation bound, rounding estimate) for s substeps.
std::pair<double, double> integration_bound(const NormGroups& norms, double dt_ns, std::uint64_t samples,
                                            std::uint64_t dimension, std::uint64_t substeps);

// The multiply-adds of one substep: 12 × (d²·(4n + 3) + Σ (terms of a lowering list)²).
std::uint64_t substep_work(const TransmonModel& model);

}  // namespace vop::pulse
