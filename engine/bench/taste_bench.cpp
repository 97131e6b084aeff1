// The taste and convergence routines at the sizes the page asks for. Each figure is printed
// beside its floor, measured in the same run:
// - converge_cohort of 100 programs of 200 gates: at most 1.2 times its 4,950 design_distance
//   calls on the programs already read;
// - the summary of a 150-choice profile: at most 1.2 times 200 fit_choices calls over it, and
//   under 0.3 s (it answers on the window's thread);
// - the ranking of 8 candidates (6 qubits of 60 gates, and 10 of 150): at most 1.1 times their 8
//   measure_novelty calls (`taste_bench rank` prints these two rows alone).
// - "next" over 1,000, 3,000, 10,000 and 12,000 candidates (the most it takes), with a profile
//   and without one (every margin ties, so every pair's distance is measured): its time, under
//   10 s, and the growth of the process's peak resident memory while it runs, at most 16 KiB a
//   candidate, as linear growth allows and every pair kept at once would not; and 20,000,
//   refused (`taste_bench next` prints these rows alone).
// The Google Benchmark figures follow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "compile/program_text.hpp"
#include "core/splitmix.hpp"
#include "receipt/receipt.hpp"
#include "taste/candidates.hpp"
#include "taste/converge/cohort.hpp"
#include "taste/converge/history.hpp"
#include "taste/converge/design_distance.hpp"
#include "taste/features.hpp"
#include "taste/model.hpp"
#include "taste/novelty/measure.hpp"
#include "taste/rank.hpp"
#include "taste/summary.hpp"
#include "process_support.hpp"
#include "timing.hpp"
#include "versions/make.hpp"

namespace {

using namespace vop;
using namespace vop::taste;

// The times the README states for the largest cohort and history `converge` takes.
constexpr double cohort_limit_seconds = 120.0;
constexpr double history_limit_seconds = 60.0;
constexpr std::size_t versions_limit = max_converge_versions;

// A random program of h, x, t and cx gates on `n` qubits.
std::string random_program(std::uint64_t& seed, std::uint32_t n, int gates) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(n) + "] q;\n";
    static const char* one[] = {"h", "x", "t"};
    for (int g = 0; g < gates; ++g) {
        const auto a = static_cast<std::uint32_t>(splitmix64_next(seed) % n);
        if (splitmix64_next(seed) % 3 == 0) {
            auto b = static_cast<std::uint32_t>(splitmix64_next(seed) % (n - 1));
            if (b >= a) ++b;
            text += "cx q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];\n";
        } else {
            text += std::string(one[splitmix64_next(seed) % 3]) + " q[" + std::to_string(a) + "];\n";
        }
    }
    return text;
}

std::vector<CohortProgram> cohort_of(int count, int gates) {
    std::uint64_t seed = 42;
    std::vector<CohortProgram> out;
    for (int i = 0; i < count; ++i) out.push_back({"p" + std::to_string(i), random_program(seed, 8, gates), std::uint64_t(i)});
    return out;
}

Profile profile_of(int choices) {
    std::uint64_t seed = 7;
    Profile p;
    for (int i = 0; i < choices; ++i) {
        Choice c;
        for (std::size_t f = 0; f < feature_count; ++f) {
            const std::string name(feature_table[f].name);
            c.chosen.features[name] = static_cast<double>(splitmix64_next(seed) % 1000) / 100.0;
            c.other.features[name] = static_cast<double>(splitmix64_next(seed) % 1000) / 100.0;
        }
        c.part = std::string(axis_table[static_cast<std::size_t>(i) % axis_table.size()].name);
        c.task = "equivalent";
        c.how = "exact";
        p.choices.push_back(std::move(c));
    }
    return p;
}

std::vector<Candidate> candidates_of(int count, std::uint32_t qubits = 6, int gates = 60) {
    std::uint64_t seed = 99;
    std::vector<Candidate> out;
    for (int i = 0; i < count; ++i) out.push_back({"c" + std::to_string(i), random_program(seed, qubits, gates), double(i)});
    return out;
}

// The best of each of two pieces of work run in turn, so a change of the machine's load falls
// on both alike.
std::pair<double, double> best_in_turn(const std::function<void()>& a, const std::function<void()>& b, int rounds) {
    double best_a = 1e300;
    double best_b = 1e300;
    for (int i = 0; i < rounds; ++i) {
        best_a = std::min(best_a, vop_bench::best_seconds(a, 1));
        best_b = std::min(best_b, vop_bench::best_seconds(b, 1));
    }
    return {best_a, best_b};
}

void line(const char* name, double took, const char* floor_name, double floor, double ratio_limit, double absolute = 0.0) {
    const double ratio = floor > 0 ? took / floor : 0.0;
    const bool ok = ratio <= ratio_limit && (absolute <= 0.0 || took < absolute);
    std::printf("  %-34s %8.4f s; %s %.4f s; %.2f× of at most %.2f×%s: %s\n", name, took, floor_name, floor, ratio, ratio_limit,
                absolute > 0 ? (" and under " + std::to_string(absolute).substr(0, 4) + " s").c_str() : "", ok ? "ok" : "SLOW");
}

