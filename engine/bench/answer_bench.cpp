// The example answer of the rules text evaluated whole (reading, checks, the circuit's drawing,
// the sample of 1000 shots, the intent's check and the seal) beside the same engine calls made
// directly: the drawing, two planned runs and one signature of the same sealed documents. Goal:
// at most 1.2 times the direct calls, so the answer layer costs little beyond the work it cites.
// Second: a forward chain of 16,000 seals (`s0 = @Seal([s1])`, ...) and 8 MiB of prose (the most
// an answer may hold) parsed and checked whole, beside a plain read of the same text (each line
// split off and its expression read, nothing checked). Goal: at most 3 times the plain read, so
// checking stays linear. A text the reader refused or read in part gives no figure.
// Each pair is warmed alike and then taken in alternating rounds; the medians and the rounds'
// spread are printed first, measured in this run (with the allocations of one call of each side,
// counted by this program's operator new), and the Google Benchmark figures follow.
// `--profile=chain|prose|evaluate|direct|parse` runs one of them (or the example answer's reading
// and checks alone) for about ten seconds, for a profiler;
// with `--calls=N`, exactly N calls (a heap profiler's totals, less those of `--calls=0`, over N).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string_view>

#include "answer/eval.hpp"
#include "draw/views.hpp"
#include "planner/planner.hpp"
#include "timing.hpp"
#include "verdict/job_services.hpp"

namespace {

// Allocations through operator new while `g_counting` is set, on any thread; outside a count the
// only cost is a relaxed load.
std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_allocations{0};

void* answer_bench_new(std::size_t bytes, std::size_t align) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = align == 0 ? std::malloc(bytes == 0 ? 1 : bytes)
                         : std::aligned_alloc(align, (bytes + align - 1) & ~(align - 1));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t bytes) { return answer_bench_new(bytes, 0); }
void* operator new[](std::size_t bytes) { return answer_bench_new(bytes, 0); }
void* operator new(std::size_t bytes, std::align_val_t align) { return answer_bench_new(bytes, static_cast<std::size_t>(align)); }
void* operator new[](std::size_t bytes, std::align_val_t align) { return answer_bench_new(bytes, static_cast<std::size_t>(align)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using vop::answer::Json;

const vop::SigningKey& bench_key() {
    static const vop::SigningKey key = vop::signing_key_from_seed(std::array<std::uint8_t, 32>{9});
    return key;
}

const vop::answer::AnswerHost& bench_host() {
    static const vop::answer::AnswerHost host{std::uint64_t{1} << 32, bench_key(), {}, {}};
    return host;
}

const std::string& bell_text() {
    static const std::string text =
        "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
    return text;
}

// The request and result the example's seal signs, made once: the direct calls sign the same
// documents, so the two sides differ by the answer layer's own work alone.
struct SealPair {
    Json request;
    Json result;
};

const SealPair& sealed_documents() {
    static const SealPair pair = [] {
        Json args = Json::object();
        args["text"] = std::string(vop::answer::example_answer());
        args["name"] = "seal";
        args["complete"] = true;
        auto reply = vop::answer::answer_request("value", args, bench_host());
        SealPair out{(*reply)["value"]["request"], (*reply)["value"]["result"]};
        out.result.erase("receipt");
        return out;
    }();
    return pair;
}

void evaluate_once() {
    Json args = Json::object();
    args["text"] = std::string(vop::answer::example_answer());
    auto reply = vop::answer::answer_request("evaluate", args, bench_host());
    benchmark::DoNotOptimize(reply);
}

void direct_once() {
    benchmark::DoNotOptimize(vop::draw::draw_answer_program(std::string_view(bell_text())));
    Json sample = Json::object();
    sample["qasm"] = bell_text();
    sample["shots"] = 1000;
    sample["seed"] = 1;
    auto counts = vop::planner::run_planned_job(sample, bench_host().memory_budget);
    Json check = Json::object();
    check["qasm"] = bell_text();
    check["shots"] = 1;
    check["seed"] = 1;
    check["verdict"] = true;
    check["intent"] = Json::parse(R"({"distribution":{"00":0.5,"11":0.5}})");
    auto verdict = vop::planner::run_planned_job(check, bench_host().memory_budget);
    benchmark::DoNotOptimize(counts);
    benchmark::DoNotOptimize(verdict);
    const SealPair& seal = sealed_documents();
    benchmark::DoNotOptimize(vop::sign_receipt(bench_key(), seal.request, seal.result));
}

// Both sides warmed alike, in turn for at least a fifth of a second (an idle core's clock and the
// caches settle: a figure taken from a cold start is no steady one), then `rounds` rounds in turn,
// each timing `batch` calls of one side (so the clock's own cost and one stray pause weigh
// little); the medians and the rounds' ratios.
vop_bench::InTurns alternating_rounds(const std::function<void()>& work, const std::function<void()>& floor,
                                      int rounds, int batch) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3 || std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200); ++i) {
        work();
        floor();
    }
    auto batched = [batch](const std::function<void()>& one) {
        return [&one, batch] { return vop_bench::run_times([&] { for (int i = 0; i < batch; ++i) one(); }, 1).front() / batch; };
    };
    return vop_bench::in_turns_timed(batched(work), batched(floor), rounds);
}

