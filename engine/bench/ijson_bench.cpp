// Reading speed of the strict JSON reader over a stored job document of about 1 MiB.
// Goal: at least 150 MB/s on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "json/ijson.hpp"
#include "core/utf8.hpp"

namespace {

// The state moves on by a constant and the result is a mix of it, so a given starting state always
// yields the same sequence. Callers share one state by reference, and each call changes what later
// calls return.
std::uint64_t next(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// One draw supplies up to 16 digits, lowest four bits first, so 64 digits take four draws and 128
// take eight.
std::string hex(std::uint64_t& state, int digits) {
    static const char* d = "0123456789abcdef";
    std::string out;
    while (static_cast<int>(out.size()) < digits) {
        std::uint64_t v = next(state);
        for (int i = 0; i < 16 && static_cast<int>(out.size()) < digits; ++i, v >>= 4) out += d[v & 15];
    }
    return out;
}

// A sealed run document as the desktop stores it: request with its program, counts keyed by
// outcome, amplitudes as bit patterns, per-qubit figures, refusal records and the receipt.
std::string job_document(std::size_t target_bytes) {
    std::uint64_t s = 42;
    // In a raw string \n stays a backslash and an n, which is the JSON escape for a line break.
    // The loop below writes \\n in ordinary strings for the same result; a real line break would
    // not be allowed inside a JSON string.
    std::string doc = R"({"status":"done","method":"statevector","why":"the program has 20 qubits and fits in memory",)"
                      R"("estimate":{"memory_bytes":16777216,"work":4194304},"request":{"format":"vop.rodavar.job/1",)"
                      R"("program":"OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[20] q;\nbit[20] c;\n)";
    for (int i = 0; i < 200; ++i) {
        doc += "h q[" + std::to_string(i % 20) + "];\\ncx q[" + std::to_string(i % 20) + "], q[" +
               std::to_string((i + 1) % 20) + "];\\nrz(0." + std::to_string(next(s) % 100000) + ") q[" +
               std::to_string(i % 20) + "];\\n";
    }
    // The label holds characters of two and three UTF-8 bytes, so the document is not pure ASCII
    // and takes the reader and the UTF-8 check off their simplest input.
    doc += R"(c = measure q;\n","shots":100000,"seed":1234567890123,"method":"auto","label":"Étude für Qubits – Bell ✓"},)";
    doc += R"("result":{"format":"vop.rodavar.job-result/1","qubits":20,"counts":{)";
    for (int i = 0; i < 3000; ++i) {
        if (i) doc += ',';
        std::string key;
        // The multiplier is odd, so multiplying modulo 2^20 maps different i below 2^20 to
        // different values, and no outcome key repeats within the object. For i = 1 the value is
        // 0x779B1; the key is written lowest bit first and starts with 10001101.
        const std::uint64_t v = (static_cast<std::uint64_t>(i) * 0x9E3779B1u) & 0xFFFFF;  // distinct
        for (int b = 0; b < 20; ++b) key += (v >> b & 1) ? '1' : '0';
        doc += "\"" + key + "\":" + std::to_string(next(s) % 5000);
    }
    doc += R"(},"marginals":[)";
    for (int q = 0; q < 20; ++q) {
        if (q) doc += ',';
        doc += R"({"qubit":)" + std::to_string(q) + R"(,"p1":0.)" + std::to_string(next(s) % 1000000000) +
               R"(,"bloch":[-0.)" + std::to_string(next(s) % 100000) + ",0." + std::to_string(next(s) % 100000) +
               ",1.5e-" + std::to_string(next(s) % 20) + "]}";
    }
    doc += R"(],"amplitudes":[)";
    bool first = true;
    // The 400 bytes kept back roughly cover the records and the receipt appended after the loop,
    // so the document ends near the target size, not exactly on it.
    while (doc.size() + 400 < target_bytes) {
        if (!first) doc += ',';
        first = false;
        doc += R"({"index":)" + std::to_string(next(s) % 1048576) + R"(,"re_bits":")" + hex(s, 16) +
               R"(","im_bits":")" + hex(s, 16) + R"(","p":)" + std::to_string(next(s) % 1000) + "." +
               std::to_string(next(s) % 1000000) + "e-7}";
    }
    doc += R"(],"records":[{"kind":"defaulted","code":"J012","message":"no shots were given; 1024 were taken"}],)";
    doc += R"("receipt":{"alg":"ed25519","canon":"rfc8785","key":")" + hex(s, 64) + R"(","digest":")" + hex(s, 64) +
           R"(","signature":")" + hex(s, 128) + "\"}}}\n";
    return doc;
}

// Built at the first call and then shared, so both benchmarks read the same bytes and building is
// never repeated. The trial read stops the program if the reader refuses the document, since the
// figures would otherwise be those of an early refusal.
const std::string& document() {
    static const std::string doc = [] {
        std::string d = job_document(std::size_t{1} << 20);
        const auto r = vop::ijson_read_document(d, true);
        if (!r.ok()) {
            std::fprintf(stderr, "the benchmark document does not read: %s at %llu\n", r.error().message.c_str(),
                         static_cast<unsigned long long>(r.error().position));
            std::abort();
        }
        return d;
    }();
    return doc;
}

void BM_IjsonReadJobDocument(benchmark::State& state) {
    const std::string& doc = document();
    // The argument, 1 or 0, is passed on as the reader's second parameter, giving one row for each
    // setting.
    const bool allow = state.range(0) != 0;
    for (auto _ : state) {
        auto r = vop::ijson_read_document(doc, allow);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(doc.size()));
}
BENCHMARK(BM_IjsonReadJobDocument)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The whole way in of a stored document: strict UTF-8, then the reader.
void BM_IjsonVerifyPath(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        // The check runs inside the timed loop on purpose, so its pass over the bytes is part of
        // the figure. The bytes are counted once per iteration, which makes the rate comparable
        // with the reader's own.
        if (!vop::utf8_valid(doc)) state.SkipWithError("the document is not UTF-8");
        auto r = vop::ijson_read_document(doc, true);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(doc.size()));
}
BENCHMARK(BM_IjsonVerifyPath)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
