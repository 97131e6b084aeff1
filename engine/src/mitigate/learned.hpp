// The noise model pec and pea act on: a gate's twirled noise learned by simulated cycle
// benchmarking (depths 1, 2, 4, 8, 16, a finite number of shots) as the rates of a sparse
// Pauli–Lindblad model, fitted by non-negative least squares. The experiment, the fit and the
// solver run in Q20 fixed point, so the learned rates and model_hash are the same on every
// platform; the exact ("true") rates are solved in floating point beside them for comparison.
// A depth whose estimate is under five times its shot noise is not seen, and the decay is fitted
// over the depths seen before it; a Pauli seen at fewer than two depths leaves its rate unknown,
// which the model says in `unseen` and the methods refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop::mitigate {

struct LearnedNoiseModel {
    std::uint32_t qubits = 1;              // 1 or 2
    std::vector<double> learned_rates;     // 4^qubits, by Pauli index; 0 at the identity
    std::vector<double> true_rates;        // the same, solved exactly from the fidelities
    std::string model_hash;                // 64 lower-case hexadecimal digits
    // The first measured Pauli (letters, qubit 0 first) whose decay fell under the shot noise
    // before depth 2: the benchmarking did not see it, so no rate it gives can be trusted.
    std::optional<std::string> unseen;
};

// `fidelities`: the 4^qubits exact Pauli fidelities of one gate's twirled noise (entry 0 is 1).
// Deterministic in its four arguments; callers pass the mitigation seed XOR 1 for a qubit's
// model and XOR 2 for a pair's.
LearnedNoiseModel learn_noise_model(std::span<const double> fidelities, std::uint32_t qubits,
                                    std::uint32_t learn_shots, std::uint64_t seed);

// The sentence with which pec and pea refuse a model whose decay was not seen ("mitigate: " first).
std::string unseen_noise_message(const LearnedNoiseModel& model, std::uint32_t learn_shots);

// {"qubits", "generators", "total_rate", "true_total_rate", "mean_rate_error", "model_hash"};
// a value that is not finite is null.
nlohmann::ordered_json model_json(const LearnedNoiseModel& model);

}  // namespace vop::mitigate
