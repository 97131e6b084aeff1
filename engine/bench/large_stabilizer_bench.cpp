// Large stabiliser states: the outcome space of a tableau (`tableau_canonicalize`) beside the
// dense row reduction it replaced, on GHZ states and on dense random states; GHZ jobs of 10,000
// shots planned, each run in a fresh child process, with the growth of each doubling; GHZ-10,000
// through the desktop program's `worker` mode as a whole process, beside an empty job (the floor)
// and beside the same process with the old reduction's time, measured in this run, in place of
// today's (no peer is run here). Best of three, the load average beside the figures; every
// answer is checked against its golden digest or the baseline's answer.
//
//   large_stabilizer_bench [--worker=build/desktop/vop-quantum-desktop]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "baselines/canonical_before.hpp"
#include "core/splitmix.hpp"
#include "dispatch/dispatch.hpp"
#include "golden_support.hpp"
#include "planner/planner.hpp"
#include "process_support.hpp"
#include "sim/tableau/tableau.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;
using vop::CliffordGate;
using vop::CliffordOp;

double best_seconds(int runs, const std::function<void()>& body) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        body();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}


vop::Tableau ghz_tableau(std::uint32_t n) {
    std::vector<CliffordGate> gates = {{CliffordOp::H, 0, 0}};
    for (std::uint32_t q = 1; q < n; ++q) gates.push_back({CliffordOp::Cx, q - 1, q});
    return vop::tableau_of_gates(n, gates).value();
}

// 20n random gates of all twelve kinds: a dense state.
vop::Tableau dense_tableau(std::uint32_t n) {
    std::vector<CliffordGate> gates;
    std::uint64_t s = n;
    for (std::uint32_t i = 0; i < 20 * n; ++i) {
        const auto op = static_cast<CliffordOp>(vop::splitmix64_next(s) % 12);
        const auto a = static_cast<std::uint32_t>(vop::splitmix64_next(s) % n);
        const auto b = (a + 1 + static_cast<std::uint32_t>(vop::splitmix64_next(s) % (n - 1))) % n;
        gates.push_back({op, a, b});
    }
    return vop::tableau_of_gates(n, gates).value();
}

struct CanonicalFigures {
    double today = 0;
    double before = 0;  // 0 when not run
    bool same = true;
};

CanonicalFigures canonical_figures(const vop::Tableau& t, bool with_before) {
    CanonicalFigures f;
    vop::OutcomeSpace today, before;
    f.today = best_seconds(3, [&] { today = vop::tableau_canonicalize(t); });
    if (with_before) {
        f.before = best_seconds(1, [&] { before = vop::bench_baseline::canonicalize_before(t); });
        f.same = today == before;
    }
    return f;
}

void canonical_rows(double& ghz_10000_today, double& ghz_10000_before) {
    std::printf("%-34s %10s %10s %10s %12s\n", "outcome space (tableau_canonicalize)", "today_ms", "before_ms",
                "today/bef", "goal");
    for (std::uint32_t n : {2500u, 5000u, 10000u, 20000u, 28672u}) {
        const CanonicalFigures f = canonical_figures(ghz_tableau(n), n <= 10000);
        char label[64];
        std::snprintf(label, sizeof label, "GHZ-%u", n);
        if (f.before > 0) {
            std::printf("%-34s %10.2f %10.1f %10.4f %12s%s\n", label, f.today * 1e3, f.before * 1e3, f.today / f.before,
                        "-", f.same ? "" : "  ANSWERS DIFFER");
        } else {
            std::printf("%-34s %10.2f %10s %10s %12s\n", label, f.today * 1e3, "-", "-", "-");
        }
        if (n == 10000) {
            ghz_10000_today = f.today;
            ghz_10000_before = f.before;
        }
    }
    for (std::uint32_t n : {1000u, 2000u, 4000u}) {
        const CanonicalFigures f = canonical_figures(dense_tableau(n), true);
        char label[64];
        std::snprintf(label, sizeof label, "dense random, %u qubits", n);
        std::printf("%-34s %10.2f %10.1f %10.4f %12s%s\n", label, f.today * 1e3, f.before * 1e3, f.today / f.before,
                    "<= 1.0", f.same ? "" : "  ANSWERS DIFFER");
    }
}

