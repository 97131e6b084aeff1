// The inner loops that apply a gate matrix to amplitudes. Each fixes the order of its arithmetic:
// the pair order for one gate bit, the accumulator order (from +0.0, columns ascending) for two or
// more, the single-factor form for a diagonal entry. The paths that can apply one matrix therefore
// give the same bits, whatever path, lane count or thread computes a group.
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "sim/statevector/kernels.hpp"

namespace vop {

namespace {

// Pair order: out0 from m00, m01 and out1 from m10, m11, each sum left to right.
inline void pair_apply(const SvComplex* m, double& r0, double& i0, double& r1, double& i1) {
    const double ar0 = r0, ai0 = i0, ar1 = r1, ai1 = i1;
    r0 = ((m[0].re * ar0 - m[0].im * ai0) + m[1].re * ar1) - m[1].im * ai1;
    i0 = ((m[0].im * ar0 + m[0].re * ai0) + m[1].re * ai1) + m[1].im * ar1;
    r1 = ((m[2].re * ar0 - m[2].im * ai0) + m[3].re * ar1) - m[3].im * ai1;
    i1 = ((m[2].im * ar0 + m[2].re * ai0) + m[3].re * ai1) + m[3].im * ar1;
}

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

void dense_one(std::span<double> re, std::span<double> im, const SvComplex* m, std::uint64_t s) {
    const std::uint64_t len = std::min(re.size(), im.size());
    double* r = re.data();
    double* i = im.data();
    if (s == 1) {
        for (std::uint64_t j = 0; j < len / 2; ++j) pair_apply(m, r[2 * j], i[2 * j], r[2 * j + 1], i[2 * j + 1]);
        return;
    }
    const std::uint64_t blocks = len / (2 * s);
    for (std::uint64_t blk = 0; blk < blocks; ++blk) {
        double* r0 = r + blk * 2 * s;
        double* i0 = i + blk * 2 * s;
        double* r1 = r0 + s;
        double* i1 = i0 + s;
        for (std::uint64_t j = 0; j < s; ++j) pair_apply(m, r0[j], i0[j], r1[j], i1[j]);
    }
}

// Two to five gate bits: the matrix copied once into fixed tables, each group gathered, every
// row accumulated from +0.0 over the columns in order.
template <unsigned K>
void dense_fixed(std::span<double> re, std::span<double> im, std::span<const SvComplex> matrix,
                 std::span<const std::uint64_t> offsets, std::span<const std::uint32_t> bits) {
    constexpr unsigned D = 1u << K;
    const std::uint64_t len = re.size();
    if (im.size() != len) throw std::logic_error("assertion failed: im.len() == len");
    if (offsets.size() != D || matrix.size() < std::uint64_t{D} * D) throw std::logic_error("a dense gate's tables");
    double mr[D * D];
    double mi[D * D];
    for (unsigned e = 0; e < D * D; ++e) {
        mr[e] = matrix[e].re;
        mi[e] = matrix[e].im;
    }
    std::uint64_t off[D];
    std::uint64_t top = 0;
    for (unsigned j = 0; j < D; ++j) {
        off[j] = offsets[j];
        top = std::max(top, off[j]);
    }
    const std::uint64_t groups = len >> K;
    if (groups == 0) return;
    const std::uint64_t mask = mask_of(bits);
    double* r = re.data();
    double* i = im.data();
    std::uint64_t b = insert_zero_bits(0, bits);
    std::uint64_t g = 0;
    if (bits[0] >= 2) {
        // Four groups with consecutive bases at a time, one lane each: every matrix entry serves
        // four groups, and each lane keeps the accumulator order of its own group.
        constexpr unsigned L = 4;
        for (; g + L <= groups; g += L, b = next_base(b + (L - 1), mask)) {
            if (!(b + (L - 1) + top < len)) throw std::logic_error("assertion failed: b + top < len");
            double ar[D][L];
            double ai[D][L];
            for (unsigned c = 0; c < D; ++c) {
                for (unsigned l = 0; l < L; ++l) {
                    ar[c][l] = r[b + off[c] + l];
                    ai[c][l] = i[b + off[c] + l];
                }
            }
            for (unsigned row = 0; row < D; ++row) {
                double acc_re[L] = {0.0, 0.0, 0.0, 0.0};
                double acc_im[L] = {0.0, 0.0, 0.0, 0.0};
                const double* rr = mr + row * D;
                const double* ri = mi + row * D;
                for (unsigned c = 0; c < D; ++c) {
                    for (unsigned l = 0; l < L; ++l) {
                        acc_re[l] = acc_re[l] + (rr[c] * ar[c][l] - ri[c] * ai[c][l]);
                        acc_im[l] = acc_im[l] + (ri[c] * ar[c][l] + rr[c] * ai[c][l]);
                    }
                }
                for (unsigned l = 0; l < L; ++l) {
                    r[b + off[row] + l] = acc_re[l];
                    i[b + off[row] + l] = acc_im[l];
                }
            }
        }
    }
    for (; g < groups; ++g, b = next_base(b, mask)) {
        if (!(b + top < len)) throw std::logic_error("assertion failed: b + top < len");
        double ar[D];
        double ai[D];
        for (unsigned c = 0; c < D; ++c) {
            ar[c] = r[b + off[c]];
            ai[c] = i[b + off[c]];
        }
        for (unsigned row = 0; row < D; ++row) {
            double acc_re = 0.0;
            double acc_im = 0.0;
            const double* rr = mr + row * D;
            const double* ri = mi + row * D;
            for (unsigned c = 0; c < D; ++c) {
                acc_re = acc_re + (rr[c] * ar[c] - ri[c] * ai[c]);
                acc_im = acc_im + (ri[c] * ar[c] + rr[c] * ai[c]);
            }
            r[b + off[row]] = acc_re;
            i[b + off[row]] = acc_im;
        }
    }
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
    for (std::uint64_t p = 0; p < len; ++p) {
        double ar[4], ai[4];
        for (int c = 0; c < 4; ++c) {
            ar[c] = qr[c][p];
            ai[c] = qi[c][p];
        }
        for (int row = 0; row < 4; ++row) {
            double acc_re = 0.0;
            double acc_im = 0.0;
            for (int c = 0; c < 4; ++c) {
                const SvComplex& m = matrix[row * 4 + c];
                acc_re = acc_re + (m.re * ar[c] - m.im * ai[c]);
                acc_im = acc_im + (m.im * ar[c] + m.re * ai[c]);
            }
            qr[row][p] = acc_re;
            qi[row][p] = acc_im;
        }
    }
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
        for (std::uint64_t p = 0; p < len; ++p) pair_apply(matrix.data(), r0[p], i0[p], r1[p], i1[p]);
        return;
    }
    const std::uint64_t d = entries.size();
    if (matrix.size() < d * d) throw std::logic_error("a gate's matrix");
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

inline void factor_apply(const SvComplex& f, double& r, double& i) {
    const double ar = r, ai = i;
    r = f.re * ar - f.im * ai;
    i = f.im * ar + f.re * ai;
}

// Row order of the dense kernels: each output from +0.0, columns ascending.
inline void row_pair_apply(const SvComplex* m, double& r0, double& i0, double& r1, double& i1) {
    const double ar[2] = {r0, r1};
    const double ai[2] = {i0, i1};
    const SvComplex o0 = accumulate_row(m, ar, ai, 2);
    const SvComplex o1 = accumulate_row(m + 2, ar, ai, 2);
    r0 = o0.re;
    i0 = o0.im;
    r1 = o1.re;
    i1 = o1.im;
}

void controlled_dense_order(const SvControlledContext& ctx, std::uint64_t first, std::uint64_t end) {
    double* re = ctx.re;
    double* im = ctx.im;
    const std::uint64_t hi = ctx.hi_mask;
    const std::uint64_t lo = ctx.lo_mask;
    const SvComplex* m = ctx.matrix;
    std::uint64_t b = insert_zero_bits(first, ctx.positions);
    const auto step = [hi](std::uint64_t x) { return ((x | hi) + 1) & ~hi; };
    const bool block_diagonal = m[1].re == 0.0 && m[1].im == 0.0 && m[2].re == 0.0 && m[2].im == 0.0;
    if (ctx.swap) {
        for (std::uint64_t k = first; k < end; ++k, b = step(b)) {
            std::swap(re[b | lo], re[b | hi]);
            std::swap(im[b | lo], im[b | hi]);
        }
    } else if (block_diagonal) {
        const bool skip0 = is_one(m[0]);
        const bool skip1 = is_one(m[3]);
        for (std::uint64_t k = first; k < end; ++k, b = step(b)) {
            if (!skip0) factor_apply(m[0], re[b | lo], im[b | lo]);
            if (!skip1) factor_apply(m[3], re[b | hi], im[b | hi]);
        }
    } else {
        for (std::uint64_t k = first; k < end; ++k, b = step(b)) {
            row_pair_apply(m, re[b | lo], im[b | lo], re[b | hi], im[b | hi]);
        }
    }
}

}  // namespace

void sv_controlled_kernel(const SvControlledContext& ctx, std::uint64_t first, std::uint64_t end) {
    if (ctx.dense_order) {
        controlled_dense_order(ctx, first, end);
        return;
    }
    double* re = ctx.re;
    double* im = ctx.im;
    const std::uint64_t hi = ctx.hi_mask;
    const std::uint64_t lo = ctx.lo_mask;
    std::uint64_t b = insert_zero_bits(first, ctx.positions);
    for (std::uint64_t k = first; k < end; ++k) {
        const std::uint64_t i1 = b | hi;
        if (ctx.diagonal) {
            const SvComplex f = ctx.matrix[3];
            const double ar = re[i1], ai = im[i1];
            re[i1] = f.re * ar - f.im * ai;
            im[i1] = f.im * ar + f.re * ai;
        } else {
            const std::uint64_t i0 = b | lo;
            if (ctx.swap) {
                std::swap(re[i0], re[i1]);
                std::swap(im[i0], im[i1]);
            } else {
                pair_apply(ctx.matrix, re[i0], im[i0], re[i1], im[i1]);
            }
        }
        b = ((b | hi) + 1) & ~hi;
    }
}

void sv_controlled_share(const SvControlledContext& ctx, std::uint64_t share, std::uint64_t share_len,
                         std::uint64_t total) {
    const std::uint64_t first = share * share_len;
    const std::uint64_t end = std::min(total, (share + 1) * share_len);
    if (first < end) sv_controlled_kernel(ctx, first, end);
}

}  // namespace vop
