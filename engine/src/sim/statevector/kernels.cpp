// The inner loops that apply a gate matrix to amplitudes. Each fixes the order of its arithmetic:
// the pair order for one gate bit, the accumulator order (from +0.0, columns ascending) for two or
// more, the single-factor form for a diagonal entry. The paths that can apply one matrix therefore
// give the same bits, whatever path, lane count or thread computes a group.
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "sim/statevector/kernels.hpp"
#include "sim/statevector/lane_table.hpp"

namespace vop {

namespace {

// Accumulator order for one output row of d columns: from +0.0, columns ascending.
inline SvComplex accumulate_row(const SvComplex* m, const double* ar, const double* ai, std::uint64_t d) {
    double acc_re = 0.0;
    double acc_im = 0.0;
    for (std::uint64_t c = 0; c < d; ++c) {
        acc_re = acc_re + (m[c].re * ar[c] - m[c].im * ai[c]);
        acc_im = acc_im + (m[c].im * ar[c] + m[c].re * ai[c]);
    }
    return {acc_re, acc_im};
}

// Zero bits inserted at the given positions, lowest first.
inline std::uint64_t insert_zero_bits(std::uint64_t g, std::span<const std::uint32_t> positions) {
    for (std::uint32_t p : positions) {
        const std::uint64_t low = g & ((std::uint64_t{1} << p) - 1);
        g = low | ((g >> p) << (p + 1));
    }
    return g;
}

inline std::uint64_t mask_of(std::span<const std::uint32_t> positions) {
    std::uint64_t m = 0;
    for (std::uint32_t p : positions) m |= std::uint64_t{1} << p;
    return m;
}

// The next base after b whose gate bits (mask) are all clear.
inline std::uint64_t next_base(std::uint64_t b, std::uint64_t mask) { return ((b | mask) + 1) & ~mask; }

// The matrix as eight doubles of the pair order: m00, m01, m10, m11, real then imaginary.
inline void pair_table(const SvComplex* m, double (&out)[8]) {
    for (int e = 0; e < 4; ++e) {
        out[2 * e] = m[e].re;
        out[2 * e + 1] = m[e].im;
    }
}

// The rows kernel of the lane table for 2^k columns, null above 32.
inline SvRowsFn rows_of(std::uint64_t d) {
    const SvLaneKernels& lanes = sv_lanes();
    switch (d) {
        case 2: return lanes.rows[0];
        case 4: return lanes.rows[1];
        case 8: return lanes.rows[2];
        case 16: return lanes.rows[3];
        case 32: return lanes.rows[4];
        default: return nullptr;
    }
}

// The interleaving kernels for members `s` apart (s a power of two below the vector width).
inline SvLowPairsFn low_pairs_of(const SvLaneKernels& lanes, std::uint64_t s) {
    if (s >= static_cast<std::uint64_t>(lanes.lanes)) return nullptr;
    const int p = __builtin_ctzll(s);
    return p < 3 ? lanes.low.pairs[p] : nullptr;
}

void dense_one(std::span<double> re, std::span<double> im, const SvComplex* m, std::uint64_t s) {
    const std::uint64_t len = std::min(re.size(), im.size());
    double mm[8];
    pair_table(m, mm);
    // Blocks of 2s, position j paired with s + j; a shorter tail stays.
    const std::uint64_t pairs = len / (2 * s) * s;
    const SvLaneKernels& lanes = sv_lanes();
    std::uint64_t done = 0;
    if (lanes.one != nullptr && s >= static_cast<std::uint64_t>(lanes.lanes)) {
        lanes.one(re.data(), im.data(), len, s, mm);
        return;
    }
    if (const SvLowPairsFn low = low_pairs_of(lanes, s)) {
        done = pairs / static_cast<std::uint64_t>(lanes.lanes) * static_cast<std::uint64_t>(lanes.lanes);
        if (done > 0) low(re.data(), im.data(), 0, done, s, mm);
    }
    lanes.pairs(re.data(), im.data(), re.data() + s, im.data() + s, done, pairs - done, s, mm);
}

// The matrix of a gate on K = 2 to 5 bits copied once into fixed tables, and its group count,
// after the checks that every group's members lie inside the buffer.
template <unsigned K>
struct FixedTables {
    static constexpr unsigned D = 1u << K;
    double mr[D * D];
    double mi[D * D];
    std::uint64_t groups = 0;

