// Measuring one qubit of a tableau: the probability of reading 1, the collapse to a chosen
// outcome, the flip used for resets and corrections, and the order of listed outcomes.
#include <algorithm>
#include <bit>

#include "core/bits.hpp"
#include "sim/tableau/tableau.hpp"

namespace vop {
namespace {

using Word = std::uint64_t;

// The lowest stabiliser with an X or Y factor on q (the outcome is then random), or nothing.
std::optional<std::size_t> random_pivot(const Tableau& t, std::uint32_t q) {
    const std::size_t n = t.qubits;
    const Word* row = t.x_bits.data() + std::size_t{q} * t.words;
    for (std::size_t k = n / 64; k < t.words; ++k) {
        Word v = row[k];
        if (k == n / 64) v &= ~((Word{1} << (n % 64)) - 1);
        if (v != 0) return k * 64 + static_cast<std::size_t>(std::countr_zero(v));
    }
    return std::nullopt;
}

bool tableau_measure_bit_of(const Word* row, std::size_t g) { return ((row[g / 64] >> (g % 64)) & 1) != 0; }

void put_bit(Word* row, std::size_t g, bool value) {
    const Word mask = Word{1} << (g % 64);
    row[g / 64] = value ? row[g / 64] | mask : row[g / 64] & ~mask;
}

// Every generator with an X or Y factor on q but P itself becomes P times it; the destabiliser
// paired with P takes P's place, and P becomes (-1)^outcome Z_q.
void collapse(Tableau& t, std::uint32_t q, std::size_t p, std::uint8_t outcome) {
    const std::size_t n = t.qubits;
    const std::size_t w = t.words;
    std::vector<Word> f(t.x_bits.begin() + static_cast<std::ptrdiff_t>(q * w),
                        t.x_bits.begin() + static_cast<std::ptrdiff_t>((q + 1) * w));
    f[p / 64] &= ~(Word{1} << (p % 64));
    // Two-bit counters, one per generator, of the power of i of P times it.
    std::vector<Word> lo(w, 0);
    std::vector<Word> hi(w, 0);
    for (std::size_t j = 0; j < n; ++j) {
        Word* xr = t.x_bits.data() + j * w;
        Word* zr = t.z_bits.data() + j * w;
        const bool px = tableau_measure_bit_of(xr, p);
        const bool pz = tableau_measure_bit_of(zr, p);
        if (!px && !pz) continue;
        for (std::size_t k = 0; k < w; ++k) {
            const Word sel = f[k];
            if (sel == 0) continue;
            const Word x = xr[k] & sel;
            const Word z = zr[k] & sel;
            Word plus;
            Word minus;
            if (px && !pz) {  // X: times Y gives +i, times Z gives -i
                plus = x & z;
                minus = ~x & z;
            } else if (px) {  // Y: times Z +i, times X -i
                plus = ~x & z;
                minus = x & ~z;
            } else {  // Z: times X +i, times Y -i
                plus = x & ~z;
                minus = x & z;
            }
            hi[k] ^= (plus & lo[k]) | (minus & ~lo[k]);
            lo[k] ^= plus | minus;
            if (px) xr[k] ^= sel;
            if (pz) zr[k] ^= sel;
        }
    }
    const Word rp = tableau_measure_bit_of(t.signs.data(), p) ? ~Word{0} : 0;
    for (std::size_t k = 0; k < w; ++k) {
        const Word updated = (t.signs[k] ^ rp ^ hi[k]) & ~lo[k];
        t.signs[k] = (t.signs[k] & ~f[k]) | (updated & f[k]);
    }
    const std::size_t d = p - n;
    for (std::size_t j = 0; j < n; ++j) {
        Word* xr = t.x_bits.data() + j * w;
        Word* zr = t.z_bits.data() + j * w;
        put_bit(xr, d, tableau_measure_bit_of(xr, p));
        put_bit(zr, d, tableau_measure_bit_of(zr, p));
        put_bit(xr, p, false);
        put_bit(zr, p, false);
    }
    put_bit(t.signs.data(), d, tableau_measure_bit_of(t.signs.data(), p));
    put_bit(t.z_bits.data() + std::size_t{q} * w, p, true);
    put_bit(t.signs.data(), p, outcome != 0);
}

}  // namespace

Result<double> tableau_prob_one(const Tableau& t, std::uint32_t q) {
    if (q >= t.qubits) {
        return fail(fmt_tableau_error(tableau_qubit_out_of_range(q, static_cast<std::uint32_t>(t.qubits))));
    }
    if (random_pivot(t, q)) return 0.5;
    return tableau_deterministic_outcome(t, q) ? 1.0 : 0.0;
}

Status tableau_measure(Tableau& t, std::uint32_t q, std::uint8_t outcome) {
    if (q >= t.qubits) {
        return fail(fmt_tableau_error(tableau_qubit_out_of_range(q, static_cast<std::uint32_t>(t.qubits))));
    }
    if (const auto p = random_pivot(t, q)) {
        collapse(t, q, *p, outcome);
        return {};
    }
    if (tableau_deterministic_outcome(t, q) != outcome) {
        return fail("qubit " + std::to_string(q) + " cannot read " + std::to_string(unsigned{outcome}));
    }
    return {};
}

Status tableau_flip_qubit(Tableau& t, std::uint32_t q) {
    if (auto refused = tableau_apply(t, CliffordGate{CliffordOp::X, q, 0})) return fail(fmt_tableau_error(*refused));
    return {};
}

bool outcome_before(const OutcomeProbability& a, const OutcomeProbability& b) {
    const std::uint64_t ka = total_order_key(a.probability);
    const std::uint64_t kb = total_order_key(b.probability);
    if (ka != kb) return ka > kb;
    return a.outcome < b.outcome;
}

void outcome_order(std::vector<OutcomeProbability>& outcomes) {
    std::stable_sort(outcomes.begin(), outcomes.end(), outcome_before);
}

}  // namespace vop
