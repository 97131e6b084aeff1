// The lane kernels of the state vector: the pair order, the accumulator order, the exchange and
// the single factor, each over groups of amplitudes named by a mask of inserted zero bits, written
// once for N lanes of binary64 and compiled once per instruction set (N = 1, 2, 4, 8).
//
// Every lane computes exactly the scalar expression of its own group, product by product and sum
// by sum, in the same order; the lanes only batch neighbouring groups. No fused multiply-add can
// arise (the files that include this are built without it and with -ffp-contract=off), so every
// instruction set gives the same bits.
//
// Only for the lanes_*.cpp files. Everything here has internal linkage and uses no library
// function, so nothing built with wider instructions can be linked in place of a common copy
// (the one shared name is the drip's thread-local data).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "sim/statevector/lane_table.hpp"

namespace vop {
namespace {

using u64 = std::uint64_t;

template <int N>
struct Lanes {
    typedef double V __attribute__((vector_size(8 * N)));
    static V load(const double* p) {
        V v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(double* p, V v) { __builtin_memcpy(p, &v, sizeof v); }
};

template <>
struct Lanes<1> {
    typedef double V;
    static V load(const double* p) { return *p; }
    static void store(double* p, V v) { *p = v; }
};

// g with a zero bit inserted at every set bit of mask, lowest first.
inline u64 deposit(u64 g, u64 mask) {
    while (mask != 0) {
        const u64 bit = mask & (~mask + 1);
        g = (g & (bit - 1)) | ((g & ~(bit - 1)) << 1);
        mask &= mask - 1;
    }
    return g;
}

// The next base after b whose masked bits are all clear.
inline u64 next_base(u64 b, u64 mask) { return ((b | mask) + 1) & ~mask; }

// ---- the arithmetic of one group, for a lane vector or a single double ----

// The entries M are doubles, or vectors holding one entry in every lane (the same products).
template <class M, class T>
inline void pair_math(const M* m, T& r0, T& i0, T& r1, T& i1) {
    const T ar0 = r0, ai0 = i0, ar1 = r1, ai1 = i1;
    r0 = ((m[0] * ar0 - m[1] * ai0) + m[2] * ar1) - m[3] * ai1;
    i0 = ((m[1] * ar0 + m[0] * ai0) + m[2] * ai1) + m[3] * ar1;
    r1 = ((m[4] * ar0 - m[5] * ai0) + m[6] * ar1) - m[7] * ai1;
    i1 = ((m[5] * ar0 + m[4] * ai0) + m[6] * ai1) + m[7] * ar1;
}

// The matrix entries M are doubles, or vectors holding one entry in every lane.
template <int D, class T, class M>
inline void rows_math(const M* mr, const M* mi, const T* ar, const T* ai, T* out_r, T* out_i) {
    for (int row = 0; row < D; ++row) {
        T acc_re = T{};
        T acc_im = T{};
        const M* rr = mr + row * D;
        const M* ri = mi + row * D;
        for (int c = 0; c < D; ++c) {
            acc_re = acc_re + (rr[c] * ar[c] - ri[c] * ai[c]);
            acc_im = acc_im + (ri[c] * ar[c] + rr[c] * ai[c]);
        }
        out_r[row] = acc_re;
        out_i[row] = acc_im;
    }
}

// What an entry of a matrix costs a row: nothing (exactly zero), two products (a real entry) or four.
enum EntryKind : unsigned char { entry_zero, entry_real, entry_complex };

// How a row of four columns is summed, chosen once per matrix. A test per entry costs about what
// a real entry's two left-out products save (a three-way test more than a two-way one), so a
// matrix with no zero entry is summed with no test, and one with zeros and at least as many
// complex entries as real ones tests for zeros only. Measured on AVX2 over the random circuit's
// fused matrices (ns per four groups, all three kinds told apart, then the form chosen): half
// zero, half complex 13.6 and 11.0; no zero, half real 15.5 and 13.8; all real 13.0 and 8.7; a
// quarter complex, the rest zero 11.4 and 10.1.
enum RowForm : unsigned char {
    form_full,          // every entry complex, no test (rows_math)
    form_three,         // zero, real and complex entries told apart
    form_nonzero,       // zero entries left out, real ones taken as complex
    form_nonzero_real,  // zero entries left out, no complex entry
    form_real,          // no zero and no complex entry: the real products only, no test
    form_split,         // every entry real or imaginary, the imaginary ones where row and column
                        // marks differ (SplitRows): two products an entry, no test
};
// The form read per group from the kinds (structured or full): wider matrices.
inline constexpr int form_dynamic = -1;
// In place, form_split with the rows whose marks differ from their columns' (bit i for row i) a
// part of the walk's form, so that every store goes through the pointers the loads use.
inline constexpr int form_split_in_place = 16;  // .. + 15
// In place, the rows of zero pattern p (zero_patterns) are form form_zero_pattern + p.
inline constexpr int form_zero_pattern = 32;    // .. + 41

// The kinds of a D x D matrix's entries, and whether any is cheaper than a complex one. Wider
// matrices than 8 columns are never taken as structured (their rows would unroll too far). The
// forms other than full and three are taken with four columns only (where they were measured).
template <int D>
struct EntryKinds {
    unsigned char kind[D * D] = {};
    bool structured = false;
    RowForm form = form_full;
    // For form_split: bit i set where row i's marks are imaginary, bit j where column j's are.
    unsigned split_rows = 0, split_columns = 0;
    EntryKinds(const double* mr, const double* mi) {
        if constexpr (D > 8) return;
        int zero = 0, real = 0, complex = 0;
        for (int e = 0; e < D * D; ++e) {
            kind[e] = mi[e] != 0.0 ? entry_complex : mr[e] != 0.0 ? entry_real : entry_zero;
            structured = structured || kind[e] != entry_complex;
            ++(kind[e] == entry_zero ? zero : kind[e] == entry_real ? real : complex);
        }
        form = structured ? form_three : form_full;
        if constexpr (D == 4) {
            if (zero == 0) {
                form = complex == 0 ? form_real : split(mr) ? form_split : form_full;
            } else if (complex == 0) {
                form = form_nonzero_real;
            } else if (zero >= 3 && complex >= real) {
                form = form_nonzero;
            }
        }
    }
    unsigned zero_mask() const {
        unsigned z = 0;
        for (int e = 0; e < D * D && e < 32; ++e) z |= (kind[e] == entry_zero ? 1u : 0u) << e;
        return z;
    }
    // No zero entry: whether entry (i, j) is imaginary (real part zero) exactly where bit i of the
    // row marks and bit j of the column marks differ, every other entry real.
    bool split(const double* mr) {
        const auto imaginary = [&](int e) { return kind[e] == entry_complex && mr[e] == 0.0; };
        for (int j = 0; j < D; ++j) split_columns |= (imaginary(j) ? 1u : 0u) << j;
        for (int i = 0; i < D; ++i) split_rows |= ((imaginary(i * D) ? 1u : 0u) ^ (split_columns & 1u)) << i;
        for (int e = 0; e < D * D; ++e) {
            const bool marked = (((split_rows >> (e / D)) ^ (split_columns >> (e % D))) & 1u) != 0;
            if (marked ? !imaginary(e) : kind[e] != entry_real) return false;
        }
        return true;
    }
};

// rows_math with the work of zero and real entries left out, the same bits for finite amplitudes:
// an accumulator that starts at +0.0 is never -0.0, so adding a term that is a zero of either sign
// leaves it as it was (+0.0 stays +0.0), and a real entry's dropped products are such zeros (so
// are those of a real entry taken as complex).
template <int Form, int D, class T, class M>
inline void rows_math_structured(const M* mr, const M* mi, const unsigned char* kind, const T* ar, const T* ai,
                                 T* out_r, T* out_i) {
#pragma GCC unroll 32
    for (int row = 0; row < D; ++row) {
        T acc_re = T{};
        T acc_im = T{};
        const M* rr = mr + row * D;
        const M* ri = mi + row * D;
        const unsigned char* k = kind + row * D;
#pragma GCC unroll 32
        for (int c = 0; c < D; ++c) {
            const bool complex = Form == form_three ? k[c] == entry_complex : Form == form_nonzero && k[c] != entry_zero;
            const bool real = Form == form_three          ? k[c] == entry_real
                              : Form == form_nonzero_real ? k[c] != entry_zero
                                                          : Form == form_real;
            if (complex) {
                acc_re = acc_re + (rr[c] * ar[c] - ri[c] * ai[c]);
                acc_im = acc_im + (ri[c] * ar[c] + rr[c] * ai[c]);
            } else if (real) {
                acc_re = acc_re + rr[c] * ar[c];
                acc_im = acc_im + rr[c] * ai[c];
            }
        }
        out_r[row] = acc_re;
        out_i[row] = acc_im;
    }
}

// The rows of a matrix whose kinds were read once per call.
template <int D, class T, class M>
inline void rows_math_of(const EntryKinds<D>& kinds, const M* mr, const M* mi, const T* ar, const T* ai, T* out_r,
                         T* out_i) {
    if constexpr (D <= 8) {
        if (kinds.structured) {
            rows_math_structured<form_three, D>(mr, mi, kinds.kind, ar, ai, out_r, out_i);
            return;
        }
    }
    rows_math<D>(mr, mi, ar, ai, out_r, out_i);
}

// The zero masks (bit 4 * row + column set where the entry is exactly zero) of the four-column
// matrices whose nonzero entries are one a row, in distinct columns, or two a row, the rows paired
// on the same two columns: what diagonal and controlled gates fused with one-qubit gates give.
// Each has a walk of its own with its zeros known when it is compiled, so nothing is tested per
// group and every product lands in a register the compiler chose.
struct ZeroPatterns {
    unsigned mask[64] = {};
    int count = 0;
};
constexpr ZeroPatterns make_zero_patterns() {
    ZeroPatterns z;
    // One a row: the 24 permutations.
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            for (int c = 0; c < 4; ++c)
                for (int d = 0; d < 4; ++d) {
                    if (a == b || a == c || a == d || b == c || b == d || c == d) continue;
                    const unsigned nonzero = (1u << a) | (1u << (4 + b)) | (1u << (8 + c)) | (1u << (12 + d));
                    z.mask[z.count++] = ~nonzero & 0xffffu;
                }
    // Two a row: columns {x, x ^ s}, two rows on each of the two such pairs.
    for (unsigned s = 1; s < 4; ++s) {
        const unsigned first = (1u << 0) | (1u << s);
        const unsigned second = 0xfu & ~first;
        for (unsigned rows = 0; rows < 16; ++rows) {
            if (__builtin_popcount(rows) != 2) continue;
            unsigned nonzero = 0;
            for (unsigned r = 0; r < 4; ++r) nonzero |= (((rows >> r) & 1u) != 0 ? first : second) << (4 * r);
            z.mask[z.count++] = ~nonzero & 0xffffu;
        }
    }
    return z;
}
inline constexpr ZeroPatterns zero_patterns = make_zero_patterns();
static_assert(zero_patterns.count == 42);

inline int zero_pattern_of(unsigned zero_mask) {
    for (int p = 0; p < zero_patterns.count; ++p) {
        if (zero_patterns.mask[p] == zero_mask) return p;
    }
    return -1;
}

// rows_math_structured of form_nonzero with the zeros of mask Z known: the same terms in the same
// order, so the same bits.
template <unsigned Z, class T, class M>
inline void rows_math_zeros(const M* mr, const M* mi, const T* ar, const T* ai, T* out_r, T* out_i) {
#pragma GCC unroll 4
    for (int row = 0; row < 4; ++row) {
        T acc_re = T{};
        T acc_im = T{};
        const M* rr = mr + row * 4;
        const M* ri = mi + row * 4;
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            if (((Z >> (4 * row + c)) & 1u) != 0) continue;
            acc_re = acc_re + (rr[c] * ar[c] - ri[c] * ai[c]);
            acc_im = acc_im + (ri[c] * ar[c] + rr[c] * ai[c]);
        }
        out_r[row] = acc_re;
        out_i[row] = acc_im;
    }
}

template <class T>
inline void factor_math(double fr, double fi, T& r, T& i) {
    const T ar = r, ai = i;
    r = fr * ar - fi * ai;
    i = fi * ar + fr * ai;
}

// The thread's drip held in locals for one walk (the loop then neither reads nor writes the
// thread's data), given back when the walk ends.
struct LocalDrip {
    SvDrip d;
    LocalDrip() : d(sv_drip) {}
    ~LocalDrip() {
        sv_drip.run = d.run;
        sv_drip.line = d.line;
    }
    LocalDrip(const LocalDrip&) = delete;
    LocalDrip& operator=(const LocalDrip&) = delete;
    bool empty() const { return d.run == d.end; }
    // Two lines asked for, into the second-level cache.
    void two() {
        if (d.run == d.end) return;
        const u64 at = *d.run + d.line;
        __builtin_prefetch(d.re + at, 0, 2);
        __builtin_prefetch(d.im + at, 0, 2);
        d.line += 8;
        if (d.line >= d.run_len) {
            d.line = 0;
            ++d.run;
        }
    }
};

// ---- walking the groups ----
//
// Groups first .. first + count - 1; group g has its base at deposit(g, mask). Within a run of
// 2^(lowest mask bit) groups the bases are consecutive, so N neighbouring groups are N
// consecutive amplitudes: one vector load. Where runs are shorter than N, the bases of N groups
// are gathered lane by lane. The last groups of a run or of the range go one at a time.
//
// `one(b)` handles the group at base b with doubles, `lanes(b)` the N consecutive groups from b,
// `gathered(bases)` N groups at any bases.
// The walk with no work at the start of a run of consecutive bases.
struct NoRunStart {
    void operator()(u64) const {}
};

// `span`, when not 0 (a power of two), also ends every run of consecutive bases at a multiple of
// it, and `start(b)` is called with the first base of each such run (not for gathered groups).
template <int N, class One, class Contiguous, class Gathered, class Start = NoRunStart>
inline void walk(u64 first, u64 count, u64 mask, One one, Contiguous lanes, Gathered gathered, u64 span = 0,
                 Start start = {}) {
    if (count == 0) return;
    u64 b = deposit(first, mask);
    const u64 run_len = mask & (~mask + 1);  // 0 when no bit is masked: one run
    if (N == 1 || run_len == 0 || run_len >= static_cast<u64>(N)) {
        LocalDrip drip;
        // With no lines to ask for (no next chunk, or the walk in place on a block), the loop
        // does not test for them after every vector.
        const auto runs = [&](auto dripping) {
            u64 left = count;
            for (;;) {
                u64 run = run_len == 0 ? left : run_len - (b & (run_len - 1));
                if (span != 0 && run > span - (b & (span - 1))) run = span - (b & (span - 1));
                if (run > left) run = left;
                start(b);
                u64 p = 0;
                if (N > 1) {
                    for (; p + N <= run; p += N) {
                        lanes(b + p);
                        if constexpr (decltype(dripping)::value) drip.two();
                    }
                }
                for (; p < run; ++p) one(b + p);
                left -= run;
                if (left == 0) return;
                b = next_base(b + run - 1, mask);
            }
        };
        if (drip.empty()) return runs(std::false_type{});
        return runs(std::true_type{});
    }
    u64 left = count;
    for (; left >= static_cast<u64>(N); left -= N) {
        u64 bases[N];
        bases[0] = b;
        for (int l = 1; l < N; ++l) bases[l] = next_base(bases[l - 1], mask);
        gathered(bases);
        b = next_base(bases[N - 1], mask);
    }
    for (; left > 0; --left, b = next_base(b, mask)) one(b);
}

// The eight doubles of a pair table, each spread over a whole vector, copied bit for bit. Held in
// locals, the entries stay in registers: read through the table's pointer, every store to the
// amplitudes (which may alias it as far as the compiler knows) would read them again.
template <int N>
struct SpreadPair {
    typename Lanes<N>::V e[8];
    explicit SpreadPair(const double* m) {
        for (int k = 0; k < 8; ++k) {
            double t[N];
            for (int l = 0; l < N; ++l) t[l] = m[k];
            e[k] = Lanes<N>::load(t);
        }
    }
};

template <int N>
void lane_pairs(double* r0, double* i0, double* r1, double* i1, u64 first, u64 count, u64 mask, const double* m) {
    using L = Lanes<N>;
    using V = typename L::V;
    const SpreadPair<N> spread(m);
    walk<N>(
        first, count, mask, [&](u64 b) { pair_math(m, r0[b], i0[b], r1[b], i1[b]); },
        [&](u64 b) {
            V a0r = L::load(r0 + b), a0i = L::load(i0 + b), a1r = L::load(r1 + b), a1i = L::load(i1 + b);
            pair_math(spread.e, a0r, a0i, a1r, a1i);
            L::store(r0 + b, a0r);
            L::store(i0 + b, a0i);
            L::store(r1 + b, a1r);
            L::store(i1 + b, a1i);
        },
        [&](const u64* bases) {
            if constexpr (N > 1) {
                double t[4][N];
                for (int l = 0; l < N; ++l) {
                    t[0][l] = r0[bases[l]];
                    t[1][l] = i0[bases[l]];
                    t[2][l] = r1[bases[l]];
                    t[3][l] = i1[bases[l]];
                }
                V a0r = L::load(t[0]), a0i = L::load(t[1]), a1r = L::load(t[2]), a1i = L::load(t[3]);
                pair_math(m, a0r, a0i, a1r, a1i);
                L::store(t[0], a0r);
                L::store(t[1], a0i);
                L::store(t[2], a1r);
                L::store(t[3], a1i);
                for (int l = 0; l < N; ++l) {
                    r0[bases[l]] = t[0][l];
                    i0[bases[l]] = t[1][l];
                    r1[bases[l]] = t[2][l];
                    i1[bases[l]] = t[3][l];
                }
            }
        });
}

// A one-qubit gate on bit log2 s of (re, im)[0, len), s at least N: block after block of 2s, the
// upper half paired with the lower one position by position, whole vectors only (a block holds
// s / N of each half), no index worked out per group. Lines are asked for ahead of the walk:
// where the halves lie in one page or two, the hardware's prefetcher loses the two streams at
// every jump, so both arrays are asked for in their own order, a half ahead (at least 1 KiB);
// halves further apart (the top bits) are four streams, each asked for 512 bytes ahead. Past a
// block's end the lines asked for are the next block's, which come next anyway.
inline constexpr u64 one_streams_from = 1024;  // amplitudes apart
inline constexpr u64 one_stream_ahead = 64;    // amplitudes
inline constexpr u64 one_linear_ahead = 128;   // amplitudes, at least

template <int N>
void lane_one(double* re, double* im, u64 len, u64 s, const double* m) {
    using L = Lanes<N>;
    using V = typename L::V;
    const SpreadPair<N> spread(m);
    LocalDrip drip;
    const bool dripping = !drip.empty();
    const auto step = [&](double* r0, double* i0, double* r1, double* i1) {
        V a0r = L::load(r0), a0i = L::load(i0), a1r = L::load(r1), a1i = L::load(i1);
        pair_math(spread.e, a0r, a0i, a1r, a1i);
        L::store(r0, a0r);
        L::store(i0, a0i);
        L::store(r1, a1r);
        L::store(i1, a1i);
    };
    const bool streams = s >= one_streams_from;
    const u64 ahead = streams ? one_stream_ahead : (s > one_linear_ahead ? s : one_linear_ahead);
    for (u64 base = 0; base + 2 * s <= len; base += 2 * s) {
        double* r0 = re + base;
        double* i0 = im + base;
        double* r1 = r0 + s;
        double* i1 = i0 + s;
        if (s < 2 * static_cast<u64>(N)) {
            step(r0, i0, r1, i1);
            if (dripping) drip.two();
            continue;
        }
        const bool asking = base + 2 * s + ahead + 8 <= len;
        for (u64 j = 0; j < s; j += 2 * N) {
            if (asking && streams) {
                __builtin_prefetch(r0 + j + ahead, 1, 3);
                __builtin_prefetch(i0 + j + ahead, 1, 3);
                __builtin_prefetch(r1 + j + ahead, 1, 3);
                __builtin_prefetch(i1 + j + ahead, 1, 3);
            } else if (asking) {
                // 4N amplitudes of each array go by a step: half a line to two lines.
                __builtin_prefetch(r0 + 2 * j + ahead, 1, 3);
                __builtin_prefetch(i0 + 2 * j + ahead, 1, 3);
                if constexpr (4 * N > 8) {
                    __builtin_prefetch(r0 + 2 * j + ahead + 8, 1, 3);
                    __builtin_prefetch(i0 + 2 * j + ahead + 8, 1, 3);
                }
            }
            step(r0 + j, i0 + j, r1 + j, i1 + j);
            step(r0 + j + N, i0 + j + N, r1 + j + N, i1 + j + N);
            if (dripping) {
                drip.two();
                drip.two();
            }
        }
    }
}

// Up to 8 columns the matrix is spread over whole vectors once per call (a product then reads
// its entry as a vector operand); wider ones are read entry by entry.
template <int N, int D>
struct SpreadMatrix {
    static constexpr bool wide = D > 8;
    typedef typename Lanes<N>::V V;
    V r[wide ? 1 : D * D];
    V i[wide ? 1 : D * D];
    SpreadMatrix(const double* mr, const double* mi) {
        if constexpr (!wide) {
            // Copied bit for bit (an addition to +0.0 would turn -0.0 into +0.0).
            double tr[N], ti[N];
            for (int e = 0; e < D * D; ++e) {
                for (int l = 0; l < N; ++l) {
                    tr[l] = mr[e];
                    ti[l] = mi[e];
                }
                r[e] = Lanes<N>::load(tr);
                i[e] = Lanes<N>::load(ti);
            }
        }
    }
};

// Where a row walk reads and writes member c of the group at base b: in place at
// (in_r[c], in_i[c])[b]. Gathered, it reads the state through a chunk's runs and writes the
// scratch member (out_r[c], out_i[c])[b]: the first pass over a chunk, with no copy in before it.
// Scattered, it reads the scratch member and writes the state: the last pass, with no copy out
// after it. Which side is mapped changes no arithmetic.
enum AccessMode { access_in_place, access_gather, access_scatter };

template <int D, int Mode>
struct RowAccess {
    double* in_r[D];
    double* in_i[D];
    double* out_r[D];
    double* out_i[D];
    u64 off[D] = {};  // member c's scratch index at base 0, for the mapped side
    const u64* run_at = nullptr;
    u64 shift = 0;
    u64 low = 0;
    // Member c's place in the state less the base, for the bases of the run started last: a run
    // of consecutive bases that ends at a multiple of the state's runs lies in one of them.
    u64 from_run[D] = {};

