// The equivalence checks, the critique and the rewrite options at the sizes the page and the
// agents ask for. Each figure is printed beside its peer, measured in the same run:
// - 20-qubit pairs of 1,000 gates (h, s, t, cx, rz at random angles): (a) a circuit against a
//   copy, (b) against itself reordered on disjoint qubits, each rz(θ) split in two halves, x x
//   pairs inserted: "equivalent" by "rewrites" in at most 0.5 s, beside reading both texts;
//   (c) one angle changed by 1e-3: "different" by "random" in at most 1.2 times the six plain
//   state-vector runs (three inputs, two lists);
// - QFT-16 against itself with each cp written as rz and cx: "equivalent" in at most 1.2 times
//   its six plain runs; a 100-bit ripple-carry adder against itself reordered: "rewrites" in at
//   most 0.5 s;
// - the critique of a 100,000-gate program: at most 3 times reading it; the rewrite options of a
//   2,000-line program with 500 options: at most 2 s.
// The Google Benchmark figures follow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "../tests/equiv/corpus.hpp"
#include "compile/circuit_qasm.hpp"
#include "compile/program_text.hpp"
#include "equiv/critique/document.hpp"
#include "equiv/ladder/rungs.hpp"
#include "equiv/ladder/texts.hpp"
#include "equiv/rewrite/options.hpp"

namespace {

using equiv_test::GateKind;
using equiv_test::Op;
using Json = nlohmann::ordered_json;

std::string text_of(const std::vector<Op>& ops, std::uint32_t n) { return vop::write_circuit_qasm(ops, n, {}, 0); }

struct Pair {
    std::string first, second;
    std::uint32_t n = 0;
};

std::vector<Op> split_and_padded(std::vector<Op> ops, std::uint32_t n, std::uint64_t seed) {
    std::vector<Op> out;
    std::uint64_t stream = seed;
    for (const Op& op : equiv_test::reordered(std::move(ops), seed)) {
        if (op.kind == GateKind::Rz) {
            out.push_back(Op{GateKind::Rz, op.qubits, {op.params[0] / 2}});
            out.push_back(Op{GateKind::Rz, op.qubits, {op.params[0] / 2}});
        } else {
            out.push_back(op);
        }
        if (equiv_test::draw(stream, 20) == 0) {
            const auto q = static_cast<std::uint32_t>(equiv_test::draw(stream, n));
            out.push_back(Op{GateKind::X, {q}, {}});
            out.push_back(Op{GateKind::X, {q}, {}});
        }
    }
    return out;
}

const std::vector<Op>& random20() {
    static const std::vector<Op> ops = equiv_test::random_circuit(20, 1000, false, 20240611);
    return ops;
}

Pair copy_pair() { return {text_of(random20(), 20), text_of(random20(), 20), 20}; }
Pair reordered_pair() { return {text_of(random20(), 20), text_of(split_and_padded(random20(), 20, 77), 20), 20}; }
Pair angle_pair() {
    std::vector<Op> changed = random20();
    for (Op& op : changed) {
        if (op.kind == GateKind::Rz) {
            op.params[0] += 1e-3;
            break;
        }
    }
    return {text_of(random20(), 20), text_of(changed, 20), 20};
}
Pair qft_pair() { return {text_of(equiv_test::qft(16, false), 16), text_of(equiv_test::qft(16, true), 16), 16}; }
Pair adder_pair() {
    const std::vector<Op> adder = equiv_test::ripple_adder(100);
    return {text_of(adder, 202), text_of(equiv_test::reordered(adder, 5), 202), 202};
}

// The best of a few runs, in seconds.
double best_s(const std::function<void()>& work, int runs = 3) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

double reading_both(const Pair& p) {
    return best_s([&] {
        benchmark::DoNotOptimize(vop::program_from_qasm(p.first));
        benchmark::DoNotOptimize(vop::program_from_qasm(p.second));
    });
}

// Three plain runs of each list from |0...0>.
double six_plain_runs(const Pair& p) {
    const auto a = *vop::program_from_qasm(p.first)->sv_ops();
    const auto b = *vop::program_from_qasm(p.second)->sv_ops();
    return best_s([&] {
        for (int k = 0; k < 3; ++k) {
            benchmark::DoNotOptimize(vop::equiv::run_on_state_vector(p.n, {}, a));
            benchmark::DoNotOptimize(vop::equiv::run_on_state_vector(p.n, {}, b));
        }
    });
}

void check_figure(const char* name, const Pair& p, const char* verdict, const char* how, double peer,
                  const char* peer_name, double factor, double limit_s) {
    Json outcome;
    const double took = best_s([&] { outcome = vop::equiv::check_equivalent_texts(p.first, p.second); });
    const bool right = outcome["verdict"] == verdict && outcome["how"] == how;
    const double limit = limit_s > 0 ? limit_s : factor * peer;
    std::printf("  %-40s %8.3f s  %s by %s%s; %s %.3f s; limit %.3f s: %s\n", name, took,
                outcome["verdict"].get<std::string>().c_str(), outcome["how"].get<std::string>().c_str(),
                right ? "" : " (EXPECTED OTHER)", peer_name, peer, limit, took <= limit ? "within" : "OVER");
}

std::string big_program(std::size_t gates) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[50] q;\nbit[50] c;\n";
    std::uint64_t stream = 99;
    for (std::size_t g = 0; g < gates; ++g) {
        const auto a = equiv_test::draw(stream, 50);
        auto b = equiv_test::draw(stream, 49);
        if (b >= a) ++b;
        const std::string qa = "q[" + std::to_string(a) + "]", qb = "q[" + std::to_string(b) + "]";
        switch (equiv_test::draw(stream, 5)) {
            case 0: text += "h " + qa + ";\n"; break;
            case 1: text += "t " + qa + ";\n"; break;
            case 2: text += "rz(0." + std::to_string(equiv_test::draw(stream, 1000)) + ") " + qa + ";\n"; break;
            default: text += "cx " + qa + ", " + qb + ";\n";
        }
    }
    return text + "c = measure q;\n";
}

