// Gates under controls and modifiers: the Gray-code lowering of X under 4 to 16 controls, the
// gate count that programs are checked with before lowering (constant time), and whole
// programs whose modifiers the elaborator writes in standard gates.
#include <benchmark/benchmark.h>

#include <numeric>
#include <string>
#include <vector>

#include "qasm/controls.hpp"
#include "qasm/elab.hpp"

namespace {

void BM_DecomposeControlledX(benchmark::State& state) {
    const auto k = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::uint32_t> controls(k);
    std::iota(controls.begin(), controls.end(), 0u);
    std::size_t gates = 0;
    for (auto _ : state) {
        vop::qasm::OpListSink sink;
        auto done = vop::qasm::decompose_controlled_gate(sink, vop::qasm::GateKind::X, {}, controls, k);
        benchmark::DoNotOptimize(done);
        gates = sink.ops.size();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(gates));
}
BENCHMARK(BM_DecomposeControlledX)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_ControlledGateCount(benchmark::State& state) {
    const double angles[] = {0.1, 0.2, 0.3};
    std::uint64_t k = 1;
    for (auto _ : state) {
        auto count = vop::qasm::controlled_gate_count(vop::qasm::GateKind::U, angles, k);
        benchmark::DoNotOptimize(count);
        k = k % 200 + 1;
    }
}
BENCHMARK(BM_ControlledGateCount);

// 256 calls of each modifier form on 8 qubits.
std::string modifier_program() {
    std::string text = "OPENQASM 3.0;\nqubit[8] q;\n";
    for (int i = 0; i < 256; ++i) {
        text += "ctrl(4) @ rz(0.1) q[0], q[1], q[2], q[3], q[4];\n";
        text += "negctrl @ ctrl @ h q[5], q[6], q[7];\n";
        text += "inv @ pow(3) @ t q[1];\n";
        text += "pow(0.5) @ cx q[2], q[3];\n";
    }
    return text;
}

void BM_ElaborateModifiers(benchmark::State& state) {
    const std::string text = modifier_program();
    for (auto _ : state) {
        auto program = vop::qasm::qasm_front_end(text, {});
        benchmark::DoNotOptimize(program);
    }
}
BENCHMARK(BM_ElaborateModifiers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