    u64 mapped(int c, u64 b) const {
        const u64 x = off[c] + b;
        return run_at[x >> shift] + (x & low);
    }
    void start(u64 b) {
        if constexpr (Mode != access_in_place) {
            for (int c = 0; c < D; ++c) from_run[c] = mapped(c, b) - b;
        }
    }
    // A span for the walk's runs: the state's runs on the mapped side, none in place.
    u64 span() const { return Mode == access_in_place ? 0 : low + 1; }
    // Within the run started last.
    u64 in_at(int c, u64 b) const { return Mode == access_gather ? from_run[c] + b : b; }
    u64 out_at(int c, u64 b) const { return Mode == access_scatter ? from_run[c] + b : b; }
    // Any base.
    u64 in_at_any(int c, u64 b) const { return Mode == access_gather ? mapped(c, b) : b; }
    u64 out_at_any(int c, u64 b) const { return Mode == access_scatter ? mapped(c, b) : b; }
    double* out_re(int c) const { return Mode == access_in_place ? in_r[c] : out_r[c]; }
    double* out_im(int c) const { return Mode == access_in_place ? in_i[c] : out_i[c]; }
};

// The access of a walk in place on the members (pr[c], pi[c]).
template <int D>
RowAccess<D, access_in_place> in_place_access(double* const* pr, double* const* pi) {
    RowAccess<D, access_in_place> access;
    for (int c = 0; c < D; ++c) {
        access.in_r[c] = access.out_r[c] = pr[c];
        access.in_i[c] = access.out_i[c] = pi[c];
    }
    return access;
}

// The access of a walk between the scratch (sr, si) with members at off[c] and the state through
// the map, in the direction of Mode.
template <int D, int Mode>
RowAccess<D, Mode> mapped_access(double* sr, double* si, const u64* off, const SvRunMap& map) {
    RowAccess<D, Mode> access;
    for (int c = 0; c < D; ++c) {
        double* const scratch_r = sr + off[c];
        double* const scratch_i = si + off[c];
        access.in_r[c] = Mode == access_gather ? map.re : scratch_r;
        access.in_i[c] = Mode == access_gather ? map.im : scratch_i;
        access.out_r[c] = Mode == access_gather ? scratch_r : map.re;
        access.out_i[c] = Mode == access_gather ? scratch_i : map.im;
        access.off[c] = off[c];
    }
    access.run_at = map.run_at;
    access.shift = map.shift;
    access.low = (u64{1} << map.shift) - 1;
    return access;
}

// A four-column matrix of form_split on whole vectors. With X_j the real part of column j, or
// its imaginary part where column j is marked, and Y_j the other, a row's real and imaginary
// sums are each a sum of two-product terms over one of X and Y: a real entry m gives m x, an
// imaginary one i t gives -t x to the real sum and t y to the imaginary one. The sum over X goes
// to the row's real part, or to its imaginary part where the row is marked. Each term is the
// complex term's value (the products with the zero part are zeros) and the sums run from +0.0
// over the columns in order, so the bits are the full sums'.
template <int N>
struct SplitRows {
    using L = Lanes<N>;
    using V = typename L::V;
    const double* in_x[4];
    const double* in_y[4];
    double* out_x[4];
    double* out_y[4];
    V coef_x[16], coef_y[16];

