// Noise channels as operators on a density matrix held as a state vector of twice the qubits:
// a channel of weighted Kraus terms becomes one superoperator on the row copy and the column
// copy of its qubits, and two one-qubit operators make their Kronecker product.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/statevector/state.hpp"

namespace vop::noisy {

// weight · K ρ K†: a Pauli mixture carries each Pauli's probability as its weight, plain Kraus
// operators weight 1.
struct KrausTerm {
    double weight = 1.0;
    SvOp op;
};

// Σ weight · K ⊗ conj(K) on the first term's qubits followed by each of them plus `offset`.
// The caller gives at least one term, each a square matrix on the first term's qubits.
SvOp channel_superoperator(std::uint32_t offset, const std::vector<KrausTerm>& terms);

// A ⊗ B on [A's qubit, B's qubit].
SvOp kron_2x2(const SvOp& a, const SvOp& b);

}  // namespace vop::noisy
