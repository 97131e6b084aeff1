/*
 * Multiplies gate lists out into dense row-major matrices and measures how far two such matrices
 * are apart when a global phase is ignored. circuit_unitary starts from the identity and lets
 * apply_gate_dense update it in place, one gate at a time. Both distance functions start from the
 * product B†A, turned so that its trace is real and non-negative, and read the answer from
 * Hermitian eigenvalues. The least distance also computes the trace-aligned one and never returns
 * more than it. Memory grows as 4^n and the matrix products as 8^n, so this suits small qubit
 * counts.
 */
#include "synth/mat.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

#include "core/linalg.hpp"
#include "forms/gate_matrices.hpp"

namespace vop::synth {

using qasm::Complex;
using qasm::DenseUnitary;

namespace {

Complex mat_times(Complex x, Complex y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }
Complex mat_plus(Complex x, Complex y) { return {x.re + y.re, x.im + y.im}; }
Complex mat_conj(Complex x) { return {x.re, -x.im}; }

// X†·Y for two N × N row-major matrices: entry (e, i) sums conj(X[j, e])·Y[j, i] over j ascending.
std::vector<Complex> adjoint_times(const std::vector<Complex>& x, const std::vector<Complex>& y, std::uint64_t dim) {
    std::vector<Complex> out(dim * dim);
    for (std::uint64_t e = 0; e < dim; ++e) {
        for (std::uint64_t i = 0; i < dim; ++i) {
            Complex sum{};
            for (std::uint64_t j = 0; j < dim; ++j) sum = mat_plus(sum, mat_times(mat_conj(x[j * dim + e]), y[j * dim + i]));
            out[e * dim + i] = sum;
        }
    }
    return out;
}

// B†A turned by the phase t that makes its trace real and non-negative.
std::vector<Complex> mat_turned_product(const DenseUnitary& a, const DenseUnitary& b) {
    if (a.qubit_count != b.qubit_count) {
        throw std::logic_error("distance_up_to_phase needs two unitaries on the same number of qubits");
    }
    // Equal counts make both matrices dim × dim; the entry vectors themselves are not measured
    // here.
    const std::uint64_t dim = std::uint64_t{1} << a.qubit_count;
    std::vector<Complex> m = adjoint_times(b.entries, a.entries, dim);
    Complex tau{};
    for (std::uint64_t i = 0; i < dim; ++i) tau = mat_plus(tau, m[i * dim + i]);
    const double size = tau.re * tau.re + tau.im * tau.im;
    // t is the conjugate of the trace divided by its size: a trace of 2i gives t = −i and a turned
    // trace of 2. A zero trace has no phase to align, so t stays 1 and the division by zero is
    // avoided.
    Complex t{1.0, 0.0};
    if (size > 0) {
        const double root = std::sqrt(size);
        t = Complex{tau.re / root, -tau.im / root};
    }
    for (Complex& e : m) e = mat_times(t, e);
    return m;
}

// The eigenvalues of (M + M†)/2 (`imaginary` false) or (M − M†)/2i (true).
std::vector<double> mat_part_eigenvalues(const std::vector<Complex>& m, std::uint64_t dim, bool imaginary) {
    // For a unitary M with eigenvalues e^{iθ} the first part has the values cos θ and the second
    // sin θ. Dividing x − y by 2i swaps its real and imaginary parts and negates the new imaginary
    // one, hence the order of the terms.
    std::vector<std::complex<double>> part(dim * dim);
    for (std::uint64_t i = 0; i < dim; ++i) {
        for (std::uint64_t j = 0; j < dim; ++j) {
            const Complex x = m[i * dim + j], y = mat_conj(m[j * dim + i]);
            part[i * dim + j] = imaginary ? std::complex<double>{(x.im - y.im) / 2, -(x.re - y.re) / 2}
                                          : std::complex<double>{(x.re + y.re) / 2, (x.im + y.im) / 2};
        }
    }
    return hermitian_eigensystem(std::move(part), dim).values;
}

// The eigenphases of the unitary M, ascending in [−π, π]: M is normal, so its two Hermitian parts
// share its eigenvectors, found as those of one mix of the parts; each phase is read from the
// two parts' values on its vector.
std::vector<double> mat_eigenphases(const std::vector<Complex>& m, std::uint64_t dim) {
    std::vector<std::complex<double>> re(dim * dim), im(dim * dim), mix(dim * dim);
    for (std::uint64_t i = 0; i < dim; ++i) {
        for (std::uint64_t j = 0; j < dim; ++j) {
            const Complex x = m[i * dim + j], y = mat_conj(m[j * dim + i]);
            re[i * dim + j] = {(x.re + y.re) / 2, (x.im + y.im) / 2};
            im[i * dim + j] = {(x.im - y.im) / 2, -(x.re - y.re) / 2};
            // The Hermitian part alone cannot tell θ from −θ: at ±π/2 both cosines are 0, while
            // the mix gives ±0.618 and so keeps the two vectors apart.
            mix[i * dim + j] = re[i * dim + j] + 0.6180339887498949 * im[i * dim + j];
        }
    }
    const HermitianEigensystem eigen = hermitian_eigensystem(std::move(mix), dim);
    std::vector<double> phases;
    std::vector<std::complex<double>> v(dim);
    for (std::uint64_t k = 0; k < dim; ++k) {
        // Eigenvector k in the original basis is q applied to row k of z; neither factor is the
        // eigenvector by itself.
        for (std::uint64_t i = 0; i < dim; ++i) {
            std::complex<double> sum = 0;
            for (std::uint64_t j = 0; j < dim; ++j) sum += eigen.q[i * dim + j] * eigen.z[k * dim + j];
            v[i] = sum;
        }
        double cos_part = 0, sin_part = 0;
        for (std::uint64_t i = 0; i < dim; ++i) {
            std::complex<double> rv = 0, iv = 0;
            for (std::uint64_t j = 0; j < dim; ++j) rv += re[i * dim + j] * v[j], iv += im[i * dim + j] * v[j];
            cos_part += (std::conj(v[i]) * rv).real();
            sin_part += (std::conj(v[i]) * iv).real();
        }
        // Both sums carry the same factor |v|², which atan2 cancels, so v need not have unit
        // length.
        phases.push_back(std::atan2(sin_part, cos_part));
    }
    // The caller measures gaps between neighbours, which needs ascending order.
    std::sort(phases.begin(), phases.end());
    return phases;
}

}  // namespace

// Two kinds of failure leave here: a gate without a dense matrix returns an error, while a qubit
// index of n or more makes apply_gate_dense throw.
Result<DenseUnitary> circuit_unitary(std::uint32_t n, const std::vector<qasm::Op>& ops) {
    DenseUnitary u = qasm::identity_unitary(n);
    for (const qasm::Op& op : ops) {
        auto gate = qasm::gate_dense_matrix(op);
        if (!gate) return fail(gate.error());
        apply_gate_dense(u, op.qubits, gate->matrix);
    }
    return u;
}

// Works column by column: the rows that differ only in the listed qubits' bits form a group of 2^k
// entries, and the gate multiplies each group. The listed qubits must be distinct, because their
// bits are added up into offsets. Entries of `gate` beyond 4^k are ignored.
void apply_gate_dense(DenseUnitary& u, std::span<const std::uint32_t> qubits, std::span<const Complex> gate) {
    const std::uint64_t n = u.qubit_count;
    const std::uint64_t dim = std::uint64_t{1} << n;
    const std::size_t k = qubits.size();
    const std::uint64_t local = std::uint64_t{1} << k;
    if (u.entries.size() != dim * dim || gate.size() < local * local) {
        throw std::logic_error("a gate's matrix needs 4^k entries and the unitary 4^n");
    }
    std::uint64_t mask = 0;
    std::vector<std::uint64_t> bit(k);
    for (std::size_t j = 0; j < k; ++j) {
        if (qubits[j] >= n) throw std::logic_error("a gate's qubit lies outside the unitary");
        bit[j] = std::uint64_t{1} << (n - 1 - qubits[j]);
        mask |= bit[j];
    }
    // offset[i] spreads the bits of the local index i over the qubits' places in a full index.
    // With n = 3 and qubits {2, 0} the bits are 1 and 4, so local indices 0 to 3 map to offsets 0,
    // 4, 1 and 5.
    std::vector<std::uint64_t> offset(local, 0);
    for (std::uint64_t i = 0; i < local; ++i) {
        for (std::size_t j = 0; j < k; ++j) {
            if ((i >> (k - 1 - j)) & 1u) offset[i] += bit[j];
        }
    }
    std::vector<Complex> v(local);
    for (std::uint64_t c = 0; c < dim; ++c) {
        for (std::uint64_t r = 0; r < dim; ++r) {
            // A row with none of the listed bits set stands for its whole group, so each group is
            // handled once per column.
            if ((r & mask) != 0) continue;
            // The group is copied out first because the loop below overwrites the same entries
            // while later rows still need the old values.
            for (std::uint64_t l = 0; l < local; ++l) v[l] = u.entries[(r | offset[l]) * dim + c];
            for (std::uint64_t f = 0; f < local; ++f) {
                Complex sum{};
                for (std::uint64_t l = 0; l < local; ++l) sum = mat_plus(sum, mat_times(gate[f * local + l], v[l]));
                u.entries[(r | offset[f]) * dim + c] = sum;
            }
        }
    }
}

double distance_up_to_phase(const DenseUnitary& a, const DenseUnitary& b) {
    std::vector<Complex> m = mat_turned_product(a, b);
    const std::uint64_t dim = std::uint64_t{1} << a.qubit_count;
    // m becomes t·B†A − I; the eigenvalues of m†·m are its squared singular values.
    for (std::uint64_t i = 0; i < dim; ++i) m[i * dim + i].re -= 1.0;
    const std::vector<Complex> h = adjoint_times(m, m, dim);
    // A 1 × 1 matrix is its own eigenvalue, so the solver is not called; the clamp keeps a
    // rounding error below zero out of the root.
    if (a.qubit_count == 0) return std::sqrt(std::max(h[0].re, 0.0));
    std::vector<std::complex<double>> hermitian(dim * dim);
    for (std::uint64_t i = 0; i < dim * dim; ++i) hermitian[i] = {h[i].re, h[i].im};
    const HermitianEigensystem eigen = hermitian_eigensystem(std::move(hermitian), dim);
    // Starting from 0 rather than from the first value also keeps slightly negative eigenvalues
    // out of the root.
    double largest = 0.0;
    for (double v : eigen.values) {
        if (v > largest) largest = v;
    }
    return std::sqrt(largest);
}

double least_distance_up_to_phase(const DenseUnitary& a, const DenseUnitary& b) {
    const double aligned = distance_up_to_phase(a, b);
    if (a.qubit_count == 0) return aligned;
    const std::uint64_t dim = std::uint64_t{1} << a.qubit_count;
    const std::vector<Complex> m = mat_turned_product(a, b);
    // Every eigenphase within a quarter turn of the trace's: their sines tell them apart.
    bool within_quarter = true;
    // These values are cosines. Cz against the identity gives 1, 1, 1 and −1, so it takes the
    // eigenvector path below.
    for (double c : mat_part_eigenvalues(m, dim, false)) within_quarter = within_quarter && c > 0;
    if (within_quarter) {
        double lo = 0.0, hi = 0.0;
        bool first = true;
        for (double v : mat_part_eigenvalues(m, dim, true)) {
            // With positive cosines the phases lie strictly between −π/2 and π/2, where asin
            // inverts the sine; the clamp absorbs values rounded just past ±1.
            const double theta = std::asin(std::clamp(v, -1.0, 1.0));
            lo = first ? theta : std::min(lo, theta);
            hi = first ? theta : std::max(hi, theta);
            first = false;
        }
        return std::min(aligned, 2 * std::sin((hi - lo) / 4));
    }
    // The shortest arc that holds them: the first to the last, or the circle less a wider gap.
    const std::vector<double> phases = mat_eigenphases(m, dim);
    // First to last leaves out the gap across ±π; the loop tries leaving out each inner gap
    // instead. Phases −2.5, 0, 0, 2.5 span 5, but without a gap of 2.5 they fit in 2π − 2.5 ≈
    // 3.78.
    double width = phases.back() - phases.front();
    for (std::size_t k = 1; k < phases.size(); ++k) {
        width = std::min(width, 2 * std::numbers::pi - (phases[k] - phases[k - 1]));
    }
    // For Cz against the identity the width is π, which gives 2·sin(π/4) ≈ 1.41 where the trace's
    // phase gives 2.
    return std::min(aligned, 2 * std::sin(width / 4));
}

}  // namespace vop::synth
