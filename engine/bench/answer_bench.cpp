// The example answer of the rules text evaluated whole (reading, checks, the circuit's drawing,
// the sample of 1000 shots, the intent's check and the seal) beside the same engine calls made
// directly: the drawing, two planned runs and one signature of the same sealed documents. Goal: at most 1.2 times the direct
// calls, so the answer layer costs little beyond the work it cites. The comparison is printed
// first, measured in this run; the Google Benchmark figures follow.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "answer/eval.hpp"
#include "draw/views.hpp"
#include "planner/planner.hpp"
#include "timing.hpp"
#include "verdict/job_services.hpp"

namespace {

using vop::answer::Json;

const vop::SigningKey& bench_key() {
    static const vop::SigningKey key = vop::signing_key_from_seed(std::array<std::uint8_t, 32>{9});
    return key;
}

const vop::answer::AnswerHost& bench_host() {
    static const vop::answer::AnswerHost host{std::uint64_t{1} << 32, bench_key(), {}};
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

void compare() {
    evaluate_once();
    direct_once();
    const double answer = vop_bench::median_seconds(evaluate_once, 21);
    const double direct = vop_bench::median_seconds(direct_once, 21);
    const double ratio = answer / direct;
    std::printf("example answer: evaluate %.3f ms, its calls made directly %.3f ms: %.2fx (limit 1.2x: %s)\n",
                answer * 1e3, direct * 1e3, ratio, ratio <= 1.2 ? "within" : "OVER");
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

int main(int argc, char** argv) {
    vop::verdict::install_job_services();
    compare();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