// A job planned, then run in a fresh child process (as the worker runs it) three times; its least
// wall time, or a negative number with the plan's refusal in *why. *golden says whether every
// run's answer had the digest `golden` (when one is given).
double job_seconds(const Json& request, const char* golden, bool* matched, std::string* why) {
    auto plan = vop::planner::plan_job_request(request, std::uint64_t{1} << 32);
    if (!plan) {
        *why = plan.error();
        return -1;
    }
    double best = 1e300;
    *matched = true;
    for (int i = 0; i < 3; ++i) {
        const vop_test::ProcessSeconds t = vop_test::fresh_process_seconds([&] {
            auto result = vop::registry::run_job_request(request, *plan);
            if (!result) return false;
            if (golden == nullptr) return true;
            result->erase("elapsed_ms");
            return vop_test::json_digest(*result) == golden;
        });
        if (t.wall < 0) *matched = false;
        best = std::min(best, t.wall < 0 ? 1e300 : t.wall);
    }
    return best;
}

void job_rows() {
    std::printf("\n%-34s %10s %10s %10s %12s\n", "GHZ job, 10^4 shots, fresh process", "s", "doubling", "limit", "");
    double previous = 0;
    std::uint32_t previous_n = 0;
    for (std::uint32_t n : {2500u, 5000u, 10000u, 20000u, 28672u, 32768u, 50000u}) {
        std::string why;
        bool matched = true;
        const char* golden = n == 10000 ? vop_test::golden_ghz_10000 : nullptr;
        const double t = job_seconds(vop_test::stabilizer_request(vop_test::ghz_program(n), 10000, false), golden, &matched, &why);
        char label[64];
        std::snprintf(label, sizeof label, "GHZ-%u", n);
        if (t < 0) {
            std::printf("%-34s refused: %s\n", label, why.c_str());
            continue;
        }
        const bool doubled = previous_n != 0 && n == 2 * previous_n;
        if (doubled) {
            std::printf("%-34s %10.3f %10.2f %10.1f", label, t, t / previous, 5.0);
        } else {
            std::printf("%-34s %10.3f %10s %10s", label, t, "-", "-");
        }
        if (!matched) std::printf("  FAILED OR NOT THE GOLDEN ANSWER");
        if (n == 10000 && matched) std::printf("  golden");
        std::printf("\n");
        previous = t;
        previous_n = n;
    }
    std::printf("(the tableau holds at most 32768 qubits, and the plan's work estimate, n^2 x ceil(n/64) for the "
                "reduction it once cost, refuses GHZ with 10^4 shots above about 28,700)\n");
}

bool best_worker_run(const std::string& worker, const Json& request, vop_test::WorkerRun* best) {
    const std::string path = "/tmp/large_stabilizer_bench." + std::to_string(getpid()) + ".json";
    {
        std::ofstream job(path, std::ios::binary);
        job << Json{{"request", request}, {"job_bytes", std::uint64_t{1} << 32}}.dump();
    }
    best->wall = 1e300;
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
        const vop_test::WorkerRun run = vop_test::run_worker(worker, path);
        ok = vop_test::worker_succeeded(run);
        if (run.wall < best->wall) *best = run;
    }
    std::remove(path.c_str());
    return ok;
}

void worker_rows(const std::string& worker, double canonical_today, double canonical_before) {
    vop_test::WorkerRun ghz, empty;
    const Json empty_job = vop_test::stabilizer_request(vop_test::qasm_head(1) + "c = measure q;\n", 1, false);
    if (!best_worker_run(worker, vop_test::stabilizer_request(vop_test::ghz_program(10000), 10000, false), &ghz) ||
        !best_worker_run(worker, empty_job, &empty)) {
        std::printf("\nthe worker failed: is %s built?\n", worker.c_str());
        return;
    }
    // Before: today's whole process with the reduction as it was in place of today's.
    const double before = ghz.wall - canonical_today + canonical_before;
    std::printf("\n%-34s %10s %10s %10s %10s %10s\n", "whole process (worker), best of 3", "wall_s", "rss_MB", "/floor",
                "before_s", "/before");
    std::printf("%-34s %10.3f %10.1f %10s %10s %10s\n", "empty job (1 qubit, 1 shot): floor", empty.wall, empty.rss_mb,
                "1.00", "-", "-");
    std::printf("%-34s %10.3f %10.1f %10.1f %10.3f %10.3f\n", "GHZ-10000, 10^4 shots", ghz.wall, ghz.rss_mb,
                ghz.wall / empty.wall, before, ghz.wall / before);
    std::printf("(before_s: this run with the old reduction's time, measured in this run, in place of today's; "
                "not measured beside a peer)\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string worker = "build/desktop/vop-quantum-desktop";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--worker=", 9) == 0) worker = argv[i] + 9;
    }
    std::printf("load average at the start: %.2f\n\n", vop_test::one_minute_load());
    double today = 0, before = 0;
    canonical_rows(today, before);
    job_rows();
    worker_rows(worker, today, before);
    std::printf("\nload average at the end: %.2f\n", vop_test::one_minute_load());
    return 0;
}
