// The detector sampler's kernels, written once and compiled once per instruction set (the
// frame_kernels_*.cpp files). Only for those files: everything here has internal linkage and
// calls no library function, so no copy built with wider instructions stands in for another
// file's. That is also why SplitMix64's mix is written out here rather than taken from core.
//
// The draws are those of the sampler's one stream in its fixed order (blocks, ops, words, gaps
// and Pauli choices); some are computed ahead, 8 at a time, with the logarithms of their
// uniforms in lanes that run portable_log's own operations. A gap floor(ln U / L) is tested as
// ln U / L < n - position, the same test for a whole n - position, and taken by truncation,
// the same number for the non-negative quotient.
#pragma once

#include <cstdint>

#include "core/portable_log_lanes.hpp"
#include "sim/detector/frame_kernels/kernels.hpp"

namespace vop::detector::kernels {
namespace {

using u64 = std::uint64_t;
using log_lanes::F64x8;
using log_lanes::U64x8;

constexpr u64 increment = 0x9E3779B97F4A7C15ull;

// A draw's output from its state, for one state or lanes of them (by reference, which keeps the
// calling convention out of it).
template <class T>
[[gnu::always_inline]] inline void splitmix_mix(T& z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z = z ^ (z >> 31);
}

[[gnu::always_inline]] inline u64 draw_of(u64 state) {
    splitmix_mix(state);
    return state;
}

[[gnu::always_inline]] inline u64 take(DrawStream& d) {
    if (d.at < d.have) return d.raw[d.at++];
    d.state += increment;
    return draw_of(d.state);
}

[[gnu::always_inline]] inline u64 peek(const DrawStream& d) {
    return d.at < d.have ? d.raw[d.at] : draw_of(d.state + increment);
}

[[gnu::always_inline]] inline void skip_one(DrawStream& d) {
    if (d.at < d.have) {
        ++d.at;
    } else {
        d.state += increment;
    }
}

constexpr U64x8 lane_steps = {1, 2, 3, 4, 5, 6, 7, 8};

// The next 8 draws of the stream from `state`, which moves past them.
[[gnu::always_inline]] inline void next_eight(u64& state, U64x8& z) {
    z = lane_steps * increment + state;
    splitmix_mix(z);
    state += 8 * increment;
}

// With fewer than 8 buffered: those moved to the front and the next 8 draws put after them,
// with the logarithms of their uniforms.
[[gnu::always_inline]] inline void fill(DrawStream& d) {
    const unsigned kept = d.have - d.at;
    for (unsigned i = 0; i < 8; ++i) {
        d.raw[i] = d.raw[d.at + i];
        d.logs[i] = d.logs[d.at + i];
    }
    U64x8 z;
    next_eight(d.state, z);
    __builtin_memcpy(d.raw + kept, &z, sizeof z);
    const F64x8 u = __builtin_convertvector((z >> 11) + 1, F64x8) * 0x1p-53;
    F64x8 l;
    log_lanes::log_of_normal<F64x8, U64x8>(u, -1023.0, l);
    __builtin_memcpy(d.logs + kept, &l, sizeof l);
    d.at = 0;
    d.have = kept + 8;
}

// ln U of the next draw.
[[gnu::always_inline]] inline double take_log(DrawStream& d) {
    if (d.at == d.have) fill(d);
    return d.logs[d.at++];
}

// The next W draws into out[0 .. W - 1].
template <u64 FW>
[[gnu::always_inline]] inline void take_words(DrawStream& d, u64* out, u64 words) {
    const u64 W = FW != 0 ? FW : words;
    if (FW == 8 && d.at == d.have) {
        U64x8 z;
        next_eight(d.state, z);
        __builtin_memcpy(out, &z, sizeof z);
        return;
    }
    if (FW == 8 && d.have - d.at >= 8) {
        __builtin_memcpy(out, d.raw + d.at, 8 * sizeof(u64));
        d.at += 8;
        return;
    }
    for (u64 j = 0; j < W; ++j) out[j] = take(d);
}

// Calls chosen(shot) for the shots that geometric skipping with ln(1 - p) = l (p in (0, 1))
// picks among n; a first draw below `stop_below` (0 when the bound does not apply) ends the
// skipping at once.
template <class Chosen>
[[gnu::always_inline]] inline void skip_geometric(DrawStream& d, double l, u64 n, u64 stop_below, Chosen&& chosen) {
    if (l == 0.0) {
        (void)take(d);  // the draw of the endless gap
        return;
    }
    if (peek(d) < stop_below) {
        skip_one(d);
        return;
    }
    u64 position = 0;
    while (true) {
        const double q = take_log(d) / l;
        if (!(q < static_cast<double>(n - position))) return;
        position += static_cast<u64>(q);
        chosen(position);
        position += 1;
        if (position >= n) return;
    }
}

// Bit 0 flips the X row, bit 1 the Z row: Pauli codes 0 none, 1 X, 2 Y, 3 Z.
constexpr unsigned code_flips[4] = {0, 1, 3, 2};
// By FramePauli X, Y, Z.
constexpr unsigned pauli_flips[3] = {1, 3, 2};

[[gnu::always_inline]] inline void flip_lane(u64* x, u64* z, unsigned flips, u64 shot) {
    const u64 bit = u64{1} << (shot & 63);
    const u64 w = shot >> 6;
    x[w] ^= bit & (0 - static_cast<u64>(flips & 1));
    z[w] ^= bit & (0 - static_cast<u64>((flips >> 1) & 1));
}

// Every lane below n of a row flipped.
[[gnu::always_inline]] inline void flip_all(u64* row, u64 n) {
    for (u64 w = 0; w < n / 64; ++w) row[w] = ~row[w];
    if (n % 64 != 0) row[n / 64] ^= (u64{1} << (n % 64)) - 1;
}

template <u64 FW>
struct Block {
    BlockFrames& f;
    DrawStream& d;
    // The live words of each row; a run-time count even for the full blocks, whose word loops
    // the compiler then turns into whole-row vector operations behind an overlap test, which
    // measured faster than the loops it unrolls for a constant count.
    u64 W;
    u64 full;  // all ones when the sure-stop bounds apply (no more shots than they hold for), else 0

