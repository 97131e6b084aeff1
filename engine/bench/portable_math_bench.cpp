// Throughput of the engine's own elementary functions and of the Hermitian eigensystem.
#include <benchmark/benchmark.h>

#include <complex>
#include <cstdint>
#include <vector>

#include "core/linalg.hpp"
#include "core/portable_math.hpp"

namespace {

std::vector<double> arguments(double scale) {
    std::vector<double> xs(4096);
    // The seed is fixed, so every run measures the same 4096 inputs and timings can be compared
    // between builds.
    std::uint64_t state = 42;
    for (double& x : xs) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the top 53 bits, which a double holds exactly, so the product lies in
        // [0, 1) and x in [-scale/2, scale/2). A scale of 100 gives [-50, 50).
        x = (static_cast<double>(state >> 11) * 0x1p-53 - 0.5) * scale;
    }
    return xs;
}

template <class F>
void run(benchmark::State& state, double scale, F f) {
    const auto xs = arguments(scale);
    for (auto _ : state) {
        // Without DoNotOptimize the compiler could drop calls whose results go unused.
        for (double x : xs) benchmark::DoNotOptimize(f(x));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(xs.size()));
}

void BM_exp(benchmark::State& s) { run(s, 100.0, vop::portable_exp); }
void BM_sincos(benchmark::State& s) { run(s, 100.0, vop::portable_sincos); }
void BM_atan(benchmark::State& s) { run(s, 10.0, vop::portable_atan); }
void BM_atan2(benchmark::State& s) { run(s, 10.0, [](double x) { return vop::portable_atan2(x, 0.75); }); }
// Negative arguments are folded to their magnitude, because the real logarithm has no value below
// zero.
void BM_log(benchmark::State& s) { run(s, 1000.0, [](double x) { return vop::portable_log(x < 0 ? -x : x); }); }
void BM_pow(benchmark::State& s) { run(s, 10.0, [](double x) { return vop::portable_pow(x < 0 ? -x : x, 2.5); }); }

void BM_hermitian_eigensystem(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<std::complex<double>> a(n * n);
    // The real part is symmetric in i and j and the imaginary part changes sign across a real
    // diagonal, which makes the matrix Hermitian: a[0][1] is 0.5+0.25i and a[1][0] is 0.5-0.25i.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            a[i * n + j] = i == j ? std::complex<double>(double(i), 0) : std::complex<double>(1.0 / (1.0 + i + j), i < j ? 0.25 : -0.25);
    for (auto _ : state) benchmark::DoNotOptimize(vop::hermitian_eigensystem(a, n));
}

}  // namespace

BENCHMARK(BM_exp);
BENCHMARK(BM_sincos);
BENCHMARK(BM_atan);
BENCHMARK(BM_atan2);
BENCHMARK(BM_log);
BENCHMARK(BM_pow);
BENCHMARK(BM_hermitian_eigensystem)->Arg(4)->Arg(16)->Arg(64);

BENCHMARK_MAIN();
