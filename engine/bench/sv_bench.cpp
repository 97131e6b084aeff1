// State-vector throughput: layers of random one- and two-qubit gates at 20 to 28 qubits, per
// qubit count and thread count, beside a plain streaming copy of the same arrays on the same
// threads (the memory-bandwidth limit). Prints one table; run by hand.
//
//   sv_bench [--min-qubits=20] [--max-qubits=24] [--step=2] [--threads=1,2,4,8] [--layers=2]
//   sv_bench --per-bit=24 [--threads=1]
//
// --per-bit=N: a one-qubit gate on every qubit of N in turn, each beside one in-place pass of the
// same state (every amplitude read, negated and written back, the least any gate can do) and a
// plain in-place kernel of the textbook shape (the pair's indices worked out from the pair's
// number, as QuEST-like simulators do, built for this processor with fused multiply-add), all
// three taken in turn, best of five; the gate's goal is at most 1.0 of the pass.
//
// The upper bound defaults to 24 qubits (256 MiB a state); at 28 qubits a state takes 4 GiB and
// the run holds three of them (the start, the copy's target and the working state).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/bits.hpp"
#include "core/portable_math.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/runs.hpp"
#include "in_place_pass.hpp"
#include "process_support.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::uint32_t min_qubits = 20;
    std::uint32_t max_qubits = 24;
    std::uint32_t step = 2;
    std::uint32_t layers = 2;
    std::vector<std::uint64_t> threads;
    std::uint32_t per_bit = 0;
};

bool read_flag(const char* arg, const char* name, std::string& value) {
    const std::size_t len = std::strlen(name);
    if (std::strncmp(arg, name, len) != 0 || arg[len] != '=') return false;
    value = arg + len + 1;
    return true;
}

Options read_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string v;
        if (read_flag(argv[i], "--min-qubits", v)) {
            o.min_qubits = static_cast<std::uint32_t>(std::stoul(v));
        } else if (read_flag(argv[i], "--max-qubits", v)) {
            o.max_qubits = static_cast<std::uint32_t>(std::stoul(v));
        } else if (read_flag(argv[i], "--step", v)) {
            o.step = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::stoul(v)));
        } else if (read_flag(argv[i], "--layers", v)) {
            o.layers = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::stoul(v)));
        } else if (read_flag(argv[i], "--per-bit", v)) {
            o.per_bit = static_cast<std::uint32_t>(std::stoul(v));
        } else if (read_flag(argv[i], "--threads", v)) {
            std::size_t at = 0;
            while (at < v.size()) {
                std::size_t comma = v.find(',', at);
                if (comma == std::string::npos) comma = v.size();
                o.threads.push_back(std::max<std::uint64_t>(1, std::stoull(v.substr(at, comma - at))));
                at = comma + 1;
            }
        } else {
            std::fprintf(stderr,
                         "unknown argument %s; use --min-qubits=N --max-qubits=N --step=N --threads=1,2,4 --layers=N --per-bit=N\n",
                         argv[i]);
            std::exit(2);
        }
    }
    if (o.max_qubits > 30 || o.per_bit > 30) {
        std::fprintf(stderr, "--max-qubits is at most 30 here\n");
        std::exit(2);
    }
    if (o.threads.empty()) {
        const std::uint64_t p = vop::sv_processor_count();
        for (std::uint64_t t = 1; t < p; t *= 2) o.threads.push_back(t);
        o.threads.push_back(p);
    }
    return o;
}

struct Rng {
    std::uint64_t s;
    std::uint64_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return s >> 11;
    }
    double angle() { return static_cast<double>(next()) * 0x1p-53 * 6.283185307179586; }
};

vop::SvOp one_qubit(std::uint32_t q, Rng& g) {
    const double a = g.angle(), b = g.angle();
    // A rotation with phases: unitary, so layers keep the norm.
    const auto [s, c] = vop::portable_sincos(a);
    const auto [sb, cb] = vop::portable_sincos(b);
    return vop::one_qubit_op(q, {c, 0.0}, {-s * cb, -s * sb}, {s * cb, -s * sb}, {c, 0.0});
}

