// Reading a stabiliser state off its tableau: Pauli expectation values, certain outcomes, and the
// outcome space of measuring every qubit with its restriction to the measured ones.
#include <bit>
#include <utility>

#include "sim/tableau/tableau.hpp"

namespace vop {
namespace {

using Word = std::uint64_t;

// Bit i of the result is the XOR of bits 0 .. i-1 of x.
Word exclusive_prefix_xor(Word x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x << 1;
}

// The destabiliser bits 0 .. n-1 of a generator vector moved up to their stabilisers n .. 2n-1.
std::vector<Word> destabilisers_to_stabilisers(const Word* bits, std::size_t n, std::size_t w) {
    std::vector<Word> out(w, 0);
    const std::size_t offset = n / 64;
    const unsigned shift = static_cast<unsigned>(n % 64);
    for (std::size_t k = 0; k * 64 < n; ++k) {
        Word v = bits[k];
        if ((k + 1) * 64 > n) v &= (Word{1} << (n % 64)) - 1;
        if (v == 0) continue;
        out[k + offset] |= v << shift;
        if (shift != 0 && k + offset + 1 < w) out[k + offset + 1] |= v >> (64 - shift);
    }
    return out;
}

// The sign bit of the product, in increasing generator order, of the selected generators, which
// must commute: the power of i gathered qubit by qubit, 64 generators a word, the running product
// before each generator being the exclusive prefix XOR of the selected factors.
std::uint8_t selected_product_sign(const Tableau& t, const std::vector<Word>& selected) {
    const std::size_t w = t.words;
    std::uint8_t e = 0;
    for (std::size_t k = 0; k < w; ++k) {
        e = static_cast<std::uint8_t>(e + 2 * std::popcount(selected[k] & t.signs[k]));
    }
    for (std::size_t q = 0; q < t.qubits; ++q) {
        const Word* xr = t.x_bits.data() + q * w;
        const Word* zr = t.z_bits.data() + q * w;
        Word carry_x = 0;
        Word carry_z = 0;
        for (std::size_t k = 0; k < w; ++k) {
            const Word sel = selected[k];
            if (sel == 0) continue;
            const Word x = xr[k] & sel;
            const Word z = zr[k] & sel;
            const Word ax = exclusive_prefix_xor(x) ^ carry_x;
            const Word az = exclusive_prefix_xor(z) ^ carry_z;
            // (running, factor): (X, Y), (Y, Z), (Z, X) carry +i; (Y, X), (Z, Y), (X, Z) carry -i.
            const Word plus = (ax & ~az & x & z) | (ax & az & ~x & z) | (~ax & az & x & ~z);
            const Word minus = (ax & az & x & ~z) | (~ax & az & x & z) | (ax & ~az & ~x & z);
            e = static_cast<std::uint8_t>(e + std::popcount(plus) - std::popcount(minus));
            if (std::popcount(x) & 1) carry_x = ~carry_x;
            if (std::popcount(z) & 1) carry_z = ~carry_z;
        }
    }
    return e % 4 == 2 ? 1 : 0;
}

}  // namespace

TableauResult<std::int8_t> tableau_expectation(const Tableau& t, std::span<const PauliTerm> terms) {
    const std::uint32_t n = static_cast<std::uint32_t>(t.qubits);
    const std::size_t w = t.words;
    std::vector<Word> named((t.qubits + 63) / 64, 0);
    // Generators anticommuting with the observable: those with a Z or Y factor where it has X,
    // an X or Y factor where it has Z, an X or Z factor where it has Y.
    std::vector<Word> anti(w, 0);
    for (const PauliTerm& term : terms) {
        const std::uint32_t q = term.qubit;
        if (q >= n) return tableau_qubit_out_of_range(q, n);
        Word& seen = named[q / 64];
        const Word bit = Word{1} << (q % 64);
        if (seen & bit) return tableau_named_twice(q);
        seen |= bit;
        char32_t letter = term.letter;
        if (letter >= U'a' && letter <= U'z') letter = letter - U'a' + U'A';
        const Word* xr = t.x_bits.data() + std::size_t{q} * w;
        const Word* zr = t.z_bits.data() + std::size_t{q} * w;
        switch (letter) {
        case U'I': break;
        case U'X': for (std::size_t k = 0; k < w; ++k) anti[k] ^= zr[k]; break;
        case U'Z': for (std::size_t k = 0; k < w; ++k) anti[k] ^= xr[k]; break;
        case U'Y': for (std::size_t k = 0; k < w; ++k) anti[k] ^= xr[k] ^ zr[k]; break;
        default: return tableau_not_pauli_factor(letter);
        }
    }
    // An anticommuting stabiliser: the outcome is a fair coin, the mean 0.
    // (The bits past 2n are zero in every row, so the words from n / 64 on hold only stabilisers
    // once the destabilisers of the first are masked off.)
    for (std::size_t k = t.qubits / 64; k < w; ++k) {
        Word v = anti[k];
        if (k == t.qubits / 64) v &= ~((Word{1} << (t.qubits % 64)) - 1);
        if (v != 0) return std::int8_t{0};
    }
    // Otherwise the observable is the product of the stabilisers paired with the anticommuting
    // destabilisers, up to the sign of that product.
    const std::vector<Word> selected = destabilisers_to_stabilisers(anti.data(), t.qubits, w);
    return static_cast<std::int8_t>(selected_product_sign(t, selected) ? -1 : 1);
}

std::uint8_t tableau_deterministic_outcome(const Tableau& t, std::uint32_t a) {
    const std::vector<Word> selected =
        destabilisers_to_stabilisers(t.x_bits.data() + std::size_t{a} * t.words, t.qubits, t.words);
    return selected_product_sign(t, selected);
}

std::vector<std::uint64_t> project_outcome_bits(std::span<const std::uint64_t> bits, std::size_t n,
                                                std::span<const std::uint32_t> measured) {
    std::vector<Word> out((measured.size() + 63) / 64, 0);
    for (std::size_t i = 0; i < measured.size(); ++i) {
        const std::uint32_t q = measured[i];
        if (q >= n || q / 64 >= bits.size()) continue;
        if ((bits[q / 64] >> (q % 64)) & 1) out[i / 64] |= Word{1} << (i % 64);
    }
    return out;
}

OutcomeSampler tableau_sampler(const OutcomeSpace& space, std::span<const std::uint32_t> measured) {
    OutcomeSampler sampler;
    sampler.measured = measured.size();
    sampler.offset = project_outcome_bits(space.offset, space.qubits, measured);
    for (const std::vector<Word>& v : space.basis) {
        std::vector<Word> p = project_outcome_bits(v, space.qubits, measured);
        bool zero = true;
        for (Word word : p) zero = zero && word == 0;
        if (!zero) sampler.basis.push_back(std::move(p));
    }
    return sampler;
}

}  // namespace vop
