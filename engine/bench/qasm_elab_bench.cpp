// Reading and elaborating a large program: one million `cx`/`h`/`rz` gate calls on 100 qubits,
// text to `Program`. The goal is under one second on one core and under 1 GiB. Reports the
// whole read and the elaboration alone, the heap the read holds at its peak and the process's
// largest resident size.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "qasm/elab.hpp"
#include "qasm/parse.hpp"

namespace {

using namespace vop::qasm;

std::string make_program(std::size_t calls) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[100] q;\n";
    text.reserve(calls * 18 + text.size());
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    char line[64];
    for (std::size_t i = 0; i < calls; ++i) {
        const std::uint64_t r = next();
        const unsigned a = static_cast<unsigned>(r % 100);
        const unsigned b = static_cast<unsigned>((a + 1 + (r >> 8) % 99) % 100);
        switch ((r >> 16) % 3) {
        case 0: std::snprintf(line, sizeof line, "h q[%u];\n", a); break;
        case 1: std::snprintf(line, sizeof line, "rz(%u.25) q[%u];\n", static_cast<unsigned>((r >> 24) % 8), a); break;
        default: std::snprintf(line, sizeof line, "cx q[%u], q[%u];\n", a, b); break;
        }
        text += line;
    }
    return text;
}

const std::string& program() {
    static const std::string text = make_program(1'000'000);
    return text;
}

std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void report_memory(benchmark::State& state, double held) {
    state.counters["held_MB"] = held / 1e6;
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::ifstream loadavg("/proc/loadavg");
    double one = 0;
    loadavg >> one;
    state.counters["load_1min"] = one;
}

// Text to Program through the front-end driver, beside the limits of 1 s and 1 GiB held.
void BM_ReadAndElaborate(benchmark::State& state) {
    const std::string& text = program();
    double held = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        auto elaborated = qasm_front_end(text, {});
        if (!elaborated) {
            state.SkipWithError(diagnostic_text(elaborated.diagnostic()).c_str());
            break;
        }
        held = static_cast<double>(heap_in_use() - before);
        benchmark::DoNotOptimize(elaborated->ops.data());
    }
    state.counters["gates"] = 1e6;
    state.counters["limit_s"] = 1;
    state.counters["limit_held_MB"] = 1073.741824;
    report_memory(state, held);
}
BENCHMARK(BM_ReadAndElaborate)->Unit(benchmark::kMillisecond)->Iterations(3);

// The elaborator alone, on the statements and tokens read once, as the front-end driver hands
// them over (the tokens that may name a physical qubit).
void BM_ElaborateOnly(benchmark::State& state) {
    const std::string& text = program();
    auto read = qasm_read_program(text);
    if (!read) {
        state.SkipWithError(diagnostic_text(read.diagnostic()).c_str());
        return;
    }
    const ParsedProgram& parsed = read->parsed;
    double held = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        auto elaborated = qasm_elaborate(text, read->physical_qubit_tokens, parsed.statements, parsed.version, {}, false);
        if (!elaborated) {
            state.SkipWithError(diagnostic_text(elaborated.diagnostic()).c_str());
            break;
        }
        held = static_cast<double>(heap_in_use() - before);
        benchmark::DoNotOptimize(elaborated->ops.data());
    }
    report_memory(state, held);
}
BENCHMARK(BM_ElaborateOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