vop::SvOp two_qubit(std::uint32_t q0, std::uint32_t q1, Rng& g) {
    // A controlled rotation followed by nothing else: a dense 4 x 4 block on the control's 1.
    const vop::SvOp r = one_qubit(q1, g);
    vop::SvOp op{{q0, q1}, std::vector<vop::SvComplex>(16)};
    op.matrix[0] = {1.0, 0.0};
    op.matrix[5] = {1.0, 0.0};
    op.matrix[10] = r.matrix[0];
    op.matrix[11] = r.matrix[1];
    op.matrix[14] = r.matrix[2];
    op.matrix[15] = r.matrix[3];
    // Mix the target too, so the block is not controlled-only.
    const vop::SvOp h = vop::one_qubit_op(q1, {0.6, 0.0}, {0.8, 0.0}, {0.8, 0.0}, {-0.6, 0.0});
    const std::uint32_t both[] = {q0, q1};
    op.matrix = vop::complex_matmul(op.matrix, vop::embed_matrix(h, both), 4);
    return op;
}

// Every layer: a one-qubit gate on every qubit, then two-qubit gates on random disjoint pairs.
std::vector<vop::SvOp> layers_of(std::uint32_t n, std::uint32_t layers, std::uint64_t seed) {
    Rng g{seed};
    std::vector<vop::SvOp> ops;
    for (std::uint32_t l = 0; l < layers; ++l) {
        for (std::uint32_t q = 0; q < n; ++q) ops.push_back(one_qubit(q, g));
        std::vector<std::uint32_t> order(n);
        for (std::uint32_t q = 0; q < n; ++q) order[q] = q;
        for (std::uint32_t i = n; i > 1; --i) std::swap(order[i - 1], order[g.next() % i]);
        for (std::uint32_t i = 0; i + 1 < n; i += 2) ops.push_back(two_qubit(order[i], order[i + 1], g));
    }
    return ops;
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The best of three copies of both arrays into a second pair, cut into one range per thread.
double copy_seconds(const vop::StateVector& s, std::vector<double>& re2, std::vector<double>& im2, std::uint64_t threads) {
    double best = 1e30;
    const std::uint64_t len = s.re.size();
    for (int rep = 0; rep < 3; ++rep) {
        const auto t0 = Clock::now();
        const std::uint64_t piece = (len + threads - 1) / threads;
        (void)vop::sv_scoped_threads(threads, [&](std::uint64_t t) {
            const std::uint64_t a = std::min(len, t * piece), b = std::min(len, (t + 1) * piece);
            std::copy(s.re.begin() + a, s.re.begin() + b, re2.begin() + a);
            std::copy(s.im.begin() + a, s.im.begin() + b, im2.begin() + a);
        });
        best = std::min(best, seconds_since(t0));
    }
    return best;
}

std::uint64_t state_hash(const vop::StateVector& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < s.re.size(); ++i) {
        h = (h ^ vop::double_bits(s.re[i])) * 1099511628211ull;
        h = (h ^ vop::double_bits(s.im[i])) * 1099511628211ull;
    }
    return h;
}

// The textbook in-place kernel: pair k's upper member from its block and its place in the block,
// the lower one half a block on; the state's bit `bit` is the gate's.
__attribute__((target("avx2,fma"))) void textbook_pairs(double* re, double* im, std::uint64_t pairs,
                                                          std::uint64_t from, std::uint64_t end, std::uint32_t bit,
                                                          const vop::SvComplex* m) {
    const std::uint64_t half = std::uint64_t{1} << bit, block = half * 2;
    const double ar = m[0].re, ai = m[0].im, br = m[1].re, bi = m[1].im;
    const double cr = m[2].re, ci = m[2].im, dr = m[3].re, di = m[3].im;
    (void)pairs;
    for (std::uint64_t k = from; k < end; ++k) {
        const std::uint64_t up = k / half * block + k % half, lo = up + half;
        const double ur = re[up], ui = im[up], lr = re[lo], li = im[lo];
        re[up] = ar * ur - ai * ui + br * lr - bi * li;
        im[up] = ar * ui + ai * ur + br * li + bi * lr;
        re[lo] = cr * ur - ci * ui + dr * lr - di * li;
        im[lo] = cr * ui + ci * ur + dr * li + di * lr;
    }
}

