// Near-Clifford simulation, each figure printed beside its peer or limit measured in the same run:
// tracked-tableau gates against plain tableau gates (1,000 and 8,000 qubits; target at most 1.3x
// for the gates that map basis strings to basis strings) and the tracked h; the exact
// stabiliser-rank walk at t = 20 on 50 qubits on 1 and 8 threads (target 5x on 8) and the T count
// where one 24-qubit amplitude costs the same as on the state vector; the cut-rank table
// operations at widest cuts 20, 24 and 28 against a streaming copy of the same table (target at
// most 4x) and sampled shots at widest cut 16; and the cut-order search, quick and thorough, on
// random Clifford circuits of 256, 1,024 and 4,096 qubits (target: quick at 1,024 in 5 s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/splitmix.hpp"
#include "qasm/elab/program.hpp"
#include "forms/clifford_ops.hpp"
#include "forms/gate_matrices.hpp"
#include "sim/cutrank/pass.hpp"
#include "sim/cutrank/search.hpp"
#include "sim/stabrank/walk.hpp"
#include "sim/statevector/apply.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/statevector/state.hpp"

namespace {

using vop::CliffordGate;
using vop::CliffordOp;
using Clock = std::chrono::steady_clock;

// One map shared by the whole run: the benchmarks write into it under text keys and report() reads
// it after they finish. The keys are built separately on both sides, so a changed spelling or
// space here silently drops a line from the report. A benchmark that the library reruns to settle
// its iteration count overwrites its earlier figure.
std::map<std::string, double>& figures() {
    static std::map<std::string, double> f;
    return f;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The same seed, count and n give the same gates. With monomial false the op is a cast of 0 to 11,
// so the first twelve CliffordOp values must be the gates wanted here. n must be at least 2,
// because the second qubit is drawn modulo n - 1.
std::vector<CliffordGate> random_gates(std::uint32_t n, std::size_t count, std::uint64_t seed, bool monomial) {
    static const CliffordOp monomials[] = {CliffordOp::X,  CliffordOp::Y,  CliffordOp::Z,  CliffordOp::S,   CliffordOp::Sdg,
                                           CliffordOp::Cx, CliffordOp::Cy, CliffordOp::Cz, CliffordOp::Swap};
    std::vector<CliffordGate> gates;
    std::uint64_t s = seed;
    for (std::size_t i = 0; i < count; ++i) {
        const CliffordOp op = monomial ? monomials[vop::splitmix64_next(s) % 9] : static_cast<CliffordOp>(vop::splitmix64_next(s) % 12);
        const auto a = static_cast<std::uint32_t>(vop::splitmix64_next(s) % n);
        // The offset from a runs from 1 to n - 1, so b can't equal a. With n = 50, a = 49 and a
        // draw of 0, b = (49 + 1 + 0) % 50 = 0. One-qubit gates get a b too.
        const auto b = (a + 1 + static_cast<std::uint32_t>(vop::splitmix64_next(s) % (n - 1))) % n;
        gates.push_back({op, a, b});
    }
    return gates;
}

// ---- tracked and plain tableau gates ----

// Seconds per gate of the 4096 basis-mapping gates on a tableau of n qubits, plain or tracked.
template <class Apply>
void monomial_gates(benchmark::State& state, const char* key, Apply apply) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    // The seed is fixed, so the plain and the tracked runs at one n apply an identical gate list
    // and their ratio compares only the two apply functions.
    const auto gates = random_gates(n, 4096, 7, true);
    const auto start = Clock::now();
    for (auto _ : state) {
        for (const CliffordGate& g : gates) benchmark::DoNotOptimize(apply(g));
        // Makes the compiler treat the tableau's memory as observed, so the writes of a pass can't
        // be dropped or put off.
        benchmark::ClobberMemory();
    }
    // One iteration is a pass over all 4096 gates, so the elapsed time is divided by iterations
    // times 4096.
    const double per = seconds_since(start) / static_cast<double>(state.iterations() * gates.size());
    figures()[std::string(key) + std::to_string(n)] = per;
    state.counters["gates/s"] = 1.0 / per;
}

void BM_plain_monomial(benchmark::State& state) {
    vop::Tableau t = vop::new_tableau(static_cast<std::uint32_t>(state.range(0))).value();
    monomial_gates(state, "plain gate s ", [&](const CliffordGate& g) { return vop::tableau_apply(t, g); });
}
BENCHMARK(BM_plain_monomial)->Arg(1000)->Arg(8000)->Unit(benchmark::kMicrosecond);

void BM_tracked_monomial(benchmark::State& state) {
    vop::TrackedTableau t = vop::new_tracked_tableau(static_cast<std::uint32_t>(state.range(0))).value();
    monomial_gates(state, "tracked gate s ", [&](const CliffordGate& g) { return vop::tableau_apply_tracked(t, g); });
}
BENCHMARK(BM_tracked_monomial)->Arg(1000)->Arg(8000)->Unit(benchmark::kMicrosecond);

void BM_tracked_h(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    vop::TrackedTableau t;
    // The h gates start from a scrambled tableau of 4n random Clifford gates, not from a fresh
    // one. Building it stays outside the timed part.
    t.tableau = vop::tableau_of_gates(n, random_gates(n, 4 * n, 3, false)).value();
    // One bit per qubit in 64-bit words, rounded up: 1,000 qubits take 1063 / 64 = 16 words and
    // 8,000 take 125.
    t.reference.assign((n + 63) / 64, 0);
    std::uint32_t q = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vop::tableau_apply_tracked(t, {CliffordOp::H, q, 0}));
        // Moves to the next qubit so that repeated iterations don't apply h to the same one.
        q = (q + 1) % n;
    }
    figures()["tracked h s " + std::to_string(n)] = seconds_since(start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_tracked_h)->Arg(1000)->Unit(benchmark::kMillisecond);
