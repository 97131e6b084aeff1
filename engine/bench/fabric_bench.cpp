// The partitioned state vector beside the plain run: the same circuit of random one- to
// three-qubit gates at 18 to 22 qubits, split over 2 and 4 processor partitions. The cost of a
// partitioned run over the plain one is its exchanges and its single-threaded blocks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sim/fabric/run.hpp"
#include "sim/fabric/sv64.hpp"
#include "sim/statevector/state.hpp"

namespace {

std::vector<vop::SvOp> circuit(std::uint32_t n) {
    std::uint64_t s = 0x9e3779b97f4a7c15ull;
    const auto next = [&] {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return s >> 11;
    };
    std::vector<vop::SvOp> ops;
    for (std::uint32_t layer = 0; layer < 4; ++layer) {
        for (std::uint32_t q = 0; q + 1 < n; q += 2) {
            vop::SvOp op{{q, (q + 1 + static_cast<std::uint32_t>(next() % (n - q - 1))) % n}, std::vector<vop::SvComplex>(16)};
            if (op.qubits[0] == op.qubits[1]) op.qubits[1] = q + 1;
            for (auto& c : op.matrix) c = {static_cast<double>(next() % 1000) / 2000.0, static_cast<double>(next() % 1000) / 2000.0};
            ops.push_back(op);
        }
    }
    return ops;
}

void BM_PlainRun(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const auto ops = circuit(n);
    for (auto _ : state) {
        auto run = vop::run_on_cpu(n, ops, 3);
        benchmark::DoNotOptimize(run);
    }
}

void BM_PartitionedRun(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const auto ops = circuit(n);
    const auto launches = vop::build_launches(n, ops, 3).launches;
    const std::vector<const vop::FabricMember*> partitions(static_cast<std::size_t>(state.range(1)), nullptr);
    for (auto _ : state) {
        auto run = vop::run_partitioned(n, launches, partitions);
        benchmark::DoNotOptimize(run);
    }
}

BENCHMARK(BM_PlainRun)->Arg(18)->Arg(20)->Arg(22)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartitionedRun)->Args({18, 2})->Args({18, 4})->Args({20, 2})->Args({20, 4})->Args({22, 2})->Args({22, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
