// The drawings of a 50-qubit, 20,000-gate program: reading it, its layout (as the layout command
// answers it), the SVG and TikZ pictures, the text drawing at width 120 and the description.
// Goal: each drawing takes at most the reading's time, so drawing never costs more than the
// check the editor already makes. The comparison is printed first, measured in this run; the
// Google Benchmark figures follow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "compile/program_text.hpp"
#include "core/splitmix.hpp"
#include "draw/describe.hpp"
#include "draw/latex.hpp"
#include "draw/layout.hpp"
#include "draw/svg.hpp"
#include "draw/text_drawing.hpp"

namespace {

// Both numbers are repeated as literals elsewhere: program_text declares qubit[50] and bit[50],
// and compare prints both in its heading. Raising this one alone would make the generator index
// past the declared register.
constexpr int qubits = 50;
constexpr int gates = 20000;

// The seed is fixed, so every run measures the same text. Each gate consumes its draws in
// statement order, b included even when a one-qubit gate ignores it, so adding or moving a draw
// changes the whole program after that point.
std::string program_text() {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[50] q;\nbit[50] c;\n";
    std::uint64_t seed = 2024;
    const auto draw = [&](std::uint64_t n) { return vop::splitmix64_next(seed) % n; };
    const auto q = [](std::uint64_t i) { return "q[" + std::to_string(i) + "]"; };
    for (int g = 0; g < gates; ++g) {
        const std::uint64_t a = draw(qubits);
        // Drawing from 49 values and stepping over a gives a second qubit that differs from a,
        // with the other 49 equally likely. With a = 10, a draw of 9 stays 9 and a draw of 10
        // becomes 11.
        std::uint64_t b = draw(qubits - 1);
        if (b >= a) ++b;
        switch (draw(8)) {
            case 0: text += "h " + q(a) + ";\n"; break;
            case 1: text += "rz(" + std::to_string(draw(16)) + "*pi/8) " + q(a) + ";\n"; break;
            // The digits are not padded, so a draw of 7 writes 0.7, the same angle as a draw of 70
            // or 700.
            case 2: text += "rx(0." + std::to_string(draw(1000)) + ") " + q(a) + ";\n"; break;
            case 3: text += "t " + q(a) + ";\n"; break;
            case 4: text += "cx " + q(a) + ", " + q(b) + ";\n"; break;
            case 5: text += "cz " + q(a) + ", " + q(b) + ";\n"; break;
            case 6: text += "rzz(pi/4) " + q(a) + ", " + q(b) + ";\n"; break;
            default: {
                // The third qubit walks forward, wrapping at the end, until it is clear of both
                // others. With a = 49, b = 0 and a draw of 49 it goes to 0 and then to 1.
                std::uint64_t t = draw(qubits);
                while (t == a || t == b) t = (t + 1) % qubits;
                text += "ccx " + q(a) + ", " + q(b) + ", " + q(t) + ";\n";
            }
        }
    }
    return text + "c = measure q;\n";
}

const std::string& text() {
    static const std::string t = program_text();
    return t;
}

const vop::qasm::Program& program() {
    // Parsed once and shared by all the drawings, so their timings leave reading out. The
    // generator may only write gates that the reader accepts, since the result is dereferenced
    // directly.
    static const vop::qasm::Program p = *vop::program_from_qasm(text());
    return p;
}

std::size_t read_once() { return vop::program_from_qasm(text())->ops.size(); }
// Times both steps, computing the columns and writing them out as text.
std::size_t layout_once() {
    return vop::draw::circuit_layout_text(program().num_qubits, vop::draw::layout_columns(program())).size();
}
std::size_t svg_once() { return vop::draw::svg_picture(program()).size(); }
std::size_t latex_once() { return vop::draw::latex_picture(program()).size(); }
std::size_t text_once() { return vop::draw::draw_text(program(), 120).size(); }
std::size_t describe_once() { return vop::draw::describe_program(program()).size(); }

// The best of a few runs, in milliseconds.
double best_ms(const std::function<std::size_t()>& work) {
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(work());
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Building the program first also builds the text, which keeps generation out of the first timed
// reading.
void compare() {
    (void)program();
    const double reading = best_ms(read_once);
    std::printf("50 qubits, 20000 gates: reading %.2f ms\n", reading);
    const struct {
        const char* name;
        std::size_t (*work)();
    } drawings[] = {{"layout", layout_once}, {"svg", svg_once}, {"latex", latex_once},
                    {"text at width 120", text_once}, {"description", describe_once}};
    for (const auto& d : drawings) {
        // A ratio up to and including 1 passes: 30 ms against a reading of 40 ms prints 0.75 and
        // "within".
        const double ms = best_ms(d.work);
        std::printf("  %-18s %8.2f ms  (%.2f of the reading's %.2f ms: %s)\n", d.name, ms, ms / reading, reading,
                    ms <= reading ? "within" : "OVER");
    }
}

void BM_Reading(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(read_once());
}
void BM_Layout(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(layout_once());
}
void BM_Svg(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(svg_once());
}
void BM_Latex(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(latex_once());
}
void BM_Text120(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(text_once());
}
void BM_Description(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(describe_once());
}
BENCHMARK(BM_Reading)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Layout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Svg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Latex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text120)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Description)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Runs before the arguments are parsed, so the comparison is printed whatever benchmark filter
    // is given, and even when an unrecognized argument then ends the program with 1.
    compare();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