// A single iteration, so the figure at 8,000 qubits is the time of one h on qubit 0.
BENCHMARK(BM_tracked_h)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the stabiliser-rank walk ----

vop::RankProgram clifford_t_program(std::uint32_t n, std::size_t cliffords, int t, std::uint64_t seed) {
    vop::RankProgram p;
    p.qubits = n;
    p.ops = random_gates(n, cliffords, seed, false);
    // The T gates draw from a stream of their own, so t has no effect on the Clifford gates: the
    // same seed with t = 0 and t = 10 gives the same 240 gates in the same order. BM_crossover_24
    // relies on this.
    std::uint64_t s = seed ^ 0x77;
    for (int i = 0; i < t; ++i) {
        // The + 1 lets a T land after the last gate. The list grows with each insertion, so the
        // range is computed afresh.
        const auto at = static_cast<std::ptrdiff_t>(vop::splitmix64_next(s) % (p.ops.size() + 1));
        p.ops.insert(p.ops.begin() + at, {CliffordOp::T, static_cast<std::uint32_t>(vop::splitmix64_next(s) % n), 0});
    }
    return p;
}

// Every branch of one amplitude, the branches split into prefixes at the first T gates.
double walk_seconds(const vop::RankProgram& p, unsigned threads) {
    // Starts from one branch on a fresh tableau and cuts the sum into independent pieces of work
    // that the threads can share.
    std::vector<vop::BranchPrefix> prefixes(1);
    prefixes[0].state = vop::new_tracked_tableau(p.qubits).value();
    std::size_t split = 0;
    // A T gate doubles the number of prefixes and other gates keep it, so the loop ends after the
    // sixth T with 64 prefixes. A program with fewer T gates runs to its end with 2^t prefixes.
    for (; split < p.ops.size() && prefixes.size() < 64; ++split) {
        std::vector<vop::BranchPrefix> next;
        for (vop::BranchPrefix& b : prefixes) {
            const CliffordGate& g = p.ops[split];
            if (g.op != CliffordOp::T) {
                (void)vop::tableau_apply_tracked(b.state, g);
                // Records the first gate this branch has not applied yet, which is where the rest
                // of the program resumes.
                b.next = split + 1;
                next.push_back(std::move(b));
                continue;
            }
            // T is the sum (e^(i pi/8) I + e^(-i pi/8) S) / (2 cos(pi/8)), so a branch splits into
            // one that leaves the state alone and one that applies S. The copy must be taken
            // before S changes b in place.
            vop::BranchPrefix same = b;
            same.next = split + 1;
            // Phases count sixteenths of a turn, and the identity term adds one of them, pi/8.
            same.phase = static_cast<std::uint8_t>((same.phase + 1) % 16);
            next.push_back(std::move(same));
            (void)vop::tableau_apply_tracked(b.state, {CliffordOp::S, g.qubit, 0});
            b.next = split + 1;
            // Adding 15 is subtracting 1 modulo 16, the -pi/8 of the S term, without going
            // negative: phase 0 becomes 15.
            b.phase = static_cast<std::uint8_t>((b.phase + 15) % 16);
            next.push_back(std::move(b));
        }
        // The old branches have been moved from, so the list is replaced as a whole.
        prefixes = std::move(next);
    }
    const std::vector<std::vector<std::uint8_t>> targets = {std::vector<std::uint8_t>(p.qubits, 0)};
    // The clock starts after the prefixes are built, so the returned time covers only the walk
    // over the remaining branches.
    const auto start = Clock::now();
    auto sums = vop::stabrank_walk_branches(prefixes.size(), 1, threads, vop::stabrank_exact_item(prefixes, p, targets));
    const double s = seconds_since(start);
    if (!sums) std::fprintf(stderr, "the walk failed: %s\n", sums.error().c_str());
    return s;
}

