// Pauli fidelity tables: a gate's twirled noise as one factor per Pauli on its qubits, the
// tables of a sparse Pauli–Lindblad model, the Pauli (quasi-)probabilities of a table, and the
// channel steps that put a table's channel after a gate. Pauli codes 0 I, 1 X, 2 Y, 3 Z; on a
// pair the index is 4·code(first qubit) + code(second qubit).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mitigate/learned.hpp"
#include "sim/noisy/density.hpp"

namespace vop::mitigate {

// A one-qubit table holds 4 values, a two-qubit table 16; the shape is part of the value.
struct FidelityTable {
    bool two_qubit = false;
    std::vector<double> values;
};

// The noise after a gate of that arity, Pauli-twirled: a two-qubit table for arity 2, else a
// one-qubit table to be applied to each of the gate's qubits. Readout plays no part.
FidelityTable twirled_fidelities(const noisy::NoiseStrengths& strengths, std::size_t arity);

// The fidelities of a sparse Pauli–Lindblad model with these rates by Pauli index (entry 0
// ignored): exp(−2 · the rates of the Paulis anticommuting with each index).
std::vector<double> spl_fidelities(std::uint32_t qubits, std::span<const double> rates);

// The Pauli probabilities of the channel with these fidelities; quasi-probabilities, possibly
// negative, when the table describes an inverse.
std::vector<double> fidelities_to_probabilities(std::uint32_t qubits, std::span<const double> fidelities);

// The quasi-probabilities of the inverse of the learned channel; their one-norm is the cost of
// cancelling one application.
std::vector<double> inverse_quasi_probabilities(const LearnedNoiseModel& model);

// Entry by entry; tables of two shapes are a fault of the caller and give the internal-error
// message.
Result<FidelityTable> multiply_tables(const FidelityTable& a, const FidelityTable& b);

// The Pauli with this pair index on q0 and q1, the first factor on q0.
SvOp two_qubit_pauli_op(std::uint32_t q0, std::uint32_t q1, unsigned index);

// The channel's terms on the gate's first one or two qubits: the identity always, then each
// Pauli whose probability is not exactly 0.
std::vector<noisy::KrausTerm> pauli_channel_terms(std::uint32_t qubits, std::span<const double> fidelities,
                                                  std::span<const std::uint32_t> gate_qubits);

// Appends the channel step (two-qubit table) or one step per gate qubit (one-qubit table).
void push_pauli_channels(const FidelityTable& table, std::span<const std::uint32_t> gate_qubits,
                         std::vector<noisy::NoisyStep>& steps);

}  // namespace vop::mitigate
