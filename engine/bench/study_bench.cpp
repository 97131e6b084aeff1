// The co-design study's cohort analysis at the size of a real study. Each figure is printed
// beside its floor, measured in the same run:
// - the resampling of a 200-record cohort, R = 100,000: at most 2 times a bare SplitMix64 loop
//   making the same draws and sums;
// - the intake of those 200 sealed records: at most 1.1 times their 200 verify_receipt and 200
//   measure_participant calls alone.
// The Google Benchmark figures follow.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/splitmix.hpp"
#include "receipt/did_key.hpp"
#include "receipt/receipt.hpp"
#include "study/analysis.hpp"
#include "study/groups.hpp"
#include "study/measures/participant.hpp"
#include "study/protocol.hpp"
#include "study/seals.hpp"
#include "timing.hpp"
#include "versions/records.hpp"

namespace {

using namespace vop;
using namespace vop::study;

// Builds an artificial study and times its analysis against floors. bench_cohort ties the helpers
// together: it seals and opens a protocol, then makes each participant's record against the opened
// protocol's digest and seals it with that participant's own key. compare works through one such
// cohort, timing each step and its floor on the same data, and line prints the verdict; the
// registered benchmarks then time resampling and measuring on their own. Keys, answers and
// resampling seeds follow from fixed numbers, not from a random source.
SigningKey bench_key(std::uint32_t n) {
    std::array<std::uint8_t, 32> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(n * 7 + i * 13 + (n >> 8));
    return signing_key_from_seed(seed);
}

// The resample count is set after parsing because it is the one part that differs between callers:
// 100,000 for compare, 100 for BM_Measure.
Json bench_protocol(std::uint64_t resamples) {
    Json p = Json::parse(R"({"study": "bench", "hypotheses": ["h"], "primary": "ownership",
        "conditions": [{"name": "a"}, {"name": "b", "flags": {"critique": true}}], "control": "a",
        "analysis": {"seed": 7, "level": 0.95}})");
    p["analysis"]["resamples"] = resamples;
    return p;
}

// A participant's record: a two-version history, ownership sheets, choices and predictions.
Json bench_record(const OpenedProtocol& opened, const std::string& who, std::uint32_t n) {
    // The second version drops the two x gates on q[1], which cancel each other, so the edit
    // leaves the circuit's action unchanged.
    versions::Version first, second;
    first.id = "v1";
    first.source = "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\ncx q[1], q[2];\n";
    second.id = "v2";
    second.parents = {"v1"};
    second.how = versions::How::edit;
    second.source = "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\ncx q[0], q[1];\ncx q[1], q[2];\n";
    second.at = 1;
    Json record = Json::object();
    record["protocol"] = opened.digest;
    // The condition is worked out from the digest and the participant's name, so the split between
    // a and b is not set by n.
    record["condition"] = (*assign_condition(opened.protocol, opened.digest, who))["condition"];
    record["history"] = versions::history_answer({first, second}, "v2")["history"];
    // The answers vary with n but stay in range: n = 9 gives a = 3, picked = 0 and got = 0.35.
    const double a = 1 + n % 7;
    record["ownership"] = Json::array({Json{{"items", {a, a, 4, 5, 6}}}, Json{{"items", {7, a, a, 2, 3}}}});
    record["choices"] = Json::array({Json{{"k", 3}, {"picked", n % 3}, {"best", 1}}});
    record["predictions"] = Json::array({Json{{"share", 0.5}, {"got", 0.25 + (n % 4) * 0.1}}});
    return record;
}

// Keeps the protocol in both forms: analyse_cohort takes the sealed one, while the intake takes
// the opened protocol and its digest.
struct Cohort {
    Json sealed;
    OpenedProtocol opened;
    std::vector<Json> records;
};

Cohort bench_cohort(std::uint64_t resamples, std::uint32_t count) {
    Cohort c;
    // The protocol has to be sealed and opened before the loop, since every record carries its
    // digest.
    c.sealed = *seal_protocol(bench_protocol(resamples), bench_key(100000));
    c.opened = *open_sealed_protocol(c.sealed);
    for (std::uint32_t i = 0; i < count; ++i) {
        // 7 is odd, so n * 7 gives a different first seed byte for each n below 256, and no two of
        // the 200 participants share a seed. The same key names the participant and seals the
        // record.
        const SigningKey key = bench_key(i);
        c.records.push_back(*seal_record(bench_record(c.opened, did_key_text(key.public_key), i), key));
    }
    return c;
}

