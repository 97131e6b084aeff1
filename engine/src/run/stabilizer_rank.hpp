// The stabilizer_rank arm's parts: the amplitudes of basis states as exact or sampled sums of
// stabiliser branches, and the mirrored circuit whose amplitude at 0...0 is an expectation value.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "catalog/plan.hpp"
#include "sim/stabrank/walk.hpp"

namespace vop::run {

struct StabrankAmplitudes {
    std::vector<std::pair<double, double>> values;  // (re, im) per basis state
    bool estimate = false;
    double bound = 0.0;
};

// Exact: every branch, split at the first T gates into prefixes for `threads` workers, scaled by
// (2 cos(pi/8))^-t. Sampled: mode.terms branches drawn from streams of the seed, scaled by
// sec(pi/8)^t / terms, with the bound sqrt(max(sec^2(pi/8)^t - 1, 0) / (delta terms)). The values
// do not depend on `threads`.
Result<StabrankAmplitudes> stabrank_amplitudes(const StabrankSampling& mode, unsigned threads, const RankProgram& circuit,
                                               std::span<const std::vector<std::uint8_t>> states, std::uint64_t seed);

// The circuit, then the factors' Paulis, then the circuit inverted in reverse; refuses a factor
// on a qubit not below n, on a qubit named before, or with a letter other than I, X, Y, Z with
// "{letter}{qubit}: not a Pauli string of this circuit".
Result<RankProgram> pauli_mirror_circuit(const RankProgram& circuit, std::span<const PauliFactor> factors);

}  // namespace vop::run
