/*
 * Carries out Pauli algebra on packed bit planes with exact signs: a product reports its power of
 * i, and conjugation folds its sign into the coefficient. A batch entry with no quarter turns goes
 * through the fixed gate rules; the others test anticommutation first and multiply by the
 * generator only for an odd number of turns. Plane widths come from the spans, so strings used
 * together must have equal length.
 */
#include "sim/pauli/strings.hpp"

#include <bit>
#include <stdexcept>

namespace vop::spd {

namespace {

std::uint64_t fin(std::uint64_t v) {
    v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ull;
    v = (v ^ (v >> 27)) * 0x94d049bb133111ebull;
    return v ^ (v >> 31);
}

std::uint64_t y_count(String s, std::size_t w) {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < w; ++i) n += static_cast<std::uint64_t>(std::popcount(s[i] & s[w + i]));
    return n;
}

struct Bits {
    MutableString s;
    std::size_t w;
    std::uint32_t q;

    bool x() const { return (s[q / 64] >> (q % 64)) & 1; }
    bool z() const { return (s[w + q / 64] >> (q % 64)) & 1; }
    void set(bool x, bool z) const {
        const std::uint64_t bit = std::uint64_t{1} << (q % 64);
        s[q / 64] = (s[q / 64] & ~bit) | (x ? bit : 0);
        s[w + q / 64] = (s[w + q / 64] & ~bit) | (z ? bit : 0);
    }
};

void negate(double& c) { c = -c; }

// Maps q to U† q U, so S turns X into -Y and Y into X. The old bits are read before any write,
// because the sign tests and both halves of a two-qubit update depend on them.
void fixed_gate(const CliffordEntry& e, MutableString q, double& c) {
    const std::size_t w = q.size() / 2;
    if (e.a >= 64 * w || (e.kind >= 8 && e.b >= 64 * w)) throw std::logic_error("a gate past the string's qubits");
    const Bits a{q, w, e.a};
    const bool x = a.x(), z = a.z();
    switch (e.kind) {
        case 0:  // H
            a.set(z, x);
            if (x && z) negate(c);
            return;
        case 1:  // S
            a.set(x, z != x);
            if (x && !z) negate(c);
            return;
        case 2:  // Sdg
            a.set(x, z != x);
            if (x && z) negate(c);
            return;
        case 3:  // Sx
            a.set(x != z, z);
            if (x && z) negate(c);
            return;
        case 4:  // Sxdg
            a.set(x != z, z);
            if (z && !x) negate(c);
            return;
        case 5:  // X
            if (z) negate(c);
            return;
        case 6:  // Y
            if (x != z) negate(c);
            return;
        case 7:  // Z
            if (x) negate(c);
            return;
        default:
            break;
    }
    const Bits b{q, w, e.b};
    const bool xb = b.x(), zb = b.z();
    switch (e.kind) {
        case 8:  // CX a -> b
            b.set(xb != x, zb);
            a.set(x, z != zb);
            // X on a with Z on b becomes XX times ZZ = -YY: x = zb = 1 and xb = z = 0, so the sign
            // flips.
            if (x && zb && (xb == z)) negate(c);
            return;
        case 9:  // CZ
            a.set(x, z != xb);
            b.set(xb, zb != x);
            if (x && xb && (z != zb)) negate(c);
            return;
        case 10:  // SWAP
            a.set(xb, zb);
            b.set(x, z);
            return;
        default:
            throw std::logic_error("not a fixed Clifford");
    }
}

}  // namespace

std::uint64_t spd_string_hash(String s) {
    const std::size_t w = s.size() / 2;
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    for (std::size_t i = 0; i < w; ++i) {
        h = fin(h ^ s[i]);
        h = fin(h ^ s[w + i]);
    }
    return h;
}

bool spd_strings_equal(String a, String b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

std::uint64_t spd_string_weight(String s) {
    const std::size_t w = s.size() / 2;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < w; ++i) n += static_cast<std::uint64_t>(std::popcount(s[i] | s[w + i]));
    return n;
}

// The parity of the qubits where the letters clash decides: X against Z counts 1 and anticommutes,
// XX against ZZ counts 2 and commutes.
bool spd_anticommutes(String q, String p) {
    const std::size_t w = q.size() / 2;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < w; ++i) {
        n += static_cast<std::uint64_t>(std::popcount(q[i] & p[w + i]) + std::popcount(q[w + i] & p[i]));
    }
    return n & 1;
}

// With Y written as i X Z, k is the Ys of q and p, plus 2 for each Z of q moved past an X of p,
// minus the Ys of r. X times Z gives 0 + 0 + 0 - 1, which is 3 mod 4: XZ = -iY. r must not overlap
// q or p, which are read again after r is written.
std::uint64_t spd_product(String q, String p, MutableString r) {
    const std::size_t w = q.size() / 2;
    std::uint64_t cross = 0;
    for (std::size_t i = 0; i < 2 * w; ++i) r[i] = q[i] ^ p[i];
    for (std::size_t i = 0; i < w; ++i) cross += static_cast<std::uint64_t>(std::popcount(q[w + i] & p[i]));
    return y_count(q, w) + y_count(p, w) + 2 * cross - y_count(r, w);
}

void spd_conjugate_string(std::span<const CliffordEntry> batch, MutableString q, double& coefficient) {
    std::uint64_t scratch[32];
    const MutableString r(scratch, q.size());
    for (const CliffordEntry& e : batch) {
        if (e.quarter_turns == 0) {
            fixed_gate(e, q, coefficient);
            continue;
        }
        if (!spd_anticommutes(q, e.pauli)) continue;
        if (e.quarter_turns == 2) {
            negate(coefficient);
            continue;
        }
        const std::uint64_t k = spd_product(q, e.pauli, r);
        for (std::size_t i = 0; i < q.size(); ++i) q[i] = r[i];
        // The image is -i q P after one quarter turn and +i q P after three, and k is odd because
        // the strings anticommute. So k = 1 keeps the sign for one turn and flips it for three; k
        // = 3 does the reverse.
        if (((k & 3) == 3) != (e.quarter_turns == 3)) negate(coefficient);
    }
}

std::vector<std::uint64_t> spd_pack(std::uint32_t words, const std::vector<std::pair<std::uint32_t, std::uint8_t>>& factors) {
    std::vector<std::uint64_t> s(2 * static_cast<std::size_t>(words), 0);
    for (const auto& [qubit, letter] : factors) {
        if (qubit >= 64 * words) throw std::logic_error("a factor past the string's qubits");
        const std::uint64_t bit = std::uint64_t{1} << (qubit % 64);
        // Bits are ORed in, so a repeated qubit merges letters without a phase: X and then Z on
        // one qubit pack as Y.
        if (letter != 2) s[qubit / 64] |= bit;
        if (letter != 0) s[words + qubit / 64] |= bit;
    }
    return s;
}

}  // namespace vop::spd