void BM_rank_walk(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    const vop::RankProgram p = clifford_t_program(50, 150, 20, 5);
    double s = 0;
    for (auto _ : state) s = walk_seconds(p, threads);
    figures()["walk s " + std::to_string(threads)] = s;
    // 2^20 = 1,048,576 branches, two for each of the 20 T gates in the program above. A change of
    // that count must be made here and in report() too.
    state.counters["branches/s"] = std::ldexp(1.0, 20) / s;
}
// Real time is needed because the library by default reports the CPU time of the main thread,
// which leaves out the work of the other threads.
BENCHMARK(BM_rank_walk)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_crossover_24(benchmark::State& state) {
    const std::uint32_t n = 24;
    const vop::RankProgram base = clifford_t_program(n, 240, 0, 9);
    double sv = 0;
    double branch = 0;
    for (auto _ : state) {
        vop::StateVector v = vop::state_vector_new(n).value();
        std::vector<vop::SvOp> ops;
        // The dense matrices are built before the clock starts, so the state vector is charged
        // only for applying the gates.
        for (const CliffordGate& g : base.ops) ops.push_back(vop::qasm::gate_dense_matrix(vop::qasm::clifford_gate_op(g)).value());
        const auto start = Clock::now();
        for (const vop::SvOp& op : ops) (void)vop::sv_apply_op(v, op);
        sv = seconds_since(start);
        const vop::RankProgram ten = clifford_t_program(n, 240, 10, 9);
        // Ten T gates give 2^10 = 1024 branches, so this is the mean cost of one branch on a
        // single thread.
        branch = walk_seconds(ten, 1) / 1024.0;
    }
    figures()["sv 24 s"] = sv;
    figures()["branch 24 s"] = branch;
}
BENCHMARK(BM_crossover_24)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- the cut-rank table ----

struct TableCase {
    // Both the printed label and the end of the key in figures(), so names must differ within the
    // list.
    const char* name;
    vop::CutStep step;
    // True passes the outcome 1 to the step; false passes no outcome, which is the sampled form.
    bool given;
    bool doubles;  // the table doubles: start at half the length
};

