// Reading a large program: one million gate statements (about 18 MB) lexed and parsed.
// Reports bytes per second and the heap per source byte: held at the end of the read, and
// the peak while it runs (counted by this program's own operator new, aligned or not, and
// the arenas' own mapped blocks), beside the limits of
// 50 MB/s and 16 heap bytes per source byte on one core, with the load average of the run
// (pin it: taskset -c 7), and a census of the tree's nodes and their share of those bytes.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <type_traits>
#include <new>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/huge_pages.hpp"
#include "qasm/elab.hpp"
#include "qasm/parse.hpp"

namespace {

// Bytes live through operator new, and their peak since the last reset.
std::size_t g_live = 0;
std::size_t g_peak = 0;

void* counted_new(std::size_t bytes) {
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr) throw std::bad_alloc();
    g_live += malloc_usable_size(p);
    if (g_live > g_peak) g_peak = g_live;
    return p;
}

void counted_delete(void* p) noexcept {
    if (p == nullptr) return;
    g_live -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t bytes) { return counted_new(bytes); }
void* operator new[](std::size_t bytes) { return counted_new(bytes); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p); }

namespace {

void* counted_aligned_new(std::size_t bytes, std::align_val_t align) {
    void* p = std::aligned_alloc(static_cast<std::size_t>(align),
                                 (bytes + static_cast<std::size_t>(align) - 1) & ~(static_cast<std::size_t>(align) - 1));
    if (p == nullptr) throw std::bad_alloc();
    g_live += malloc_usable_size(p);
    if (g_live > g_peak) g_peak = g_live;
    return p;
}

}  // namespace

void* operator new(std::size_t bytes, std::align_val_t align) { return counted_aligned_new(bytes, align); }
void* operator new[](std::size_t bytes, std::align_val_t align) { return counted_aligned_new(bytes, align); }
void operator delete(void* p, std::align_val_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { counted_delete(p); }

namespace {

using namespace vop::qasm;

double load_average_1min() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

void report_limits(benchmark::State& state, std::size_t source_bytes, double held, double peak) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source_bytes));
    state.counters["source_MB"] = static_cast<double>(source_bytes) / 1e6;
    state.counters["heap_per_source_byte"] = held / static_cast<double>(source_bytes);
    state.counters["peak_per_source_byte"] = peak / static_cast<double>(source_bytes);
    state.counters["limit_per_byte"] = 16;
    state.counters["limit_MB_per_s"] = 50;
    state.counters["load_1min"] = load_average_1min();
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A deterministic mix of the statements that dominate real programs. `distinct`: a two-qubit
// gate's qubits made distinct, so that the program elaborates as well as reads.
std::string make_program(std::size_t statements, bool distinct = false) {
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
        unsigned b = static_cast<unsigned>((r >> 10) % 1024);
        if (distinct && b == a) b = (a + 1) % 1024;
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

const std::string& elaborated_program() {
    static const std::string text = make_program(1'000'000, true);
    return text;
}

std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + arena_mapped_bytes();
}

// Runs `read` (the text to what it reads, or a diagnostic) once an iteration and reports the
// heap held while what it read is alive, and the peak while it ran.
template <class Read>
void measure_read(benchmark::State& state, Read read) {
    const std::string& text = program();
    double held = 0;
    double peak = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        g_peak = g_live;
        const std::size_t counted_before = g_live;
        const std::size_t mapped_before = arena_mapped_bytes();
        auto tree = read(text);
        if (!tree) {
            state.SkipWithError(diagnostic_text(tree.diagnostic()).c_str());
            break;
        }
        held = static_cast<double>(heap_in_use() - before);
        // Arena blocks are mapped apart and only grow during a read: their bytes at its end
        // stand beside the counted peak.
        peak = static_cast<double>(g_peak - counted_before + arena_mapped_bytes() - mapped_before);
        benchmark::DoNotOptimize(&tree.value());
    }
    report_limits(state, text.size(), held, peak);
}

