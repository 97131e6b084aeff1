// A job run as the device would run it: prepared on its target (placed, compiled, checked, the
// device's noise built), simulated under that noise on the density matrix (exactly) or by noisy
// trajectories, with counts, expectation values and the program's ideal distribution beside it
// (bit-exactly, up to 20 qubits). Answers the result members the job dispatch completes into
// the job result, or one message.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "catalog/run_method.hpp"
#include "sim/noisy/density.hpp"
#include "sim/noisy/trajectories.hpp"
#include "targets/target_job.hpp"

namespace vop::targets {

// The most program qubits whose ideal distribution is set beside a result.
inline constexpr std::uint32_t kIdealMostQubits = 20;

using Distribution = std::map<std::string, double>;

// (total variation distance, Hellinger fidelity); two empty distributions give (0, 0).
std::pair<double, double> compare_distributions(const Distribution& a, const Distribution& b);

Result<nlohmann::ordered_json> run_target_job(const nlohmann::ordered_json& request, const run::Plan& plan);

// The same run of a job already prepared.
Result<nlohmann::ordered_json> run_prepared_target_job(const TargetJob& job, const run::Plan& plan);

// Each position's readout pair (p01, p10) applied to outcome probabilities over n positions,
// position q being bit n-1-q of an index; a pair (0, 0) changes nothing.
void apply_readout(std::vector<double>& probabilities, std::uint32_t n,
                   const std::vector<std::pair<double, double>>& readout);

// What the two methods simulate, from a model that passed the run's checks: the trajectory
// runner's events (each list's channels, then its op) and the density matrix's steps (each
// channel as its Kraus terms, then the op; an op off the positions fails with "BadGate(k)").
std::vector<noisy::NoiseEvent> device_noise_events(const DeviceNoiseModel& model);
Result<std::vector<noisy::NoisyStep>> device_density_steps(const DeviceNoiseModel& model);

// The ideal distribution of the program as written, or why it was not computed.
Result<Distribution> ideal_distribution(const qasm::Program& program);

}  // namespace vop::targets