// Called by BM_cut_table to run the cases and again by report() to rebuild their keys, so it must
// return the same names both times.
std::vector<TableCase> table_cases(unsigned w) {
    const std::uint64_t top = w - 1;
    auto step = [](std::uint64_t dropped, std::uint64_t dependent, std::uint64_t g, std::uint64_t comb) {
        vop::CutStep s;
        s.dropped = dropped;
        s.row_dependent = dependent;
        s.dropped_combination = g;
        s.row_combination = comb;
        s.column_bits = 0x5a5a5a5a5a5a5a5aull & ((std::uint64_t{1} << 40) - 1);
        return s;
    };
    // A plain fold that also exchanges index 3 with the last index, w - 1, which is 19 at w = 20.
    vop::CutStep swap = step(1, 0, 0, 0);
    swap.swapped = 1;
    swap.swap_index = 3;
    swap.last_index = top;
    // The sampled rows repeat the step of an earlier row and differ only in having no given
    // outcome: "fold + combine" and "fold + cross sum + combine (sampled)" share one step. That
    // shows the extra cost of sampling.
    return {
        {"fold, G = 0", step(1, 0, 0, 0), true, false},
        {"fold, G not 0", step(1, 0, 0x15, 0), true, false},
        {"exchange bits + fold", swap, true, false},
        {"fold + combine", step(1, 1, 0, 0x2b), true, false},
        {"fold + cross sum + combine (sampled)", step(1, 1, 0, 0x2b), false, false},
        {"fold + scale halves (sampled)", step(1, 0, 0, 0), false, false},
        {"pair update", step(0, 1, 0, 0x2b), true, false},
        {"phase update", step(0, 1, 0, 0), true, false},
        {"norm and cross sum + pair update (sampled)", step(0, 1, 0, 0x2b), false, false},
        {"double", step(0, 0, 0, 0), true, true},
    };
}

void BM_cut_table(benchmark::State& state) {
    const auto w = static_cast<unsigned>(state.range(0));
    const std::uint64_t entries = std::uint64_t{1} << w;
    const vop::Matrix2 m{vop::Complex{0.5, 0.1}, vop::Complex{0.3, -0.2}, vop::Complex{-0.1, 0.4}, vop::Complex{0.6, 0.0}};
    for (auto _ : state) {
        // The peer: a streaming copy of a double table of the same size, both arrays.
        {
            // An entry is two doubles, so at w = 28 each array takes 2^28 * 16 bytes = 4 GiB. The
            // enclosing block frees both before the probe's table is created.
            auto src = std::make_unique<double[]>(2 * entries);
            auto dst = std::make_unique_for_overwrite<double[]>(2 * entries);
            std::memcpy(dst.get(), src.get(), 2 * entries * sizeof(double));  // touch every page first
            const auto start = Clock::now();
            std::memcpy(dst.get(), src.get(), 2 * entries * sizeof(double));
            benchmark::DoNotOptimize(dst.get());
            figures()["copy ns " + std::to_string(w)] = seconds_since(start) * 1e9 / static_cast<double>(entries);
        }
        vop::CutTableProbe probe(w, false);
        probe.fill(w, vop::Complex{0.25, -0.125});
        std::uint64_t random = 1;
        for (const TableCase& c : table_cases(w)) {
            // The doubling case starts one bit short, so at w = 20 it grows from 524,288 to
            // 1,048,576 entries and ends at the size its time is divided by.
            const unsigned bits = c.doubles ? w - 1 : w;
            probe.set_length(bits);
            const std::optional<std::uint8_t> given = c.given ? std::optional<std::uint8_t>(1) : std::nullopt;
            const auto start = Clock::now();
            auto done = probe.step(c.step, m, given, random);
            const double s = seconds_since(start);
            if (!done) state.SkipWithError(done.error().c_str());
            figures()[std::string("op ns ") + std::to_string(w) + " " + c.name] = s * 1e9 / static_cast<double>(entries);
            // Restores the table outside the timed part, so the next case doesn't start from what
            // this step left behind.
            probe.fill(w, vop::Complex{0.25, -0.125});
        }
    }
}
BENCHMARK(BM_cut_table)->Arg(20)->Arg(24)->Arg(28)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The kinds table is indexed by the value of CliffordOp, so its order must match that enum. It has
// twelve entries and none for T, so the gates passed in must be Clifford gates.
vop::qasm::Program program_of(std::uint32_t n, const std::vector<CliffordGate>& gates, bool layer) {
    using vop::qasm::GateKind;
    static const GateKind kinds[] = {GateKind::H,  GateKind::S,  GateKind::Sdg, GateKind::X,  GateKind::Y,  GateKind::Z,
                                     GateKind::Sx, GateKind::Sxdg, GateKind::Cx, GateKind::Cy, GateKind::Cz, GateKind::Swap};
    vop::qasm::Program p;
    p.num_qubits = n;
    for (const CliffordGate& g : gates) {
        vop::qasm::Op op;
        op.kind = kinds[static_cast<unsigned>(g.op)];
        op.qubits = {g.qubit};
        // Relies on Cx, Cy, Cz and Swap coming after the one-qubit gates in the enum.
        if (g.op >= CliffordOp::Cx) op.qubits.push_back(g.second);
        p.ops.push_back(std::move(op));
    }
    if (layer) {
        // An ry of 0.3 is not a Clifford gate, so this closing layer is what makes the circuit
        // only nearly Clifford.
        for (std::uint32_t q = 0; q < n; ++q) p.ops.push_back({GateKind::Ry, {q}, {0.3}});
    }
    return p;
}

