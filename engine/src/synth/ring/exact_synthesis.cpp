/*
 * Finds a word by working on the operator's Bloch matrix from the left: while its exponent is
 * above zero, the one even row names the outermost syllable, and multiplying by that syllable's
 * inverse lowers the exponent by one. What remains is a Clifford's signed permutation, looked up
 * in the table. The word starts from that Clifford and takes the peeled syllables in reverse.
 * Multiplying it out then confirms the result and recovers the phase the Bloch matrix cannot show.
 */
#include "synth/ring/exact_synthesis.hpp"

#include <array>
#include <string>

#include "synth/ring/bloch.hpp"

namespace vop::synth {

using qasm::GateKind;

namespace {

struct SyllableEntry {
    GateWord word;
    BlochMatrix inverse_bloch;
};

// t, t h, t h s with the Bloch matrices of their adjoints.
std::array<SyllableEntry, 3> syllable_table() {
    std::array<SyllableEntry, 3> out{SyllableEntry{{GateKind::T}, {}},
                                     SyllableEntry{{GateKind::T, GateKind::H}, {}},
                                     SyllableEntry{{GateKind::T, GateKind::H, GateKind::S}, {}}};
    for (SyllableEntry& s : out) {
        RingMatrix m = ring_identity();
        // The word lists T first, so the operator of t h s is S·H·T; appending adjoints on the
        // right gives T†·H†·S†, its inverse.
        for (GateKind g : s.word) m = ring_mul(m, ring_adjoint(ring_gate_matrix(g)));
        s.inverse_bloch = bloch_matrix(m);
    }
    return out;
}

}  // namespace

Result<ExactWord> exact_synthesis(const RingMatrix& u) {
    const RingMatrix p = ring_mul(u, ring_adjoint(u));
    // ring_mul reduces, so a unitary input gives the identity at exponent 0 even when u itself is
    // not in lowest terms.
    if (p.k != 0 || !ring_eq(p, ring_identity())) return fail("the matrix is not unitary");
    const std::array<SyllableEntry, 3> syllables = syllable_table();
    BlochMatrix r = bloch_matrix(u);
    std::vector<std::size_t> peeled;
    while (r.k != 0) {
        int even_rows = 0;
        int even_row = -1;
        for (int i = 0; i < 3; ++i) {
            bool even = true;
            // a + b·√2 is divisible by √2 exactly when a is even, so b plays no part.
            for (int j = 0; j < 3; ++j) even = even && !is_odd(r.entries[static_cast<std::size_t>(3 * i + j)].a);
            if (even) {
                ++even_rows;
                even_row = i;
            }
        }
        if (even_rows != 1) {
            return fail("the Bloch matrix at exponent " + std::to_string(r.k) + " has " + std::to_string(even_rows) +
                        " even rows; a Clifford+T operator has one");
        }
        // T turns about Z and leaves row 2 even; a following H moves that row to 0, and a
        // following S moves it on to 1. For the bare T gate, row 2 is even, pick is 0, and one
        // pass reaches exponent 0.
        const std::size_t pick = even_row == 0 ? 1 : (even_row == 1 ? 2 : 0);
        BlochMatrix next = bloch_mul(syllables[pick].inverse_bloch, r);
        // This drop guarantees that the loop ends, and makes the T count equal to the starting
        // Bloch exponent.
        if (next.k + 1 != r.k) return fail("a syllable did not lower the denominator exponent by one");
        peeled.push_back(pick);
        r = std::move(next);
    }
    const auto rotation = bloch_signed_permutation(r);
    if (!rotation) return fail("the rotation at exponent zero is not a signed permutation");
    const CliffordEntry* clifford = nullptr;
    for (const CliffordEntry& entry : clifford_table()) {
        if (entry.rotation == *rotation) {
            clifford = &entry;
            break;
        }
    }
    if (clifford == nullptr) return fail("no Clifford has this rotation");
    GateWord word = clifford->word;
    // The last syllable peeled sits next to the Clifford and is applied first, so the list is read
    // backwards.
    for (std::size_t i = peeled.size(); i-- > 0;) {
        const GateWord& s = syllables[peeled[i]].word;
        word.insert(word.end(), s.begin(), s.end());
    }
    RingMatrix w = ring_identity();
    for (GateKind g : word) w = ring_gate_times(g, w);
    const RingMatrix wr = ring_reduce(w);
    const RingMatrix ur = ring_reduce(u);
    for (std::uint32_t j = 0; j < 8; ++j) {
        const RingMatrix candidate = ring_times_omega_pow(ur, j);
        // Multiplying by the unit ω^j leaves the exponent alone, so a reduced input stays
        // comparable with the reduced word.
        if (candidate.k == wr.k && ring_eq(candidate, wr)) return ExactWord{std::move(word), peeled.size(), j};
    }
    return fail("the word does not multiply back to the operator");
}

}  // namespace vop::synth
