/*
 * Carries out the matrix algebra on exact numerators while tracking one exponent of 1/√2 for the
 * whole matrix. Products add the exponents, and a reduction then strips factors of √2 shared by
 * all four entries, which gives equal operators one representation. Gates applied from the left
 * take a shorter path that touches only rows, but end in the same reduction. Grid operators follow
 * the same scheme over Z[√2], with direct constructors for shear powers and a conversion to fixed
 * point.
 */
#include "synth/ring/matrices.hpp"

#include <stdexcept>
#include <string>

namespace vop::synth {

using qasm::GateKind;

std::uint64_t word_t_count(const GateWord& word) {
    std::uint64_t count = 0;
    for (GateKind g : word) count += (g == GateKind::T || g == GateKind::Tdg) ? 1 : 0;
    return count;
}

namespace {

ZOmega zo(std::int64_t v) { return zomega_from_ints(v, 0, 0); }

// The upper entry is fixed at 1, so a diagonal gate puts its whole phase on the lower one.
RingMatrix diagonal(ZOmega d1) { return RingMatrix{{zo(1), ZOmega{}, ZOmega{}, std::move(d1)}, 0}; }

}  // namespace

RingMatrix ring_identity() { return diagonal(zo(1)); }

// Phases are powers of ω: ω² = i, ω⁴ = −1 and ω⁶ = −i, so Y reads [[0, −i], [i, 0]] and the
// adjoint of ω is ω⁷. H keeps whole entries and puts its 1/√2 in the exponent.
RingMatrix ring_gate_matrix(GateKind kind) {
    switch (kind) {
        case GateKind::Id: return ring_identity();
        case GateKind::X: return RingMatrix{{ZOmega{}, zo(1), zo(1), ZOmega{}}, 0};
        case GateKind::Y: return RingMatrix{{ZOmega{}, zomega_omega_pow(6), zomega_omega_pow(2), ZOmega{}}, 0};
        case GateKind::Z: return diagonal(zomega_omega_pow(4));
        case GateKind::H: return RingMatrix{{zo(1), zo(1), zo(1), zo(-1)}, 1};
        case GateKind::S: return diagonal(zomega_omega_pow(2));
        case GateKind::Sdg: return diagonal(zomega_omega_pow(6));
        case GateKind::T: return diagonal(zomega_omega_pow(1));
        case GateKind::Tdg: return diagonal(zomega_omega_pow(7));
        default: break;
    }
    throw std::logic_error(std::string(qasm::gate_kind_name(kind)) + " is not a gate of a Clifford+T word");
}

RingMatrix ring_mul_unreduced(const RingMatrix& a, const RingMatrix& b) {
    const auto& x = a.entries;
    const auto& y = b.entries;
    return RingMatrix{{zomega_add(zomega_mul(x[0], y[0]), zomega_mul(x[1], y[2])),
                       zomega_add(zomega_mul(x[0], y[1]), zomega_mul(x[1], y[3])),
                       zomega_add(zomega_mul(x[2], y[0]), zomega_mul(x[3], y[2])),
                       zomega_add(zomega_mul(x[2], y[1]), zomega_mul(x[3], y[3]))},
                      a.k + b.k};
}

// For example, H·H is first [[2, 0], [0, 2]] at exponent 2; two divisions by √2 turn 2 into √2 and
// then 1, leaving the identity at exponent 0.
RingMatrix ring_mul(const RingMatrix& a, const RingMatrix& b) { return ring_reduce(ring_mul_unreduced(a, b)); }

ZOmega zomega_times_omega_pow(const ZOmega& x, std::uint32_t j) {
    // ω^j moves coefficient i to i + j, negated when it passes ω^4 = −1.
    const BigInt* c[4] = {&x.c0, &x.c1, &x.c2, &x.c3};
    BigInt out[4];
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Since ω⁸ = 1, a sum of 8 or more wraps round with its sign restored. With j = 3,
        // coefficient 2 goes to 5: slot 1, negated, as ω⁵ = −ω. With j = 7, coefficient 3 goes to
        // 10, which is 2: slot 2, sign kept.
        const std::uint32_t to = (i + j) % 8;
        out[to % 4] = to >= 4 ? neg(*c[i]) : *c[i];
    }
    return {std::move(out[0]), std::move(out[1]), std::move(out[2]), std::move(out[3])};
}

