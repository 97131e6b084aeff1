// Instantiating a program whose nested loops write out n·n/10 gate calls (100,000 at n =
// 1000, about a million tokens): lexing, unrolling and rendering together, and the size of
// the text written. And the refusal of `if` blocks nested past the reader's bound, which must
// come well under a second at any depth (it once wrote indentation growing as the square).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "qasm/unroll.hpp"

namespace {

using namespace vop::qasm;

const char* const kProgram =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput int n;\nconst int m = n / 10;\nqubit[n] q;\n"
    "for int i in [0:n - 1] {\n  for int j in [0:m - 1] {\n    if (i % 2 == 0) rz(i * j) q[i];\n"
    "    else cx q[i], q[(i + j + 1) % n];\n  }\n}\n";

void BM_Instantiate(benchmark::State& state) {
    const ProgramInputs inputs{{"n", state.range(0)}};
    std::size_t size = 0;
    for (auto _ : state) {
        auto text = qasm_instantiate(kProgram, inputs);
        if (!text) {
            state.SkipWithError(text.error().c_str());
            return;
        }
        size = text->size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["text_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Instantiate)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RefuseNestedIfs(benchmark::State& state) {
    std::string program = "bit c; qubit q;\n";
    for (std::int64_t i = 0; i < state.range(0); ++i) program += "if (c) {\n";
    program += "x q[0];\n";
    for (std::int64_t i = 0; i < state.range(0); ++i) program += "}\n";
    for (auto _ : state) {
        auto text = qasm_instantiate(program, {});
        if (text) {
            state.SkipWithError("written out, not refused");
            return;
        }
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel("limit: 1000 ms");
}
BENCHMARK(BM_RefuseNestedIfs)->Arg(65)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
