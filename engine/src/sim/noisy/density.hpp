// Exact density matrices of small noisy circuits, held as a state vector of 2n qubits (row on
// the first n, column on the last n): each gate U runs as U on the rows and conj(U) on the
// columns, each channel as one superoperator, all through the state-vector runs. Readout
// errors are not applied here; callers flip the outcome probabilities afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "sim/noisy/channels.hpp"
#include "sim/statevector/readouts.hpp"

namespace vop::noisy {

inline constexpr std::uint32_t density_max_qubits = 16;

// A gate, or a channel: a non-empty list of terms on one qubit list.
using NoisyStep = std::variant<SvOp, std::vector<KrausTerm>>;

// The built-in channels' strengths of a job's noise model: depolarizing_1q, depolarizing_2q,
// amplitude_damping, dephasing and readout (the last unused here).
struct NoiseStrengths {
    double depolarizing_1q = 0.0;
    double depolarizing_2q = 0.0;
    double amplitude_damping = 0.0;
    double dephasing = 0.0;
    double readout = 0.0;
};

// The failure of both routines: more than 16 qubits or memory that could not be had, or the step
// (or, for an operation only the run refuses, the position in the doubled list) that cannot act.
struct DensityError {
    bool too_large = false;
    std::uint64_t index = 0;
    std::uint32_t qubits = 0;  // when too large

    // When too large, a sentence naming the qubits or the memory and what to change, as the
    // state vector's; else "BadGate(i)".
    std::string text() const;
};

using DensityResult = ValueOr<DensityMatrix, DensityError>;

// op's qubits each plus offset, its matrix complex-conjugated entry by entry.
SvOp op_shifted(const SvOp& op, std::uint32_t offset);

DensityResult density_from_noisy_ops(std::uint32_t n, std::span<const NoisyStep> steps);

// The program's operations with the built-in channels after each: two-qubit depolarizing after
// a two-qubit gate, one-qubit depolarizing on each qubit of any other gate, then dephasing and
// amplitude damping on each qubit of every gate.
DensityResult density_under_noise(std::span<const SvOp> ops, std::uint32_t n, const NoiseStrengths& strengths);

// The channels density_under_noise places after one gate, in order (none when every strength
// is 0); for callers that build step lists of their own around the same placement.
std::vector<std::vector<KrausTerm>> builtin_channels_after(const SvOp& gate, const NoiseStrengths& strengths);

}  // namespace vop::noisy
