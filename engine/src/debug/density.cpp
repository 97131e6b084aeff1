/*
 * Carries a density matrix through gates, noise, measurement and reset. Entry (row, col) sits at
 * row * dim + col with dim = 2^n, and qubit q is bit n - 1 - q of either index, so qubit 0 is the
 * most significant. A gate goes through conjugate_density, and its noise channels through
 * mix_density, which calls conjugate_density once per term on a copy. Projection and reset change
 * the entries directly. Projection and the probability query divide by the trace they find, so
 * neither needs it to be 1.
 */
#include "debug/density.hpp"

#include <algorithm>
#include <cmath>

#include "sim/fabric/sv64.hpp"
#include "sim/statevector/apply.hpp"

namespace vop::debug {

namespace {

// The check comes first so that a refused operation becomes an error before the vector is touched.
// The width checked is vec.n, which for a density matrix counts row and column qubits together.
Status apply_checked(StateVector& vec, const SvOp& op) {
    if (sv_check_op(vec.n, op, 0)) return fail(bad_gate_text(BadGate{0}));
    return sv_apply_op(vec, op);
}

SvComplex times(SvComplex a, SvComplex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// P(j div 4) (x) P(j mod 4) on [a, b], the first listed qubit the more significant.
SvOp pauli_pair_op(std::uint32_t a, std::uint32_t b, std::uint32_t j) {
    // j is read in base 4: j = 7 gives 7 / 4 = 1 on a and 7 % 4 = 3 on b.
    const SvOp pa = pauli_op(a, static_cast<std::uint8_t>(j / 4));
    const SvOp pb = pauli_op(b, static_cast<std::uint8_t>(j % 4));
    SvOp out;
    out.qubits = {a, b};
    out.matrix.assign(16, SvComplex{});
    for (std::uint32_t ra = 0; ra < 2; ++ra) {
        for (std::uint32_t rb = 0; rb < 2; ++rb) {
            for (std::uint32_t ca = 0; ca < 2; ++ca) {
                for (std::uint32_t cb = 0; cb < 2; ++cb) {
                    // Row 2 * ra + rb and column 2 * ca + cb put a's bit above b's, the order in
                    // which out.qubits lists them.
                    out.matrix[(2 * ra + rb) * 4 + 2 * ca + cb] = times(pa.matrix[ra * 2 + ca], pb.matrix[rb * 2 + cb]);
                }
            }
        }
    }
    return out;
}

struct TraceParts {
    double total = 0.0;
    double ones = 0.0;
};

// Reads only the diagonal, where the outcome probabilities lie. A q outside the matrix gets mask
// 0, so ones stays 0 and no out-of-range shift is made.
TraceParts diagonal_parts(const DensityState& rho, std::uint32_t q) {
    TraceParts parts;
    const std::uint64_t dim = std::uint64_t{1} << rho.n;
    const std::uint64_t mask = q < rho.n ? std::uint64_t{1} << (rho.n - 1 - q) : 0;
    for (std::uint64_t j = 0; j < dim; ++j) {
        const double d = rho.vec.re[j * dim + j];
        parts.total += d;
        if ((j & mask) != 0) parts.ones += d;
    }
    return parts;
}

}  // namespace

Status conjugate_density(DensityState& rho, const SvOp& u) {
    SvOp column = u;
    // Conjugated but not transposed: entry (r, c) of the result sums U[r][a] rho[a][b]
    // conj(U[c][b]), so the column index meets conj(U) as an ordinary gate.
    for (SvComplex& entry : column.matrix) entry.im = -entry.im;
    for (std::uint32_t& q : column.qubits) q += rho.n;
    if (auto done = apply_checked(rho.vec, u); !done) return done;
    return apply_checked(rho.vec, column);
}

Status mix_density(DensityState& rho, const std::vector<DensityTerm>& terms) {
    const std::size_t size = rho.vec.re.size();
    std::vector<double> re(size, 0.0);
    std::vector<double> im(size, 0.0);
    DensityState copy;
    for (const DensityTerm& term : terms) {
        // Every term starts again from the same rho. The sums are kept apart and moved in after
        // the last term, so a refusal midway has changed nothing but the copy.
        copy = rho;
        if (auto done = conjugate_density(copy, term.op); !done) return done;
        for (std::size_t i = 0; i < size; ++i) {
            re[i] += copy.vec.re[i] * term.weight;
            im[i] += copy.vec.im[i] * term.weight;
        }
    }
    rho.vec.re = std::move(re);
    rho.vec.im = std::move(im);
    return {};
}

Status density_gate_step(DensityState& rho, const SvOp& u, const NoiseRates& rates) {
    if (auto done = conjugate_density(rho, u); !done) return done;
    const std::vector<std::uint32_t>& qubits = u.qubits;
    const bool pair = qubits.size() == 2;
    if (pair && rates.depolarizing_2q > 0.0) {
        std::vector<DensityTerm> terms;
        terms.reserve(16);
        for (std::uint32_t j = 0; j < 16; ++j) {
            // The rate is the total share of the 15 pairs other than j = 0: a rate of 0.15 leaves
            // 0.85 on j = 0 and 0.01 on each other pair, together 1.
            const double w = j == 0 ? 1.0 - rates.depolarizing_2q : rates.depolarizing_2q / 15.0;
            terms.push_back(DensityTerm{w, pauli_pair_op(qubits[0], qubits[1], j)});
        }
        if (auto done = mix_density(rho, terms); !done) return done;
    }
    // Each channel acts on the result of the one before it, and the qubits take their turns in the
    // gate's order.
    for (std::uint32_t q : qubits) {
        if (!pair && rates.depolarizing_1q > 0.0) {
            const double p = rates.depolarizing_1q;
            const std::vector<DensityTerm> terms = {
                {1.0 - p, pauli_op(q, 0)}, {p / 3.0, pauli_op(q, 1)}, {p / 3.0, pauli_op(q, 2)}, {p / 3.0, pauli_op(q, 3)}};
            if (auto done = mix_density(rho, terms); !done) return done;
        }
        if (rates.dephasing > 0.0) {
            const double l = rates.dephasing;
            if (auto done = mix_density(rho, {{1.0 - l, pauli_op(q, 0)}, {l, pauli_op(q, 3)}}); !done) return done;
        }
        if (rates.amplitude_damping > 0.0) {
            const std::vector<SvOp> kraus = amplitude_damping_ops(q, rates.amplitude_damping);
            // Both weights are 1 because Kraus operators carry their probabilities inside their
            // matrices.
            if (auto done = mix_density(rho, {{1.0, kraus[0]}, {1.0, kraus[1]}}); !done) return done;
        }
    }
    return {};
}

DensityProjection project_density_qubit(DensityState& rho, std::uint32_t q, std::uint8_t outcome, double r) {
    const TraceParts parts = diagonal_parts(rho, q);
    const double p1 = parts.ones / parts.total;
    const double po = outcome == 1 ? p1 : 1.0 - p1;
    // The reading is right with chance 1 - r and flipped with chance r: po = 0.75 and r = 0.1 give
    // 0.025 + 0.675 = 0.7.
    const double reading = (1.0 - po) * r + (1.0 - r) * po;
    // Written as a negation so that a NaN, as from a zero trace, also stops here before the
    // division by norm.
    if (!(reading > 0.0)) return DensityProjection{0.0, parts.total};
    const double norm = parts.total * reading;
    const std::uint64_t dim = std::uint64_t{1} << rho.n;
    const std::uint64_t mask = q < rho.n ? std::uint64_t{1} << (rho.n - 1 - q) : 0;
    const double keep = (1.0 - r) / norm;
    const double flipped = r / norm;
    for (std::uint64_t row = 0; row < dim; ++row) {
        const bool vr = (row & mask) != 0;
        for (std::uint64_t col = 0; col < dim; ++col) {
            const bool vc = (col & mask) != 0;
            const std::uint64_t i = row * dim + col;
            // Entries whose row and column disagree on the qubit are coherences between its two
            // values, which a measurement destroys.
            if (vr != vc) {
                rho.vec.re[i] = 0.0;
                rho.vec.im[i] = 0.0;
                continue;
            }
            // With r > 0 the block of the other value survives with weight r. Dividing both blocks
            // by norm brings the trace to 1.
            const double factor = vr == (outcome == 1) ? keep : flipped;
            rho.vec.re[i] *= factor;
            rho.vec.im[i] *= factor;
        }
    }
    return DensityProjection{reading, norm};
}

void reset_density_qubit(DensityState& rho, std::uint32_t q) {
    if (q >= rho.n) return;
    const std::uint64_t dim = std::uint64_t{1} << rho.n;
    const std::uint64_t mask = std::uint64_t{1} << (rho.n - 1 - q);
    // Adds the block where both bits are 1 onto the block where both are 0, which keeps the trace.
    // The clearing pass must come second, since it erases the entries read here.
    for (std::uint64_t row = 0; row < dim; ++row) {
        for (std::uint64_t col = 0; col < dim; ++col) {
            const std::uint64_t i = row * dim + col;
            if ((row & mask) != 0 || (col & mask) != 0) continue;
            const std::uint64_t partner = (row | mask) * dim + (col | mask);
            rho.vec.re[i] += rho.vec.re[partner];
            rho.vec.im[i] += rho.vec.im[partner];
        }
    }
    for (std::uint64_t row = 0; row < dim; ++row) {
        for (std::uint64_t col = 0; col < dim; ++col) {
            if ((row & mask) == 0 && (col & mask) == 0) continue;
            rho.vec.re[row * dim + col] = 0.0;
            rho.vec.im[row * dim + col] = 0.0;
        }
    }
}

double density_one_probability(const DensityState& rho, std::uint32_t q) {
    const TraceParts parts = diagonal_parts(rho, q);
    // The clamp takes off rounding that would put the quotient just outside the range.
    return std::clamp(parts.ones / parts.total, 0.0, 1.0);
}

}  // namespace vop::debug
