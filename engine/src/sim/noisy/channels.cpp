/*
 * Turns operators into larger matrices in row-major order, with the first listed qubits as the
 * high bits of an index. A channel becomes one matrix acting on the row and column copies of its
 * qubits together; the Kronecker product supplies two-qubit operators from one-qubit ones.
 */
#include "sim/noisy/channels.hpp"

namespace vop::noisy {

namespace {

SvComplex mul(SvComplex x, SvComplex y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }

}  // namespace

// Entry ((a, b), (c, d)) is the sum of weight * K[a][c] * conj(K[b][d]), the factor by which
// element (c, d) of the density matrix feeds element (a, b). A bit flip of weight 0.1 adds 0.1 at
// row 0, column 3: that share of the |1> population moves to |0>.
SvOp channel_superoperator(std::uint32_t offset, const std::vector<KrausTerm>& terms) {
    const std::vector<std::uint32_t>& qubits = terms.front().op.qubits;
    const std::size_t k = qubits.size();
    const std::size_t dim = std::size_t{1} << k;
    const std::size_t big = dim * dim;
    SvOp out;
    out.qubits = qubits;
    for (std::uint32_t q : qubits) out.qubits.push_back(q + offset);
    out.matrix.assign(big * big, SvComplex{0.0, 0.0});
    for (const KrausTerm& term : terms) {
        const std::vector<SvComplex>& m = term.op.matrix;
        for (std::size_t a = 0; a < dim; ++a) {
            for (std::size_t b = 0; b < dim; ++b) {
                for (std::size_t c = 0; c < dim; ++c) {
                    const SvComplex kac = m[a * dim + c];
                    // A NaN part counts as non-zero, so it reaches the result.
                    if (kac.re == 0.0 && kac.im == 0.0) continue;
                    for (std::size_t d = 0; d < dim; ++d) {
                        const SvComplex kbd = m[b * dim + d];
                        const SvComplex product = mul(kac, SvComplex{kbd.re, -kbd.im});
                        SvComplex& entry = out.matrix[(a * dim + b) * big + (c * dim + d)];
                        entry.re += term.weight * product.re;
                        entry.im += term.weight * product.im;
                    }
                }
            }
        }
    }
    return out;
}

// a's qubit is the high bit. For X and Z, the entry at row 1, column 3 is X[0][1] * Z[1][1] = -1.
SvOp kron_2x2(const SvOp& a, const SvOp& b) {
    SvOp out;
    out.qubits = {a.qubits.front(), b.qubits.front()};
    out.matrix.resize(16);
    for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t s = 0; s < 2; ++s) {
            for (std::size_t c = 0; c < 2; ++c) {
                for (std::size_t t = 0; t < 2; ++t) {
                    out.matrix[(2 * r + s) * 4 + (2 * c + t)] = mul(a.matrix[r * 2 + c], b.matrix[s * 2 + t]);
                }
            }
        }
    }
    return out;
}

}  // namespace vop::noisy