void rank_rows(const Profile& profile) {
    struct Size {
        std::uint32_t qubits;
        int gates;
    };
    for (const Size size : {Size{6, 60}, Size{10, 150}}) {
        const auto candidates = candidates_of(8, size.qubits, size.gates);
        const auto [rank_s, novelty_s] = best_in_turn(
            [&] { benchmark::DoNotOptimize(rank_candidates(profile.choices, candidates, {}, 0.5)); },
            [&] {
                for (const auto& c : candidates) benchmark::DoNotOptimize(measure_novelty(c.qasm, {}, {}, std::nullopt, {}));
            },
            25);
        const std::string name = "rank of 8, " + std::to_string(size.qubits) + " qubits × " + std::to_string(size.gates);
        line(name.c_str(), rank_s, "8 measure_novelty", novelty_s, 1.1);
    }
}

// The peak resident memory reset to what the process holds now; false where it cannot be.
bool reset_peak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

constexpr double next_limit_seconds = 10.0;
constexpr double next_limit_kib_per_candidate = 16.0;

void next_rows() {
    const Profile profile = profile_of(150);
    for (const std::size_t count : {std::size_t{1000}, std::size_t{3000}, std::size_t{10000}, next_pair_candidates, std::size_t{20000}}) {
        const auto candidates = candidates_of(static_cast<int>(count), 6, 20);
        for (const bool with_profile : {true, false}) {
            const std::vector<Choice> none;
            const long before = vop_test::status_kb("VmRSS");
            const bool reset = reset_peak();
            const auto start = std::chrono::steady_clock::now();
            auto answer = next_pair(with_profile ? profile.choices : none, candidates, {}, "equivalent");
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double grew_kib = static_cast<double>(vop_test::status_kb("VmHWM") - before);
            const double limit_kib = next_limit_kib_per_candidate * static_cast<double>(count);
            const bool refused = count > next_pair_candidates;
            const bool ok = static_cast<bool>(answer) != refused && took < next_limit_seconds && grew_kib <= limit_kib;
            const std::string verdict = !ok ? (answer ? "OVER" : answer.error()) : refused ? "ok, refused: " + answer.error() : "ok";
            std::printf("  next of %6zu, %-10s %7.2f s, limit %.0f s; peak grew %7.1f MiB, limit %6.1f MiB%s: %s\n",
                        count, with_profile ? "profile" : "no choices", took, next_limit_seconds, grew_kib / 1024.0,
                        limit_kib / 1024.0, reset ? "" : " (peak not reset)", verdict.c_str());
        }
    }
}

void compare() {
    std::printf("taste and convergence\n");
    const auto cohort = cohort_of(100, 200);
    std::vector<qasm::Program> read;
    for (const auto& c : cohort) read.push_back(program_from_qasm(c.qasm).value());
    const double cohort_s = vop_bench::best_seconds([&] { benchmark::DoNotOptimize(converge_cohort(cohort, {}, 3)); }, 3);
    const double distances_s = vop_bench::best_seconds([&] {
        double sum = 0;
        for (std::size_t i = 0; i < read.size(); ++i) {
            for (std::size_t j = i + 1; j < read.size(); ++j) sum += design_distance(read[i].ops, read[j].ops);
        }
        benchmark::DoNotOptimize(sum);
    }, 3);
    line("converge_cohort, 100 × 200 gates", cohort_s, "4950 design_distance", distances_s, 1.2);

    const Profile profile = profile_of(150);
    const double summary_s = vop_bench::best_seconds([&] { benchmark::DoNotOptimize(taste_summary(profile)); }, 3);
    const double fits_s = vop_bench::best_seconds([&] {
        for (int i = 0; i < 200; ++i) benchmark::DoNotOptimize(fit_choices(profile.choices, std::nullopt));
    }, 3);
    line("summary of 150 choices", summary_s, "200 fit_choices", fits_s, 1.2, 0.3);
    rank_rows(profile);
}

void BM_Cohort(benchmark::State& state) {
    const auto cohort = cohort_of(static_cast<int>(state.range(0)), 200);
    for (auto _ : state) benchmark::DoNotOptimize(converge_cohort(cohort, {}, 3));
}

