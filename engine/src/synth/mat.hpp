// Dense operators of small circuits, for the checks of synthesis results: the 2^n × 2^n unitary
// of a gate list (qubit q at bit n−1−q of an index, the first step acting first), one gate's
// matrix multiplied into such a unitary, and the operator-norm distance of two unitaries after
// their global phase is aligned (by their trace, or at the best phase).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/result.hpp"
#include "qasm/library.hpp"

namespace vop::synth {

// G_m·…·G_1 for the steps in list order; fails with the dense-matrix message of a gate under
// more controls than a dense matrix takes. Every qubit index must lie below n.
Result<qasm::DenseUnitary> circuit_unitary(std::uint32_t n, const std::vector<qasm::Op>& ops);

// U := G_full·U, the gate (4^k entries, row-major, first listed qubit most significant) acting on
// the listed qubits. A qubit outside U or too short a matrix is a broken precondition: throws
// std::logic_error.
void apply_gate_dense(qasm::DenseUnitary& u, std::span<const std::uint32_t> qubits,
                      std::span<const qasm::Complex> gate);

// The largest singular value of t·B†A − I, t the phase that makes tr(t·B†A) real and
// non-negative: 0 for operators equal up to a global phase. Operands on different qubit counts
// are a broken precondition (std::logic_error).
double distance_up_to_phase(const qasm::DenseUnitary& a, const qasm::DenseUnitary& b);

// The least operator-norm distance over global phases, min over φ of ‖A − e^{iφ}B‖: B†A is
// unitary, so it is the largest |λ − e^{iφ}| over its eigenvalues, least with φ in the middle of
// the shortest arc that holds their phases, 2·sin(w/4) for an arc w wide (a phase δ on one basis
// state is 2·sin(δ/4) apart, where the trace's phase gives nearly δ). When an eigenphase lies a
// quarter turn or more from the trace's, the eigenphases are read from B†A's eigenvectors and the
// shortest arc is the circle less its widest gap.
// Operands on different qubit counts are a broken precondition (std::logic_error).
double least_distance_up_to_phase(const qasm::DenseUnitary& a, const qasm::DenseUnitary& b);

}  // namespace vop::synth