    SplitRows() = default;
    template <class Access>
    SplitRows(const Access& access, const double* mr, const double* mi, unsigned rows, unsigned columns) {
        for (int j = 0; j < 4; ++j) {
            const bool column = ((columns >> j) & 1u) != 0;
            in_x[j] = column ? access.in_i[j] : access.in_r[j];
            in_y[j] = column ? access.in_r[j] : access.in_i[j];
            const bool row = ((rows >> j) & 1u) != 0;
            out_x[j] = row ? access.out_im(j) : access.out_re(j);
            out_y[j] = row ? access.out_re(j) : access.out_im(j);
        }
        for (int e = 0; e < 16; ++e) {
            const bool row = ((rows >> (e / 4)) & 1u) != 0;
            const bool imaginary = row != (((columns >> (e % 4)) & 1u) != 0);
            // The coefficients of the real sum and of the imaginary one; a marked row swaps them.
            const double to_re = imaginary ? -mi[e] : mr[e];
            const double to_im = imaginary ? mi[e] : mr[e];
            double tx[N], ty[N];
            for (int l = 0; l < N; ++l) {
                tx[l] = row ? to_im : to_re;
                ty[l] = row ? to_re : to_im;
            }
            coef_x[e] = L::load(tx);
            coef_y[e] = L::load(ty);
        }
    }