RingMatrix ring_gate_times(GateKind kind, const RingMatrix& m) {
    const auto& e = m.entries;
    // Multiplying on the left by diag(1, ω^j) scales the second row and leaves the first
    // untouched, which covers Z, S, T and their adjoints.
    auto second_row_times = [&](std::uint32_t j) {
        return RingMatrix{{e[0], e[1], zomega_times_omega_pow(e[2], j), zomega_times_omega_pow(e[3], j)}, m.k};
    };
    switch (kind) {
        case GateKind::Id: return ring_reduce(m);
        case GateKind::X: return ring_reduce(RingMatrix{{e[2], e[3], e[0], e[1]}, m.k});
        case GateKind::Y:
            // The rows change places: the old second row times −i goes on top, the old first row
            // times i below.
            return ring_reduce(RingMatrix{{zomega_times_omega_pow(e[2], 6), zomega_times_omega_pow(e[3], 6),
                                           zomega_times_omega_pow(e[0], 2), zomega_times_omega_pow(e[1], 2)},
                                          m.k});
        case GateKind::Z: return ring_reduce(second_row_times(4));
        case GateKind::S: return ring_reduce(second_row_times(2));
        case GateKind::Sdg: return ring_reduce(second_row_times(6));
        case GateKind::T: return ring_reduce(second_row_times(1));
        case GateKind::Tdg: return ring_reduce(second_row_times(7));
        case GateKind::H:
            // The extra 1/√2 is counted in the exponent, and the reduction takes it back where the
            // sums allow. Applied to H itself, the rows become (2, 0) and (0, 2) at exponent 2,
            // which reduce to the identity.
            return ring_reduce(RingMatrix{{zomega_add(e[0], e[2]), zomega_add(e[1], e[3]), zomega_sub(e[0], e[2]),
                                           zomega_sub(e[1], e[3])},
                                          m.k + 1});
        // The nine word gates are handled above, so this is reached by other kinds, for which
        // ring_gate_matrix throws.
        default: return ring_mul(ring_gate_matrix(kind), m);
    }
}

RingMatrix ring_adjoint(const RingMatrix& a) {
    const auto& e = a.entries;
    // The off-diagonal entries swap as they are conjugated. The factor 1/√2 is real, so k stays,
    // and conjugation keeps the parities that decide divisibility, so a reduced matrix stays
    // reduced.
    return RingMatrix{{zomega_conj(e[0]), zomega_conj(e[2]), zomega_conj(e[1]), zomega_conj(e[3])}, a.k};
}

// Expects k ≥ 0, because the loop stops only at exactly 0 or at an entry that √2 does not divide.
RingMatrix ring_reduce(const RingMatrix& a) {
    RingMatrix out = a;
    bool all_zero = true;
    for (const ZOmega& e : out.entries) all_zero = all_zero && e.is_zero();
    // Zero is divisible by √2 without end, so the zero matrix is given exponent 0 directly as its
    // single form.
    if (all_zero) {
        out.k = 0;
        return out;
    }
    while (out.k != 0) {
        for (const ZOmega& e : out.entries) {
            // All four entries are tested before any is changed, since they share one exponent and
            // must be divided together.
            if (!zomega_divisible_by_sqrt2(e)) return out;
        }
        for (ZOmega& e : out.entries) e = zomega_div_sqrt2(e);
        --out.k;
    }
    return out;
}

