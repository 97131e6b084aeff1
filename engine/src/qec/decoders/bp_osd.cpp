/*
 * Finds a set of columns that explains the fired rows, first by min-sum belief propagation and, if
 * that does not converge, by ordered statistics. Messages are stored per edge in row order, and
 * column_edges leads from a column to the same slots. The posteriors of the last iteration decide
 * the column order for the elimination, whose solution is then improved by trying small changes.
 * Working state is local to the call and the decoder is only read.
 */
#include "qec/decoders/bp_osd.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace vop::qec {

namespace {

// The IEEE total order of doubles as an unsigned key: -NaN < -inf < ... < -0 < +0 < ... < NaN.
std::uint64_t total_order_key(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // Flipping all bits of a negative value puts larger magnitudes lower, and the set top bit puts
    // the rest above them. Unlike < on doubles, this gives the sort a consistent order even with
    // NaN.
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Masks combine by XOR, so two chosen columns that flip the same observable cancel. Columns past
// the end of the mask list add nothing.
std::uint64_t observables_of(const BpOsdDecoder& d, const std::vector<std::uint8_t>& chosen) {
    std::uint64_t mask = 0;
    const std::uint64_t n = std::min<std::uint64_t>(d.column_observables.size(), d.column_count);
    for (std::uint64_t c = 0; c < n; ++c) {
        if (chosen[c]) mask ^= d.column_observables[c];
    }
    return mask;
}

struct Osd {
    const BpOsdDecoder& d;
    std::uint64_t words = 0;
    std::vector<std::uint64_t> matrix;  // row r at r * words

    bool bit(std::uint64_t row, std::uint64_t position) const {
        return ((matrix[row * words + position / 64] >> (position % 64)) & 1) != 0;
    }
};

}  // namespace

BpOsdShot decode_bp_osd(const BpOsdDecoder& d, const std::vector<std::uint32_t>& fired) {
    const std::uint64_t M = d.row_count, N = d.column_count;
    const std::uint64_t E = d.row_columns.size();
    std::vector<std::uint8_t> syndrome(M, 0);
    // Indices must be below M. A row listed twice still counts as fired once.
    for (std::uint32_t f : fired) syndrome[f] = 1;
    std::vector<double> v2c(E, 0.0), c2v(E, 0.0), posterior(N, 0.0);
    std::vector<std::uint8_t> hard(N, 0);
    for (std::uint64_t c = 0; c < N; ++c) {
        for (std::uint64_t i = d.column_offsets[c]; i < d.column_offsets[c + 1]; ++i) v2c[d.column_edges[i]] = d.prior_llr[c];
    }
    std::vector<double> low_before, low_after;
    std::vector<std::uint32_t> count_before, count_after;
    std::vector<double> sum_after;
    for (std::uint32_t t = 1; t <= d.max_iterations; ++t) {
        // Without a fixed scaling the factor is 1 - 2^-t: 0.5, 0.75, 0.875 and so on towards 1.
        // The cap keeps the exponent within int, and 2^-1100 is already zero as a double.
        const double alpha = d.scaling ? *d.scaling : 1.0 - std::ldexp(1.0, -static_cast<int>(std::min<std::uint32_t>(t, 1100)));
        for (std::uint64_t r = 0; r < M; ++r) {
            // Running minima and sign counts from both ends give each edge the result over all the
            // others in linear time. Messages 2, -3, 0.5 in an unfired row with alpha 1 are
            // answered by -0.5, 0.5, -2. The 1e308 stands for no other edge, so a row with a
            // single edge sends a huge message.
            const std::uint64_t begin = d.row_offsets[r], end = d.row_offsets[r + 1], n = end - begin;
            low_before.assign(n + 1, 1e308);
            low_after.assign(n + 1, 1e308);
            count_before.assign(n + 1, 0);
            count_after.assign(n + 1, 0);
            for (std::uint64_t i = 0; i < n; ++i) {
                const double v = v2c[begin + i];
                const double a = std::fabs(v);
                low_before[i + 1] = a < low_before[i] ? a : low_before[i];
                // Zero counts as negative, in line with the hard decision, where a posterior of
                // zero sets the column.
                count_before[i + 1] = count_before[i] + (v <= 0.0 ? 1 : 0);
            }
            for (std::uint64_t i = n; i-- > 0;) {
                const double v = v2c[begin + i];
                const double a = std::fabs(v);
                low_after[i] = a < low_after[i + 1] ? a : low_after[i + 1];
                count_after[i] = count_after[i + 1] + (v <= 0.0 ? 1 : 0);
            }
            for (std::uint64_t i = 0; i < n; ++i) {
                const double low = low_after[i + 1] < low_before[i] ? low_after[i + 1] : low_before[i];
                const std::uint32_t negatives = syndrome[r] + count_before[i] + count_after[i + 1];
                c2v[begin + i] = (negatives % 2 == 1 ? -alpha : alpha) * low;
            }
        }
        // Each edge gets the prior plus the messages of the column's other edges. Its own is left
        // out by adding from both sides; subtracting it from the total would lose small terms next
        // to a message near 1e308.
        for (std::uint64_t c = 0; c < N; ++c) {
            const std::uint64_t begin = d.column_offsets[c], end = d.column_offsets[c + 1], n = end - begin;
            sum_after.assign(n + 1, 0.0);
            for (std::uint64_t i = n; i-- > 0;) sum_after[i] = sum_after[i + 1] + c2v[d.column_edges[begin + i]];
            double running = d.prior_llr[c];
            for (std::uint64_t i = 0; i < n; ++i) {
                const std::uint64_t e = d.column_edges[begin + i];
                v2c[e] = running + sum_after[i + 1];
                running += c2v[e];
            }
            posterior[c] = running;
            hard[c] = running <= 0.0 ? 1 : 0;
        }
        bool converged = true;
        for (std::uint64_t r = 0; r < M && converged; ++r) {
            std::uint8_t parity = 0;
            for (std::uint64_t k = d.row_offsets[r]; k < d.row_offsets[r + 1]; ++k) parity ^= hard[d.row_columns[k]];
            converged = parity == syndrome[r];
        }
        // Braced initialisers are evaluated left to right, so the mask is computed before hard is
        // moved.
        if (converged) return BpOsdShot{observables_of(d, hard), true, t, std::move(hard)};
    }

    // Ordered statistics: columns by belief, least likely to be clear first.
    std::vector<std::uint64_t> order(N);
    std::iota(order.begin(), order.end(), 0);
    // Lower posteriors come first, as they mark the likelier errors. The stable sort leaves ties
    // in column order, which keeps the result repeatable.
    std::stable_sort(order.begin(), order.end(), [&](std::uint64_t a, std::uint64_t b) {
        return total_order_key(posterior[a]) < total_order_key(posterior[b]);
    });
    std::vector<std::uint64_t> position(N);
    for (std::uint64_t j = 0; j < N; ++j) position[order[j]] = j;
    // One bit more than N, for the syndrome in bit N: N = 64 needs two words.
    Osd osd{d, (N >> 6) + 1, {}};
    const std::uint64_t W = osd.words;
    osd.matrix.assign(M * W, 0);
    for (std::uint64_t r = 0; r < M; ++r) {
        std::uint64_t* row = osd.matrix.data() + r * W;
        for (std::uint64_t k = d.row_offsets[r]; k < d.row_offsets[r + 1]; ++k) {
            const std::uint64_t j = position[d.row_columns[k]];
            row[j / 64] |= std::uint64_t{1} << (j % 64);
        }
        if (syndrome[r]) row[N / 64] |= std::uint64_t{1} << (N % 64);
    }
    std::vector<std::uint64_t> pivot_of;  // per pivot row, its position
    std::uint64_t p = 0;
    // Gauss-Jordan elimination in belief order, so the likeliest independent columns become
    // pivots. A column with no bit left at or below row p stays free. Row r of the reduced matrix
    // belongs to pivot_of[r], which the steps below rely on.
    for (std::uint64_t j = 0; j < N && p < M && pivot_of.size() < d.rank; ++j) {
        std::uint64_t i = p;
        while (i < M && !osd.bit(i, j)) ++i;
        if (i == M) continue;
        if (i != p) std::swap_ranges(osd.matrix.begin() + i * W, osd.matrix.begin() + (i + 1) * W, osd.matrix.begin() + p * W);
        const std::uint64_t* pivot_row = osd.matrix.data() + p * W;
        for (std::uint64_t r = 0; r < M; ++r) {
            if (r == p || !osd.bit(r, j)) continue;
            std::uint64_t* row = osd.matrix.data() + r * W;
            // The pivot row is zero before position j, so earlier words can be skipped; the last
            // word carries the syndrome along.
            for (std::uint64_t w = j / 64; w < W; ++w) row[w] ^= pivot_row[w];
        }
        pivot_of.push_back(j);
        ++p;
    }
    const auto cost_at = [&](std::uint64_t pos) { return d.column_cost[order[pos]]; };
    std::vector<std::uint8_t> x(N, 0);
    std::vector<std::uint8_t> is_pivot(N, 0);
    // With the free columns at zero, each pivot simply takes the syndrome bit of its row.
    for (std::uint64_t r = 0; r < pivot_of.size(); ++r) {
        x[pivot_of[r]] = osd.bit(r, N) ? 1 : 0;
        is_pivot[pivot_of[r]] = 1;
    }
    // Adding to -0.0 leaves the first cost unchanged, even the sign of a zero.
    double cost0 = -0.0;
    for (std::uint64_t j = 0; j < N; ++j) {
        if (x[j]) cost0 += cost_at(j);
    }
    if (d.osd_order != 0) {
        std::vector<std::uint64_t> free;
        for (std::uint64_t j = 0; j < N; ++j) {
            if (!is_pivot[j]) free.push_back(j);
        }
        const std::uint64_t k = free.size();
        const std::uint64_t paired = std::min<std::uint64_t>(k, d.osd_order);
        double best = cost0;
        std::vector<std::uint64_t> best_set;
        // Prices a set of free columns without touching x. A pivot flips when its row meets the
        // set an odd number of times, which refunds its cost if it was set and adds it if not.
        // From a base of 5, a free column of cost 2 that clears a pivot of cost 4 gives 3.
        const auto try_set = [&](const std::vector<std::uint64_t>& set) {
            double total = cost0;
            for (std::uint64_t j : set) total += cost_at(j);
            for (std::uint64_t r = 0; r < pivot_of.size(); ++r) {
                bool affected = false;
                for (std::uint64_t j : set) affected ^= osd.bit(r, j);
                if (!affected) continue;
                total += x[pivot_of[r]] ? -cost_at(pivot_of[r]) : cost_at(pivot_of[r]);
            }
            // Strictly less, so a tie keeps the base solution or the earlier candidate.
            if (total < best) {
                best = total;
                best_set = set;
            }
        };
        for (std::uint64_t a = 0; a < k; ++a) try_set({free[a]});
        // Each free column is tried alone, but pairs come only from the first osd_order of them:
        // 20 free columns at order 10 make 20 single trials and 45 pairs.
        for (std::uint64_t a = 0; a < paired; ++a) {
            for (std::uint64_t b = a + 1; b < paired; ++b) try_set({free[a], free[b]});
        }
        if (!best_set.empty()) {
            for (std::uint64_t j : best_set) x[j] = 1;
            // Toggling once per column lets two columns that meet the same row cancel, matching
            // the parity used for the price.
            for (std::uint64_t j : best_set) {
                for (std::uint64_t r = 0; r < pivot_of.size(); ++r) {
                    if (osd.bit(r, j)) x[pivot_of[r]] ^= 1;
                }
            }
        }
    }
    std::vector<std::uint8_t> chosen(N, 0);
    // x is indexed by sorted position; this takes it back to the decoder's own column numbers.
    for (std::uint64_t j = 0; j < N; ++j) chosen[order[j]] = x[j];
    const std::uint64_t predicted = observables_of(d, chosen);
    return BpOsdShot{predicted, false, d.max_iterations, std::move(chosen)};
}

}  // namespace vop::qec
