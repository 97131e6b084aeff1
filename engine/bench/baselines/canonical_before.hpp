// The outcome space of a tableau as it was computed before its row reduction followed the
// tableau's sparsity: the X parts reduced, then every other Z row with a pivot's bit cleared by
// that pivot, column by column over every word, the first candidate taken. The benchmark times it
// in the same run as today's routine, and the tests hold today's to its answers.
#pragma once

#include <utility>
#include <vector>

#include "sim/tableau/tableau.hpp"

namespace vop::bench_baseline {

inline OutcomeSpace canonicalize_before(const Tableau& t) {
    const std::size_t n = t.qubits;
    PauliRows rows = tableau_generator_rows(t, n, 2 * n);
    const XReduction reduced = pauli_rows_reduce_x(rows);
    const std::size_t d = rows.words;
    OutcomeSpace space;
    space.qubits = n;
    for (std::size_t i = reduced.rank; i < n; ++i) {
        space.z_rows.push_back(OutcomeZRow{{rows.z_bits.begin() + static_cast<std::ptrdiff_t>(i * d),
                                            rows.z_bits.begin() + static_cast<std::ptrdiff_t>((i + 1) * d)},
                                           rows.signs[i]});
    }
    std::vector<OutcomeZRow>& z = space.z_rows;
    const auto bit = [](const std::vector<std::uint64_t>& v, std::size_t k) { return ((v[k / 64] >> (k % 64)) & 1) != 0; };
    std::vector<std::uint32_t> pivots;
    std::vector<bool> is_pivot(n, false);
    std::size_t zr = 0;
    for (std::size_t k = 0; k < n && zr < z.size(); ++k) {
        std::size_t m = zr;
        while (m < z.size() && !bit(z[m].z, k)) ++m;
        if (m == z.size()) continue;
        std::swap(z[zr], z[m]);
        for (std::size_t u = 0; u < z.size(); ++u) {
            if (u == zr || !bit(z[u].z, k)) continue;
            for (std::size_t c = 0; c < d; ++c) z[u].z[c] ^= z[zr].z[c];
            z[u].sign ^= z[zr].sign;
        }
        pivots.push_back(static_cast<std::uint32_t>(k));
        is_pivot[k] = true;
        ++zr;
    }
    space.offset.assign(d, 0);
    for (std::size_t i = 0; i < zr; ++i) {
        if (z[i].sign) space.offset[pivots[i] / 64] |= std::uint64_t{1} << (pivots[i] % 64);
    }
    for (std::size_t u = 0; u < n; ++u) {
        if (is_pivot[u]) continue;
        std::vector<std::uint64_t> v(d, 0);
        v[u / 64] |= std::uint64_t{1} << (u % 64);
        for (std::size_t i = 0; i < zr; ++i) {
            if (bit(z[i].z, u)) v[pivots[i] / 64] |= std::uint64_t{1} << (pivots[i] % 64);
        }
        space.basis.push_back(std::move(v));
    }
    return space;
}

}  // namespace vop::bench_baseline