void line(const char* name, double took, const char* floor_name, double floor, double ratio_limit) {
    // A floor of zero gives ratio 0 instead of a division by zero. Otherwise 0.3 s over a floor of
    // 0.2 s is 1.5, which passes a limit of 2. The verdict is only printed and does not change the
    // exit code.
    const double ratio = floor > 0 ? took / floor : 0.0;
    std::printf("  %-40s %8.4f s; %s %.4f s; %.2f× of at most %.2f×: %s\n", name, took, floor_name, floor, ratio,
                ratio_limit, ratio <= ratio_limit ? "ok" : "SLOW");
}

void compare() {
    std::printf("co-design study\n");
    const Cohort cohort = bench_cohort(100000, 200);
    const Intake intake = take_in_records(cohort.opened.protocol, cohort.opened.digest, cohort.records);
    const std::vector<double> a = group_measure_values(&intake.groups.at("a"), "ownership");
    const std::vector<double> b = group_measure_values(&intake.groups.at("b"), "ownership");

    const double resample_s = vop_bench::best_seconds([&] { benchmark::DoNotOptimize(resample_interval(a, b, 100000, 7, 0.95)); }, 3);
    const double bare_s = vop_bench::best_seconds([&] {
        // One generator state runs through all the rounds, and each round draws a.size() +
        // b.size() numbers. The total is handed to DoNotOptimize so that the compiler cannot drop
        // the loop.
        std::uint64_t state = 7;
        double total = 0;
        for (int r = 0; r < 100000; ++r) {
            double sa = 0, sb = 0;
            for (std::size_t i = 0; i < a.size(); ++i) sa += a[splitmix64_next(state) % a.size()];
            for (std::size_t i = 0; i < b.size(); ++i) sb += b[splitmix64_next(state) % b.size()];
            total += sb / b.size() - sa / a.size();
        }
        benchmark::DoNotOptimize(total);
    }, 3);
    line("resampling, 200 records, R = 100,000", resample_s, "bare SplitMix64 loop", bare_s, 2.0);

    // The intake takes its records to move them into the groups: copy them outside the timing.
    std::vector<std::vector<Json>> copies(7, cohort.records);
    // What each run answers is kept, so that freeing it falls outside both timings.
    std::size_t next_copy = 0;
    std::vector<Intake> intakes;
    // Reserving up front keeps a reallocation of the vector out of the timed runs. The seven
    // copies must match the run count of 7 below, as each run uses up one.
    intakes.reserve(copies.size());
    const double intake_s = vop_bench::best_seconds([&] {
        intakes.push_back(take_in_records(cohort.opened.protocol, cohort.opened.digest, std::move(copies[next_copy++])));
    }, 7);
    std::vector<Result<Json>> measured;
    // Room for all seven runs, again so that growth is not timed.
    measured.reserve(7 * cohort.records.size());
    const double calls_s = vop_bench::best_seconds([&] {
        for (const Json& sealed : cohort.records) {
            const Json& record = sealed["record"];
            benchmark::DoNotOptimize(verify_receipt(
                record_seal_request(cohort.opened.digest, record["participant"].get<std::string>()), record, sealed["seal"]));
            measured.push_back(measure_participant(record));
        }
    }, 7);
    line("intake of 200 sealed records", intake_s, "200 verify + 200 measure", calls_s, 1.1);

    // This runs once and has no floor or limit; it starts from the sealed protocol, unlike the
    // intake timed above.
    const double cohort_s = vop_bench::best_seconds([&] { benchmark::DoNotOptimize(analyse_cohort(cohort.sealed, cohort.records)); }, 1);
    std::printf("  %-40s %8.4f s\n", "the whole cohort answer", cohort_s);
}

void BM_Resample(benchmark::State& state) {
    const std::vector<double> a(100, 3.0), b(100, 4.0);
    for (auto _ : state) benchmark::DoNotOptimize(resample_interval(a, b, static_cast<std::uint64_t>(state.range(0)), 7, 0.95));
}

void BM_Measure(benchmark::State& state) {
    // The cohort is built outside the loop, so sealing the record is not part of the measured
    // time.
    const Cohort cohort = bench_cohort(100, 1);
    for (auto _ : state) benchmark::DoNotOptimize(measure_participant(cohort.records[0]["record"]));
}

BENCHMARK(BM_Resample)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Measure)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The comparison runs before the library reads its flags, so a benchmark filter does not skip
    // it.
    compare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