// The two-step read: every token first, then the tree, the token list released once the
// tree is made (the tree keeps views of the text, never of the tokens), so what is held is the
// tree alone. Its peak holds both: the list of every token alone takes about 22 bytes a source
// byte (a token every 1.8 bytes, 40 bytes each), which is why the front-end driver reads in
// windows instead. The first read of a process also pays the machine's first touch of the
// pages it maps, several times the read itself on a virtual machine: one read warms up first,
// so the figure is the read's own.
void BM_LexAndParse(benchmark::State& state) {
    std::size_t tokens_bytes = 0;
    const auto read = [&tokens_bytes](const std::string& text) -> QasmResult<ParsedProgram> {
        auto tokens = qasm_lex(text);
        if (!tokens) return std::move(tokens).take_diagnostic();
        tokens_bytes = tokens->capacity() * sizeof(Token);
        return qasm_parse_program(text, tokens.value());
    };
    const auto warm = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(read(program()).ok());
    state.counters["warm_up_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - warm).count();
    measure_read(state, read);
    state.counters["tokens_per_source_byte"] =
        static_cast<double>(tokens_bytes) / static_cast<double>(program().size());
}
BENCHMARK(BM_LexAndParse)->Unit(benchmark::kMillisecond)->Iterations(3);

// The front-end driver's read: lexing and parsing in one pass over windows of tokens.
void BM_StreamedRead(benchmark::State& state) {
    measure_read(state, [](const std::string& text) { return qasm_read_program(text); });
}
BENCHMARK(BM_StreamedRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// The read a Clifford job's run takes (qasm_stream_program): a stretch of statements at a time
// lexed, parsed and elaborated, its gates handed on and dropped, so that nothing the size of
// the program is ever held. Its peak per source byte beside the same limits; "gates" counts
// what was handed on.
void BM_StreamedIntoGates(benchmark::State& state) {
    const std::string& text = elaborated_program();
    double held = 0;
    double peak = 0;
    std::uint64_t gates = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        g_peak = g_live;
        const std::size_t counted_before = g_live;
        const std::size_t mapped_before = arena_mapped_bytes();
        std::size_t arena_most = 0;
        gates = 0;
        auto read = qasm_stream_program(text, {}, [&](std::span<const Op> ops, std::uint32_t) {
            gates += ops.size();
            arena_most = std::max(arena_most, arena_mapped_bytes() - mapped_before);
            return true;
        });
        if (!read) {
            state.SkipWithError("the generated program does not stream");
            break;
        }
        held = static_cast<double>(heap_in_use() - before);
        peak = static_cast<double>(g_peak - counted_before + arena_most);
        benchmark::DoNotOptimize(&read->program);
    }
    report_limits(state, text.size(), held, peak);
    state.counters["gates"] = static_cast<double>(gates);
}
BENCHMARK(BM_StreamedIntoGates)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the read tree holds: its nodes by kind and their bytes, each per source byte, beside
// the arena's whole. Every expression node carries a kind, a span of four 32-bit positions and
// a payload of at most 16 bytes, so the nodes alone bound the tree from below.
struct Census {
    std::size_t statements = 0;
    std::size_t expressions = 0;
};

void count(const Expression& e, Census& census);

void count_all(std::span<const Expression> items, Census& census) {
    for (const Expression& item : items) count(item, census);
}

void count(const Expression& e, Census& census) {
    ++census.expressions;
    std::visit(
        [&census](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, Expression::Index>) {
                count_all(p.base_and_items, census);
            } else if constexpr (std::is_same_v<P, Expression::Binary>) {
                count(p.left(), census);
                count(p.right(), census);
            } else if constexpr (std::is_same_v<P, Expression::Unary>) {
                count(p.operand(), census);
            } else if constexpr (std::is_same_v<P, Expression::Call>) {
                count_all(p.arguments(), census);
            } else if constexpr (std::is_same_v<P, Expression::OperatorChain>) {
                count(p.first(), census);
                for (const ChainPair& pair : p.rest()) count(pair.operand, census);
            }
        },
        e.payload);
}