void BM_Summary(benchmark::State& state) {
    const Profile profile = profile_of(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(taste_summary(profile));
}

void BM_Rank(benchmark::State& state) {
    const Profile profile = profile_of(150);
    const auto candidates = candidates_of(8);
    for (auto _ : state) benchmark::DoNotOptimize(rank_candidates(profile.choices, candidates, {}, 0.5));
}

void BM_Features8(benchmark::State& state) {
    const auto candidates = candidates_of(8);
    std::vector<qasm::Program> read;
    for (const auto& c : candidates) read.push_back(program_from_qasm(c.qasm).value());
    for (auto _ : state) {
        for (std::size_t i = 0; i < read.size(); ++i) benchmark::DoNotOptimize(program_features(candidates[i].qasm, read[i]));
    }
}

void BM_Read8(benchmark::State& state) {
    const auto candidates = candidates_of(8);
    for (auto _ : state) benchmark::DoNotOptimize(read_candidate_programs(candidates, {}));
}

void BM_Fits(benchmark::State& state) {
    const Profile profile = profile_of(150);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fit_choices(profile.choices, std::nullopt));
        for (const auto& axis : axis_table) benchmark::DoNotOptimize(fit_choices(profile.choices, std::string(axis.name)));
    }
}

BENCHMARK(BM_Features8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Read8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fits)->Unit(benchmark::kMicrosecond);

void BM_Novelty8(benchmark::State& state) {
    const auto candidates = candidates_of(8);
    for (auto _ : state) {
        for (const auto& c : candidates) benchmark::DoNotOptimize(measure_novelty(c.qasm, {}, {}, std::nullopt, {}));
    }
}

BENCHMARK(BM_Novelty8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cohort)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Summary)->Arg(10)->Arg(150)->Unit(benchmark::kMillisecond);

// The largest cohort and history the `converge` command takes, timed once each: the cohort of
// 1,600 five-qubit programs (a 400 KB request) beside 800 of them, whose ratio the cubic
// eigenvalue step puts near 8, and the 5,000-version history beside one of 2,500.
void at_the_bounds(bool cohort_only) {
    const auto five_qubits = [](int count) {
        std::uint64_t seed = 5;
        std::vector<CohortProgram> out;
        for (int i = 0; i < count; ++i) out.push_back({"p" + std::to_string(i), random_program(seed, 5, 40), std::nullopt});
        return out;
    };
    const auto c800 = five_qubits(800);
    const auto c1600 = five_qubits(1600);
    const double t800 = vop_bench::best_seconds([&] { benchmark::DoNotOptimize(converge_cohort(c800, {}, 3)); }, 1);
    const double t1600 = vop_bench::best_seconds([&] { benchmark::DoNotOptimize(converge_cohort(c1600, {}, 3)); }, 1);
    line("converge_cohort, 1600 × 5 qubits", t1600, "800 of them", t800, 12.0, cohort_limit_seconds);
    // Twice the programs: eight times the eigenvalue step's work (a sweep is cubic), a little
    // more for the sweeps a larger matrix takes.
    std::printf("  %-34s %.2f× beside the cubic step's 8×\n", "converge_cohort 1600 / 800", t1600 / t800);
    if (cohort_only) return;

    const auto history_of = [](std::size_t count) {
        std::array<std::uint8_t, 32> seed{};
        const SigningKey key = signing_key_from_seed(seed);
        std::uint64_t draw = 11;
        // Twenty gate lines, one of them rewritten by each version.
        std::vector<std::string> body(20, "h q[0];\n");
        const auto text = [&] {
            std::string t = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[5] q;\n";
            for (const std::string& line : body) t += line;
            return t;
        };
        auto made = versions::start_history(text(), versions::By{versions::AuthorKind::origin, std::nullopt}, std::nullopt,
                                            1, key);
        std::vector<versions::Version> h = std::move(made).value();
        while (h.size() < count) {
            const bool model = splitmix64_next(draw) % 2 == 0;
            const auto a = splitmix64_next(draw) % 5;
            body[splitmix64_next(draw) % body.size()] =
                model ? "cx q[" + std::to_string(a) + "], q[" + std::to_string((a + 1) % 5) + "];\n"
                      : "h q[" + std::to_string(a) + "];\n";
            const versions::By by{model ? versions::AuthorKind::assistant : versions::AuthorKind::person, std::nullopt};
            benchmark::DoNotOptimize(versions::commit_version(h, h.back().id, text(), by, std::nullopt, h.size() + 1, key));
        }
        versions::History out;
        out.versions = std::move(h);
        return out;
    };
    const auto h2500 = history_of(2500);
    const auto h5000 = history_of(versions_limit);
    const double s2500 = vop_bench::best_seconds([&] { benchmark::DoNotOptimize(converge_history(h2500, {})); }, 1);
    const double s5000 = vop_bench::best_seconds([&] { benchmark::DoNotOptimize(converge_history(h5000, {})); }, 1);
    line("converge_history, 5000 versions", s5000, "2500 of them", s2500, 5.0, history_limit_seconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "rank") {
        std::printf("the ranking of small candidates\n");
        rank_rows(profile_of(150));
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "next") {
        std::printf("the next pair at every size up to the bound\n");
        next_rows();
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "cohort") {
        std::printf("the cohort at the bound\n");
        at_the_bounds(true);
        return 0;
    }
    compare();
    next_rows();
    at_the_bounds(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
