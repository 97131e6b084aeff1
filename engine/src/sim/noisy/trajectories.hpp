// Noisy trajectories on the state vector, shared while they agree: a group of shots keeps one
// state until a noise channel, where binomial and uniform draws split it among the channel's
// branches; each branch that gets shots goes on with its own state (nested up to a depth, then
// deferred and replayed from the start), and each leaf samples its state for its shots. One such
// run is a tree; the job's trajectories are spread over up to 32 trees whose results merge in
// tree order, so nothing depends on the number of threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "sim/statevector/state.hpp"

namespace vop::noisy {

// kind 0 gate (operand: index into gates); 1 two-qubit depolarizing on qubit and the qubit in the
// operand's low 32 bits, probability2; 2 one-qubit depolarizing, 3 dephasing, 4 amplitude
// damping: the probability (or rate) as the operand's double bits.
struct NoisyOp {
    std::uint32_t kind = 0;
    std::uint32_t qubit = 0;
    std::uint64_t operand = 0;
    double probability2 = 0.0;
};

struct ObservableTerm {
    double coefficient = 1.0;
    std::vector<PauliTerm> factors;
};

// Per-qubit (0 read as 1, 1 read as 0) flip probabilities, or one probability for every bit.
struct ReadoutModel {
    std::optional<std::vector<std::pair<double, double>>> per_qubit;
    double uniform = 0.0;
};

struct TrajectoryProgram {
    std::vector<NoisyOp> ops;
    std::vector<SvOp> gates;
    std::vector<std::vector<ObservableTerm>> observables;
    ReadoutModel readout;
    std::uint64_t depth_limit = 1;
    std::uint32_t qubits = 0;
};

struct BranchChoice {
    std::uint64_t op = 0;
    std::uint8_t branch = 0;

    friend auto operator<=>(const BranchChoice&, const BranchChoice&) = default;
};

struct TrajectoryLeaf {
    std::vector<BranchChoice> path;
    std::uint64_t shots = 0;
    std::vector<double> expectations;
};

struct TreeResult {
    std::vector<TrajectoryLeaf> leaves;
    std::map<std::uint64_t, std::uint64_t> counts;
    std::uint64_t work = 0;
};

// Successes among n trials of probability p, from the stream.
std::uint64_t binomial_draw(std::uint64_t n, double p, std::uint64_t& stream);

// Applies one branch of a channel op with the amplitude-damping probability x.
Status noisy_apply_branch(StateVector& state, const NoisyOp& op, std::uint8_t branch, double x);

Result<TreeResult> noisy_run_tree(const TrajectoryProgram& program, std::uint64_t shots, std::uint64_t seed);

// ---- the runner of a job's trees ----

// One event of a job's noisy program, as the trajectories run lists them: kind 0 a gate (operand
// its index), 1 two-qubit depolarizing (operand: first qubit in the low, second in the high 32
// bits), 2 one-qubit depolarizing, 3 dephasing, 4 amplitude damping (operand: the qubit).
struct NoiseEvent {
    std::uint32_t kind = 0;
    std::uint64_t operand = 0;
    double probability = 0.0;
};

struct NoisyRunResult {
    std::vector<std::pair<double, double>> expectations;  // mean, standard error
    std::vector<std::pair<std::uint64_t, std::uint64_t>> counts;
    std::uint64_t trajectories = 0;
    std::uint64_t leaves = 0;
    std::uint64_t gate_applications = 0;
};

// Fails with "BadGate(0)" when a gate names a qubit at or above n, else with a tree's first
// failure in tree order. Each read bit is misread by the readout model: its position's pair, or
// the one probability of every bit.
Result<NoisyRunResult> noisy_run_trees(const std::vector<SvOp>& gates, std::uint32_t n,
                                       const std::vector<NoiseEvent>& events, const ReadoutModel& readout,
                                       const std::vector<std::vector<ObservableTerm>>& observables,
                                       std::uint64_t trajectories, std::uint64_t seed, std::uint64_t state_limit,
                                       std::uint64_t threads);

}  // namespace vop::noisy
