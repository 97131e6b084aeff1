// Program forms and the bit-exact state: one gate pass over a fixed-point state of 16 to 24
// qubits (each gate visits only the pairs it touches), a controlled-gate lowering near the
// gate limit, and a dyadic circuit of a QFT.
#include <benchmark/benchmark.h>

#include <vector>

#include "forms/dyadic.hpp"
#include "forms/sv_ops.hpp"
#include "sim/exact/bitexact.hpp"

namespace {

void BM_ExactGate(benchmark::State& state) {
    const auto n = static_cast<std::uint8_t>(state.range(0));
    const auto gate = static_cast<vop::CompactGate>(state.range(1));
    // The vector holds 2^n amplitudes, 16,777,216 at n = 24. It is filled once, so each iteration
    // applies the gate to the state the previous one left.
    std::vector<vop::ExactAmplitude> amplitudes(std::uint64_t{1} << n, vop::ExactAmplitude{759250125, 3});
    // The gate acts on the middle qubit, 12 of 24, and only P gets a nonzero phase field.
    const vop::CompactOp op{{}, gate == vop::CompactGate::P ? std::uint16_t{7} : std::uint16_t{0}, gate,
                            static_cast<std::uint8_t>(n / 2)};
    for (auto _ : state) {
        auto fault = vop::exact_apply_gate(amplitudes, n, op, true);
        benchmark::DoNotOptimize(fault);
        benchmark::ClobberMemory();
    }
    // One item is one amplitude, so the reported rate can be compared across state sizes.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(amplitudes.size()));
}
BENCHMARK(BM_ExactGate)
    ->ArgsProduct({{16, 20, 24}, {static_cast<int>(vop::CompactGate::H), static_cast<int>(vop::CompactGate::X),
                                  static_cast<int>(vop::CompactGate::P)}})
    ->Unit(benchmark::kMicrosecond);

void BM_LowerWholeGates(benchmark::State& state) {
    vop::qasm::Program program;
    program.num_qubits = 17;
    std::vector<std::uint32_t> qubits;
    for (std::uint32_t q = 0; q < 17; ++q) qubits.push_back(q);
    // Seven equal X operations, each over all 17 qubits. The program is built before the loop, so
    // only lowered() is timed.
    program.ops.assign(7, vop::qasm::Op{vop::qasm::GateKind::X, qubits, {}});
    for (auto _ : state) {
        auto lowered = program.lowered();
        benchmark::DoNotOptimize(lowered);
    }
}
BENCHMARK(BM_LowerWholeGates)->Unit(benchmark::kMillisecond);

void BM_DyadicQft(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    vop::qasm::Program program;
    program.num_qubits = n;
    for (std::uint32_t i = 0; i < n; ++i) {
        program.ops.push_back({vop::qasm::GateKind::H, {i}, {}});
        for (std::uint32_t j = i + 1; j < n; ++j) {
            // The angle halves with each step of distance: pi/2 for neighbours, pi/8 at distance
            // 3. With n at most 32 the shift stays below 64. For n = 16 the program has 16 H and
            // 120 Cp gates, for n = 32 it has 32 and 496.
            const double angle = 3.141592653589793 / static_cast<double>(std::uint64_t{1} << (j - i));
            program.ops.push_back({vop::qasm::GateKind::Cp, {j, i}, {angle}});
        }
    }
    for (auto _ : state) {
        auto circuit = vop::qasm::dyadic_circuit(program, false);
        benchmark::DoNotOptimize(circuit);
    }
}
BENCHMARK(BM_DyadicQft)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