// Compares representations, not values: 2 at exponent 2 and 1 at exponent 0 are the same operator
// but differ here, so reduce both sides first.
bool ring_eq(const RingMatrix& a, const RingMatrix& b) { return a.k == b.k && a.entries == b.entries; }

RingMatrix ring_times_omega_pow(const RingMatrix& a, std::uint32_t j) {
    RingMatrix out = a;
    for (ZOmega& e : out.entries) {
        for (std::uint32_t i = 0; i < j; ++i) e = zomega_times_omega(e);
    }
    return out;
}

// ---- grid operators ----

GridOperator grid_op_reduce(const GridOperator& g) {
    GridOperator out = g;
    zroot2_reduce_entries(out.entries, out.k);
    return out;
}

GridOperator grid_op_from_ints(std::int64_t g00, std::int64_t g01, std::int64_t g10, std::int64_t g11,
                               std::int32_t k) {
    auto entry = [](std::int64_t v) { return ZRoot2{BigInt::from_i64(v), BigInt{}}; };
    return grid_op_reduce(GridOperator{{entry(g00), entry(g01), entry(g10), entry(g11)}, k});
}

GridOperator grid_op_mul(const GridOperator& g, const GridOperator& h) {
    const auto& x = g.entries;
    const auto& y = h.entries;
    GridOperator out{{zroot2_add(zroot2_mul(x[0], y[0]), zroot2_mul(x[1], y[2])),
                      zroot2_add(zroot2_mul(x[0], y[1]), zroot2_mul(x[1], y[3])),
                      zroot2_add(zroot2_mul(x[2], y[0]), zroot2_mul(x[3], y[2])),
                      zroot2_add(zroot2_mul(x[2], y[1]), zroot2_mul(x[3], y[3]))},
                     g.k + h.k};
    return grid_op_reduce(out);
}

GridOperator grid_op_bullet(const GridOperator& g) {
    GridOperator out = g;
    for (ZRoot2& e : out.entries) {
        e = zroot2_conj(e);
        // Conjugation sends √2 to −√2, so (1/√2)^k gains the sign (−1)^k. The exponent cannot hold
        // a sign, so the entries take it.
        if (g.k % 2 != 0) e = zroot2_neg(e);
    }
    return out;
}

std::array<BigInt, 4> grid_op_to_fixed(const GridOperator& g) {
    BigInt scale = fixed_from_u64(1);
    // Each product is floored, so the scale is exact for k = 0 and gathers a small rounding error
    // with each further factor.
    for (std::int32_t i = 0; i < g.k; ++i) scale = fixed_mul(scale, INV_SQRT2_FIXED());
    std::array<BigInt, 4> out;
    for (int i = 0; i < 4; ++i) out[i] = fixed_mul(zroot2_to_fixed(g.entries[i]), scale);
    return out;
}

namespace {

GridOperator shear(ZRoot2 g01, ZRoot2 g10) {
    return GridOperator{{ZRoot2{BigInt(1), BigInt{}}, std::move(g01), std::move(g10), ZRoot2{BigInt(1), BigInt{}}}, 0};
}

}  // namespace

// Multiplying two shears of one family adds their off-diagonal entries, so the n-th power is
// written directly, without repeated products. A negative n gives the inverse, and n = 0 the
// identity.
GridOperator grid_op_a_pow(const BigInt& n) { return shear(ZRoot2{neg(shl(n, 1)), BigInt{}}, ZRoot2{}); }
GridOperator grid_op_at_pow(const BigInt& n) { return shear(ZRoot2{}, ZRoot2{neg(shl(n, 1)), BigInt{}}); }
GridOperator grid_op_b_pow(const BigInt& n) { return shear(ZRoot2{BigInt{}, n}, ZRoot2{}); }
GridOperator grid_op_bt_pow(const BigInt& n) { return shear(ZRoot2{}, ZRoot2{BigInt{}, n}); }

}  // namespace vop::synth