    // Swaps < 0: the stores through out_x and out_y. Otherwise, in place, bit i of Swaps set
    // where row i's marks differ from column i's: its real sum goes where column i's Y came from.
    template <int Swaps = -1, class Access>
    void apply(const Access& access, u64 b) const {
        V x[4], y[4];
        for (int j = 0; j < 4; ++j) {
            const u64 at = access.in_at(j, b);
            x[j] = L::load(in_x[j] + at);
            y[j] = L::load(in_y[j] + at);
        }
        // Column by column, every row's sums in the same order as row by row.
        V sum_x[4], sum_y[4];
        for (int i = 0; i < 4; ++i) {
            sum_x[i] = V{} + coef_x[4 * i] * x[0];
            sum_y[i] = V{} + coef_y[4 * i] * y[0];
        }
        for (int j = 1; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                sum_x[i] = sum_x[i] + coef_x[4 * i + j] * x[j];
                sum_y[i] = sum_y[i] + coef_y[4 * i + j] * y[j];
            }
        }
        for (int i = 0; i < 4; ++i) {
            const u64 at = access.out_at(i, b);
            if constexpr (Swaps < 0) {
                L::store(out_x[i] + at, sum_x[i]);
                L::store(out_y[i] + at, sum_y[i]);
            } else {
                const bool swap = ((Swaps >> i) & 1) != 0;
                L::store(const_cast<double*>(swap ? in_y[i] : in_x[i]) + at, sum_x[i]);
                L::store(const_cast<double*>(swap ? in_x[i] : in_y[i]) + at, sum_y[i]);
            }
        }
    }
};

// The rows of one form over the walk: a function of its own for each form, everything it calls
// inlined into it (with six forms the compiler's own limits left some bodies called per group).
template <int N, int D, int Form, int Mode>
__attribute__((flatten)) void lane_rows_walk(const RowAccess<D, Mode>& access_in, u64 first, u64 count, u64 mask,
                                             const double* mr, const double* mi,
                                             const SpreadMatrix<N, D>& spread_in, const EntryKinds<D>& kinds_in,
                                             const SplitRows<N>* split_in) {
    using L = Lanes<N>;
    using V = typename L::V;
    // Copies of the tables in the walk's own frame: read through a reference, every store to the
    // amplitudes (which may alias them as far as the compiler knows) would read them again.
    RowAccess<D, Mode> access = access_in;
    const SpreadMatrix<N, D> spread = spread_in;
    const EntryKinds<D> kinds = kinds_in;
    constexpr bool split_form = Form == form_split || (Form >= form_split_in_place && Form < form_split_in_place + 16);
    const SplitRows<N> split = split_form && split_in != nullptr ? *split_in : SplitRows<N>{};
    walk<N>(
        first, count, mask,
        [&](u64 b) {
            double ar[D], ai[D], out_r[D], out_i[D];
            for (int c = 0; c < D; ++c) {
                const u64 at = access.in_at(c, b);
                ar[c] = access.in_r[c][at];
                ai[c] = access.in_i[c][at];
            }
            rows_math<D>(mr, mi, ar, ai, out_r, out_i);
            for (int c = 0; c < D; ++c) {
                const u64 at = access.out_at(c, b);
                access.out_re(c)[at] = out_r[c];
                access.out_im(c)[at] = out_i[c];
            }
        },
        [&](u64 b) {
            V ar[D], ai[D], out_r[D], out_i[D];
            for (int c = 0; c < D; ++c) {
                const u64 at = access.in_at(c, b);
                ar[c] = L::load(access.in_r[c] + at);
                ai[c] = L::load(access.in_i[c] + at);
            }
            if constexpr (SpreadMatrix<N, D>::wide || N == 1) {
                rows_math<D>(mr, mi, ar, ai, out_r, out_i);
            } else if constexpr (Form == form_split) {
                split.apply(access, b);
                return;
            } else if constexpr (Form >= form_split_in_place && Form < form_split_in_place + 16) {
                split.template apply<Form - form_split_in_place>(access, b);
                return;
            } else if constexpr (Form >= form_zero_pattern) {
                rows_math_zeros<zero_patterns.mask[Form - form_zero_pattern]>(spread.r, spread.i, ar, ai, out_r,
                                                                              out_i);
            } else if constexpr (Form == form_full) {
                rows_math<D>(spread.r, spread.i, ar, ai, out_r, out_i);
            } else if constexpr (Form != form_dynamic) {
                rows_math_structured<Form, D>(spread.r, spread.i, kinds.kind, ar, ai, out_r, out_i);
            } else {
                rows_math_of<D>(kinds, spread.r, spread.i, ar, ai, out_r, out_i);
            }
            for (int c = 0; c < D; ++c) {
                const u64 at = access.out_at(c, b);
                L::store(access.out_re(c) + at, out_r[c]);
                L::store(access.out_im(c) + at, out_i[c]);
            }
        },
        [&](const u64* bases) {
            // The walks of their own take whole vectors only (lane_rows_with sends them nothing else).
            if constexpr (N > 1 && Form < form_split_in_place) {
                double tr[D][N], ti[D][N];
                V ar[D], ai[D], out_r[D], out_i[D];
                for (int c = 0; c < D; ++c) {
                    for (int l = 0; l < N; ++l) {
                        const u64 at = access.in_at_any(c, bases[l]);
                        tr[c][l] = access.in_r[c][at];
                        ti[c][l] = access.in_i[c][at];
                    }
                    ar[c] = L::load(tr[c]);
                    ai[c] = L::load(ti[c]);
                }
                rows_math<D>(mr, mi, ar, ai, out_r, out_i);
                for (int c = 0; c < D; ++c) {
                    L::store(tr[c], out_r[c]);
                    L::store(ti[c], out_i[c]);
                    for (int l = 0; l < N; ++l) {
                        const u64 at = access.out_at_any(c, bases[l]);
                        access.out_re(c)[at] = tr[c][l];
                        access.out_im(c)[at] = ti[c][l];
                    }
                }
            }
        },
        access.span(), [&](u64 b) { access.start(b); });
}

template <int N, int D, int Mode>
using RowsWalkFn = void (*)(const RowAccess<D, Mode>&, u64, u64, u64, const double*, const double*,
                            const SpreadMatrix<N, D>&, const EntryKinds<D>&, const SplitRows<N>*);

template <int N, int Mode, int... I>
constexpr auto split_in_place_walks(std::integer_sequence<int, I...>) {
    return std::array<RowsWalkFn<N, 4, Mode>, sizeof...(I)>{&lane_rows_walk<N, 4, form_split_in_place + I, Mode>...};
}
template <int N, int Mode, int... I>
constexpr auto zero_pattern_walks(std::integer_sequence<int, I...>) {
    return std::array<RowsWalkFn<N, 4, Mode>, sizeof...(I)>{&lane_rows_walk<N, 4, form_zero_pattern + I, Mode>...};
}

template <int N, int D, int Mode>
void lane_rows_with(const RowAccess<D, Mode>& access, u64 first, u64 count, u64 mask, const double* mr,
                    const double* mi) {
    const SpreadMatrix<N, D> spread(mr, mi);
    const EntryKinds<D> kinds(mr, mi);
    // The form of the rows is chosen once per call, outside the walk: each form its own loop.
    if constexpr (D == 4 && N > 1 && !SpreadMatrix<N, D>::wide) {
        const auto walk = [&](auto form, const SplitRows<N>* split) {
            lane_rows_walk<N, D, decltype(form)::value, Mode>(access, first, count, mask, mr, mi, spread, kinds, split);
        };
        // In place only: on the first and last passes, which meet memory, these walks measured no
        // faster than the forms below, and each costs its code for every instruction set. Groups
        // gathered lane by lane (runs shorter than a vector) take the forms below too.
        if constexpr (Mode == access_in_place) {
            const u64 run_len = mask & (~mask + 1);
            const bool whole_vectors = run_len == 0 || run_len >= static_cast<u64>(N);
            const int p = whole_vectors && (kinds.form == form_nonzero || kinds.form == form_three)
                              ? zero_pattern_of(kinds.zero_mask())
                              : -1;
            if (p >= 0) {
                static constexpr auto walks =
                    zero_pattern_walks<N, Mode>(std::make_integer_sequence<int, zero_patterns.count>{});
                return walks[static_cast<std::size_t>(p)](access, first, count, mask, mr, mi, spread, kinds, nullptr);
            }
            if (whole_vectors && kinds.form == form_split) {
                static constexpr auto walks = split_in_place_walks<N, Mode>(std::make_integer_sequence<int, 16>{});
                const SplitRows<N> split(access, mr, mi, kinds.split_rows, kinds.split_columns);
                return walks[(kinds.split_rows ^ kinds.split_columns) & 15u](access, first, count, mask, mr, mi,
                                                                             spread, kinds, &split);
            }
        }
        switch (kinds.form) {
            case form_full: return walk(std::integral_constant<int, form_full>{}, nullptr);
            case form_three: return walk(std::integral_constant<int, form_three>{}, nullptr);
            case form_nonzero: return walk(std::integral_constant<int, form_nonzero>{}, nullptr);
            case form_nonzero_real: return walk(std::integral_constant<int, form_nonzero_real>{}, nullptr);
            case form_real: return walk(std::integral_constant<int, form_real>{}, nullptr);
            case form_split: {
                const SplitRows<N> split(access, mr, mi, kinds.split_rows, kinds.split_columns);
                return walk(std::integral_constant<int, form_split>{}, &split);
            }
        }
    }
    lane_rows_walk<N, D, form_dynamic, Mode>(access, first, count, mask, mr, mi, spread, kinds, nullptr);
}

template <int N, int D>
void lane_rows(double* const* pointers_r, double* const* pointers_i, u64 first, u64 count, u64 mask,
               const double* mr, const double* mi) {
    lane_rows_with<N, D, access_in_place>(in_place_access<D>(pointers_r, pointers_i), first, count, mask, mr, mi);
}

template <int N, int D>
void lane_rows_mapped(double* sr, double* si, const u64* off, u64 first, u64 count, u64 mask, const double* mr,
                      const double* mi, const SvRunMap& map, bool gather) {
    if (gather) {
        lane_rows_with<N, D, access_gather>(mapped_access<D, access_gather>(sr, si, off, map), first, count, mask, mr,
                                            mi);
    } else {
        lane_rows_with<N, D, access_scatter>(mapped_access<D, access_scatter>(sr, si, off, map), first, count, mask,
                                             mr, mi);
    }
}

template <int N>
struct Masked {
    typedef std::int64_t S __attribute__((vector_size(8 * N)));
    static S select(u64 on) {
        std::int64_t lanes[N];
        for (int l = 0; l < N; ++l) lanes[l] = (static_cast<u64>(l) & on) == on ? -1 : 0;
        S sel;
        __builtin_memcpy(&sel, lanes, sizeof sel);
        return sel;
    }
};

// An exchange moves the real parts and the imaginary parts apart, so two streams run at a time
// instead of four. Members a quarter of a gibibyte apart or more are never touched in the same
// loop: lines that far apart differ only in address bits above those the first-level cache hashes
// to pick a way, so they evict each other, and a walk in lockstep ran at a fifth of the speed of
// memory where measured (even with one stream already in the caches). For those, the first
// stream goes through copies of its blocks, a block of the second stream exchanged with a copy
// while the first stream's next block is copied out and its last one written back. Blocks of
// 4 KiB keep the three copies in the first-level cache beside the streams' lines (2 KiB measured
// as fast, 1 KiB and 16 KiB slower), and lines asked for 1 KiB ahead (768 bytes and 2 KiB slower).
inline constexpr u64 exchange_block = 512;                            // vectors
inline constexpr std::ptrdiff_t far_apart = std::ptrdiff_t{1} << 25;  // amplitudes apart
inline constexpr u64 far_exchange_doubles = 512;                      // a block of the far walk
inline constexpr u64 far_ahead_bytes = 1024;

template <int N>
inline void exchange_block_of(double* lo, double* hi, u64 c, typename Masked<N>::S sel) {
    using L = Lanes<N>;
    using V = typename L::V;
    for (u64 j = 0; j < c; ++j) {
        const V x = L::load(lo + j * N), y = L::load(hi + j * N);
        L::store(lo + j * N, sel ? y : x);
        L::store(hi + j * N, sel ? x : y);
    }
}

template <int N>
inline void copy_vectors(double* to, const double* from, u64 c) {
    for (u64 j = 0; j < c; ++j) Lanes<N>::store(to + j * N, Lanes<N>::load(from + j * N));
}

// One part of `vectors` consecutive vectors, members lo and hi far apart, in one loop a block:
// block k of hi exchanged with the copy of lo's block k, lo's block k + 1 copied out, and lo's
// block k - 1 written back from its copy (which its exchange left holding hi's old values). Each
// amplitude is read and written once in memory; memory reads two streams all along (hi's block
// and lo's next), and no line of lo meets its partner in hi in the same loop. The copies sit
// different parts of a page off the streams.
template <int N, u64 BlockDoubles = far_exchange_doubles, u64 AheadBytes = far_ahead_bytes>
inline void exchange_far(double* lo, double* hi, u64 vectors, typename Masked<N>::S sel) {
    using L = Lanes<N>;
    using V = typename L::V;
    if (vectors == 0) return;
    constexpr u64 block = BlockDoubles / N;          // vectors
    constexpr u64 every = N >= 8 ? 1 : 8 / N;        // vectors a line
    constexpr u64 room = BlockDoubles + 512;
    alignas(64) double space[3 * room];
    const auto phase = [](const double* p) { return (reinterpret_cast<std::uintptr_t>(p) / 8) & 511; };
    double* copies[3];
    for (u64 k = 0; k < 3; ++k) {
        double* at = space + k * room;
        copies[k] = at + ((phase(lo) + 128 * (k + 1) - phase(at)) & 511);
    }
    double* last = copies[0];  // lo's block k - 1, exchanged
    double* now = copies[1];   // lo's block k
    double* next = copies[2];  // lo's block k + 1
    const u64 blocks = (vectors + block - 1) / block;
    const auto size = [&](u64 k) { return k < blocks ? (vectors - k * block < block ? vectors - k * block : block) : 0; };
    copy_vectors<N>(now, lo, size(0));
    for (u64 k = 0; k < blocks; ++k) {
        const u64 c = size(k), cn = size(k + 1), cl = k == 0 ? 0 : size(k - 1);
        double* h = hi + k * block * N;
        double* l_last = k == 0 ? lo : lo + (k - 1) * block * N;
        const double* l_next = lo + (cn == 0 ? 0 : (k + 1) * block * N);
        u64 common = c < cn ? c : cn;
        if (cl < common) common = cl;
        // The lines of all three are asked for, lo's last block's too: its lines left the
        // first-level cache when their partners in hi came in, and its stores would wait for
        // them. They are asked for past the block's end as well, where the next loop reads on
        // (hi's next block, lo's blocks after); an address past the arrays is only a hint.
        const std::uintptr_t h_ahead = reinterpret_cast<std::uintptr_t>(h) + AheadBytes;
        const std::uintptr_t l_ahead = reinterpret_cast<std::uintptr_t>(l_next) + AheadBytes;
        const std::uintptr_t w_ahead = reinterpret_cast<std::uintptr_t>(l_last) + AheadBytes;
        for (u64 j = 0; j < common; ++j) {
            if (j % every == 0) {
                __builtin_prefetch(reinterpret_cast<const void*>(h_ahead + j * N * 8), 1, 3);
                __builtin_prefetch(reinterpret_cast<const void*>(l_ahead + j * N * 8), 0, 3);
                __builtin_prefetch(reinterpret_cast<const void*>(w_ahead + j * N * 8), 1, 3);
            }
            const V x = L::load(now + j * N), y = L::load(h + j * N);
            L::store(h + j * N, sel ? x : y);
            L::store(now + j * N, sel ? y : x);
            L::store(l_last + j * N, L::load(last + j * N));
            L::store(next + j * N, L::load(l_next + j * N));
        }
        exchange_block_of<N>(now + common * N, h + common * N, c - common, sel);
        copy_vectors<N>(l_last + common * N, last + common * N, cl - common);
        copy_vectors<N>(next + common * N, l_next + common * N, cn - common);
        double* const done = last;
        last = now;
        now = next;
        next = done;
    }
    copy_vectors<N>(lo + (blocks - 1) * block * N, last, size(blocks - 1));
}

// Amplitude p of lo and of hi exchanged where lane p % N of sel is set.
template <int N>
inline void exchange_lane(double* lo, double* hi, u64 p, typename Masked<N>::S sel) {
    if (sel[p % N] == 0) return;
    const double x = lo[p];
    lo[p] = hi[p];
    hi[p] = x;
}

// exchange_far on vectors that start on a cache line: the arrays start 16 bytes past one, so
// most vectors of the walk spanned two lines and each line was reached by two or three (with
// loads and stores split in two). The amplitudes before the first line and after the last whole
// vector are exchanged one by one, and the lanes of sel turned to the shifted start. lo and hi
// lie a multiple of a line apart.
template <int N, u64 BlockDoubles = far_exchange_doubles, u64 AheadBytes = far_ahead_bytes>
inline void exchange_far_aligned(double* lo, double* hi, u64 vectors, typename Masked<N>::S sel) {
    const u64 len = vectors * N;
    const u64 shift = ((64 - reinterpret_cast<std::uintptr_t>(lo) % 64) % 64) / 8;
    if (len <= shift + N) {
        for (u64 p = 0; p < len; ++p) exchange_lane<N>(lo, hi, p, sel);
        return;
    }
    const u64 whole = (len - shift) / N;
    typename Masked<N>::S turned = sel;
    for (u64 l = 0; l < static_cast<u64>(N); ++l) turned[l] = sel[(l + shift) % N];
    for (u64 p = 0; p < shift; ++p) exchange_lane<N>(lo, hi, p, sel);
    exchange_far<N, BlockDoubles, AheadBytes>(lo + shift, hi + shift, whole, turned);
    for (u64 p = shift + whole * N; p < len; ++p) exchange_lane<N>(lo, hi, p, sel);
}

// `vectors` consecutive vectors from b, both parts.
template <int N>
inline void exchange_run(double* r0, double* i0, double* r1, double* i1, u64 b, u64 vectors,
                         typename Masked<N>::S sel) {
    const std::ptrdiff_t apart = r1 - r0;
    if (apart >= far_apart || -apart >= far_apart) {
        exchange_far_aligned<N>(r0 + b, r1 + b, vectors, sel);
        exchange_far_aligned<N>(i0 + b, i1 + b, vectors, sel);
        return;
    }
    for (u64 v = 0; v < vectors; v += exchange_block) {
        const u64 c = vectors - v < exchange_block ? vectors - v : exchange_block;
        exchange_block_of<N>(r0 + b + v * N, r1 + b + v * N, c, sel);
        exchange_block_of<N>(i0 + b + v * N, i1 + b + v * N, c, sel);
    }
}

template <int N>
void lane_swap(double* r0, double* i0, double* r1, double* i1, u64 first, u64 count, u64 mask) {
    auto one = [](double* a0, double* a1, u64 b) {
        const double x = a0[b];
        a0[b] = a1[b];
        a1[b] = x;
    };
    if (count == 0) return;
    const u64 run_len = mask & (~mask + 1);
    if (N == 1 || (run_len != 0 && run_len < static_cast<u64>(N))) {
        // Short runs: group by group, a block of real parts, then the same block of imaginary ones.
        constexpr u64 block = exchange_block * 4;
        for (u64 done = 0; done < count; done += block) {
            const u64 c = count - done < block ? count - done : block;
            u64 b = deposit(first + done, mask);
            for (u64 k = 0; k < c; ++k, b = next_base(b, mask)) one(r0, r1, b);
            b = deposit(first + done, mask);
            for (u64 k = 0; k < c; ++k, b = next_base(b, mask)) one(i0, i1, b);
        }
        return;
    }
    if constexpr (N > 1) {
        const typename Masked<N>::S all = Masked<N>::select(0);
        u64 b = deposit(first, mask);
        u64 left = count;
        for (;;) {
            u64 run = run_len == 0 ? left : run_len - (b & (run_len - 1));
            if (run > left) run = left;
            const u64 vectors = run / N;
            exchange_run<N>(r0, i0, r1, i1, b, vectors, all);
            for (u64 p = vectors * N; p < run; ++p) {
                one(r0, r1, b + p);
                one(i0, i1, b + p);
            }
            left -= run;
            if (left == 0) return;
            b = next_base(b + run - 1, mask);
        }
    }
}

template <int N>
void lane_factor(double* r, double* i, u64 first, u64 count, u64 mask, double fr, double fi) {
    using L = Lanes<N>;
    using V = typename L::V;
    walk<N>(
        first, count, mask, [&](u64 b) { factor_math(fr, fi, r[b], i[b]); },
        [&](u64 b) {
            V ar = L::load(r + b), ai = L::load(i + b);
            factor_math(fr, fi, ar, ai);
            L::store(r + b, ar);
            L::store(i + b, ai);
        },
        [&](const u64* bases) {
            if constexpr (N > 1) {
                double tr[N], ti[N];
                for (int l = 0; l < N; ++l) {
                    tr[l] = r[bases[l]];
                    ti[l] = i[bases[l]];
                }
                V ar = L::load(tr), ai = L::load(ti);
                factor_math(fr, fi, ar, ai);
                L::store(tr, ar);
                L::store(ti, ai);
                for (int l = 0; l < N; ++l) {
                    r[bases[l]] = tr[l];
                    i[bases[l]] = ti[l];
                }
            }
        });
}

// ---- a lowest gate bit below the vector width ----
//
// With the lowest gate bit p below log2 N (members 2^p apart) and the next one at or above
// log2 2N, the 2N amplitudes from an aligned base B hold, for N groups, a member and its partner
// across bit p: two vector loads, then a fixed interleave puts the member of each group in one
// vector and its partner in another. The same interleave puts them back. Which lane holds which
// group changes nothing: every lane is computed alone.

template <int N, int S>
struct Interleave;

template <>
struct Interleave<2, 1> {
    typedef Lanes<2>::V V;
    static V lo(V x, V y) { return __builtin_shufflevector(x, y, 0, 2); }
    static V hi(V x, V y) { return __builtin_shufflevector(x, y, 1, 3); }
};
#if defined(__AVX__)
template <>
struct Interleave<4, 1> {
    typedef Lanes<4>::V V;
    static V lo(V x, V y) { return __builtin_shufflevector(x, y, 0, 4, 2, 6); }
    static V hi(V x, V y) { return __builtin_shufflevector(x, y, 1, 5, 3, 7); }
};
template <>
struct Interleave<4, 2> {
    typedef Lanes<4>::V V;
    static V lo(V x, V y) { return __builtin_shufflevector(x, y, 0, 1, 4, 5); }
    static V hi(V x, V y) { return __builtin_shufflevector(x, y, 2, 3, 6, 7); }
};
#endif
#if defined(__AVX512F__)
template <>
struct Interleave<8, 1> {
    typedef Lanes<8>::V V;
    static V lo(V x, V y) { return __builtin_shufflevector(x, y, 0, 8, 2, 10, 4, 12, 6, 14); }
    static V hi(V x, V y) { return __builtin_shufflevector(x, y, 1, 9, 3, 11, 5, 13, 7, 15); }
};
template <>
struct Interleave<8, 2> {
    typedef Lanes<8>::V V;
    static V lo(V x, V y) { return __builtin_shufflevector(x, y, 0, 1, 8, 9, 4, 5, 12, 13); }
    static V hi(V x, V y) { return __builtin_shufflevector(x, y, 2, 3, 10, 11, 6, 7, 14, 15); }
};
template <>
struct Interleave<8, 4> {
    typedef Lanes<8>::V V;
    static V lo(V x, V y) { return __builtin_shufflevector(x, y, 0, 1, 2, 3, 8, 9, 10, 11); }
    static V hi(V x, V y) { return __builtin_shufflevector(x, y, 4, 5, 6, 7, 12, 13, 14, 15); }
};
#endif

// Groups first .. first + count - 1 (first and count multiples of N): block k of N groups
// starts at deposit(k N, mask).
template <int N, class Body>
inline void walk_blocks(u64 first, u64 count, u64 mask, Body body) {
    for (u64 k = first; k < first + count; k += N) body(deposit(k, mask));
}

template <int N, int S, int D>
void low_rows(double* r, double* i, const u64* off, u64 first, u64 count, u64 mask, const double* mr,
              const double* mi) {
    using L = Lanes<N>;
    using V = typename L::V;
    using I = Interleave<N, S>;
    // Each member without bit p, and the member across bit p from it.
    int low[D / 2], high[D / 2];
    int pairs = 0;
    for (int c = 0; c < D; ++c) {
        if (off[c] & S) continue;
        for (int e = 0; e < D; ++e) {
            if (off[e] == (off[c] | S)) {
                low[pairs] = c;
                high[pairs] = e;
                ++pairs;
            }
        }
    }
    const EntryKinds<D> kinds(mr, mi);
    walk_blocks<N>(first, count, mask, [&](u64 b) {
        V ar[D], ai[D], out_r[D], out_i[D];
        for (int j = 0; j < D / 2; ++j) {
            const u64 at = b + off[low[j]];
            const V xr = L::load(r + at), yr = L::load(r + at + N);
            const V xi = L::load(i + at), yi = L::load(i + at + N);
            ar[low[j]] = I::lo(xr, yr);
            ar[high[j]] = I::hi(xr, yr);
            ai[low[j]] = I::lo(xi, yi);
            ai[high[j]] = I::hi(xi, yi);
        }
        rows_math_of<D>(kinds, mr, mi, ar, ai, out_r, out_i);
        for (int j = 0; j < D / 2; ++j) {
            const u64 at = b + off[low[j]];
            L::store(r + at, I::lo(out_r[low[j]], out_r[high[j]]));
            L::store(r + at + N, I::hi(out_r[low[j]], out_r[high[j]]));
            L::store(i + at, I::lo(out_i[low[j]], out_i[high[j]]));
            L::store(i + at + N, I::hi(out_i[low[j]], out_i[high[j]]));
        }
    });
}

template <int N, int S>
void low_pairs(double* r, double* i, u64 first, u64 count, u64 mask, const double* m) {
    using L = Lanes<N>;
    using V = typename L::V;
    using I = Interleave<N, S>;
    const SpreadPair<N> spread(m);
    walk_blocks<N>(first, count, mask, [&](u64 b) {
        const V xr = L::load(r + b), yr = L::load(r + b + N), xi = L::load(i + b), yi = L::load(i + b + N);
        V a0r = I::lo(xr, yr), a1r = I::hi(xr, yr), a0i = I::lo(xi, yi), a1i = I::hi(xi, yi);
        pair_math(spread.e, a0r, a0i, a1r, a1i);
        L::store(r + b, I::lo(a0r, a1r));
        L::store(r + b + N, I::hi(a0r, a1r));
        L::store(i + b, I::lo(a0i, a1i));
        L::store(i + b + N, I::hi(a0i, a1i));
    });
}

// Tables indexed by p (members 2^p apart), null where 2^p is not below N; rows by D = 4 .. 32.
template <int N, int S>
constexpr SvLowRowsFn low_rows_of(int d_index) {
    switch (d_index) {
        case 0: return &low_rows<N, S, 4>;
        case 1: return &low_rows<N, S, 8>;
        case 2: return &low_rows<N, S, 16>;
        default: return &low_rows<N, S, 32>;
    }
}

template <int N>
constexpr SvLowKernels low_table() {
    SvLowKernels t{};
    if constexpr (N >= 2) {
        t.pairs[0] = &low_pairs<N, 1>;
        for (int d = 0; d < 4; ++d) t.rows[0][d] = low_rows_of<N, 1>(d);
    }
    if constexpr (N >= 4) {
        t.pairs[1] = &low_pairs<N, 2>;
        for (int d = 0; d < 4; ++d) t.rows[1][d] = low_rows_of<N, 2>(d);
    }
    if constexpr (N >= 8) {
        t.pairs[2] = &low_pairs<N, 4>;
        for (int d = 0; d < 4; ++d) t.rows[2][d] = low_rows_of<N, 4>(d);
    }
    return t;
}

// ---- moving amplitudes ----

template <int N>
void lane_copy(double* to, const double* from, u64 len) {
    using L = Lanes<N>;
    using V = typename L::V;
    u64 k = 0;
    if constexpr (N > 1) {
        for (; k + 4 * N <= len; k += 4 * N) {
            const V a = L::load(from + k), b = L::load(from + k + N), c = L::load(from + k + 2 * N),
                    d = L::load(from + k + 3 * N);
            L::store(to + k, a);
            L::store(to + k + N, b);
            L::store(to + k + 2 * N, c);
            L::store(to + k + 3 * N, d);
        }
        for (; k + N <= len; k += N) L::store(to + k, L::load(from + k));
    }
    for (; k < len; ++k) to[k] = from[k];
}

// Vector pairs 2^t apart: the interleave that puts bit p into the vector index and the vector
// index into bit p. On its own output it gives back its input.
template <int N, int S>
void lane_bit_swap(double* r, double* i, u64 len, std::uint32_t t) {
    using L = Lanes<N>;
    using V = typename L::V;
    using I = Interleave<N, S>;
    const u64 stride = u64{1} << t;
    for (u64 block = 0; block + 2 * stride <= len; block += 2 * stride) {
        for (u64 x = block; x < block + stride; x += N) {
            const V r0 = L::load(r + x), r1 = L::load(r + x + stride);
            const V i0 = L::load(i + x), i1 = L::load(i + x + stride);
            L::store(r + x, I::lo(r0, r1));
            L::store(r + x + stride, I::hi(r0, r1));
            L::store(i + x, I::lo(i0, i1));
            L::store(i + x + stride, I::hi(i0, i1));
        }
    }
}

// lane_bit_swap between the scratch (r, i) and the state through a chunk's runs: gathered, it
// reads the state and writes the scratch; scattered, the other way. The same moves.
template <int N, int S, int Mode>
void lane_bit_swap_between(double* r, double* i, u64 len, std::uint32_t t, const SvRunMap& map) {
    using L = Lanes<N>;
    using V = typename L::V;
    using I = Interleave<N, S>;
    const u64 stride = u64{1} << t;
    const u64 low = (u64{1} << map.shift) - 1;
    const auto at = [&](u64 x) { return map.run_at[x >> map.shift] + (x & low); };
    // A span of scratch indices aligned to its length, at most a run's, lies in one run: its
    // place in the state is worked out once.
    const u64 span = stride < low + 1 ? stride : low + 1;
    const double* const in_r = Mode == access_gather ? map.re : r;
    const double* const in_i = Mode == access_gather ? map.im : i;
    double* const out_r = Mode == access_scatter ? map.re : r;
    double* const out_i = Mode == access_scatter ? map.im : i;
    for (u64 block = 0; block + 2 * stride <= len; block += 2 * stride) {
        for (u64 x = block; x < block + stride; x += span) {
            const u64 from0 = Mode == access_gather ? at(x) : x;
            const u64 from1 = Mode == access_gather ? at(x + stride) : x + stride;
            const u64 to0 = Mode == access_scatter ? at(x) : x;
            const u64 to1 = Mode == access_scatter ? at(x + stride) : x + stride;
            for (u64 j = 0; j < span; j += N) {
                const V r0 = L::load(in_r + from0 + j), r1 = L::load(in_r + from1 + j);
                const V i0 = L::load(in_i + from0 + j), i1 = L::load(in_i + from1 + j);
                L::store(out_r + to0 + j, I::lo(r0, r1));
                L::store(out_r + to1 + j, I::hi(r0, r1));
                L::store(out_i + to0 + j, I::lo(i0, i1));
                L::store(out_i + to1 + j, I::hi(i0, i1));
            }
        }
    }
}

template <int N, int S>
void lane_bit_swap_mapped(double* r, double* i, u64 len, std::uint32_t t, const SvRunMap& map, bool gather) {
    if (gather) {
        lane_bit_swap_between<N, S, access_gather>(r, i, len, t, map);
    } else {
        lane_bit_swap_between<N, S, access_scatter>(r, i, len, t, map);
    }
}

// ---- controlled gates with controls among the lane bits ----
//
// Whole aligned vectors of N amplitudes: vector g has its base at deposit(g * N, mask), the mask
// holding only bits at or above the lane bits. Every lane is computed, and a lane takes the
// result only where its own bits hold all of `on` (the controls below the vector width); the
// others are stored back with the bits they had.

template <int N, class Body>
inline void walk_vectors(u64 first, u64 count, u64 mask, Body body) {
    u64 b = deposit(first * N, mask);
    for (u64 k = 0; k < count; ++k, b = next_base(b + (N - 1), mask)) body(b);
}

template <int N>
void masked_pairs(double* r0, double* i0, double* r1, double* i1, u64 first, u64 count, u64 mask, u64 on,
                  const double* m) {
    using L = Lanes<N>;
    using V = typename L::V;
    const typename Masked<N>::S sel = Masked<N>::select(on);
    walk_vectors<N>(first, count, mask, [&](u64 b) {
        const V a0r = L::load(r0 + b), a0i = L::load(i0 + b), a1r = L::load(r1 + b), a1i = L::load(i1 + b);
        V o0r = a0r, o0i = a0i, o1r = a1r, o1i = a1i;
        pair_math(m, o0r, o0i, o1r, o1i);
        L::store(r0 + b, sel ? o0r : a0r);
        L::store(i0 + b, sel ? o0i : a0i);
        L::store(r1 + b, sel ? o1r : a1r);
        L::store(i1 + b, sel ? o1i : a1i);
    });
}

template <int N>
void masked_rows2(double* const* pr, double* const* pi, u64 first, u64 count, u64 mask, u64 on, const double* mr,
                  const double* mi) {
    using L = Lanes<N>;
    using V = typename L::V;
    const typename Masked<N>::S sel = Masked<N>::select(on);
    walk_vectors<N>(first, count, mask, [&](u64 b) {
        V ar[2], ai[2], out_r[2], out_i[2];
        for (int c = 0; c < 2; ++c) {
            ar[c] = L::load(pr[c] + b);
            ai[c] = L::load(pi[c] + b);
        }
        rows_math<2>(mr, mi, ar, ai, out_r, out_i);
        for (int c = 0; c < 2; ++c) {
            L::store(pr[c] + b, sel ? out_r[c] : ar[c]);
            L::store(pi[c] + b, sel ? out_i[c] : ai[c]);
        }
    });
}

template <int N>
void masked_swap(double* r0, double* i0, double* r1, double* i1, u64 first, u64 count, u64 mask, u64 on) {
    const typename Masked<N>::S sel = Masked<N>::select(on);
    if (count == 0) return;
    // Vectors are consecutive within runs of (lowest mask bit) / N; the mask has no lane bit.
    u64 b = deposit(first * N, mask);
    const u64 run_vectors = (mask & (~mask + 1)) / N;
    u64 left = count;
    for (;;) {
        u64 run = run_vectors == 0 ? left : run_vectors - ((b / N) & (run_vectors - 1));
        if (run > left) run = left;
        exchange_run<N>(r0, i0, r1, i1, b, run, sel);
        left -= run;
        if (left == 0) return;
        b = next_base(b + run * N - 1, mask);
    }
}

template <int N>
void masked_factor(double* r, double* i, u64 first, u64 count, u64 mask, u64 on, double fr, double fi) {
    using L = Lanes<N>;
    using V = typename L::V;
    const typename Masked<N>::S sel = Masked<N>::select(on);
    walk_vectors<N>(first, count, mask, [&](u64 b) {
        const V ar = L::load(r + b), ai = L::load(i + b);
        V outr = ar, outi = ai;
        factor_math(fr, fi, outr, outi);
        L::store(r + b, sel ? outr : ar);
        L::store(i + b, sel ? outi : ai);
    });
}

template <int N>
constexpr SvLaneKernels lane_table(SvIsa isa, const char* name) {
    SvLaneKernels t{isa,
                    name,
                    N,
                    &lane_pairs<N>,
                    {&lane_rows<N, 2>, &lane_rows<N, 4>, &lane_rows<N, 8>, &lane_rows<N, 16>, &lane_rows<N, 32>},
                    &lane_swap<N>,
                    &lane_factor<N>,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    low_table<N>(),
                    &lane_copy<N>,
                    {nullptr, nullptr, nullptr},
                    nullptr,
                    {nullptr, nullptr, nullptr, nullptr},
                    {nullptr, nullptr, nullptr}};
    if constexpr (N > 1) t.one = &lane_one<N>;
    if constexpr (N >= 2) t.lane_bit_swap[0] = &lane_bit_swap<N, 1>;
    if constexpr (N >= 4) t.lane_bit_swap[1] = &lane_bit_swap<N, 2>;
    if constexpr (N >= 8) t.lane_bit_swap[2] = &lane_bit_swap<N, 4>;
    t.rows_mapped[0] = &lane_rows_mapped<N, 4>;
    t.rows_mapped[1] = &lane_rows_mapped<N, 8>;
    t.rows_mapped[2] = &lane_rows_mapped<N, 16>;
    t.rows_mapped[3] = &lane_rows_mapped<N, 32>;
    if constexpr (N >= 2) t.lane_bit_swap_mapped[0] = &lane_bit_swap_mapped<N, 1>;
    if constexpr (N >= 4) t.lane_bit_swap_mapped[1] = &lane_bit_swap_mapped<N, 2>;
    if constexpr (N >= 8) t.lane_bit_swap_mapped[2] = &lane_bit_swap_mapped<N, 4>;
    if constexpr (N > 1) {
        t.masked_pairs = &masked_pairs<N>;
        t.masked_rows2 = &masked_rows2<N>;
        t.masked_swap = &masked_swap<N>;
        t.masked_factor = &masked_factor<N>;
    }
    return t;
}

}  // namespace
}  // namespace vop
