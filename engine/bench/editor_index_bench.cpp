// The editor's index of a program of about 200 KiB, as the editor rebuilds it while the user
// types. Goal: at least 3 MB/s on one core, so that a program of 30 KB is indexed within the
// 10 ms of a keystroke; fresh memory's first touches are most of the cost.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/index.hpp"

namespace {

std::string program() {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[32] q;\nbit[32] c;\n";
    text += "gate layer(a, b) x, y {\n  rz(a) x;\n  cx x, y;\n  ry(b) y; // entangle\n}\n";
    for (int i = 0; text.size() < 200 * 1024; ++i) {
        const std::string n = std::to_string(i);
        text += "for int i" + n + " in [0:3] {\n  layer(0.1 * i" + n + ", pi / 4) q[i" + n + "], q[i" + n + " + 1];\n";
        text += "  ctrl @ x q[0], q[" + std::to_string(i % 32) + "];\n}\n";
        text += "c[" + std::to_string(i % 32) + "] = measure q[" + std::to_string(i % 32) + "];\n";
    }
    return text;
}

void BM_EditorIndex(benchmark::State& state) {
    const std::string text = program();
    for (auto _ : state) {
        auto index = vop::editor::editor_index(text);
        benchmark::DoNotOptimize(index);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EditorIndex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