void print_turns(const char* what, const char* work, const char* floor, const vop_bench::InTurns& turns,
                 double limit) {
    const auto [low, high] = std::minmax_element(turns.ratios.begin(), turns.ratios.end());
    std::printf("%s: %s %.3f ms, %s %.3f ms: %.2fx, rounds %.2f-%.2fx (limit %.1fx: %s)\n", what, work,
                turns.work_median * 1e3, floor, turns.floor_median * 1e3, turns.ratio_median, *low, *high, limit,
                turns.ratio_median <= limit ? "within" : "OVER");
}

// The allocations of one call, made after the timed rounds so that counting costs them nothing.
std::uint64_t allocations_of(const std::function<void()>& work) {
    g_allocations.store(0);
    g_counting.store(true);
    work();
    g_counting.store(false);
    return g_allocations.load();
}

void compare() {
    print_turns("example answer", "evaluate", "its calls made directly",
                alternating_rounds(evaluate_once, direct_once, 41, 8), 1.2);
    std::printf("example answer: allocations a call: evaluate %llu, its calls made directly %llu\n",
                static_cast<unsigned long long>(allocations_of(evaluate_once)),
                static_cast<unsigned long long>(allocations_of(direct_once)));
}

std::string seal_chain(int n) {
    std::string text = "root = Answer([r])\nr = Receipt(s0)\n";
    for (int i = 0; i < n; ++i) {
        text.append(1, 's').append(std::to_string(i)).append(" = @Seal([s").append(std::to_string(i + 1)).append("])\n");
    }
    return text.append(1, 's').append(std::to_string(n)).append(" = @Seal([])\n");
}

// Lines of prose up to `bytes` and no further.
std::string prose(std::size_t bytes) {
    std::string text;
    for (int i = 0;; ++i) {
        const std::string line = "Here the model explains line " + std::to_string(i) + ".\n";
        if (text.size() + line.size() > bytes) return text;
        text += line;
    }
}

// Each line split off and, where it has an `=`, the expression after it read.
void plain_read(const std::string& text) {
    std::size_t start = 0;
    std::size_t read = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        vop::answer::LineCursor cursor = vop::answer::line_cursor(std::string_view(text).substr(start, end - start));
        while (!cursor.at_end() && cursor.peek() != U'=') ++cursor.pos;
        if (!cursor.at_end()) {
            ++cursor.pos;
            vop::answer::skip_whitespace(cursor);
            read += vop::answer::read_expr(cursor, 0).ok() ? 1 : 0;
        }
        start = end + 1;
    }
    benchmark::DoNotOptimize(read);
}

// A figure only for a text read whole: the reader keeps an answer's body (every byte of a text
// without markers) and its statements; a text past the most an answer may hold is refused with
// one diagnostic and nothing read, which would time nothing.
bool read_whole(const char* what, const std::string& text, std::size_t statements) {
    const vop::answer::CheckedAnswer answer = vop::answer::parse_answer(text);
    if (answer.body.size() == text.size() && answer.statements.size() == statements) return true;
    std::printf("%s: NOT MEASURED: the reader kept %zu of %zu bytes and %zu of %zu statements (%s)\n", what,
                answer.body.size(), text.size(), answer.statements.size(), statements,
                answer.diagnostics.empty() ? "no diagnostic" : answer.diagnostics.front().message.c_str());
    return false;
}

void compare_reading(const char* what, const std::string& text, std::size_t statements) {
    if (!read_whole(what, text, statements)) return;
    auto whole = [&] { benchmark::DoNotOptimize(vop::answer::parse_answer(text)); };
    auto plain = [&] { plain_read(text); };
    print_turns(what, "parsed and checked", "plain read", alternating_rounds(whole, plain, 9, 1), 3.0);
}

void BM_Evaluate(benchmark::State& state) {
    for (auto _ : state) evaluate_once();
}
void BM_Direct(benchmark::State& state) {
    for (auto _ : state) direct_once();
}
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Direct)->Unit(benchmark::kMillisecond);

}  // namespace

// `--profile=chain|prose|evaluate|direct|parse`: that work alone, again and again for about ten seconds, for a
// profiler to watch, or `--calls=N` times.
bool profile_only(int argc, char** argv) {
    long calls = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--calls=")) calls = std::strtol(argv[i] + 8, nullptr, 10);
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("--profile=")) continue;
        const std::string_view what = arg.substr(10);
        std::function<void()> work;
        const std::string chain = seal_chain(16000);
        const std::string text = prose(vop::answer::max_answer_bytes);
        if (what == "chain") work = [&] { benchmark::DoNotOptimize(vop::answer::parse_answer(chain)); };
        if (what == "prose") work = [&] { benchmark::DoNotOptimize(vop::answer::parse_answer(text)); };
        if (what == "evaluate") work = evaluate_once;
        if (what == "direct") work = direct_once;
        if (what == "parse") work = [] { benchmark::DoNotOptimize(vop::answer::parse_answer(vop::answer::example_answer())); };
        if (!work) return false;
        if (calls >= 0) {
            for (long n = 0; n < calls; ++n) work();
            return true;
        }
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) work();
        return true;
    }
    return false;
}

int main(int argc, char** argv) {
    vop::verdict::install_job_services();
    if (profile_only(argc, argv)) return 0;
    compare();
    compare_reading("chain of 16,000 seals", seal_chain(16000), 16003);
    compare_reading("8 MiB of prose", prose(vop::answer::max_answer_bytes), 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
