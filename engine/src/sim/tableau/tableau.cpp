// The tableau itself: its errors, its making, its twelve gates, and Pauli strings in the
// generator-major layout with the row operations the reductions are built on.
#include <bit>
#include <utility>

#include "sim/tableau/tableau.hpp"
#include "core/quoted_character.hpp"

namespace vop {
namespace {

using Word = std::uint64_t;

// Relies on Cx, Cy, Cz and Swap holding consecutive codes, so a new two-qubit kind must be placed
// inside that range.
bool two_qubit_op(CliffordOp op) { return op >= CliffordOp::Cx && op <= CliffordOp::Swap; }

// ---- the word loops; every right-hand side reads the words before the step ----

void pass_h(Word* x, Word* z, Word* r, std::size_t w) {
    // H exchanges X and Z, so the two rows trade places. Y maps to -Y, hence the sign flips
    // exactly where both bits are set.
    for (std::size_t k = 0; k < w; ++k) {
        const Word a = x[k];
        const Word b = z[k];
        r[k] ^= a & b;
        x[k] = b;
        z[k] = a;
    }
}

// Maps X to Y and Y to -X. The sign line must run first: for Y (1,1) it sees both bits and flips,
// after which z becomes 0 and leaves X.
void pass_s(Word* x, Word* z, Word* r, std::size_t w) {
    for (std::size_t k = 0; k < w; ++k) {
        r[k] ^= x[k] & z[k];
        z[k] ^= x[k];
    }
}

// Maps X to -Y and Y to X, so the flip falls on x set with z clear, the opposite case from pass_s.
void pass_sdg(Word* x, Word* z, Word* r, std::size_t w) {
    for (std::size_t k = 0; k < w; ++k) {
        r[k] ^= x[k] & ~z[k];
        z[k] ^= x[k];
    }
}

// h, s, h in one pass: Z -> -Y, Y -> Z.
void pass_sx(Word* x, Word* z, Word* r, std::size_t w) {
    for (std::size_t k = 0; k < w; ++k) {
        r[k] ^= z[k] & ~x[k];
        x[k] ^= z[k];
    }
}

// h, sdg, h in one pass: Z -> Y, Y -> -Z.
void pass_sxdg(Word* x, Word* z, Word* r, std::size_t w) {
    for (std::size_t k = 0; k < w; ++k) {
        r[k] ^= x[k] & z[k];
        x[k] ^= z[k];
    }
}

// Conjugating by a Pauli changes no factors, only the signs of the generators that anticommute
// with it. One row is enough for X or Z; for Y the flip needs a XOR b, since a Y factor commutes
// with Y.
void pass_sign(const Word* a, const Word* b, Word* r, std::size_t w) {
    if (b == nullptr) {
        for (std::size_t k = 0; k < w; ++k) r[k] ^= a[k];
    } else {
        for (std::size_t k = 0; k < w; ++k) r[k] ^= a[k] ^ b[k];
    }
}

// X spreads from control to target and Z from target to control. The sign flips when xc and zt are
// set and xt equals zc: X on the control with Z on the target becomes -YY, and YY becomes -XZ. The
// sign is taken before xt and zc change.
void pass_cx(Word* xc, Word* zc, Word* xt, Word* zt, Word* r, std::size_t w) {
    for (std::size_t k = 0; k < w; ++k) {
        r[k] ^= xc[k] & zt[k] & ~(xt[k] ^ zc[k]);
        xt[k] ^= xc[k];
        zc[k] ^= zt[k];
    }
}

// h on b, cx a -> b, h on b in one pass.
void pass_cz(Word* xa, Word* za, Word* xb, Word* zb, Word* r, std::size_t w) {
    for (std::size_t k = 0; k < w; ++k) {
        // Both qubits need an X part and exactly one of them a Z part: X on a with Y on b becomes
        // -YX, while XX becomes +YY.
        r[k] ^= xa[k] & xb[k] & (za[k] ^ zb[k]);
        za[k] ^= xb[k];
        zb[k] ^= xa[k];
    }
}

// No sign row is needed, because whole factors move between qubits without being multiplied.
void pass_swap(Word* xa, Word* za, Word* xb, Word* zb, std::size_t w) {
    for (std::size_t k = 0; k < w; ++k) {
        std::swap(xa[k], xb[k]);
        std::swap(za[k], zb[k]);
    }
}

}  // namespace

TableauError tableau_qubit_limit(std::uint32_t asked) {
    TableauError e;
    e.kind = TableauError::Kind::QubitLimit;
    e.qubit = asked;
    return e;
}

TableauError tableau_qubit_out_of_range(std::uint32_t qubit, std::uint32_t qubits) {
    TableauError e;
    e.kind = TableauError::Kind::QubitOutOfRange;
    e.qubit = qubit;
    e.count = qubits;
    return e;
}

TableauError tableau_named_twice(std::uint32_t qubit) {
    TableauError e;
    e.kind = TableauError::Kind::NamedTwice;
    e.qubit = qubit;
    return e;
}

TableauError tableau_not_pauli_factor(char32_t letter) {
    TableauError e;
    e.kind = TableauError::Kind::NotPauliFactor;
    e.letter = letter;
    return e;
}

TableauError tableau_not_a_probability(std::string text) {
    TableauError e;
    e.kind = TableauError::Kind::NotAProbability;
    e.text = std::move(text);
    return e;
}

TableauError tableau_unknown_gate(std::uint32_t kind) {
    TableauError e;
    e.kind = TableauError::Kind::UnknownGate;
    e.qubit = kind;
    return e;
}

TableauError tableau_internal(std::string text) {
    TableauError e;
    e.kind = TableauError::Kind::Internal;
    e.text = std::move(text);
    return e;
}

std::string fmt_tableau_error(const TableauError& error) {
    using K = TableauError::Kind;
    switch (error.kind) {
    case K::QubitLimit:
        return std::to_string(error.qubit) + " qubits; a tableau holds at most " +
               std::to_string(tableau_max_qubits);
    case K::QubitOutOfRange:
        return "qubit " + std::to_string(error.qubit) + " of a " + std::to_string(error.count) +
               "-qubit tableau";
    case K::NamedTwice: return "qubit " + std::to_string(error.qubit) + " named twice";
    case K::NotPauliFactor: return quoted_escaped_character(error.letter) + " is not a Pauli factor";
    case K::NotAProbability: return error.text + " is not a probability";
    case K::UnknownGate:
        return "operation " + std::to_string(error.qubit) + " is not one of the tableau's Clifford gates";
    case K::Internal: return "internal: " + error.text;
    }
    // Reached only when kind holds a value outside the enumerators, since every case above
    // returns.
    return "a tableau error";
}

TableauResult<Tableau> new_tableau(std::uint32_t n) {
    if (n > tableau_max_qubits) return tableau_qubit_limit(n);
    Tableau t;
    t.qubits = n;
    // Rounds 2n bits up to whole words: 33 qubits have 66 generators and take 2 words, 0 qubits
    // take 0. Widening before doubling keeps the arithmetic in size_t.
    t.words = (std::size_t{2} * n + 63) / 64;
    t.x_bits.assign(t.qubits * t.words, 0);
    t.z_bits.assign(t.qubits * t.words, 0);
    t.signs.assign(t.words, 0);
    for (std::size_t q = 0; q < n; ++q) {
        t.x_bits[q * t.words + q / 64] |= Word{1} << (q % 64);
        // Stabiliser q sits n bits after its destabiliser, which may be in another word: with n =
        // 40 and q = 30, g is 70, bit 6 of word 1.
        const std::size_t g = n + q;
        t.z_bits[q * t.words + g / 64] |= Word{1} << (g % 64);
    }
    return t;
}

TableauStatus tableau_apply(Tableau& t, const CliffordGate& gate) {
    const std::uint32_t n = static_cast<std::uint32_t>(t.qubits);
    if (gate.op > CliffordOp::Swap) return tableau_unknown_gate(static_cast<std::uint32_t>(gate.op));
    const std::uint32_t a = gate.qubit;
    const std::uint32_t b = gate.second;
    if (a >= n) return tableau_qubit_out_of_range(a, n);
    if (two_qubit_op(gate.op)) {
        if (b >= n) return tableau_qubit_out_of_range(b, n);
        // The two-qubit passes treat their rows as four distinct ones, so equal qubits would make
        // a pass overwrite its own input.
        if (a == b) return tableau_named_twice(a);
    }
    const std::size_t w = t.words;
    Word* xa = t.x_bits.data() + a * w;
    Word* za = t.z_bits.data() + a * w;
    Word* r = t.signs.data();
    // The second qubit of a one-qubit gate is not range-checked, so no pointer is formed from it.
    Word* xb = two_qubit_op(gate.op) ? t.x_bits.data() + b * w : nullptr;
    Word* zb = two_qubit_op(gate.op) ? t.z_bits.data() + b * w : nullptr;
    switch (gate.op) {
    case CliffordOp::H: pass_h(xa, za, r, w); break;
    case CliffordOp::S: pass_s(xa, za, r, w); break;
    case CliffordOp::Sdg: pass_sdg(xa, za, r, w); break;
    // X anticommutes with Z and Y factors, which are the ones with the z bit set.
    case CliffordOp::X: pass_sign(za, nullptr, r, w); break;
    case CliffordOp::Y: pass_sign(xa, za, r, w); break;
    case CliffordOp::Z: pass_sign(xa, nullptr, r, w); break;
    case CliffordOp::Sx: pass_sx(xa, za, r, w); break;
    case CliffordOp::Sxdg: pass_sxdg(xa, za, r, w); break;
    case CliffordOp::Cx: pass_cx(xa, za, xb, zb, r, w); break;
    // S turns X into Y under conjugation, so undoing S on the target, applying cx and redoing S
    // gives a controlled Y. Swapping the outer two passes would give a controlled -Y.
    case CliffordOp::Cy:
        pass_sdg(xb, zb, r, w);
        pass_cx(xa, za, xb, zb, r, w);
        pass_s(xb, zb, r, w);
        break;
    case CliffordOp::Cz: pass_cz(xa, za, xb, zb, r, w); break;
    case CliffordOp::Swap: pass_swap(xa, za, xb, zb, w); break;
    default: break;
    }
    return std::nullopt;
}

TableauResult<Tableau> tableau_of_gates(std::uint32_t n, std::span<const CliffordGate> gates) {
    auto made = new_tableau(n);
    if (!made) return made;
    Tableau& t = made.value();
    for (const CliffordGate& g : gates) {
        // Gates act in place on the value inside made, so a refusal midway drops the partly
        // evolved tableau and hands back only the error.
        if (auto refused = tableau_apply(t, g)) return std::move(*refused);
    }
    return made;
}

// ---- Pauli rows ----

PauliRows pauli_rows_new(std::size_t r, std::size_t n) {
    // All-zero bits mean an identity factor on every qubit, and sign 0 means plus.
    PauliRows rows;
    rows.words = (n + 63) / 64;
    rows.x_bits.assign(r * rows.words, 0);
    rows.z_bits.assign(r * rows.words, 0);
    rows.signs.assign(r, 0);
    return rows;
}

// Transposes from one row per qubit to one row per generator. Walking only the set bits makes the
// inner work follow the number of non-identity factors.
PauliRows tableau_generator_rows(const Tableau& t, std::size_t first, std::size_t end) {
    PauliRows rows = pauli_rows_new(end - first, t.qubits);
    const std::size_t w = t.words;
    const std::size_t d = rows.words;
    const auto scatter = [&](const std::vector<Word>& source, std::vector<Word>& target) {
        for (std::size_t q = 0; q < t.qubits; ++q) {
            const Word* row = source.data() + q * w;
            const Word bit = Word{1} << (q % 64);
            // Starts at the word containing first, which may also hold earlier generators. For the
            // stabilisers of 40 qubits (first 40, end 80) it visits words 0 and 1 and skips bits 0
            // to 39.
            for (std::size_t k = first / 64; k < w && k * 64 < end; ++k) {
                Word bits = row[k];
                while (bits != 0) {
                    const std::size_t g = k * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                    // Clears the lowest set bit before the range test, so that the continue below
                    // still makes progress.
                    bits &= bits - 1;
                    if (g < first) continue;
                    // Bits come out in increasing order, so the rest of the word is past the end
                    // too.
                    if (g >= end) break;
                    target[(g - first) * d + q / 64] |= bit;
                }
            }
        }
    };
    scatter(t.x_bits, rows.x_bits);
    scatter(t.z_bits, rows.z_bits);
    for (std::size_t i = 0; i < end - first; ++i) {
        const std::size_t g = first + i;
        rows.signs[i] = static_cast<std::uint8_t>((t.signs[g / 64] >> (g % 64)) & 1);
    }
    return rows;
}

void pauli_rows_swap(PauliRows& rows, std::size_t i, std::size_t j) {
    if (i == j) return;
    const std::size_t d = rows.words;
    for (std::size_t k = 0; k < d; ++k) {
        std::swap(rows.x_bits[i * d + k], rows.x_bits[j * d + k]);
        std::swap(rows.z_bits[i * d + k], rows.z_bits[j * d + k]);
    }
    std::swap(rows.signs[i], rows.signs[j]);
}

void pauli_rows_multiply(PauliRows& rows, std::size_t h, std::size_t i) {
    pauli_rows_multiply_words(rows, h, i, 0, rows.words);
}

// Row i is the left factor, which fixes the phases: X times Y gives +i, Y times X gives -i. Each
// word counts its +i and -i qubits in parallel, then XORs the factors into row h.
void pauli_rows_multiply_words(PauliRows& rows, std::size_t h, std::size_t i, std::size_t lo, std::size_t end) {
    const std::size_t d = rows.words;
    Word* x2 = rows.x_bits.data() + h * d;
    Word* z2 = rows.z_bits.data() + h * d;
    const Word* x1 = rows.x_bits.data() + i * d;
    const Word* z1 = rows.z_bits.data() + i * d;
    // May wrap, which is harmless: 256 is a multiple of 4 and only the power of i modulo 4
    // matters.
    std::uint8_t e = 0;
    for (std::size_t k = lo; k < end; ++k) {
        // Both masks need row h's old bits, so they are computed before the XORs below.
        const Word plus = (z1[k] & ~x1[k] & x2[k] & ~z2[k]) | (x1[k] & z2[k] & (z1[k] ^ x2[k]));
        const Word minus = (x1[k] & ~z1[k] & z2[k] & ~x2[k]) | (z1[k] & x2[k] & (x1[k] ^ z2[k]));
        e = static_cast<std::uint8_t>(e + std::popcount(plus) - std::popcount(minus));
        x2[k] ^= x1[k];
        z2[k] ^= z1[k];
    }
    // A minus sign counts as i squared. For XX times ZZ each qubit gives -i, so e is 254, the
    // total is 2 with plus signs, and the product is -YY.
    const unsigned total = (e + 2u * rows.signs[h] + 2u * rows.signs[i]) % 4u;
    rows.signs[h] = total == 2 ? 1 : 0;
}

XReduction pauli_rows_reduce_x(PauliRows& rows) {
    XReduction out;
    const std::size_t r = rows.signs.size();
    const std::size_t d = rows.words;
    const auto x_bit = [&](std::size_t row, std::size_t j) {
        return ((rows.x_bits[row * d + j / 64] >> (j % 64)) & 1) != 0;
    };
    // Columns past the qubits hold no bits, so scanning every column of the words is the same.
    const std::size_t n = d * 64;
    for (std::size_t j = 0; j < n && out.rank < r; ++j) {
        // Rows above rank already own a pivot, so the search starts below them.
        std::size_t p = out.rank;
        while (p < r && !x_bit(p, j)) ++p;
        // A column with no candidate is free; the rank stays and the next column is tried for the
        // same row.
        if (p == r) continue;
        pauli_rows_swap(rows, out.rank, p);
        // Clears the column above the pivot as well as below, which makes the form reduced. Rows
        // XX and IX give pivots 0 and 1, and the second step turns the first row into XI.
        for (std::size_t k = 0; k < r; ++k) {
            if (k != out.rank && x_bit(k, j)) pauli_rows_multiply(rows, k, out.rank);
        }
        out.pivots.push_back(static_cast<std::uint32_t>(j));
        ++out.rank;
    }
    return out;
}

// Two Pauli strings anticommute when an odd number of qubits hold differing non-identity factors.
// Y against Y sets both terms and they cancel; X against Z sets one. Both masks must hold at least
// rows.words words.
bool observable_anticommutes(const PauliRows& rows, std::size_t j, std::span<const std::uint64_t> x_mask,
                             std::span<const std::uint64_t> z_mask) {
    const std::size_t d = rows.words;
    Word acc = 0;
    for (std::size_t k = 0; k < d; ++k) {
        acc ^= (rows.z_bits[j * d + k] & x_mask[k]) ^ (rows.x_bits[j * d + k] & z_mask[k]);
    }
    // XOR preserves parity, so one popcount of the accumulated word replaces a count for each
    // word.
    return (std::popcount(acc) & 1) != 0;
}

}  // namespace vop
