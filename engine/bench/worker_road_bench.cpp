// The worker road's figures beside their limits, each measured in this run: a CX on the state
// vector against one in-place read+write pass of the same state; the seeded random circuit (layers
// of rx/ry/rz on every qubit, then a random matching of CZ/CX) through the statevector method,
// 1000 shots, in passes of the state per original gate (limit 0.20, at 26 and 28 qubits on four
// threads), beside the floor of its arithmetic (the fused operations' kernels on a scratch held in
// the caches; under it, the share of the fused entries that are zero or real) and the same operations through `sv_run` at every fusion width (the figures behind
// the default width); and the stabilizer method on a
// 1,000-qubit random Clifford circuit of 10,000 gates, 100,000 shots, noisy and noiseless. Best of
// three each (the random circuit's run and its pass: medians of --rounds taken in turns), the load
// average of the machine beside every figure. The state-vector rows run in
// this process. The stabilizer rows run twice: in this process (no start-up, no job read), and as
// the whole worker process, the built desktop program in `worker` mode reading the job from a
// file and writing its answer to another; the limits are for the whole process. Beside them, the
// parts of the whole that are not the run: the program's read, the answer's text (the worker's
// writer, and nlohmann's dump beside it) and the worker started on an empty job. Pin to one core
// (taskset -c 0) for the one-thread figures: the worker inherits the pinning. A state of 28
// qubits takes 4 GiB.
//
//   worker_road_bench [--qubits=24,26] [--threads=1,8] [--floor-qubits=24,26] [--circuit-qubits=26,28]
//                     [--circuit-threads=4] [--widths=1,2,3,4,5] [--shots=100000] [--start-runs=200]
//                     [--lines=1000000] [--rounds=5] [--worker=PATH] [--keep]
//
// --rounds=0 gives of the random circuit its fused arithmetic alone (a kernel's quick check).
//
// Then the big-program rows: the million-line Clifford program of one shot through the worker
// process, its time and peak resident memory (the limit: 16 MB; the job is read from its file a
// block at a time and its program streamed into the stabilizer run, neither held whole); then
// the job's time per byte of its program beside a memchr scan of those bytes and one qasm_lex of
// them (the goal: the job within 2x the lex). Last, the start-up rows: a Bell job of 1,000 shots through the worker process, its median
// beside /bin/true's (the limit: 2 ms over it), with the worker on an empty job between them.
//
// Beside the CX rows, for each of --floor-qubits (default: those of --qubits), the two-stream
// floor on one thread: the CX's pairs read and written with no arithmetic, in several walks.
//
// PATH defaults to the desktop program beside this build's engine folder; --keep leaves the
// stabilizer rows' two job files and the big program's in the temporary folder (for a profiler)
// and prints their paths.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/splitmix.hpp"
#include "json/json_write.hpp"
#include "qasm/elab.hpp"
#include "qasm/lex.hpp"
#include "forms/gate_matrices.hpp"
#include "golden_support.hpp"
#include "in_place_pass.hpp"
#include "timing.hpp"
#include "catalog/run_method.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/lane_table.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/kernels.hpp"
#include "sim/statevector/runs.hpp"
#include "sim/statevector/state.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::vector<std::uint64_t> read_list(const char* arg, const char* name, std::vector<std::uint64_t> fallback) {
    const std::size_t len = std::strlen(name);
    if (std::strncmp(arg, name, len) != 0 || arg[len] != '=') return fallback;
    std::vector<std::uint64_t> out;
    std::string v = arg + len + 1;
    std::size_t at = 0;
    while (at < v.size()) {
        std::size_t comma = v.find(',', at);
        if (comma == std::string::npos) comma = v.size();
        out.push_back(std::stoull(v.substr(at, comma - at)));
        at = comma + 1;
    }
    return out;
}

// The one-minute load average: other work on the machine shares its memory bandwidth.
double load_average() {
    std::ifstream in("/proc/loadavg");
    double one = -1.0;
    in >> one;
    return one;
}

template <typename F>
double best_of_three(F&& run) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        run();
        best = std::min(best, seconds_since(t0));
    }
    return best;
}

using vop_bench::negate_pass;

// The best of seven of each, the gate and the pass taken in turn, so both see the same load.
std::pair<double, double> best_in_turn(vop::StateVector& s, const vop::SvOp& gate, std::uint64_t threads) {
    double g = 1e300, p = 1e300;
    for (int i = 0; i < 7; ++i) {
        auto t0 = Clock::now();
        (void)vop::sv_apply_op(s, gate);
        g = std::min(g, seconds_since(t0));
        t0 = Clock::now();
        negate_pass(s, threads);
        p = std::min(p, seconds_since(t0));
    }
    return {g, p};
}

// ---- the floor of a CX whose members lie `stride` apart, on one thread ----
//
// Each variant reads and writes every amplitude once, members i and i + stride of every pair,
// in the state's own arrays, with no arithmetic: the least work any such CX can do, in a few
// shapes of walk, each timed in turn with the in-place pass. They leave the state's values
// changed, so they run after the CX rows of their size.

using PairWalk = void (*)(double* lo, double* hi, std::uint64_t len);

// Stores that bypass the caches, 16 bytes at a time, for the lines wholly inside [to, to + len)
// (the arrays are 16-byte aligned); the partial lines at the ends through the caches.
inline void stream_copy(double* to, const double* from, std::uint64_t len) {
#if defined(__SSE2__)
    const auto at = reinterpret_cast<std::uintptr_t>(to);
    if ((at & 15) == 0 && len >= 16) {
        const std::uint64_t head = ((64 - (at & 63)) & 63) / 8;
        const std::uint64_t body = (len - head) / 8 * 8;
        std::memcpy(to, from, head * sizeof(double));
        for (std::uint64_t j = head; j < head + body; j += 2) _mm_stream_pd(to + j, _mm_loadu_pd(from + j));
        std::memcpy(to + head + body, from + head + body, (len - head - body) * sizeof(double));
        return;
    }
#endif
    std::memcpy(to, from, len * sizeof(double));
}

