// Stabiliser simulation throughput: tableau gates at 1,000, 8,000 and 32,768 qubits; noiseless
// counts of a 1,000-qubit GHZ state; Pauli-frame sampling of a 1,000-qubit random Clifford circuit
// of 10,000 gates under depolarizing noise. The frame runs use one thread, so their rates are per
// core (shot-gates per second: shots times gates over the wall time).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sim/frame/frame.hpp"
#include "sim/tableau/tableau.hpp"
#include "core/splitmix.hpp"

namespace {

using vop::CliffordGate;
using vop::CliffordOp;

std::vector<CliffordGate> random_gates(std::uint32_t n, std::size_t count, std::uint64_t seed) {
    std::vector<CliffordGate> gates;
    gates.reserve(count);
    std::uint64_t s = seed;
    for (std::size_t i = 0; i < count; ++i) {
        const auto op = static_cast<CliffordOp>(vop::splitmix64_next(s) % 12);
        const auto a = static_cast<std::uint32_t>(vop::splitmix64_next(s) % n);
        const auto b = (a + 1 + static_cast<std::uint32_t>(vop::splitmix64_next(s) % (n - 1))) % n;
        gates.push_back({op, a, b});
    }
    return gates;
}

// Gates a second on a tableau of range(0) qubits, a random mix of all twelve kinds.
void BM_tableau_gates(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    vop::Tableau t = vop::new_tableau(n).value();
    const std::vector<CliffordGate> gates = random_gates(n, 4096, 7);
    for (auto _ : state) {
        for (const CliffordGate& g : gates) benchmark::DoNotOptimize(vop::tableau_apply(t, g));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(gates.size()));
}
BENCHMARK(BM_tableau_gates)->Arg(1000)->Arg(8000)->Arg(32768)->Unit(benchmark::kMicrosecond);

// 100,000 noiseless shots of a 1,000-qubit GHZ state measured on every qubit.
void BM_ghz_counts(benchmark::State& state) {
    const std::uint32_t n = 1000;
    std::vector<vop::NoisyStep> steps = {vop::noisy_gate({CliffordOp::H, 0, 0})};
    for (std::uint32_t q = 1; q < n; ++q) steps.push_back(vop::noisy_gate({CliffordOp::Cx, q - 1, q}));
    std::vector<std::uint32_t> measured(n);
    for (std::uint32_t q = 0; q < n; ++q) measured[q] = q;
    const std::uint64_t shots = 100000;
    for (auto _ : state) {
        auto counts = vop::stabilizer_sample_batches(n, steps, measured, 0.0, shots, 1, 1);
        if (!counts.ok() || counts->size() != 2) state.SkipWithError("the GHZ counts are not two outcomes");
        benchmark::DoNotOptimize(counts);
    }
    state.counters["shots/s"] = benchmark::Counter(static_cast<double>(shots), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ghz_counts)->Unit(benchmark::kMillisecond);

// 100,000 shots of 10,000 random Clifford gates on 1,000 qubits, each gate followed by
// depolarizing noise at 0.001 on its qubits, measured on every qubit.
void BM_noisy_frames(benchmark::State& state) {
    const std::uint32_t n = 1000;
    std::vector<vop::NoisyStep> steps;
    for (const CliffordGate& g : random_gates(n, 10000, 11)) {
        steps.push_back(vop::noisy_gate(g));
        if (g.op >= CliffordOp::Cx) {
            steps.push_back(vop::noisy_depolarizing_2q(g.qubit, g.second, 0.001));
        } else {
            steps.push_back(vop::noisy_depolarizing_1q(g.qubit, 0.001));
        }
    }
    std::vector<std::uint32_t> measured(n);
    for (std::uint32_t q = 0; q < n; ++q) measured[q] = q;
    const std::uint64_t shots = 100000;
    for (auto _ : state) {
        auto counts = vop::stabilizer_sample_batches(n, steps, measured, 0.0, shots, 1, 1);
        if (!counts.ok()) state.SkipWithError("the noisy run failed");
        benchmark::DoNotOptimize(counts);
    }
    state.counters["shot-gates/s"] =
        benchmark::Counter(static_cast<double>(shots) * 10000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_noisy_frames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
