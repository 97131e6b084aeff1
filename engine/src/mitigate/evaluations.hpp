// The evaluations every mitigation arm shares: a list of operations' ideal expectation values
// on the state vector, the noisy circuit of a list (each gate followed by its twirled noise),
// its exact expectation values on the density matrix, and the JSON record of one observable's
// result. Values are of each observable's Pauli string with unit weight and draw no shot
// noise; only the record applies the coefficient.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "catalog/run_method.hpp"
#include "sim/noisy/density.hpp"

namespace vop::mitigate {

using run::Observable;

// Fails with the state-vector error's text.
Result<std::vector<double>> ideal_expectations(std::uint32_t n, std::span<const SvOp> ops,
                                               std::span<const Observable> observables);

// Every operation followed by its twirled noise: one two-qubit channel after a two-qubit
// operation, one one-qubit channel on each qubit of any other. Readout plays no part.
std::vector<noisy::NoisyStep> noisy_steps(std::span<const SvOp> ops, const noisy::NoiseStrengths& noise);

// Tr(ρ P) of each observable's string on the exact density matrix of the steps; fails with the
// density error's text ("TooLarge", "BadGate(i)").
Result<std::vector<double>> noisy_expectations(std::uint32_t n, std::span<const noisy::NoisyStep> steps,
                                               std::span<const Observable> observables);

// The same on a density matrix already made.
double density_expectation(const DensityMatrix& rho, const Observable& observable);

// {"observable", "coeff", "raw", "raw_stderr", "mitigated", "stderr", "ideal"}: the values times
// the coefficient, the error bars times its magnitude; a value that is not finite is null.
nlohmann::ordered_json observable_record(const Observable& observable, double raw, double raw_stderr, double mitigated,
                                         double stderr_, double ideal);

// A double as JSON, null when it is not finite.
nlohmann::ordered_json number_or_null(double value);

}  // namespace vop::mitigate