    u64 stride() const { return FW != 0 ? block_words : f.stride; }
    u64* X(std::uint32_t q) const { return f.x + static_cast<u64>(q) * stride(); }
    u64* Z(std::uint32_t q) const { return f.z + static_cast<u64>(q) * stride(); }
    u64* R(std::uint32_t r) const { return f.records + static_cast<u64>(r) * stride(); }
    u64* O(std::uint32_t k) const { return f.observable_parts + static_cast<u64>(k) * stride(); }

    // The noise of `run` (its probability's flags, logarithm and bound) on one of its ops.
    void measure(const FrameOp& op, const KernelRun& run) {
        u64* anti = op.z_basis ? X(op.a) : Z(op.a);
        u64* other = op.z_basis ? Z(op.a) : X(op.a);
        u64* rec = R(op.record);
        for (u64 j = 0; j < W; ++j) rec[j] = anti[j];
        if (op.reset_after) {
            for (u64 j = 0; j < W; ++j) anti[j] = 0;
        }
        take_words<FW>(d, other, W);
        if (run.certain) {
            flip_all(rec, f.shots);
        } else if (run.possible) {
            skip_geometric(d, run.log_keep, f.shots, run.stop_below & full,
                           [&](u64 s) { rec[s >> 6] ^= u64{1} << (s & 63); });
        }
    }

    void reset(const FrameOp& op) {
        u64* cleared = op.z_basis ? X(op.a) : Z(op.a);
        u64* drawn = op.z_basis ? Z(op.a) : X(op.a);
        for (u64 j = 0; j < W; ++j) cleared[j] = 0;
        take_words<FW>(d, drawn, W);
    }

    void pauli_error(const FrameOp& op, const KernelRun& run) {
        u64* x = X(op.a);
        u64* z = Z(op.a);
        if (op.pauli == FramePauli::Depolarize) {
            const auto hit = [&](u64 s) {
                constexpr unsigned by_draw[3] = {1, 3, 2};  // X, Y, Z
                flip_lane(x, z, by_draw[take(d) % 3], s);
            };
            if (run.certain) {
                for (u64 s = 0; s < f.shots; ++s) hit(s);
            } else {
                skip_geometric(d, run.log_keep, f.shots, run.stop_below & full, hit);
            }
            return;
        }
        const unsigned flips = pauli_flips[static_cast<unsigned>(op.pauli)];
        if (run.certain) {
            if (flips & 1) flip_all(x, f.shots);
            if (flips & 2) flip_all(z, f.shots);
        } else {
            skip_geometric(d, run.log_keep, f.shots, run.stop_below & full,
                           [&](u64 s) { flip_lane(x, z, flips, s); });
        }
    }

