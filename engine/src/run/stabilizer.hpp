// The stabilizer arm's own steps: the noiseless shots drawn from an outcome law, and the noisy
// program as frame steps built from the job's noise model.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "run/counts.hpp"
#include "catalog/run_method.hpp"
#include "forms/clifford_ops.hpp"
#include "sim/frame/frame.hpp"
#include "sim/tableau/tableau.hpp"

namespace vop::run {

// Distinct outcomes over the sampler's positions with their shots: each shot is the offset XOR
// the generators picked by the bits of draws from the seed's own stream, one draw per 64
// generators (bit i % 64 of draw i / 64 picks generator i), the stream running on from shot to
// shot. The packed rows are ceil(m / 64) words wide, in no particular order.
PackedCounts sample_affine_counts(const OutcomeSampler& law, std::uint64_t shots, std::uint64_t seed);

// The same tallies as a map.
std::map<std::vector<std::uint64_t>, std::uint64_t> sample_affine_outcomes(const OutcomeSampler& law,
                                                                           std::uint64_t shots, std::uint64_t seed);

// The noiseless answer from the tableau of the job's whole program: "accuracy", the counts of
// its shots with "outcome_dimension", and its expectation values.
Status answer_from_tableau(const Tableau& tableau, const CircuitJob& job, Json& result);

// Each operation's Clifford gates, then its noise: depolarizing_2q on a two-qubit operation,
// depolarizing_1q on every qubit of any other, dephasing on every qubit; probabilities not above
// 0 add nothing and readout is no step.
std::vector<NoisyStep> noisy_steps_of(std::span<const qasm::CliffordGateOps> per_gate, const NoiseModel& noise);

}  // namespace vop::run