// 2,000 lines: 500 pairs of h on one qubit that cancel, each pair but the last followed by s and
// sx on its qubit, which offer nothing.
std::string options_program() {
    std::string text = "OPENQASM 3.0;\nqubit[20] q;\n";
    for (int k = 0; k < 500; ++k) {
        const std::string q = "q[" + std::to_string(k % 20) + "];\n";
        text += "h " + q + "h " + q;
        if (k < 499) text += "s " + q + "sx " + q;
    }
    return text;
}

void compare() {
    std::printf("equivalence\n");
    const Pair copy = copy_pair(), shuffled = reordered_pair(), angle = angle_pair(), qft = qft_pair(),
               adder = adder_pair();
    check_figure("(a) 20 qubits, 1000 gates, copy", copy, "equivalent", "rewrites", reading_both(copy),
                 "reading both", 0, 0.5);
    check_figure("(b) reordered, rz split, x x inserted", shuffled, "equivalent", "rewrites", reading_both(shuffled),
                 "reading both", 0, 0.5);
    check_figure("(c) one angle changed by 1e-3", angle, "different", "random", six_plain_runs(angle),
                 "six plain runs", 1.2, 0);
    check_figure("QFT-16, cp against rz and cx", qft, "equivalent", "random", six_plain_runs(qft), "six plain runs",
                 1.2, 0);
    check_figure("ripple adder of 100 bits, reordered", adder, "equivalent", "rewrites", reading_both(adder),
                 "reading both", 0, 0.5);

    std::printf("critique and rewrite options\n");
    const std::string big = big_program(100000);
    const double reading = best_s([&] { benchmark::DoNotOptimize(vop::program_from_qasm(big)); });
    Json critique;
    const double critique_s = best_s([&] { critique = vop::equiv::critique_text(big); });
    std::printf("  %-40s %8.3f s  %zu smells; reading %.3f s; limit %.3f s: %s\n", "critique of 100000 gates",
                critique_s, critique["smells"].size(), reading, 3 * reading, critique_s <= 3 * reading ? "within" : "OVER");
    const std::string lines2000 = options_program();
    Json options;
    const double options_s = best_s([&] { options = vop::equiv::rewrite_options(lines2000); });
    std::printf("  %-40s %8.3f s  %zu options; limit 2.000 s: %s\n", "rewrite options of 2000 lines", options_s,
                options["options"].size(), options_s <= 2.0 ? "within" : "OVER");
}

void BM_Pair(benchmark::State& state, Pair (*make)()) {
    const Pair p = make();
    for (auto _ : state) benchmark::DoNotOptimize(vop::equiv::check_equivalent_texts(p.first, p.second));
}
void BM_Critique100k(benchmark::State& state) {
    const std::string big = big_program(100000);
    for (auto _ : state) benchmark::DoNotOptimize(vop::equiv::critique_text(big));
}
void BM_RewriteOptions2000(benchmark::State& state) {
    const std::string text = options_program();
    for (auto _ : state) benchmark::DoNotOptimize(vop::equiv::rewrite_options(text));
}
BENCHMARK_CAPTURE(BM_Pair, copy, copy_pair)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pair, reordered, reordered_pair)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pair, angle_changed, angle_pair)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pair, qft16, qft_pair)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pair, adder100, adder_pair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Critique100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewriteOptions2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    compare();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