    void depolarize2(const FrameOp& op, const KernelRun& run) {
        u64* xa = X(op.a);
        u64* za = Z(op.a);
        u64* xb = X(op.b);
        u64* zb = Z(op.b);
        const auto hit = [&](u64 s) {
            const unsigned k = static_cast<unsigned>(take(d) % 15) + 1;
            flip_lane(xa, za, code_flips[k / 4], s);
            flip_lane(xb, zb, code_flips[k % 4], s);
        };
        if (run.certain) {
            for (u64 s = 0; s < f.shots; ++s) hit(s);
        } else {
            skip_geometric(d, run.log_keep, f.shots, run.stop_below & full, hit);
        }
    }

    // A run of noise ops of one probability; none draws when it cannot happen. An op whose first
    // draw lies below the run's bound takes that one draw and nothing else; the buffered draws
    // are tested against the bound 8 at a time, and only an op that draws more, or a run with no
    // bound, goes through `slow`.
    template <class Slow>
    void noise_run(const FrameOp* op, const FrameOp* end, const KernelRun& run, Slow&& slow) {
        if (!run.possible) return;
        const u64 stop = run.stop_below & full;
        if (stop == 0) {
            for (; op != end; ++op) slow(*op, run);
            return;
        }
        while (op != end) {
            if (d.have - d.at < 8) fill(d);
            const unsigned lanes = end - op < 8 ? static_cast<unsigned>(end - op) : 8;
            const u64* raw = d.raw + d.at;
            unsigned stopped = 0;
            for (unsigned i = 0; i < 8; ++i) stopped |= static_cast<unsigned>(raw[i] < stop) << i;
            unsigned t = static_cast<unsigned>(__builtin_ctz(~stopped));
            if (t > lanes) t = lanes;
            d.at += t;
            op += t;
            if (t == lanes) continue;
            slow(*op, run);
            ++op;
        }
    }

