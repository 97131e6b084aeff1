// Reading a large program: one million gate statements (about 20 MB) lexed and parsed.
// Reports bytes per second and the heap held at the end of the read (tokens and tree
// together, the read's peak) per source byte.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "qasm/parse.hpp"

namespace {

using namespace vop::qasm;

// A deterministic mix of the statements that dominate real programs.
std::string make_program(std::size_t statements) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1024] q;\n";
    text.reserve(statements * 21 + text.size());
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    char line[96];
    for (std::size_t i = 0; i < statements; ++i) {
        const std::uint64_t r = next();
        const unsigned a = static_cast<unsigned>(r % 1024);
        const unsigned b = static_cast<unsigned>((r >> 10) % 1024);
        switch ((r >> 20) % 8) {
        case 0: std::snprintf(line, sizeof line, "h q[%u];\n", a); break;
        case 1: std::snprintf(line, sizeof line, "x q[%u];\n", a); break;
        case 2: std::snprintf(line, sizeof line, "rz(%u.125) q[%u];\n", b % 8, a); break;
        case 3: std::snprintf(line, sizeof line, "rx(pi / %u) q[%u];\n", b % 16 + 1, a); break;
        case 4: std::snprintf(line, sizeof line, "ctrl @ x q[%u], q[%u];\n", a, b); break;
        case 5: std::snprintf(line, sizeof line, "u3(0.1, 0.2, 0.3) q[%u];\n", a); break;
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

void BM_LexAndParse(benchmark::State& state) {
    const std::string& text = program();
    double held = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        auto tokens = qasm_lex(text);
        if (!tokens) {
            state.SkipWithError(diagnostic_text(tokens.diagnostic()).c_str());
            break;
        }
        auto parsed = qasm_parse_program(text, tokens.value());
        if (!parsed) {
            state.SkipWithError(diagnostic_text(parsed.diagnostic()).c_str());
            break;
        }
        held = static_cast<double>(heap_in_use() - before);
        benchmark::DoNotOptimize(parsed->statements.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["source_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["heap_per_source_byte"] = held / static_cast<double>(text.size());
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_LexAndParse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LexOnly(benchmark::State& state) {
    const std::string& text = program();
    for (auto _ : state) {
        auto tokens = qasm_lex(text);
        benchmark::DoNotOptimize(tokens.ok());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LexOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParseOnly(benchmark::State& state) {
    const std::string& text = program();
    auto tokens = qasm_lex(text);
    if (!tokens) {
        state.SkipWithError("the generated program does not lex");
        return;
    }
    for (auto _ : state) {
        auto parsed = qasm_parse_program(text, tokens.value());
        benchmark::DoNotOptimize(parsed.ok());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
