// The verify command over a sealed run document of about 1 MiB (two readings, the receipt's
// canonical digest and the number walks), and sealing the same result.
// Goal: verify at least 20 MB/s on one core; sealing at least 100 MB/s.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "job/seal.hpp"
#include "job/verify.hpp"

namespace {

using vop::Json;

// The seed is 32 equal bytes, so each run of the benchmark signs with the same key.
vop::SigningKey bench_key() {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(11);
    return vop::signing_key_from_seed(seed);
}

Json large_result() {
    Json counts = Json::object();
    for (std::uint32_t i = 0; i < 32768; ++i) {
        std::string key(16, '0');
        // The multiplier is odd, so the low 16 bits of the product differ for each i below 65536
        // and no key overwrites another. Bit 0 goes to the last character: i = 1 gives
        // 0111100110110001.
        for (int b = 0; b < 16; ++b) key[15 - b] = ((i * 2654435761u) >> b) & 1 ? '1' : '0';
        counts[key] = i % 1000 + 1;
    }
    Json result = Json::object();
    result["counts"] = std::move(counts);
    result["accuracy"] = Json::object({{"class", "exact"}});
    return result;
}

const Json& request() {
    // Parsed on the first call and then shared by reference, so the sealing loop pays for the
    // parse at most once.
    static const Json r = Json::parse(R"({"qasm":"OPENQASM 3; qubit[16] q; h q;","shots":1000000,"seed":7})");
    return r;
}

void BM_SealJobResult(benchmark::State& state) {
    const Json result = large_result();
    const vop::SigningKey key = bench_key();
    const vop::SealPlan plan{"statevector", "small", 1 << 20, 1 << 16};
    for (auto _ : state) {
        auto sealed = vop::seal_job_result(request(), plan, result, key, vop::unmetered_energy());
        benchmark::DoNotOptimize(sealed);
    }
    // The rate counts the bytes of the unsealed result alone, without the request or what sealing
    // adds. This dump runs after the timed loop.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * result.dump().size()));
}
BENCHMARK(BM_SealJobResult)->Unit(benchmark::kMillisecond);

void BM_VerifyCommand(benchmark::State& state) {
    const vop::SealPlan plan{"statevector", "small", 1 << 20, 1 << 16};
    const Json sealed = vop::seal_job_result(request(), plan, large_result(), bench_key(), vop::unmetered_energy()).value();
    const std::string text = sealed.dump();
    for (auto _ : state) {
        // The command takes text, so reading the JSON is part of the measured time. The sealing
        // above is not.
        Json answer = vop::verify_command(text);
        // A document that fails to verify marks the benchmark as an error, so no speed is reported
        // for a refusal.
        if (answer["valid"] != true) state.SkipWithError("the document did not verify");
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_VerifyCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
