// Two-qubit KAK decomposition: a run of steps on two qubits rewritten as one-qubit steps around
// an interaction part of at most three two-qubit gates, from the Cartan form
// U = e^{iγ}·(A_L ⊗ B_L)·exp(i(a·XX + b·YY + c·ZZ))·(A_R ⊗ B_R) found in the magic basis, where
// the local parts are real rotations and the interaction is diagonal. Everything is in doubles,
// every sine, cosine and angle from the portable maths; nothing is kept between calls.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "qasm/library.hpp"

namespace vop::synth {

using Mat2 = qasm::Matrix2;
// Row by row, entry (r, c) at 4r + c; basis index 2·bit(qubit 0) + bit(qubit 1).
using Mat4 = std::array<qasm::Complex, 16>;
using RealMat4 = std::array<double, 16>;

struct KakResult {
    // On the run's two qubits.
    std::vector<qasm::Op> steps;
    // The operator-norm distance, up to a global phase, of the steps from the run.
    double distance = 0.0;
};

// Nothing when the decomposition fails or its steps lie farther than 1e-9 from the run. `steps`
// is not empty and acts on `first` and `second`.
std::optional<KakResult> kak_decompose(const std::vector<qasm::Op>& steps, std::uint32_t first, std::uint32_t second);

// No step (a global phase alone), one Rz, or one U(θ, α, γ) on `qubit`.
std::vector<qasm::Op> one_qubit_steps(const Mat2& m, std::uint32_t qubit);

// K = A ⊗ B (A on qubit 0), or "the local part is not a tensor product (off by {})".
Result<std::pair<Mat2, Mat2>> split_local(const Mat4& k);

// Cx(a, b); Rx(−2x) on a; Rz(−2y) on b; Cx(a, b): exp(i(x·XX + y·ZZ)).
std::vector<qasm::Op> cnot_pair_block(std::uint32_t a, std::uint32_t b, double x, double y);
std::vector<qasm::Op> gate_on_both(std::uint32_t a, std::uint32_t b, qasm::GateKind kind);

// The columns of V are eigenvectors of the symmetric S (cyclic Jacobi, at most 100 sweeps).
RealMat4 jacobi_diagonalise(const RealMat4& s);
qasm::Complex det4(const Mat4& m);
Mat4 mul4(const Mat4& a, const Mat4& b);
// Rᵀ·A·R.
RealMat4 congruence4(const RealMat4& a, const RealMat4& r);
double max_off_diagonal(const RealMat4& s);

}  // namespace vop::synth
