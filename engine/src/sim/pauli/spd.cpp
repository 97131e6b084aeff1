/*
 * Makes empty term lists of the supported widths and compacts a list in place once coefficients
 * have become exactly zero. Strings and coefficients stay paired by position, but slots keeps its
 * old contents, so the index has to be rebuilt before the next lookup.
 */
#include "sim/pauli/spd.hpp"

#include <algorithm>
#include <string>

namespace vop {

Result<PauliSum> pauli_sum_new(std::size_t term_bytes) {
    switch (term_bytes) {
        case 16: case 32: case 64: case 128: case 256: break;
        default:
            return fail("ask for Pauli terms of 16, 32, 64, 128 or 256 bytes, not " +
                        std::to_string(term_bytes));
    }
    PauliSum sum;
    sum.term_words = static_cast<std::uint32_t>(term_bytes / 8);
    return sum;
}

void spd_drop_zero_terms(PauliSum& sum) {
    const std::uint64_t n = std::min<std::uint64_t>(sum.term_count(), sum.coefficients.size());
    const std::size_t w = sum.term_words;
    std::uint64_t kept = 0;
    for (std::uint64_t p = 0; p < n; ++p) {
        const double c = sum.coefficients[p];
        if (c == 0.0) continue;  // NaN compares unequal, so it stays
        // kept never passes p, so a move overwrites only positions already read: coefficients 2,
        // 0, 5 move the third term to position 1.
        if (kept != p) {
            sum.coefficients[kept] = c;
            std::copy_n(sum.strings.begin() + p * w, w, sum.strings.begin() + kept * w);
        }
        ++kept;
    }
    sum.coefficients.resize(kept);
    sum.strings.resize(kept * w);
    sum.dead = 0;
    sum.stale = true;
}

}  // namespace vop