void BM_sampled_shots_16(benchmark::State& state) {
    // Sixteen Bell pairs (q, q + 16), then ry on every qubit: in qubit order the widest cut is 16.
    std::vector<CliffordGate> gates;
    for (std::uint32_t q = 0; q < 16; ++q) {
        gates.push_back({CliffordOp::H, q, 0});
        gates.push_back({CliffordOp::Cx, q, q + 16});
    }
    vop::CutOrder cut = vop::search_cut_order(program_of(32, gates, true), false).value();
    std::vector<std::size_t> order(32);
    for (std::size_t q = 0; q < 32; ++q) order[q] = q;
    // Replaces the order the search found with plain qubit order. The cut between qubits 15 and 16
    // then separates all sixteen pairs, whereas placing partners side by side would let at most
    // one pair cross a cut.
    cut = vop::set_qubit_order(cut, order).value();
    std::uint64_t random = 5;
    const int shots = 200;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (int s = 0; s < shots; ++s) benchmark::DoNotOptimize(vop::cutrank_pass_f64(cut, std::nullopt, random));
    }
    figures()["shots/s 16"] = static_cast<double>(shots) * static_cast<double>(state.iterations()) / seconds_since(start);
    // Takes the width from the cut itself, so the report prints what was really run.
    figures()["widest 16"] = static_cast<double>(vop::widest_cut(cut));
}
BENCHMARK(BM_sampled_shots_16)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ---- the cut-order search ----

