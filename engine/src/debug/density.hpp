// The density matrix of the debugger's noisy (or density_matrix) state, held as a state vector
// of twice the qubits so that U rho U-dagger is two ordinary state-vector updates: U on the row
// qubits q, its conjugate on the column qubits q + n. Gates are followed by the noise channels
// of the session's rates as Kraus sums; a measurement projects under a readout flip
// probability.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "debug/session.hpp"

namespace vop::debug {

// One term w K rho K-dagger of a mixture.
struct DensityTerm {
    double weight = 1.0;
    SvOp op;
};

// rho becomes U rho U-dagger; "BadGate(0)" for an operation the check refuses.
Status conjugate_density(DensityState& rho, const SvOp& u);

// rho becomes the sum of the terms, in order; rho is unchanged when a term is refused.
Status mix_density(DensityState& rho, const std::vector<DensityTerm>& terms);

// The gate, then its noise: the two-qubit depolarising channel after a two-qubit gate, else
// the one-qubit channel on each qubit; dephasing and damping on every qubit of the gate.
Status density_gate_step(DensityState& rho, const SvOp& u, const NoiseRates& rates);

// The probability of reading `outcome` under the flip probability r, and the normaliser used;
// a reading of probability 0 leaves rho unchanged and gives (0, trace).
struct DensityProjection {
    double probability = 0.0;
    double normaliser = 0.0;
};
DensityProjection project_density_qubit(DensityState& rho, std::uint32_t q, std::uint8_t outcome, double r);

// The qubit reset to 0: K0 = |0><0| and K1 = |0><1|.
void reset_density_qubit(DensityState& rho, std::uint32_t q);

// The share of the trace on which the qubit reads 1, in [0, 1].
double density_one_probability(const DensityState& rho, std::uint32_t q);

}  // namespace vop::debug