    FixedTables(std::span<double> re, std::span<double> im, std::span<const SvComplex> matrix,
                std::span<const std::uint64_t> offsets, std::span<const std::uint32_t> bits) {
        const std::uint64_t len = re.size();
        if (im.size() != len) throw std::logic_error("assertion failed: im.len() == len");
        if (offsets.size() != D || matrix.size() < std::uint64_t{D} * D) throw std::logic_error("a dense gate's tables");
        for (unsigned e = 0; e < D * D; ++e) {
            mr[e] = matrix[e].re;
            mi[e] = matrix[e].im;
        }
        std::uint64_t top = 0;
        for (unsigned j = 0; j < D; ++j) top = std::max(top, offsets[j]);
        groups = len >> K;
        // Bases grow with the group number: the last group reaches furthest.
        if (groups > 0 && !(insert_zero_bits(groups - 1, bits) + top < len)) {
            throw std::logic_error("assertion failed: b + top < len");
        }
    }
};

// Two to five gate bits: every row accumulated from +0.0 over the columns in order, neighbouring
// groups in lanes.
template <unsigned K>
void dense_fixed(std::span<double> re, std::span<double> im, std::span<const SvComplex> matrix,
                 std::span<const std::uint64_t> offsets, std::span<const std::uint32_t> bits) {
    constexpr unsigned D = 1u << K;
    const FixedTables<K> tables(re, im, matrix, offsets, bits);
    const std::uint64_t groups = tables.groups;
    if (groups == 0) return;
    const SvLaneKernels& lanes = sv_lanes();
    const std::uint64_t mask = mask_of(bits);
    std::uint64_t done = 0;
    // A lowest gate bit inside a vector: interleave pairs of vectors, when the next gate bit
    // leaves whole blocks of 2N amplitudes.
    const auto n = static_cast<std::uint64_t>(lanes.lanes);
    const std::uint32_t lane_bits = static_cast<std::uint32_t>(__builtin_ctzll(n));
    if ((std::uint64_t{1} << bits[0]) < n && bits[0] < 3 && bits[1] >= lane_bits + 1) {
        if (const SvLowRowsFn low = lanes.low.rows[bits[0]][K - 2]) {
            done = groups / n * n;
            if (done > 0) low(re.data(), im.data(), offsets.data(), 0, done, mask, tables.mr, tables.mi);
        }
    }
    if (done == groups) return;
    double* pr[D];
    double* pi[D];
    for (unsigned j = 0; j < D; ++j) {
        pr[j] = re.data() + offsets[j];
        pi[j] = im.data() + offsets[j];
    }
    rows_of(D)(pr, pi, done, groups - done, mask, tables.mr, tables.mi);
}

// dense_fixed between the scratch and the state (sv_dense_kernel_mapped).
template <unsigned K>
void dense_fixed_mapped(std::span<double> re, std::span<double> im, std::span<const SvComplex> matrix,
                        std::span<const std::uint64_t> offsets, std::span<const std::uint32_t> bits,
                        const SvRunMap& map, bool gather) {
    const FixedTables<K> tables(re, im, matrix, offsets, bits);
    if (tables.groups == 0) return;
    sv_lanes().rows_mapped[K - 2](re.data(), im.data(), offsets.data(), 0, tables.groups, mask_of(bits), tables.mr,
                                  tables.mi, map, gather);
}

// Six or more gate bits: one scratch group allocated per call.
void dense_general(std::span<double> re, std::span<double> im, std::span<const SvComplex> matrix,
                   std::span<const std::uint64_t> offsets, std::span<const std::uint32_t> bits) {
    const std::uint64_t d = offsets.size();
    const std::uint64_t len = std::min(re.size(), im.size());
    if (matrix.size() < d * d) throw std::logic_error("a dense gate's matrix");
    const std::uint64_t groups = len >> bits.size();
    if (groups == 0) return;
    std::uint64_t top = 0;
    for (std::uint64_t o : offsets) top = std::max(top, o);
    std::vector<double> ar(d), ai(d);
    const std::uint64_t mask = mask_of(bits);
    std::uint64_t b = insert_zero_bits(0, bits);
    for (std::uint64_t g = 0; g < groups; ++g, b = next_base(b, mask)) {
        if (!(b + top < len)) throw std::logic_error("assertion failed: b + top < len");
        for (std::uint64_t c = 0; c < d; ++c) {
            ar[c] = re[b | offsets[c]];
            ai[c] = im[b | offsets[c]];
        }
        for (std::uint64_t row = 0; row < d; ++row) {
            const SvComplex out = accumulate_row(matrix.data() + row * d, ar.data(), ai.data(), d);
            re[b | offsets[row]] = out.re;
            im[b | offsets[row]] = out.im;
        }
    }
}

}  // namespace

void sv_dense_kernel(std::span<double> re, std::span<double> im, std::span<const SvComplex> matrix,
                     std::span<const std::uint64_t> offsets, std::span<const std::uint32_t> bits) {
    switch (bits.size()) {
        case 0: throw std::logic_error("a dense gate without bits");
        case 1:
            if (offsets.size() < 2 || offsets[1] == 0 || matrix.size() < 4) throw std::logic_error("a one-qubit gate's tables");
            dense_one(re, im, matrix.data(), offsets[1]);
            return;
        case 2: dense_fixed<2>(re, im, matrix, offsets, bits); return;
        case 3: dense_fixed<3>(re, im, matrix, offsets, bits); return;
        case 4: dense_fixed<4>(re, im, matrix, offsets, bits); return;
        case 5: dense_fixed<5>(re, im, matrix, offsets, bits); return;
        default: dense_general(re, im, matrix, offsets, bits); return;
    }
}

bool sv_dense_maps(std::span<const std::uint32_t> bits) {
    const SvLaneKernels& lanes = sv_lanes();
    return bits.size() >= 2 && bits.size() <= 5 && lanes.rows_mapped[bits.size() - 2] != nullptr &&
           (std::uint64_t{1} << bits[0]) >= static_cast<std::uint64_t>(lanes.lanes);
}

void sv_dense_kernel_mapped(std::span<double> re, std::span<double> im, std::span<const SvComplex> matrix,
                            std::span<const std::uint64_t> offsets, std::span<const std::uint32_t> bits,
                            const SvRunMap& map, bool gather) {
    if (!sv_dense_maps(bits)) throw std::logic_error("a dense gate with no mapped form");
    switch (bits.size()) {
        case 2: dense_fixed_mapped<2>(re, im, matrix, offsets, bits, map, gather); return;
        case 3: dense_fixed_mapped<3>(re, im, matrix, offsets, bits, map, gather); return;
        case 4: dense_fixed_mapped<4>(re, im, matrix, offsets, bits, map, gather); return;
        default: dense_fixed_mapped<5>(re, im, matrix, offsets, bits, map, gather); return;
    }
}

void sv_quarter_kernel(const SvQuarters& q, const std::uint64_t (&ids)[4], std::span<const SvComplex> matrix) {
    if (matrix.size() < 16) throw std::logic_error("a two-qubit gate's matrix");
    const std::uint64_t len = q.re[0].size();
    double* qr[4];
    double* qi[4];
    for (int j = 0; j < 4; ++j) {
        if (ids[j] >= 4 || q.re[ids[j]].size() < len || q.im[ids[j]].size() < len) {
            throw std::logic_error("a quarter shorter than the first");
        }
        qr[j] = q.re[ids[j]].data();
        qi[j] = q.im[ids[j]].data();
    }
    double mr[16], mi[16];
    for (int e = 0; e < 16; ++e) {
        mr[e] = matrix[e].re;
        mi[e] = matrix[e].im;
    }
    sv_lanes().rows[1](qr, qi, 0, len, 0, mr, mi);
}

void sv_halves_kernel(std::span<double> low_re, std::span<double> low_im, std::span<double> high_re,
                      std::span<double> high_im, std::span<const SvComplex> matrix,
                      std::span<const HalfEntry> entries, std::span<const std::uint32_t> lower_bits) {
    const std::uint64_t len = low_re.size();
    std::span<double> hr[2] = {low_re, high_re};
    std::span<double> hi[2] = {low_im, high_im};
    if (entries.size() == 2) {
        if (matrix.size() < 4 || low_im.size() < len || high_re.size() < len || high_im.size() < len) {
            throw std::logic_error("halves shorter than the first");
        }
        const std::uint8_t h0 = entries[0].half & 1;
        const std::uint8_t h1 = h0 ^ 1;
        double* r0 = hr[h0].data();
        double* i0 = hi[h0].data();
        double* r1 = hr[h1].data();
        double* i1 = hi[h1].data();
        double mm[8];
        pair_table(matrix.data(), mm);
        sv_lanes().pairs(r0, i0, r1, i1, 0, len, 0, mm);
        return;
    }
    const std::uint64_t d = entries.size();
    if (matrix.size() < d * d) throw std::logic_error("a gate's matrix");
    if (const SvRowsFn rows = rows_of(d)) {
        const std::uint64_t groups = len >> lower_bits.size();
        if (groups == 0) return;
        const std::uint64_t last = insert_zero_bits(groups - 1, lower_bits);
        std::vector<double*> pr(d), pi(d);
        for (std::uint64_t c = 0; c < d; ++c) {
            const HalfEntry& e = entries[c];
            const std::uint64_t h = e.half & 1;
            if ((last | e.offset) >= hr[h].size() || (last | e.offset) >= hi[h].size()) {
                throw std::logic_error("an index past a half");
            }
            pr[c] = hr[h].data() + e.offset;
            pi[c] = hi[h].data() + e.offset;
        }
        std::vector<double> mr(d * d), mi(d * d);
        for (std::uint64_t e = 0; e < d * d; ++e) {
            mr[e] = matrix[e].re;
            mi[e] = matrix[e].im;
        }
        rows(pr.data(), pi.data(), 0, groups, mask_of(lower_bits), mr.data(), mi.data());
        return;
    }
    std::vector<double> ar(d), ai(d);
    const std::uint64_t groups = len >> lower_bits.size();
    const std::uint64_t mask = mask_of(lower_bits);
    std::uint64_t b = insert_zero_bits(0, lower_bits);
    for (std::uint64_t g = 0; g < groups; ++g, b = next_base(b, mask)) {
        for (std::uint64_t c = 0; c < d; ++c) {
            const HalfEntry& e = entries[c];
            const std::uint64_t at = b | e.offset;
            if (at >= hr[e.half & 1].size() || at >= hi[e.half & 1].size()) throw std::logic_error("an index past a half");
            ar[c] = hr[e.half & 1][at];
            ai[c] = hi[e.half & 1][at];
        }
        for (std::uint64_t row = 0; row < d; ++row) {
            const SvComplex out = accumulate_row(matrix.data() + row * d, ar.data(), ai.data(), d);
            const HalfEntry& e = entries[row];
            const std::uint64_t at = b | e.offset;
            if (at >= hr[e.half & 1].size() || at >= hi[e.half & 1].size()) throw std::logic_error("an index past a half");
            hr[e.half & 1][at] = out.re;
            hi[e.half & 1][at] = out.im;
        }
    }
}

namespace {

inline bool is_one(const SvComplex& e) { return e.re == 1.0 && e.im == 0.0; }

// Where the pairs of one run of the controlled kernel go: pair groups of the control and target
// bits (the target-0 amplitude at base | lo, the target-1 one at base | hi), or whole aligned
// vectors with the controls below the vector width picked per lane (`on`).
struct ControlledSpan {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    std::uint64_t mask = 0;
    std::uint64_t on = 0;
    bool masked = false;
};

void controlled_run(const SvLaneKernels& lanes, const SvControlledContext& ctx, const ControlledSpan& at,
                    std::uint64_t first, std::uint64_t count) {
    double* re = ctx.re;
    double* im = ctx.im;
    const std::uint64_t lo = at.lo, hi = at.hi, mask = at.mask, on = at.on;
    const SvComplex* m = ctx.matrix;
    auto swap = [&] {
        if (at.masked) {
            lanes.masked_swap(re + lo, im + lo, re + hi, im + hi, first, count, mask, on);
        } else {
            lanes.swap(re + lo, im + lo, re + hi, im + hi, first, count, mask);
        }
    };
    auto factor = [&](std::uint64_t off, const SvComplex& f) {
        if (at.masked) {
            lanes.masked_factor(re + off, im + off, first, count, mask, on, f.re, f.im);
        } else {
            lanes.factor(re + off, im + off, first, count, mask, f.re, f.im);
        }
    };
    if (ctx.dense_order) {
        const bool block_diagonal = m[1].re == 0.0 && m[1].im == 0.0 && m[2].re == 0.0 && m[2].im == 0.0;
        if (ctx.swap) {
            swap();
        } else if (block_diagonal) {
            // The two amplitudes of a pair are apart: each takes its own factor, exactly 1 skipped.
            if (!is_one(m[0])) factor(lo, m[0]);
            if (!is_one(m[3])) factor(hi, m[3]);
        } else {
            double* pr[2] = {re + lo, re + hi};
            double* pi[2] = {im + lo, im + hi};
            const double mr[4] = {m[0].re, m[1].re, m[2].re, m[3].re};
            const double mi[4] = {m[0].im, m[1].im, m[2].im, m[3].im};
            if (at.masked) {
                lanes.masked_rows2(pr, pi, first, count, mask, on, mr, mi);
            } else {
                lanes.rows[0](pr, pi, first, count, mask, mr, mi);
            }
        }
        return;
    }
    if (ctx.diagonal) {
        factor(hi, m[3]);
    } else if (ctx.swap) {
        swap();
    } else {
        double mm[8];
        pair_table(m, mm);
        if (at.masked) {
            lanes.masked_pairs(re + lo, im + lo, re + hi, im + hi, first, count, mask, on, mm);
        } else {
            lanes.pairs(re + lo, im + lo, re + hi, im + hi, first, count, mask, mm);
        }
    }
}

}  // namespace

void sv_controlled_kernel(const SvControlledContext& ctx, std::uint64_t first, std::uint64_t end) {
    if (end <= first) return;
    const SvLaneKernels& lanes = sv_lanes();
    const ControlledSpan pairs{ctx.lo_mask, ctx.hi_mask, ctx.hi_mask, 0, false};
    const auto n = static_cast<std::uint64_t>(lanes.lanes);
    const std::uint64_t lane_bits = n - 1;
    const std::uint64_t target = ctx.hi_mask & ~ctx.lo_mask;
    const std::uint64_t low_controls = ctx.lo_mask & lane_bits;
    // Controls below the vector width leave runs shorter than a vector: take whole vectors,
    // unless the target is a lane bit too (its pair then shares one vector).
    if (n == 1 || lanes.masked_swap == nullptr || low_controls == 0 || (target & lane_bits) != 0) {
        controlled_run(lanes, ctx, pairs, first, end - first);
        return;
    }
    // Pairs p share vector p / per: the lowest bits of p fill the free lane bits.
    const std::uint64_t per = n >> __builtin_popcountll(low_controls);
    const std::uint64_t head = std::min(end, (first + per - 1) / per * per);
    const std::uint64_t tail = std::max(head, end / per * per);
    if (first < head) controlled_run(lanes, ctx, pairs, first, head - first);
    if (head < tail) {
        const ControlledSpan vectors{ctx.lo_mask & ~lane_bits, ctx.hi_mask & ~lane_bits, ctx.hi_mask & ~lane_bits,
                                     low_controls, true};
        controlled_run(lanes, ctx, vectors, head / per, (tail - head) / per);
    }
    if (tail < end) controlled_run(lanes, ctx, pairs, tail, end - tail);
}

void sv_controlled_share(const SvControlledContext& ctx, std::uint64_t share, std::uint64_t share_len,
                         std::uint64_t total) {
    const std::uint64_t first = share * share_len;
    const std::uint64_t end = std::min(total, (share + 1) * share_len);
    if (first < end) sv_controlled_kernel(ctx, first, end);
}

}  // namespace vop