void textbook_gate(vop::StateVector& s, const vop::SvOp& op, std::uint64_t threads) {
    const std::uint32_t bit = s.n - 1 - op.qubits[0];
    const std::uint64_t pairs = s.re.size() / 2;
    const std::uint64_t piece = (pairs + threads - 1) / threads;
    (void)vop::sv_scoped_threads(threads, [&](std::uint64_t t) {
        textbook_pairs(s.re.data(), s.im.data(), pairs, std::min(pairs, t * piece), std::min(pairs, (t + 1) * piece),
                       bit, op.matrix.data());
    });
}

// A one-qubit gate on each qubit beside the in-place pass and the textbook kernel, in turn.
void per_bit_rows(const Options& o) {
    const std::uint32_t n = o.per_bit;
    auto made = vop::state_vector_new(n);
    if (!made) {
        std::printf("%u qubits: %s\n", n, made.error().c_str());
        return;
    }
    vop::StateVector s = std::move(made.value());
    for (std::size_t i = 0; i < s.re.size(); ++i) {
        s.re[i] = 1.0 / static_cast<double>(i + 1);
        s.im[i] = -s.re[i];
    }
    Rng g{n};
    const std::vector<std::uint64_t> threads = o.threads.empty() ? std::vector<std::uint64_t>{1} : o.threads;
    std::printf("one-qubit gate, %u qubits, beside one in-place pass (goal: at most 1.00)\n", n);
    std::printf("%7s %4s %9s %9s %9s %8s %8s %6s\n", "threads", "bit", "gate_ms", "pass_ms", "text_ms", "gate/pass",
                "gate/text", "load");
    for (std::uint64_t t : threads) {
        vop::SvProcessorOverride cpus(t);
        double all_gate = 0.0, all_pass = 0.0, all_text = 0.0, worst = 0.0;
        for (std::uint32_t bit = 0; bit < n; ++bit) {
            const vop::SvOp op = one_qubit(n - 1 - bit, g);
            double gate = 1e300, pass = 1e300, text = 1e300;
            for (int r = 0; r < 5; ++r) {
                auto t0 = Clock::now();
                (void)vop::sv_apply_op(s, op);
                gate = std::min(gate, seconds_since(t0));
                t0 = Clock::now();
                vop_bench::negate_pass(s, t);
                pass = std::min(pass, seconds_since(t0));
                t0 = Clock::now();
                textbook_gate(s, op, t);
                text = std::min(text, seconds_since(t0));
            }
            all_gate += gate;
            all_pass += pass;
            all_text += text;
            worst = std::max(worst, gate / pass);
            std::printf("%7llu %4u %9.3f %9.3f %9.3f %8.3f %8.3f %6.2f\n", static_cast<unsigned long long>(t), bit,
                        gate * 1e3, pass * 1e3, text * 1e3, gate / pass, gate / text, vop_test::one_minute_load());
            std::fflush(stdout);
        }
        std::printf("%7llu %4s %9.3f %9.3f %9.3f %8.3f %8.3f %6.2f  (all bits; worst bit %.3f, goal 1.00)\n",
                    static_cast<unsigned long long>(t), "all", all_gate * 1e3 / n, all_pass * 1e3 / n,
                    all_text * 1e3 / n, all_gate / all_pass, all_gate / all_text, vop_test::one_minute_load(), worst);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = read_options(argc, argv);
    if (o.per_bit != 0) {
        per_bit_rows(o);
        return 0;
    }
    std::printf("%6s %7s %9s %9s %9s %9s %9s %7s %10s %10s %10s %5s\n", "qubits", "threads", "copy_ms", "copy_GB/s",
                "1q_ms", "1q_GB/s", "1q/copy", "2q_ms", "layer_1by1", "layer_w0", "layer_w3", "bits");
    for (std::uint32_t n = o.min_qubits; n <= o.max_qubits; n += o.step) {
        auto made = vop::state_vector_new(n);
        if (!made) {
            std::printf("%6u %s\n", n, made.error().c_str());
            continue;
        }
        vop::StateVector start = std::move(made.value());
        Rng g{n};
        {
            // A spread start state, so no amplitude path is trivially zero.
            const vop::SvOp h = vop::one_qubit_op(0, {0.6, 0.0}, {0.8, 0.0}, {0.8, 0.0}, {-0.6, 0.0});
            for (std::uint32_t q = 0; q < n; ++q) {
                vop::SvOp hq = h;
                hq.qubits[0] = q;
                (void)vop::sv_apply_op(start, hq);
            }
        }
        std::vector<double> re2(start.re.size()), im2(start.im.size());
        const std::vector<vop::SvOp> layer = layers_of(n, o.layers, 1000 + n);
        const double bytes_per_pass = 4.0 * 8.0 * static_cast<double>(start.re.size());
        std::uint64_t first_hash = 0;
        for (std::uint64_t t : o.threads) {
            vop::SvProcessorOverride cpus(t);
            const double copy = copy_seconds(start, re2, im2, t);

            std::vector<vop::SvOp> ones, twos;
            for (std::uint32_t q = 0; q < n; ++q) ones.push_back(one_qubit(q, g));
            for (std::uint32_t q = 0; q < n; ++q) twos.push_back(two_qubit(q, (q + n / 2) % n, g));
            double one = 0.0, two = 0.0;
            {
                vop::StateVector s = vop::state_vector_copy(start).value();
                auto t0 = Clock::now();
                for (const auto& op : ones) (void)vop::sv_apply_op(s, op);
                one = seconds_since(t0) / static_cast<double>(ones.size());
                t0 = Clock::now();
                for (const auto& op : twos) (void)vop::sv_apply_op(s, op);
                two = seconds_since(t0) / static_cast<double>(twos.size());
            }
            // One working state at a time, so that 28 qubits fit beside the start and the copy.
            std::uint64_t h = 0;
            auto timed = [&](auto&& run) {
                vop::StateVector w = vop::state_vector_copy(start).value();
                const auto t0 = Clock::now();
                run(w);
                const double per_gate = seconds_since(t0) / static_cast<double>(layer.size());
                h = h * 31 + state_hash(w);
                return per_gate;
            };
            const double by_one = timed([&](vop::StateVector& w) {
                for (const auto& op : layer) (void)vop::sv_apply_op(w, op);
            });
            const double w0 = timed([&](vop::StateVector& w) { (void)vop::sv_run(w, layer, 0); });
            const double w3 = timed([&](vop::StateVector& w) { (void)vop::sv_run(w, layer, 3); });

            if (t == o.threads.front()) first_hash = h;
            std::printf("%6u %7llu %9.3f %9.2f %9.3f %9.2f %9.2f %7.3f %10.3f %10.3f %10.3f %5s\n", n,
                        static_cast<unsigned long long>(t), copy * 1e3, bytes_per_pass / copy / 1e9, one * 1e3,
                        bytes_per_pass / one / 1e9, one / copy, two * 1e3, by_one * 1e3, w0 * 1e3, w3 * 1e3,
                        h == first_hash ? "same" : "DIFF");
            std::fflush(stdout);
        }
    }
    std::printf("per gate in ms; GB/s counts both arrays read and written once; bits: final states against the "
                "first thread count\n");
    return 0;
}
