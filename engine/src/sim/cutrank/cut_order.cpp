// The graph form of a stabiliser state, the qubit factors, order installation and the cut-rank
// errors' texts.
#include "sim/cutrank/cut_order.hpp"

#include <algorithm>
#include <stdexcept>

#include "sim/cutrank/cut_steps.hpp"

namespace vop {
namespace {

using Word = std::uint64_t;

// Rows are packed one after another in 64-bit words: qubit 70 of row 2 is bit 6 of word 2 * words
// + 1.
bool xbit(const PauliRows& r, std::size_t row, std::size_t q) { return (r.x_bits[row * r.words + q / 64] >> (q % 64)) & 1; }
bool zbit(const PauliRows& r, std::size_t row, std::size_t q) { return (r.z_bits[row * r.words + q / 64] >> (q % 64)) & 1; }

// 1 / sqrt(2), both the Hadamard's entry and the per-qubit scale in qubit_factors.
constexpr double c = 0.7071067811865476;

// The row-major matrix of Z^z, then S^s, then H^h. The first two are diagonal, so one phase d
// describes them, and the Hadamard turns diag(1, d) into c * [1, d; 1, -d].
Matrix2 local_clifford(bool h, bool s, bool z) {
    const Complex one{1, 0};
    const Complex zero{0, 0};
    // The phase of |1> after Z^z then S^s.
    Complex d{z ? -1.0 : 1.0, 0};
    // Multiplies by i: with z and s both set, -1 becomes -i.
    if (s) d = Complex{-d.im, d.re};
    if (!h) return Matrix2{one, zero, zero, d};
    return Matrix2{Complex{c, 0}, Complex{c * d.re, c * d.im}, Complex{c, 0}, Complex{-c * d.re, -c * d.im}};
}

Complex times(Complex a, Complex b) { return Complex{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// The ranks come first because widest_cut reads them. Above 64 bits the bases are cleared, so none
// from an earlier order remain beside the new ranks.
void install(CutOrder& cut) {
    cut.ranks = order_cut_ranks(cut, cut.order);
    if (widest_cut(cut) <= 64) {
        cut.bases = order_cut_bases(cut.rows, cut.qubits, cut.order);
    } else {
        cut.bases.clear();
    }
}

}  // namespace

CutrankError cutrank_final_gate_count(std::uint64_t qubits, std::uint64_t finals) {
    return CutrankError{CutrankError::Kind::FinalGateCount, qubits, finals, 0, 0};
}
CutrankError cutrank_not_a_permutation() { return CutrankError{CutrankError::Kind::NotAPermutation, 0, 0, 0, 0}; }
CutrankError cutrank_cut_too_wide(std::uint64_t rank, std::uint64_t limit) {
    return CutrankError{CutrankError::Kind::CutTooWide, 0, 0, rank, limit};
}
CutrankError cutrank_bit_string_length() { return CutrankError{CutrankError::Kind::BitStringLength, 0, 0, 0, 0}; }

std::string fmt_cutrank_error(const CutrankError& e) {
    using K = CutrankError::Kind;
    switch (e.kind) {
    case K::FinalGateCount: return std::to_string(e.finals) + " final gates for " + std::to_string(e.qubits) + " qubits";
    case K::NotAPermutation: return "the order is not a permutation of the qubits";
    case K::CutTooWide:
        return "a cut of " + std::to_string(e.rank) + " bits along the order; at most " + std::to_string(e.limit);
    case K::BitStringLength: return "a bit string is not one bit per qubit";
    }
    return "a cut-rank error";
}

// Each factor is the final gate times the local Clifford, the local one acting first, scaled by 1
// / sqrt(2). Over n qubits the scales multiply to 2^(-n/2), the size of a graph state's
// amplitudes. Surplus entries in the longer list are ignored.
std::vector<Matrix2> qubit_factors(std::span<const Matrix2> local, std::span<const Matrix2> finals) {
    const std::size_t n = std::min(local.size(), finals.size());
    std::vector<Matrix2> out(n);
    for (std::size_t q = 0; q < n; ++q) {
        for (std::size_t i = 0; i < 2; ++i) {
            for (std::size_t j = 0; j < 2; ++j) {
                const Complex a = times(finals[q][i * 2 + 0], local[q][0 * 2 + j]);
                const Complex b = times(finals[q][i * 2 + 1], local[q][1 * 2 + j]);
                out[q][i * 2 + j] = Complex{(a.re + b.re) * c, (a.im + b.im) * c};
            }
        }
    }
    return out;
}

// Only one qubit's factor takes the phase; multiplying it into all n would apply it n times.
// Factors are indexed by qubit, so the phase survives a later set_qubit_order.
void cut_order_apply_global_phase(CutOrder& cut, Complex phase) {
    const std::size_t first = cut.order.empty() ? 0 : cut.order[0];
    if (first >= cut.factors.size()) return;
    for (Complex& entry : cut.factors[first]) entry = times(entry, phase);
}

std::size_t widest_cut(const CutOrder& cut) {
    std::size_t widest = 0;
    for (const std::size_t r : cut.ranks) widest = std::max(widest, r);
    return widest;
}

// Row swaps and products change the generators but not the state they fix, so elimination can
// bring them to graph form. For a Bell state with rows XX and ZZ, step 1 leaves ZZ without X bits,
// step 2 marks qubit 0, its Hadamard gives ZX and XZ, and step 4 swaps them: one edge between
// qubits 0 and 1.
CutOrder cut_order_new(const Tableau& tableau, std::span<const Matrix2> finals) {
    const std::size_t n = tableau.qubits;
    PauliRows rows = tableau_generator_rows(tableau, n, 2 * n);
    const std::size_t d = rows.words;
    // 1. The X part in reduced echelon form.
    std::size_t j = 0;
    for (std::size_t col = 0; col < n && j < n; ++col) {
        std::size_t p = j;
        while (p < n && !xbit(rows, p, col)) ++p;
        if (p == n) continue;
        pauli_rows_swap(rows, j, p);
        for (std::size_t k = 0; k < n; ++k) {
            if (k != j && xbit(rows, k, col)) pauli_rows_multiply(rows, k, j);
        }
        ++j;
    }
    // 2. The Hadamard qubits, from the rows without X bits.
    std::vector<bool> h(n, false);
    // Step 1 leaves X bits only in rows below j, so rows from j on hold Z bits alone, and only
    // they are searched and reduced here.
    std::size_t k = j;
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t p = k;
        while (p < n && !zbit(rows, p, col)) ++p;
        if (p == n) continue;
        pauli_rows_swap(rows, k, p);
        for (std::size_t m = j; m < n; ++m) {
            if (m != k && zbit(rows, m, col)) pauli_rows_multiply(rows, m, k);
        }
        // A Hadamard exchanges X and Z, so this Z pivot becomes the X pivot that the row lacked.
        h[col] = true;
        ++k;
    }
    // 3. The Hadamards applied to every row.
    for (std::size_t col = 0; col < n; ++col) {
        if (!h[col]) continue;
        const std::size_t w = col / 64;
        const Word bit = Word{1} << (col % 64);
        for (std::size_t r = 0; r < n; ++r) {
            Word& x = rows.x_bits[r * d + w];
            Word& z = rows.z_bits[r * d + w];
            const bool xb = x & bit;
            const bool zb = z & bit;
            // A qubit with both bits set is Y, which a Hadamard turns into -Y; its bits stay as
            // they are and only the sign flips.
            rows.signs[r] ^= static_cast<std::uint8_t>(xb && zb);
            if (xb != zb) {
                x ^= bit;
                z ^= bit;
            }
        }
    }
    // 4. The X part to the identity; full rank holds for every stabiliser state.
    for (std::size_t col = 0; col < n; ++col) {
        // Rows above col already hold the pivots of earlier columns, so the search starts at col.
        std::size_t p = col;
        while (p < n && !xbit(rows, p, col)) ++p;
        if (p == n) throw std::logic_error("a stabiliser state's graph form");
        pauli_rows_swap(rows, col, p);
        for (std::size_t m = 0; m < n; ++m) {
            if (m != col && xbit(rows, m, col)) pauli_rows_multiply(rows, m, col);
        }
    }
    // 5. The form read off.
    CutOrder cut;
    cut.qubits = n;
    cut.rows.assign(n, std::vector<Word>((n + 63) / 64, 0));
    cut.local.resize(n);
    for (std::size_t q = 0; q < n; ++q) {
        // Row q now has X on qubit q alone. A Z bit there makes it Y, undone by S, and a negative
        // sign is undone by Z; the remaining Z bits are the neighbours of q.
        const bool s = zbit(rows, q, q);
        const bool z = rows.signs[q] != 0;
        for (std::size_t w = 0; w < d; ++w) cut.rows[q][w] = rows.z_bits[q * d + w];
        // A graph has no edge from a qubit to itself, and the diagonal bit is already recorded in
        // s.
        cut.rows[q][q / 64] &= ~(Word{1} << (q % 64));
        cut.local[q] = local_clifford(h[q], s, z);
    }
    cut.factors = qubit_factors(cut.local, finals);
    cut.order.resize(n);
    for (std::size_t q = 0; q < n; ++q) cut.order[q] = q;
    install(cut);
    return cut;
}

// The right length with no repeated or out-of-range entry is enough to prove a permutation: for 3
// qubits, 0, 2, 2 fails at the second 2. The graph and factors are kept per qubit, so only the
// ranks and bases are recomputed.
CutrankResult<CutOrder> set_qubit_order(CutOrder cut, std::span<const std::size_t> order) {
    if (order.size() != cut.qubits) return cutrank_not_a_permutation();
    std::vector<bool> seen(cut.qubits, false);
    for (const std::size_t q : order) {
        if (q >= cut.qubits || seen[q]) return cutrank_not_a_permutation();
        seen[q] = true;
    }
    cut.order.assign(order.begin(), order.end());
    install(cut);
    return cut;
}

}  // namespace vop