    void run(const FrameProgram& program) {
        const FrameOp* ops = program.ops;
        for (const KernelRun& run : program.runs) {
            const FrameOp* op = ops + run.first;
            const FrameOp* const end = ops + run.end;
            switch (run.kind) {
                case FrameOpKind::measure:
                    for (; op != end; ++op) measure(*op, run);
                    break;
                case FrameOpKind::reset:
                    for (; op != end; ++op) reset(*op);
                    break;
                case FrameOpKind::h:
                    for (; op != end; ++op) {
                        u64* x = X(op->a);
                        u64* z = Z(op->a);
                        for (u64 j = 0; j < W; ++j) {
                            const u64 t = x[j];
                            x[j] = z[j];
                            z[j] = t;
                        }
                    }
                    break;
                case FrameOpKind::s:
                    for (; op != end; ++op) {
                        const u64* x = X(op->a);
                        u64* z = Z(op->a);
                        for (u64 j = 0; j < W; ++j) z[j] ^= x[j];
                    }
                    break;
                case FrameOpKind::sqrt_x:
                    for (; op != end; ++op) {
                        u64* x = X(op->a);
                        const u64* z = Z(op->a);
                        for (u64 j = 0; j < W; ++j) x[j] ^= z[j];
                    }
                    break;
                case FrameOpKind::cx:
                    for (; op != end; ++op) {
                        const u64* xc = X(op->a);
                        u64* xt = X(op->b);
                        u64* zc = Z(op->a);
                        const u64* zt = Z(op->b);
                        for (u64 j = 0; j < W; ++j) {
                            xt[j] ^= xc[j];
                            zc[j] ^= zt[j];
                        }
                    }
                    break;
                case FrameOpKind::cz:
                    for (; op != end; ++op) {
                        const u64* xa = X(op->a);
                        const u64* xb = X(op->b);
                        u64* za = Z(op->a);
                        u64* zb = Z(op->b);
                        for (u64 j = 0; j < W; ++j) {
                            za[j] ^= xb[j];
                            zb[j] ^= xa[j];
                        }
                    }
                    break;
                case FrameOpKind::swap:
                    for (; op != end; ++op) {
                        u64* xa = X(op->a);
                        u64* xb = X(op->b);
                        u64* za = Z(op->a);
                        u64* zb = Z(op->b);
                        for (u64 j = 0; j < W; ++j) {
                            const u64 tx = xa[j];
                            xa[j] = xb[j];
                            xb[j] = tx;
                            const u64 tz = za[j];
                            za[j] = zb[j];
                            zb[j] = tz;
                        }
                    }
                    break;
                case FrameOpKind::pauli_error:
                    noise_run(op, end, run, [this](const FrameOp& o, const KernelRun& r) { pauli_error(o, r); });
                    break;
                case FrameOpKind::depolarize2:
                    noise_run(op, end, run, [this](const FrameOp& o, const KernelRun& r) { depolarize2(o, r); });
                    break;
                case FrameOpKind::observable_include:
                    for (; op != end; ++op) {
                        u64* part = O(op->observable);
                        const u64* x = X(op->a);
                        const u64* z = Z(op->a);
                        if (op->pauli == FramePauli::X) {
                            for (u64 j = 0; j < W; ++j) part[j] ^= z[j];
                        } else if (op->pauli == FramePauli::Z) {
                            for (u64 j = 0; j < W; ++j) part[j] ^= x[j];
                        } else {
                            for (u64 j = 0; j < W; ++j) part[j] ^= x[j] ^ z[j];
                        }
                    }
                    break;
            }
        }
    }
};

template <u64 FW>
void run_block(const FrameProgram& program, BlockFrames& frames, DrawStream& draws) {
    // The stream's state kept apart from the frames' rows, so that no store to a row makes it
    // read again.
    DrawStream local = draws;
    Block<FW> block{frames, local, FW != 0 ? FW : frames.words, frames.shots <= program.bound_shots ? ~u64{0} : 0};
    block.run(program);
    draws = local;
}

template <u64 FW>
void gather_rows(const FrameProgram& program, const BlockFrames& f, u64* detector_rows, u64* observable_rows) {
    const u64 W = FW != 0 ? FW : f.words;
    const u64 stride = FW != 0 ? block_words : f.stride;
    const u64 tail = f.shots % 64;
    const u64 last_mask = tail == 0 ? ~u64{0} : (u64{1} << tail) - 1;
    const std::uint32_t* records = program.detector_records.data();
    const u64 detectors = program.detector_first.size() - 1;
    for (u64 det = 0; det < detectors; ++det) {
        u64 row[block_words] = {};
        for (u64 i = program.detector_first[det]; i < program.detector_first[det + 1]; ++i) {
            const u64* rec = f.records + static_cast<u64>(records[i]) * stride;
            for (u64 j = 0; j < W; ++j) row[j] ^= rec[j];
        }
        row[W - 1] &= last_mask;
        u64* out = detector_rows + det * W;
        for (u64 j = 0; j < W; ++j) out[j] = row[j];
    }
    const std::uint32_t* obs_records = program.observable_records.data();
    for (u64 k = 0; k < program.observables; ++k) {
        u64 row[block_words] = {};
        const u64* part = f.observable_parts + k * stride;
        for (u64 j = 0; j < W; ++j) row[j] = part[j];
        for (u64 i = program.observable_first[k]; i < program.observable_first[k + 1]; ++i) {
            const u64* rec = f.records + static_cast<u64>(obs_records[i]) * stride;
            for (u64 j = 0; j < W; ++j) row[j] ^= rec[j];
        }
        row[W - 1] &= last_mask;
        u64* out = observable_rows + k * W;
        for (u64 j = 0; j < W; ++j) out[j] = row[j];
    }
}

void gather(const FrameProgram& program, const BlockFrames& f, u64* detector_rows, u64* observable_rows) {
    if (f.words == block_words) {
        gather_rows<block_words>(program, f, detector_rows, observable_rows);
    } else {
        gather_rows<0>(program, f, detector_rows, observable_rows);
    }
}

void count_rows(const u64* bits, u64 rows, u64 words, u64* counts) {
    for (u64 r = 0; r < rows; ++r) {
        u64 c = 0;
        for (u64 j = 0; j < words; ++j) c += static_cast<u64>(__builtin_popcountll(bits[r * words + j]));
        counts[r] += c;
    }
}

constexpr FrameKernels kernel_set(const char* name) {
    return FrameKernels{name, &run_block<block_words>, &run_block<0>, &gather, &count_rows};
}

}  // namespace
}  // namespace vop::detector::kernels
