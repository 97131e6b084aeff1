/*
 * Maps one-qubit matrices to their 3 × 3 rotations in exact ring arithmetic, so equality tests
 * need no tolerance and a global phase disappears. bloch_matrix conjugates the three Pauli
 * matrices and reads off traces, and bloch_reduce brings the shared exponent k of the √2
 * denominator down. A reduced result can then be tested for being a signed permutation, which is
 * how clifford_table recognises and tells apart the rotations it collects.
 */
#include "synth/ring/bloch.hpp"

#include <stdexcept>

namespace vop::synth {

using qasm::GateKind;

// With ω = e^{iπ/4}, ω − ω³ = √2. So c2 = 0 and c1 = −c3 make the value c0 + c1·√2, and other
// coefficients leave an imaginary part.
std::optional<ZRoot2> zomega_as_real(const ZOmega& x) {
    if (!x.c2.is_zero() || !(x.c1 == neg(x.c3))) return std::nullopt;
    return ZRoot2{x.c0, x.c1};
}

namespace {

std::array<RingMatrix, 3> paulis() {
    const ZOmega one = zomega_from_ints(1, 0, 0);
    const ZOmega i = zomega_omega_pow(2);
    return {RingMatrix{{ZOmega{}, one, one, ZOmega{}}, 0}, RingMatrix{{ZOmega{}, zomega_neg(i), i, ZOmega{}}, 0},
            RingMatrix{{one, ZOmega{}, ZOmega{}, zomega_neg(one)}, 0}};
}

}  // namespace

BlochMatrix bloch_matrix(const RingMatrix& u) {
    // Entry (i, j) is tr(P_i·U·P_j·U†): the three products A_j = U·P_j·U† once, then the traces
    // tr(X·A) = A01 + A10, tr(Y·A) = i·(A01 − A10), tr(Z·A) = A00 − A11.
    const RingMatrix u_dagger = ring_adjoint(u);
    const auto p = paulis();
    BlochMatrix out;
    for (int j = 0; j < 3; ++j) {
        // The products stay unreduced so that all three columns share one known exponent; reducing
        // them separately could give each column its own.
        const RingMatrix a = ring_mul_unreduced(ring_mul_unreduced(u, p[j]), u_dagger);
        const auto& e = a.entries;
        const ZOmega traces[3] = {zomega_add(e[1], e[2]), zomega_times_omega_pow(zomega_sub(e[1], e[2]), 2),
                                  zomega_sub(e[0], e[3])};
        for (int i = 0; i < 3; ++i) {
            auto real = zomega_as_real(traces[i]);
            if (!real) throw std::logic_error("the trace of a Hermitian matrix is real");
            out.entries[static_cast<std::size_t>(3 * i + j)] = std::move(*real);
        }
    }
    // U and U† contribute u.k each, and the 2 is the factor 1/2 in front of the trace. For H with
    // k = 1, the Z column has trace 4 against X, and 4/√2⁴ = 1.
    out.k = 2 * u.k + 2;
    return bloch_reduce(out);
}

BlochMatrix bloch_reduce(const BlochMatrix& r) {
    BlochMatrix out = r;
    zroot2_reduce_entries(out.entries, out.k);
    return out;
}

// Expects a reduced matrix, since any k other than 0 is refused. It checks only that the entries
// are −1, 0 or 1; for a rotation, whose rows have unit length, that already leaves one nonzero
// entry per row.
std::optional<SignedPermutation> bloch_signed_permutation(const BlochMatrix& r) {
    if (r.k != 0) return std::nullopt;
    SignedPermutation out{};
    for (std::size_t i = 0; i < 9; ++i) {
        const ZRoot2& e = r.entries[i];
        // The first limb is read only for a nonzero number, as zero may hold none.
        if (!e.b.is_zero() || e.a.magnitude.size() > 1 || (!e.a.is_zero() && e.a.magnitude[0] > 1)) return std::nullopt;
        out[i] = static_cast<std::int8_t>(e.a.sign());
    }
    return out;
}

BlochMatrix bloch_mul(const BlochMatrix& s, const BlochMatrix& r) {
    BlochMatrix out;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            ZRoot2 sum;
            for (std::size_t l = 0; l < 3; ++l) {
                const ZRoot2& f = s.entries[3 * i + l];
                // When s is a signed permutation, this leaves one product per entry instead of
                // three.
                if (f.a.is_zero() && f.b.is_zero()) continue;
                sum = zroot2_add(sum, zroot2_mul(f, r.entries[3 * l + j]));
            }
            out.entries[3 * i + j] = std::move(sum);
        }
    }
    out.k = s.k + r.k;
    return bloch_reduce(out);
}

const std::vector<CliffordEntry>& clifford_table() {
    static const std::vector<CliffordEntry> table = [] {
        struct Building {
            CliffordEntry entry;
            RingMatrix matrix;
        };
        std::vector<Building> list;
        list.push_back({CliffordEntry{SignedPermutation{1, 0, 0, 0, 1, 0, 0, 0, 1}, {}}, ring_identity()});
        const GateKind generators[] = {GateKind::H, GateKind::S, GateKind::Sdg, GateKind::X, GateKind::Y, GateKind::Z};
        // The list grows while it is walked, so this is a breadth-first search and a word found
        // first is as short as these generators allow. Elements are reached by index because
        // push_back may move them.
        for (std::size_t at = 0; at < list.size(); ++at) {
            for (GateKind g : generators) {
                RingMatrix p = ring_gate_times(g, list[at].matrix);
                auto r = bloch_signed_permutation(bloch_matrix(p));
                if (!r) throw std::logic_error("a Clifford rotates the axes onto the axes");
                bool known = false;
                // Comparing rotations rather than matrices merges products that differ by a global
                // phase; S after S, for example, is already present as Z.
                for (const Building& b : list) known = known || b.entry.rotation == *r;
                if (known) continue;
                GateWord word = list[at].entry.word;
                word.push_back(g);
                list.push_back({CliffordEntry{*r, std::move(word)}, std::move(p)});
            }
        }
        if (list.size() != 24) throw std::logic_error("there are 24 one-qubit Cliffords");
        std::vector<CliffordEntry> out;
        for (Building& b : list) out.push_back(std::move(b.entry));
        return out;
    }();
    return table;
}

}  // namespace vop::synth