// hi and the buffer exchanged, hi's new values stored past the caches.
inline void stream_swap(double* hi, double* buffer, std::uint64_t len) {
#if defined(__SSE2__)
    if ((reinterpret_cast<std::uintptr_t>(hi) & 15) == 0) {
        std::uint64_t j = 0;
        for (; j + 2 <= len; j += 2) {
            const __m128d x = _mm_loadu_pd(buffer + j), y = _mm_loadu_pd(hi + j);
            _mm_stream_pd(hi + j, x);
            _mm_storeu_pd(buffer + j, y);
        }
        for (; j < len; ++j) std::swap(hi[j], buffer[j]);
        return;
    }
#endif
    for (std::uint64_t j = 0; j < len; ++j) std::swap(hi[j], buffer[j]);
}

// Both blocks copied out whole, then each written back from the other's copy past the caches.
template <std::uint64_t Block>
void swap_two_buffers(double* lo, double* hi, std::uint64_t len) {
    static thread_local std::vector<double> a(Block), b(Block);
    for (std::uint64_t at = 0; at < len; at += Block) {
        const std::uint64_t c = std::min(Block, len - at);
        std::memcpy(a.data(), lo + at, c * sizeof(double));
        std::memcpy(b.data(), hi + at, c * sizeof(double));
        stream_copy(lo + at, b.data(), c);
        stream_copy(hi + at, a.data(), c);
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

void swap_lockstep(double* lo, double* hi, std::uint64_t len) {
    for (std::uint64_t j = 0; j < len; ++j) std::swap(lo[j], hi[j]);
}

void negate_lockstep(double* lo, double* hi, std::uint64_t len) {
    for (std::uint64_t j = 0; j < len; ++j) {
        lo[j] = -lo[j];
        hi[j] = -hi[j];
    }
}

// A block of one stream, then the same block of the other, each read and written in place.
template <std::uint64_t Block>
void negate_alternating(double* lo, double* hi, std::uint64_t len) {
    for (std::uint64_t at = 0; at < len; at += Block) {
        const std::uint64_t c = std::min(Block, len - at);
        for (double* a : {lo + at, hi + at}) {
            for (std::uint64_t j = 0; j < c; ++j) a[j] = -a[j];
        }
    }
}

// A block of lo copied out, the same block of hi exchanged with the copy, the copy written to lo.
template <std::uint64_t Block, bool Streaming>
void swap_staged(double* lo, double* hi, std::uint64_t len) {
    static thread_local std::vector<double> buffer(Block);
    for (std::uint64_t at = 0; at < len; at += Block) {
        const std::uint64_t c = std::min(Block, len - at);
        std::memcpy(buffer.data(), lo + at, c * sizeof(double));
        if (Streaming) {
            stream_swap(hi + at, buffer.data(), c);
            stream_copy(lo + at, buffer.data(), c);
        } else {
            for (std::uint64_t j = 0; j < c; ++j) std::swap(hi[at + j], buffer[j]);
            std::memcpy(lo + at, buffer.data(), c * sizeof(double));
        }
    }
#if defined(__SSE2__)
    if (Streaming) _mm_sfence();
#endif
}

// A block of lo read into the caches first (a load or a prefetch a line), then lo and hi
// exchanged in lockstep: memory then sees one stream at a time, in blocks. Where this is as slow
// as the plain lockstep, the cost is in the core's caches, not in memory.
volatile double touched_sum;  // keeps the reading loads

template <std::uint64_t Block, bool Prefetch>
void swap_touched(double* lo, double* hi, std::uint64_t len) {
    for (std::uint64_t at = 0; at < len; at += Block) {
        const std::uint64_t c = std::min(Block, len - at);
        if (Prefetch) {
            for (std::uint64_t j = 0; j < c; j += 8) __builtin_prefetch(lo + at + j, 1, 3);
        } else {
            double sum = 0.0;
            for (std::uint64_t j = 0; j < c; j += 8) sum += lo[at + j];
            touched_sum = sum;
        }
        for (std::uint64_t j = 0; j < c; ++j) std::swap(lo[at + j], hi[at + j]);
    }
}

// One pass per block: hi's block exchanged with the copy of lo's, lo's next block copied out and
// lo's last one written back from its copy in the same loop, so both streams are read all along
// and no two members of a pair are touched in the same loop.
template <std::uint64_t Block>
void swap_pipelined(double* lo, double* hi, std::uint64_t len) {
    static thread_local std::vector<double> store(3 * (Block + 512));
    double* bufs[3];
    for (int b = 0; b < 3; ++b) {
        double* base = store.data() + b * (Block + 512);
        const auto phase = [](const double* p) { return (reinterpret_cast<std::uintptr_t>(p) / 8) & 511; };
        bufs[b] = base + ((phase(lo) + 128 * (b + 1) - phase(base)) & 511);
    }
    double* prev = bufs[0];
    double* cur = bufs[1];
    double* next = bufs[2];
    const std::uint64_t blocks = (len + Block - 1) / Block;
    const auto size = [&](std::uint64_t k) { return k < blocks ? std::min(Block, len - k * Block) : 0; };
    std::memcpy(cur, lo, size(0) * sizeof(double));
    for (std::uint64_t k = 0; k < blocks; ++k) {
        const std::uint64_t c = size(k), cn = size(k + 1), cp = k == 0 ? 0 : size(k - 1);
        double* h = hi + k * Block;
        double* lp = k == 0 ? lo : lo + (k - 1) * Block;
        const double* ln = cn == 0 ? lo : lo + (k + 1) * Block;
        const std::uint64_t common = std::min({c, cn, cp});
        for (std::uint64_t j = 0; j < common; ++j) {
            const double y = h[j];
            h[j] = cur[j];
            cur[j] = y;
            lp[j] = prev[j];
            next[j] = ln[j];
        }
        for (std::uint64_t j = common; j < c; ++j) std::swap(h[j], cur[j]);
        for (std::uint64_t j = common; j < cp; ++j) lp[j] = prev[j];
        for (std::uint64_t j = common; j < cn; ++j) next[j] = ln[j];
        double* old = prev;
        prev = cur;
        cur = next;
        next = old;
    }
    std::memcpy(lo + (blocks - 1) * Block, prev, size(blocks - 1) * sizeof(double));
}

// One stream read and written back through the caches' side door: the single-stream ceiling.
void pass_streaming(double* a, std::uint64_t len) {
#if defined(__SSE2__)
    std::uint64_t j = 0;
    if ((reinterpret_cast<std::uintptr_t>(a) & 15) == 0) {
        for (; j + 2 <= len; j += 2) _mm_stream_pd(a + j, _mm_xor_pd(_mm_load_pd(a + j), _mm_set1_pd(-0.0)));
    }
    for (; j < len; ++j) a[j] = -a[j];
    _mm_sfence();
#else
    for (std::uint64_t j = 0; j < len; ++j) a[j] = -a[j];
#endif
}

void each_pair_run(vop::StateVector& s, std::uint64_t stride, PairWalk walk) {
    const std::uint64_t len = s.re.size();
    for (double* a : {s.re.data(), s.im.data()}) {
        for (std::uint64_t base = 0; base < len; base += 2 * stride) walk(a + base, a + base + stride, stride);
    }
}

void floor_rows(vop::StateVector& s, std::uint64_t stride) {
    struct Row {
        const char* label;
        PairWalk walk;
    };
    const Row rows[] = {
        {"  swap, lockstep", &swap_lockstep},
        {"  swap, 1 MiB read, lockstep", &swap_touched<131072, false>},
        {"  swap, 1 MiB prefetched, lockstep", &swap_touched<131072, true>},
        {"  negate both, lockstep", &negate_lockstep},
        {"  negate both, 16 KiB in turn", &negate_alternating<2048>},
        {"  negate both, 1 MiB in turn", &negate_alternating<131072>},
        {"  swap, staged 16 KiB", &swap_staged<2048, false>},
        {"  swap, staged 16 KiB, nt stores", &swap_staged<2048, true>},
        {"  swap, two 64 KiB copies, nt", &swap_two_buffers<8192>},
        {"  swap, pipelined 16 KiB", &swap_pipelined<2048>},
        {"  swap, pipelined 64 KiB", &swap_pipelined<8192>},
    };
    std::printf("\n%-34s %10s %10s %8s %6s %6s\n", "two-stream floor, 1 thread", "floor_ms", "pass_ms", "ratio", "",
                "load");
    for (const Row& row : rows) {
        double f = 1e300, p = 1e300;
        for (int i = 0; i < 7; ++i) {
            auto t0 = Clock::now();
            each_pair_run(s, stride, row.walk);
            f = std::min(f, seconds_since(t0));
            t0 = Clock::now();
            negate_pass(s, 1);
            p = std::min(p, seconds_since(t0));
        }
        std::printf("%-34s %10.2f %10.2f %8.3f %6s %6.2f\n", row.label, f * 1e3, p * 1e3, f / p, "", load_average());
    }
    double f = 1e300, p = 1e300;
    for (int i = 0; i < 7; ++i) {
        auto t0 = Clock::now();
        pass_streaming(s.re.data(), s.re.size());
        pass_streaming(s.im.data(), s.im.size());
        f = std::min(f, seconds_since(t0));
        t0 = Clock::now();
        negate_pass(s, 1);
        p = std::min(p, seconds_since(t0));
    }
    std::printf("%-34s %10.2f %10.2f %8.3f %6s %6.2f\n", "  one stream, nt stores (no pair)", f * 1e3, p * 1e3, f / p, "",
                load_average());
}

void cx_rows(const std::vector<std::uint64_t>& qubits, const std::vector<std::uint64_t>& threads,
             const std::vector<std::uint64_t>& floor_qubits) {
    std::printf("lane kernels: %s\n\n", vop::sv_lanes().name);
    std::printf("%-34s %10s %10s %8s %6s %6s\n", "cx / in-place pass", "cx_ms", "pass_ms", "ratio", "limit", "load");
    for (std::uint64_t n64 : qubits) {
        const auto n = static_cast<std::uint32_t>(n64);
        auto made = vop::state_vector_new(n);
        if (!made) {
            std::printf("%u qubits: %s\n", n, made.error().c_str());
            continue;
        }
        vop::StateVector s = std::move(made).value();
        std::uint64_t stream = n;
        for (std::size_t i = 0; i < s.re.size(); ++i) {
            s.re[i] = static_cast<double>(vop::splitmix64_next(stream) >> 11) * 0x1p-53;
            s.im[i] = -s.re[i];
        }
        // Control on bit 1, target on bit n-2: every cache line of the state changes, the worst
        // case; then the other way round, which changes half of them. Then the other top
        // targets (bits n-1 and n-3, members 2^(n-1) and 2^(n-3) apart), each with its control
        // low (bit 1) and high (the top bit left), and bit n-2's with its control high.
        struct Cx {
            std::uint32_t control, target;  // bits
        };
        std::vector<Cx> gates = {{1, n - 2}, {n - 2, 1}};
        if (n >= 4) {
            for (const Cx cx : {Cx{1, n - 1}, Cx{n - 2, n - 1}, Cx{n - 1, n - 2}, Cx{1, n - 3}, Cx{n - 1, n - 3}}) {
                gates.push_back(cx);
            }
        }
        for (std::uint64_t t : threads) {
            vop::SvProcessorOverride cpus(t);
            for (const Cx& cx : gates) {
                const vop::SvOp gate =
                    vop::qasm::gate_dense_matrix(vop::qasm::Op{vop::qasm::GateKind::Cx, {n - 1 - cx.control, n - 1 - cx.target}, {}})
                        .value();
                const auto [g, pass] = best_in_turn(s, gate, t);
                char label[64];
                std::snprintf(label, sizeof label, "%u qubits, %llu threads, c%u t%u", n, static_cast<unsigned long long>(t),
                              cx.control, cx.target);
                std::printf("%-34s %10.2f %10.2f %8.3f %6.2f %6.2f\n", label, g * 1e3, pass * 1e3, g / pass, 0.9,
                            load_average());
            }
        }
        // The worst case's members lie 2^(n-2) apart.
        if (n >= 2 && std::find(floor_qubits.begin(), floor_qubits.end(), n64) != floor_qubits.end()) {
            vop::SvProcessorOverride one(1);
            floor_rows(s, std::uint64_t{1} << (n - 2));
        }
    }
}

// Layers of one random rx, ry or rz on every qubit, then CZ or CX on a random matching of the
// qubits, every qubit measured: 15 layers, 585 gates at 26 qubits.
std::string rotation_program(std::uint32_t n, std::uint32_t layers, std::uint64_t seed, std::uint64_t& gates) {
    static const char* const turn[] = {"rx", "ry", "rz"};
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(n) + "] q;\nbit[" +
                       std::to_string(n) + "] c;\n";
    std::uint64_t s = seed;
    gates = 0;
    for (std::uint32_t l = 0; l < layers; ++l) {
        for (std::uint32_t q = 0; q < n; ++q) {
            const double angle = static_cast<double>(vop::splitmix64_next(s) >> 11) * 0x1p-53 * 6.283185307179586;
            char line[96];
            std::snprintf(line, sizeof line, "%s(%.17g) q[%u];\n", turn[vop::splitmix64_next(s) % 3], angle, q);
            text += line;
            ++gates;
        }
        std::vector<std::uint32_t> order(n);
        for (std::uint32_t q = 0; q < n; ++q) order[q] = q;
        for (std::uint32_t i = n; i > 1; --i) std::swap(order[i - 1], order[vop::splitmix64_next(s) % i]);
        for (std::uint32_t i = 0; i + 1 < n; i += 2) {
            text += std::string(vop::splitmix64_next(s) % 2 == 0 ? "cz" : "cx") + " q[" + std::to_string(order[i]) +
                    "], q[" + std::to_string(order[i + 1]) + "];\n";
            ++gates;
        }
    }
    return text + "c = measure q;\n";
}

// The in-place pass of an n-qubit state made as the runs make theirs, on the given threads: the
// median of three passes of a state made for them and freed after (a run at 28 qubits needs the
// memory), in seconds; 0 when the state cannot be made.
double pass_seconds(std::uint32_t n, std::uint64_t threads) {
    auto made = vop::state_vector_new(n);
    if (!made) return 0.0;
    vop::StateVector s = std::move(made).value();
    return vop_bench::median_seconds([&] { negate_pass(s, threads); }, 3);
}

// The seconds the dense kernels of the fused operations (width 3) take over 2^n amplitudes shared
// evenly by `threads` threads, from one thread's time on a scratch of 2^15 amplitudes laid out as
// the runs lay out theirs (large states run in chunks of 2^16; 2^15 stays in the second-level
// cache, the floor).
double arithmetic_seconds(std::span<const vop::SvOp> ops, std::uint32_t n, std::uint64_t threads) {
    const std::vector<vop::SvOp> fused = vop::fuse_ops(ops, 3);
    constexpr std::uint64_t len = std::uint64_t{1} << 15;
    vop::SvLineScratch scratch(len);
    const std::span<double> re = scratch.re(), im = scratch.im();
    std::fill(re.begin(), re.end(), 0.5);
    std::fill(im.begin(), im.end(), -0.25);
    struct Placed {
        std::vector<std::uint64_t> offsets;
        std::vector<std::uint32_t> bits;
        const vop::SvOp* op;
    };
    std::vector<Placed> placed;
    for (const vop::SvOp& op : fused) {
        const std::size_t k = op.qubits.size();
        Placed p{std::vector<std::uint64_t>(std::size_t{1} << k, 0), {}, &op};
        for (std::size_t j = 0; j < k; ++j) {
            const std::uint32_t bit = 3 + static_cast<std::uint32_t>(j);
            p.bits.push_back(bit);
            for (std::uint64_t x = 0; x < p.offsets.size(); ++x) {
                if ((x >> (k - 1 - j)) & 1) p.offsets[x] |= std::uint64_t{1} << bit;
            }
        }
        placed.push_back(std::move(p));
    }
    const double once = best_of_three([&] {
        for (const Placed& p : placed) vop::sv_dense_kernel(re, im, p.op->matrix, p.offsets, p.bits);
    });
    return once * static_cast<double>(std::uint64_t{1} << n) / static_cast<double>(len) / static_cast<double>(threads);
}

// The share of the fused operations' (width 3) matrix entries that are exactly zero and that are
// real: the kernels leave out the products of both.
void print_fused_entry_mix(std::span<const vop::SvOp> ops) {
    std::uint64_t entries = 0, zero = 0, real = 0;
    for (const vop::SvOp& op : vop::fuse_ops(ops, 3)) {
        for (const vop::SvComplex& e : op.matrix) {
            ++entries;
            if (e.im != 0.0) continue;
            ++(e.re == 0.0 ? zero : real);
        }
    }
    const double all = static_cast<double>(std::max<std::uint64_t>(entries, 1));
    std::printf("  its fused entries: %.1f%% zero, %.1f%% real of %llu\n", 100.0 * static_cast<double>(zero) / all,
                100.0 * static_cast<double>(real) / all, static_cast<unsigned long long>(entries));
}

void circuit_rows(const std::vector<std::uint64_t>& qubits, const std::vector<std::uint64_t>& threads,
                  const std::vector<std::uint64_t>& widths, int rounds) {
    std::printf("\n%-34s %10s %10s %10s %6s %6s\n", "random circuit, statevector", "seconds", "pass_ms",
                "pass/gate", "limit", "load");
    std::printf("(the run and the in-place pass in turns, %d rounds: median run, median pass, median of the rounds' "
                "ratios per gate)\n",
                rounds);
    const vop::run::CircuitMethod* method = vop::run::find_circuit_method("statevector");
    for (std::uint64_t n64 : qubits) {
        const auto n = static_cast<std::uint32_t>(n64);
        std::uint64_t gates = 0;
        const std::string text = rotation_program(n, 15, 26 + n, gates);
        auto program = vop::qasm::qasm_front_end(text, {}, false);
        if (!program) {
            std::printf("the program does not read: %s\n", vop::qasm::diagnostic_text(program.diagnostic()).c_str());
            return;
        }
        auto ops = program->sv_ops();
        if (!ops) {
            std::printf("the program has no state-vector operations: %s\n", ops.error().c_str());
            return;
        }
        for (std::uint64_t t : threads) {
            vop::SvProcessorOverride cpus(t);
            if (rounds <= 0) {
                // --rounds=0: the arithmetic alone, for a kernel's quick comparison.
                std::printf("%-34s %10.3f\n", "  its fused arithmetic alone", arithmetic_seconds(*ops, n, t));
                print_fused_entry_mix(*ops);
                continue;
            }
            vop::run::CircuitJob job;
            job.program = *program;
            job.shots = 1000;
            job.seed = 5;
            // The run and the pass in turns, `rounds` of each: the pass moves with the machine's
            // load far more than the run, so each run is divided by the pass just before it.
            const vop_bench::InTurns turns = vop_bench::in_turns_timed(
                [&] {
                    return vop_bench::run_times(
                               [&] {
                                   vop::Json result = vop::Json::object();
                                   vop::run::RunInput input;
                                   input.job = &job;
                                   (void)method->run(input, vop::run::Plan{}, result);
                               },
                               1)
                        .front();
                },
                [&] { return pass_seconds(n, t); }, rounds);
            const double pass = turns.floor_median, seconds = turns.work_median;
            const double per_gate = turns.ratio_median / static_cast<double>(gates);
            char label[80];
            std::snprintf(label, sizeof label, "%u qubits, %llu gates, %llu thr", n, static_cast<unsigned long long>(gates),
                          static_cast<unsigned long long>(t));
            std::printf("%-34s %10.3f %10.2f %10.3f %6.2f %6.2f %s\n", label, seconds, pass * 1e3, per_gate, 0.20,
                        load_average(), per_gate <= 0.20 ? "met" : "NOT met");
            std::printf("  passes per gate in each of %d rounds (the run over the pass just before it):", rounds);
            for (double r : turns.ratios) std::printf(" %.3f", r / static_cast<double>(gates));
            std::printf("; the median run over the median pass: %.3f\n",
                        pass > 0.0 ? seconds / pass / static_cast<double>(gates) : 0.0);
            // The floor of the arithmetic: the fused operations of the default width on a
            // scratch the size of a chunk, held in the caches, on bits above the vector width,
            // as if the threads shared the state's amplitudes with no cost at all.
            const double arithmetic = arithmetic_seconds(*ops, n, t);
            std::printf("%-34s %10.3f %10.2f %10.3f %6s %6.2f\n", "  its fused arithmetic alone", arithmetic,
                        pass * 1e3, arithmetic / pass / static_cast<double>(gates), "", load_average());
            print_fused_entry_mix(*ops);
            // The same operations through the run at each fusion width, the state made fresh.
            for (std::uint64_t w : widths) {
                const double run = best_of_three([&] {
                    auto state = vop::state_vector_new(n);
                    if (state) (void)vop::sv_run(*state, *ops, static_cast<std::uint32_t>(w));
                });
                std::snprintf(label, sizeof label, "  sv_run, fusion width %llu", static_cast<unsigned long long>(w));
                std::printf("%-34s %10.3f %10.2f %10.3f %6s %6.2f\n", label, run, pass * 1e3,
                            run / pass / static_cast<double>(gates), "", load_average());
            }
        }
    }
}

vop::Json stabilizer_request(const std::string& text, std::uint64_t shots, bool noisy) {
    vop::Json request = {{"qasm", text}, {"shots", shots}, {"seed", 11}, {"method", "stabilizer"}};
    if (noisy) request["noise"] = {{"depolarizing_1q", 0.001}, {"depolarizing_2q", 0.001}};
    return request;
}

// One run of the worker process on the job file, its answer to `answer`: the wall time, or a
// negative number when it could not start or (unless `any_exit`) did not end well.
double worker_run_seconds(const std::string& worker, const std::string& job, const std::string& answer, bool any_exit) {
    // The last answer goes before the clock starts: truncating its megabytes is not the worker's time.
    (void)unlink(answer.c_str());
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int in = open(job.c_str(), O_RDONLY);
        const int out = open(answer.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(126);
        execl(worker.c_str(), worker.c_str(), "worker", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    if (!any_exit && WEXITSTATUS(status) != 0) return -1;
    return seconds_since(t0);
}

double worker_seconds(const std::string& worker, const std::string& job, const std::string& answer) {
    return worker_run_seconds(worker, job, answer, false);
}

double worker_seconds_any_exit(const std::string& worker, const std::string& job, const std::string& answer) {
    return worker_run_seconds(worker, job, answer, true);
}

std::uint64_t answered_distinct(const std::string& answer) {
    std::ifstream in(answer);
    const vop::Json doc = vop::Json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("result") || !doc["result"].contains("distinct_outcomes")) return 0;
    return doc["result"]["distinct_outcomes"].get<std::uint64_t>();
}

void stabilizer_rows(std::uint64_t shots, const std::string& worker, bool keep) {
    std::printf("\n%-46s %10s %10s %8s %6s\n", "stabilizer, 1000 qubits, 10000 gates", "seconds", "limit", "distinct",
                "load");
    // 1,000 qubits, 10,000 random h, s, sdg, x, z, cx, cz gates, every qubit measured.
    const std::string text = vop_test::random_clifford_program(1000, 10000, 20);
    auto program = vop::qasm::qasm_front_end(text, {}, false);
    if (!program) {
        std::printf("the program does not read: %s\n", vop::qasm::diagnostic_text(program.diagnostic()).c_str());
        return;
    }
    const vop::run::CircuitMethod* method = vop::run::find_circuit_method("stabilizer");
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string answer_file = (dir / ("worker_road_answer." + std::to_string(getpid()) + ".json")).string();
    const bool have_worker = access(worker.c_str(), X_OK) == 0;
    const double read = best_of_three([&] { (void)vop::qasm::qasm_front_end(text, {}, false); });
    std::printf("%-46s %10.3f %10s %8s %6.2f\n", "the program read (front end, once)", read, "-", "", load_average());
    if (have_worker) {
        // The floor of every whole-process figure: the worker started on a job that is not there.
        const std::string empty = (dir / ("worker_road_empty." + std::to_string(getpid()) + ".json")).string();
        { std::ofstream out(empty, std::ios::binary | std::ios::trunc); }
        double start = 1e300;
        for (int i = 0; i < 3; ++i) start = std::min(start, worker_seconds_any_exit(worker, empty, answer_file));
        std::printf("%-46s %10.3f %10s %8s %6.2f\n", "worker start and exit (empty job)", start, "-", "", load_average());
        std::filesystem::remove(empty);
    }
    for (bool noisy : {true, false}) {
        const std::string job_file =
            (dir / ("worker_road_" + std::string(noisy ? "noisy." : "noiseless.") + std::to_string(getpid()) + ".json"))
                .string();
        vop::run::CircuitJob job;
        job.program = *program;
        job.shots = shots;
        job.seed = 11;
        if (noisy) {
            job.noise = vop::run::NoiseModel{};
            job.noise->depolarizing_1q = 0.001;
            job.noise->depolarizing_2q = 0.001;
        }
        vop::Json result;
        double seconds = 1e300;
        for (int i = 0; i < 3; ++i) {
            result = vop::Json::object();  // the last answer freed before the clock starts
            vop::run::RunInput input;
            input.job = &job;
            const auto t0 = Clock::now();
            (void)method->run(input, vop::run::Plan{}, result);
            seconds = std::min(seconds, seconds_since(t0));
        }
        const std::uint64_t distinct = result.contains("distinct_outcomes") ? result["distinct_outcomes"].get<std::uint64_t>() : 0;
        const double limit = noisy ? 0.27 : 0.14;
        char label[64];
        std::snprintf(label, sizeof label, "%s, %llu shots", noisy ? "depolarizing 0.001" : "noiseless",
                      static_cast<unsigned long long>(shots));
        std::printf("%-46s %10.3f %10.2f %8llu %6.2f\n", (std::string(label) + ", in process").c_str(), seconds, limit,
                    static_cast<unsigned long long>(distinct), load_average());
        // What the worker spends beside the run: its answer's text as it writes it, in pieces
        // through a small buffer (the pieces' writes left out), and the reference writer's one dump.
        const double writer = best_of_three([&] {
            std::string buffer;
            std::size_t written = 0;
            vop::stream_compact_json(buffer, result, std::size_t{256} << 10, [&](std::string& full) {
                written += full.size();
                full.clear();
            });
            if (written + buffer.size() == 0) std::printf("no answer text\n");
        });
        std::printf("%-46s %10.3f %10s %8s %6.2f\n", "  its answer's text (the worker's writer)", writer, "-", "", load_average());
        const vop::Json answer = {{"result", result}};
        const double dump = best_of_three([&] { (void)answer.dump(-1, ' ', false, vop::Json::error_handler_t::replace); });
        std::printf("%-46s %10.3f %10s %8s %6.2f\n", "  its answer written (one dump)", dump, "-", "", load_average());
        if (!have_worker) {
            std::printf("%-46s no worker at %s (--worker=PATH)\n", (std::string(label) + ", worker").c_str(), worker.c_str());
            continue;
        }
        {
            std::ofstream out(job_file, std::ios::binary | std::ios::trunc);
            out << vop::Json{{"request", stabilizer_request(text, shots, noisy)}}.dump();
        }
        double whole = 1e300;
        for (int i = 0; i < 3; ++i) {
            const double s = worker_seconds(worker, job_file, answer_file);
            if (s < 0) {
                whole = -1;
                break;
            }
            whole = std::min(whole, s);
        }
        if (whole < 0) {
            std::printf("%-46s the worker failed on the job\n", (std::string(label) + ", worker").c_str());
            continue;
        }
        std::printf("%-46s %10.3f %10.2f %8llu %6.2f\n", (std::string(label) + ", worker").c_str(), whole, limit,
                    static_cast<unsigned long long>(answered_distinct(answer_file)), load_average());
        if (keep) {
            std::printf("%-46s %s\n", "  job kept", job_file.c_str());
        } else {
            std::filesystem::remove(job_file);
        }
    }
    std::filesystem::remove(answer_file);
}

// One run of `program` (with `argument`, if any) on the file `job`: the wall time, or negative
// (when `ended_well`, also for an exit status other than 0); `peak_kib`, when given, keeps the
// most resident memory the kernel counted for it, and `processor_s` its user and system time.
double process_seconds(const std::string& program, const char* argument, const std::string& job,
                       long* peak_kib = nullptr, bool ended_well = false, double* processor_s = nullptr) {
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int in = open(job.c_str(), O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(126);
        execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
    if (ended_well && WEXITSTATUS(status) != 0) return -1;
    if (peak_kib != nullptr) *peak_kib = std::max(*peak_kib, usage.ru_maxrss);
    if (processor_s != nullptr) {
        *processor_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    return seconds_since(t0);
}

// The start-up rows: a Bell job of 1,000 shots through the whole worker process beside the
// floor of any process, /bin/true, and the worker on an empty job; `runs` runs of each, taken in
// turn so that all three see the same load, their least and their median. The limit is on the
// Bell job's median over /bin/true's.
void start_rows(const std::string& worker, std::uint64_t runs) {
    std::printf("\n%-46s %10s %10s %10s %6s %6s\n", "start-up, whole process", "least_ms", "median_ms", "over_true",
                "limit", "load");
    if (access(worker.c_str(), X_OK) != 0) {
        std::printf("no worker at %s (--worker=PATH)\n", worker.c_str());
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string empty = (dir / ("worker_road_start_empty." + std::to_string(getpid()) + ".json")).string();
    const std::string bell = (dir / ("worker_road_start_bell." + std::to_string(getpid()) + ".json")).string();
    { std::ofstream out(empty, std::ios::binary | std::ios::trunc); }
    {
        const vop::Json request = {{"qasm", "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\n"
                                            "cx q[0], q[1];\nc = measure q;\n"},
                                   {"shots", 1000},
                                   {"seed", 1}};
        std::ofstream out(bell, std::ios::binary | std::ios::trunc);
        out << vop::Json{{"request", request}, {"job_bytes", std::uint64_t{1} << 30}}.dump();
    }
    struct Row {
        const char* label;
        std::string program;
        const char* argument;
        const std::string* job;
        std::vector<double> times;
    };
    Row rows[] = {{"/bin/true", "/bin/true", nullptr, &empty, {}},
                  {"worker, empty job", worker, "worker", &empty, {}},
                  {"worker, Bell job of 1000 shots", worker, "worker", &bell, {}}};
    for (std::uint64_t i = 0; i < runs; ++i) {
        for (Row& row : rows) row.times.push_back(process_seconds(row.program, row.argument, *row.job));
    }
    std::filesystem::remove(empty);
    std::filesystem::remove(bell);
    double true_median = 0;
    for (Row& row : rows) {
        std::sort(row.times.begin(), row.times.end());
        if (row.times.empty() || row.times.front() < 0) {
            std::printf("%-46s did not run\n", row.label);
            continue;
        }
        const double median = row.times[row.times.size() / 2];
        if (&row == &rows[0]) true_median = median;
        const bool bell_row = &row == &rows[2];
        std::printf("%-46s %10.3f %10.3f %10.3f %6s %6.2f\n", row.label, row.times.front() * 1e3, median * 1e3,
                    (median - true_median) * 1e3, bell_row ? "2.00" : "-", load_average());
    }
}

// The floors of the big program's read, on its OpenQASM text: a plain memchr scan of its bytes
// (for one they never hold) and one qasm_lex of it, each the best of three, in seconds.
struct ProgramFloors {
    double scan = -1;
    double lex = -1;
};

ProgramFloors program_floors(const std::string& text) {
    ProgramFloors floors{1e300, 1e300};
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point t0 = Clock::now();
        const void* found = std::memchr(text.data(), '\x01', text.size());
        floors.scan = std::min(floors.scan, seconds_since(t0));
        if (found != nullptr) floors.scan = -1;
    }
    for (int i = 0; i < 3 && floors.lex >= 0; ++i) {
        const Clock::time_point t0 = Clock::now();
        auto tokens = vop::qasm::qasm_lex(text);
        floors.lex = tokens ? std::min(floors.lex, seconds_since(t0)) : -1;
    }
    return floors;
}

// The big-program rows: a Clifford program of `lines` lines, one shot on the stabilizer method,
// through the whole worker process (its job in a file); the wall time, best of five, and the
// process's peak resident memory beside its limit of 16 MB, with the worker on an empty job
// (its floor) and the job's text size. The job file is written and this process's copies freed
// before the worker is forked, for the kernel counts a child's peak from the pages it shares
// with its parent when forked.
void big_program_rows(const std::string& worker, std::uint64_t lines, bool keep) {
    // A long program is lexed and parsed on a thread of its own beside its elaboration, so the
    // processor time (both threads) is printed beside the wall time.
    std::printf("\n%-46s %10s %10s %10s %10s %6s\n", "big Clifford program, whole process", "seconds", "cpu_s",
                "peak_MB", "limit_MB", "load");
    if (access(worker.c_str(), X_OK) != 0) {
        std::printf("no worker at %s (--worker=PATH)\n", worker.c_str());
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string job = (dir / ("worker_road_big." + std::to_string(getpid()) + ".json")).string();
    const std::string empty = (dir / ("worker_road_big_empty." + std::to_string(getpid()) + ".json")).string();
    std::uint64_t job_bytes = 0;
    std::uint64_t source_bytes = 0;
    ProgramFloors floors;
    {
        std::string program = vop_test::million_line_program(lines);
        source_bytes = program.size();
        floors = program_floors(program);
        const vop::Json request = {{"qasm", std::move(program)}, {"shots", 1}, {"seed", 7}, {"method", "stabilizer"}};
        const std::string text = vop::Json{{"request", request}, {"job_bytes", std::uint64_t{1} << 32}}.dump();
        job_bytes = text.size();
        std::ofstream out(job, std::ios::binary | std::ios::trunc);
        out << text;
    }
    { std::ofstream out(empty, std::ios::binary | std::ios::trunc); }
    malloc_trim(0);
    double job_seconds = -1;
    for (const bool big : {false, true}) {
        double best = 1e300;
        double best_processor = 0;
        long peak_kib = 0;
        for (int i = 0; i < 5 && best >= 0; ++i) {
            double processor = 0;
            const double s = process_seconds(worker, "worker", big ? job : empty, &peak_kib, big, &processor);
            if (s >= 0 && s < best) best_processor = processor;
            best = s < 0 ? -1 : std::min(best, s);
        }
        char label[80];
        if (big) {
            std::snprintf(label, sizeof label, "%llu lines (%.1f MB of job), 1 shot",
                          static_cast<unsigned long long>(lines), static_cast<double>(job_bytes) / 1e6);
        } else {
            std::snprintf(label, sizeof label, "worker start and exit (empty job)");
        }
        if (best < 0) {
            std::printf("%-46s the worker failed on the job\n", label);
            continue;
        }
        std::printf("%-46s %10.3f %10.3f %10.1f %10s %6.2f\n", label, best, best_processor,
                    static_cast<double>(peak_kib) / 1024.0, big ? "16" : "-", load_average());
        if (big) job_seconds = best;
    }
    // The whole job per byte of its program, beside the floors of reading those bytes.
    const double per_byte = 1e9 / static_cast<double>(source_bytes);
    std::printf("\n%-46s %10s %10s %10s %6s\n", "big Clifford program, per source byte", "ns_byte", "job_over", "goal",
                "load");
    std::printf("%-46s %10.3f %10s %10s %6.2f\n", "memchr scan of the program's bytes", floors.scan * per_byte, "-", "-",
                load_average());
    std::printf("%-46s %10.3f %10s %10s %6.2f\n", "one qasm_lex of the program", floors.lex * per_byte, "-", "-",
                load_average());
    if (job_seconds > 0 && floors.lex > 0) {
        std::printf("%-46s %10.3f %10.2f %10s %6.2f\n", "whole job (its time over the lex)", job_seconds * per_byte,
                    job_seconds / floors.lex, "2.00", load_average());
    }
    if (keep) {
        std::printf("%-46s %s\n", "  job kept", job.c_str());
    } else {
        std::filesystem::remove(job);
    }
    std::filesystem::remove(empty);
}

// The desktop program of the build this benchmark belongs to.
std::string default_worker() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "build/desktop/vop-quantum-desktop";
    return (self.parent_path().parent_path() / "desktop" / "vop-quantum-desktop").string();
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as it is measured
    std::vector<std::uint64_t> qubits = {24, 26};
    std::vector<std::uint64_t> threads = {1, 8};
    std::vector<std::uint64_t> shots = {100000};
    std::vector<std::uint64_t> circuit_qubits = {26, 28};
    std::vector<std::uint64_t> circuit_threads = {4};
    std::vector<std::uint64_t> widths = {1, 2, 3, 4, 5};
    std::vector<std::uint64_t> start_runs = {200};
    std::vector<std::uint64_t> lines = {1000000};
    std::vector<std::uint64_t> rounds = {5};
    std::string worker = default_worker();
    bool keep = false;
    bool floor_given = false;
    std::vector<std::uint64_t> floor_qubits;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--floor-qubits=", 15) == 0) {
            floor_given = true;
            floor_qubits = read_list(argv[i], "--floor-qubits", {});
        }
        keep = keep || std::strcmp(argv[i], "--keep") == 0;
        if (std::strncmp(argv[i], "--worker=", 9) == 0) worker = argv[i] + 9;
        qubits = read_list(argv[i], "--qubits", qubits);
        threads = read_list(argv[i], "--threads", threads);
        shots = read_list(argv[i], "--shots", shots);
        circuit_qubits = read_list(argv[i], "--circuit-qubits", circuit_qubits);
        circuit_threads = read_list(argv[i], "--circuit-threads", circuit_threads);
        widths = read_list(argv[i], "--widths", widths);
        start_runs = read_list(argv[i], "--start-runs", start_runs);
        lines = read_list(argv[i], "--lines", lines);
        rounds = read_list(argv[i], "--rounds", rounds);
    }
    if (!floor_given) floor_qubits = qubits;
    cx_rows(qubits, threads, floor_qubits);
    circuit_rows(circuit_qubits, circuit_threads, widths, static_cast<int>(rounds.empty() ? 5 : rounds.front()));
    if (!shots.empty()) stabilizer_rows(shots.front(), worker, keep);
    if (!lines.empty() && lines.front() > 0) big_program_rows(worker, lines.front(), keep);
    if (!start_runs.empty() && start_runs.front() > 0) start_rows(worker, start_runs.front());
    return 0;
}