void BM_TreeCensus(benchmark::State& state) {
    const std::string& text = program();
    Census census;
    std::size_t arena_bytes = 0;
    for (auto _ : state) {
        const std::size_t mapped_before = arena_mapped_bytes();
        auto read = qasm_read_program(text);
        if (!read) {
            state.SkipWithError(diagnostic_text(read.diagnostic()).c_str());
            return;
        }
        arena_bytes = arena_mapped_bytes() - mapped_before;
        census = Census{};
        for (const Statement& statement : read->parsed.statements) {
            ++census.statements;
            if (const auto* call = std::get_if<Statement::GateCall>(&statement.payload)) {
                count_all(call->parameters, census);
                count_all(call->operands, census);
                for (const GateModifier& modifier : call->modifiers()) {
                    if (modifier.count()) count(*modifier.count(), census);
                    if (modifier.exponent()) count(*modifier.exponent(), census);
                }
                if (call->designator()) count(*call->designator(), census);
            }
        }
    }
    const double bytes = static_cast<double>(text.size());
    state.counters["expressions_per_statement"] =
        static_cast<double>(census.expressions) / static_cast<double>(census.statements);
    state.counters["expression_bytes_per_source_byte"] =
        static_cast<double>(census.expressions * sizeof(Expression)) / bytes;
    state.counters["statement_bytes_per_source_byte"] =
        static_cast<double>(census.statements * sizeof(Statement)) / bytes;
    state.counters["arena_bytes_per_source_byte"] = static_cast<double>(arena_bytes) / bytes;
    state.counters["limit_per_byte"] = 16;
}
BENCHMARK(BM_TreeCensus)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LexOnly(benchmark::State& state) {
    const std::string& text = program();
    for (auto _ : state) {
        auto tokens = qasm_lex(text);
        benchmark::DoNotOptimize(tokens.ok());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["limit_MB_per_s"] = 200;
    state.counters["load_1min"] = load_average_1min();
}
BENCHMARK(BM_LexOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// The lexer alone as the streamed read drives it: windows of 4096 tokens into one reused
// list, so no token lands on a fresh page.
void BM_LexWindows(benchmark::State& state) {
    const std::string& text = program();
    std::vector<Token> window;
    std::size_t tokens = 0;
    for (auto _ : state) {
        QasmTokenStream stream(text);
        tokens = 0;
        while (!stream.finished()) {
            window.clear();
            if (auto read = stream.fill(window, 4096); !read) {
                state.SkipWithError(diagnostic_text(read.diagnostic()).c_str());
                return;
            }
            tokens += window.size();
        }
        benchmark::DoNotOptimize(window.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["limit_MB_per_s"] = 200;
    state.counters["load_1min"] = load_average_1min();
}
BENCHMARK(BM_LexWindows)->Unit(benchmark::kMillisecond)->Iterations(5);

// What bounds BM_LexOnly: its list of every token (about 22 bytes a source byte) on fresh
// pages, sized and advised as qasm_lex does, and written once by memset, with no byte lexed.
void BM_TokenListFloor(benchmark::State& state) {
    const std::string& text = program();
    const auto lexed = qasm_lex(text);
    if (!lexed) {
        state.SkipWithError("the generated program does not lex");
        return;
    }
    const std::size_t bytes = (lexed->size() + 16) * sizeof(Token);
    for (auto _ : state) {
        std::vector<Token> tokens;
        tokens.reserve(bytes / sizeof(Token));
        vop::advise_huge_pages(tokens.data(), bytes);
        std::memset(static_cast<void*>(tokens.data()), 0, bytes);
        benchmark::DoNotOptimize(tokens.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["list_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["load_1min"] = load_average_1min();
}
BENCHMARK(BM_TokenListFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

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