void BM_search(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const bool thorough = state.range(1) != 0;
    // At n = 1,024 this is 2,048 random gates followed by 1,024 ry gates. Quick and thorough runs
    // of one size search the same circuit.
    const vop::qasm::Program p = program_of(n, random_gates(n, 2 * n, 21, false), true);
    double s = 0;
    std::size_t widest = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto cut = vop::search_cut_order(p, thorough);
        s = seconds_since(start);
        if (!cut) state.SkipWithError(cut.error().c_str());
        else widest = vop::widest_cut(*cut);
    }
    const std::string key = std::to_string(n) + (thorough ? " thorough" : " quick");
    figures()["search s " + key] = s;
    figures()["search widest " + key] = static_cast<double>(widest);
}
BENCHMARK(BM_search)
    ->Args({256, 0})->Args({256, 1})->Args({1024, 0})->Args({1024, 1})->Args({4096, 0})->Args({4096, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The one-minute load average: cores minus it is the count of idle cores the scaling had.
double load_average() {
    // If the file can't be read, as on systems without /proc, the result is 0 and the report
    // counts all cores as idle.
    double load = 0;
    std::ifstream in("/proc/loadavg");
    in >> load;
    return load;
}

void report() {
    auto& f = figures();
    // Tests for a key with count because f[k] would insert a zero for a missing one. Sections
    // whose benchmarks were filtered out are skipped this way.
    auto has = [&](const std::string& k) { return f.count(k) != 0; };
    std::printf("\n== near-Clifford figures ==\n");
    for (const int n : {1000, 8000}) {
        const std::string ns = std::to_string(n);
        if (has("plain gate s " + ns) && has("tracked gate s " + ns)) {
            std::printf("n=%d: tracked basis-mapping gates %.3g gates/s, plain %.3g gates/s: %.2fx the plain gate (target at most 1.3x)\n",
                        n, 1 / f["tracked gate s " + ns], 1 / f["plain gate s " + ns], f["tracked gate s " + ns] / f["plain gate s " + ns]);
        }
        if (has("tracked h s " + ns)) {
            // Divides out the expected growth of n^2 times the words per row, so the two sizes can
            // be compared. At n = 1,000 the divisor is 1000 * 1000 * 16, so 16 ms would print as 1
            // ns.
            const double w = std::ceil(n / 64.0);
            std::printf("n=%d: tracked h %.4g s, %.3g ns per n^2 ceil(n/64)\n", n, f["tracked h s " + ns],
                        f["tracked h s " + ns] * 1e9 / (static_cast<double>(n) * n * w));
        }
    }
    if (has("walk s 1") && has("walk s 8")) {
        const double cores = static_cast<double>(vop::logical_processor_count());
        const double load = load_average();
        std::printf("exact walk t=20, 50 qubits: %.4g branches/s on 1 thread, %.4g on 8: %.2fx (target at least 5x), "
                    "%.1f idle cores of %.0f (load average %.1f)\n",
                    std::ldexp(1.0, 20) / f["walk s 1"], std::ldexp(1.0, 20) / f["walk s 8"], f["walk s 1"] / f["walk s 8"],
                    std::max(cores - load, 0.0), cores, load);
    }
    if (has("sv 24 s")) {
        // A walk with T count t costs about 2^t branches, so it equals the state vector at t =
        // log2(sv / branch). If the state vector took 1 s and a branch 1 ms, that would be about
        // 10.0.
        std::printf("24 qubits, 240 gates: statevector %.4g s, one stabilizer_rank branch %.4g s: the same cost at T count %.1f\n",
                    f["sv 24 s"], f["branch 24 s"], std::log2(f["sv 24 s"] / f["branch 24 s"]));
    }
    for (const unsigned w : {20u, 24u, 28u}) {
        const std::string copy = "copy ns " + std::to_string(w);
        if (!has(copy)) continue;
        std::printf("widest cut %u: streaming copy %.3g ns per entry\n", w, f[copy]);
        for (const TableCase& c : table_cases(w)) {
            const std::string k = std::string("op ns ") + std::to_string(w) + " " + c.name;
            if (has(k)) std::printf("  %-44s %.3g ns per entry, %.2fx the copy (target at most 4x)\n", c.name, f[k], f[k] / f[copy]);
        }
    }
    if (has("shots/s 16")) std::printf("sampled shots at widest cut %.0f: %.4g shots/s\n", f["widest 16"], f["shots/s 16"]);
    for (const int n : {256, 1024, 4096}) {
        for (const char* mode : {"quick", "thorough"}) {
            const std::string key = std::to_string(n) + " " + mode;
            if (!has("search s " + key)) continue;
            std::printf("search_cut_order %s on %d qubits: %.3g s, widest cut %.0f%s\n", mode, n, f["search s " + key],
                        f["search widest " + key], n == 1024 && std::string(mode) == "quick" ? " (target at most 5 s)" : "");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so anything left over is a mistake and
    // ends the program before a long run starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Must follow the run, since the benchmarks are what fill figures().
    report();
    return 0;
}
