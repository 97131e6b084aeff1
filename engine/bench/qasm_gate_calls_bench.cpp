// Elaborating gate calls: one million `cx`/`h`/`rz` calls on 100 qubits, read once, then
// elaborated over and over. Reports gate calls per second and the heap the elaborated program
// holds; the whole road (lex, parse, elaborate) is measured beside it.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "qasm/elab.hpp"
#include "qasm/parse.hpp"

namespace {

using namespace vop::qasm;

std::string make_program(std::size_t calls) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[100] q;\n";
    // The longest line, a cx on two two-digit qubits, takes 17 characters, so 20 per call keeps
    // the string from reallocating as it grows.
    text.reserve(calls * 20 + text.size());
    // A xorshift state must not be zero, or it would stay zero for good. The fixed seed makes the
    // program the same in every run.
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
        // The offset added to a lies between 1 and 99, so b never equals a and no cx names one
        // qubit twice. With a = 99 and an offset of 1, b wraps to 0.
        const unsigned b = static_cast<unsigned>((a + 1 + (r >> 8) % 99) % 100);
        switch (i % 3) {
        case 0: std::snprintf(line, sizeof line, "cx q[%u], q[%u];\n", a, b); break;
        case 1: std::snprintf(line, sizeof line, "h q[%u];\n", a); break;
        default: std::snprintf(line, sizeof line, "rz(%u.25) q[%u];\n", b % 7, a); break;
        }
        text += line;
    }
    return text;
}

constexpr std::size_t calls = 1'000'000;

// The text is built on the first call and then shared by both benchmarks.
const std::string& program() {
    static const std::string text = make_program(calls);
    return text;
}

std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps directly are counted in hblkhd and not in uordblks, so both
    // are needed.
    return info.uordblks + info.hblkhd;
}

void BM_ElaborateGateCalls(benchmark::State& state) {
    const std::string& text = program();
    auto tokens = qasm_lex(text);
    if (!tokens) {
        state.SkipWithError(tokens.diagnostic().message.c_str());
        return;
    }
    auto parsed = qasm_parse_program(text, *tokens);
    if (!parsed) {
        state.SkipWithError(parsed.diagnostic().message.c_str());
        return;
    }
    std::size_t held = 0;
    for (auto _ : state) {
        // The heap is read with the clock stopped, because walking the allocator's state is not
        // elaboration.
        state.PauseTiming();
        const std::size_t before = heap_in_use();
        state.ResumeTiming();
        auto elaborated = qasm_elaborate(text, *tokens, parsed->statements, parsed->version, {}, false);
        state.PauseTiming();
        if (!elaborated) {
            state.SkipWithError(elaborated.diagnostic().message.c_str());
            return;
        }
        // Taken while the elaborated program is still alive, so the difference is what it holds.
        // Each iteration overwrites it and the last one is reported.
        held = heap_in_use() - before;
        benchmark::DoNotOptimize(elaborated->ops.data());
        {
            // Freeing the program is not elaboration.
            auto dropped = std::move(elaborated);
        }
        // The clock must be running again when the loop ends its iteration, since the library
        // stops it itself after the last one.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * calls));
    state.counters["program_MiB"] = static_cast<double>(held) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ElaborateGateCalls)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadAndElaborate(benchmark::State& state) {
    const std::string& text = program();
    for (auto _ : state) {
        // Unlike the benchmark above, the result is freed at the end of each iteration with the
        // clock running, so this time includes its destruction.
        auto read = qasm_front_end(text, {});
        if (!read) {
            state.SkipWithError(read.diagnostic().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(read->ops.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * calls));
}
BENCHMARK(BM_ReadAndElaborate)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
