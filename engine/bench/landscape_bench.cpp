// The landscape driver: `examples` prints the examples document, `job OP < REQUEST` runs one
// job on a CPU reference handle (unsealed), and `speed` prints each kernel's figure beside the
// bare loop it is held to.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "core/portable_math.hpp"
#include "core/splitmix.hpp"
#include "json/json_text.hpp"
#include "json/json_write.hpp"
#include "landscape/host/handle.hpp"
#include "landscape/job/runner.hpp"
#include "landscape/kernels.hpp"
#include "landscape/replay_digest.hpp"
#include "landscape/truth.hpp"

namespace {

using namespace vop::landscape;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A random sparse ±1 model: each cell coupled to about `degree` others, fields in ±2.
LandscapeModel random_model(std::uint64_t n, unsigned degree, std::uint64_t seed) {
    std::uint64_t s = seed;
    auto m = LandscapeModel::make(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        for (unsigned k = 0; k < degree / 2 + 1; ++k) {
            const std::uint64_t j = vop::splitmix64_next(s) % n;
            if (j != i) m.set_coupling(i, j, vop::splitmix64_next(s) % 2 ? 1 : -1);
        }
        m.fields[i] = static_cast<std::int64_t>(vop::splitmix64_next(s) % 5) - 2;
    }
    return m;
}

// The same heat bath with nothing around it: same draws and the same cut-point table per
// step, no counts, no rest test.
void bare_heat_bath(const LandscapeProblem& p, State& s, const std::vector<double>& schedule, std::uint64_t seed) {
    const std::uint64_t n = p.variables;
    const std::int64_t reach = std::min<std::int64_t>(field_bound(p), 1024);
    std::vector<CutPoints> table(static_cast<std::size_t>(2 * reach + 1));
    std::vector<std::uint32_t> stamp(table.size(), 0);
    for (std::size_t t = 0; t < schedule.size(); ++t) {
        if (!(schedule[t] > 0)) continue;
        const double inv = 1.0 / schedule[t];
        for (std::uint64_t i = 0; i < n; ++i) {
            std::int64_t f = p.fields[i];
            for (std::uint64_t e = p.row_starts[i]; e < p.row_starts[i + 1]; ++e) f += p.values[e] * s[p.neighbours[e]];
            CutPoints c;
            if (f >= -reach && f <= reach) {
                const auto k = static_cast<std::size_t>(f + reach);
                if (stamp[k] != t + 1) {
                    table[k] = cut_points(f, p.cost, inv);
                    stamp[k] = static_cast<std::uint32_t>(t + 1);
                }
                c = table[k];
            } else {
                c = cut_points(f, p.cost, inv);
            }
            const std::uint64_t r = chain_draw(seed, t * n + i + 1);
            s[i] = r < c.low ? -1 : r >= c.high ? 1 : 0;
        }
    }
}

void speed() {
    std::printf("sample kernel, ns per cell update over 200 cooling steps (limit 1.5x the bare heat bath):\n");
    for (unsigned degree : {3u, 6u})
        for (std::uint64_t n : {256u, 1024u, 4096u}) {
            const auto model = random_model(n, degree, 7 + n);
            const auto problem = LandscapeProblem::from_model(model);
            std::vector<double> schedule(200);
            for (int j = 0; j < 200; ++j) schedule[j] = 3.0 - 2.985 * j / 199.0;  // all above 0: sampling steps only
            const State start(n, 0);
            auto t0 = Clock::now();
            const auto answer = sample_reference(problem, start, schedule, 11);
            const double kernel = seconds_since(t0);
            State bare = start;
            t0 = Clock::now();
            bare_heat_bath(problem, bare, schedule, 11);
            const double loop = seconds_since(t0);
            const double updates = 200.0 * static_cast<double>(n);
            std::printf("  degree %u n %5llu: %.2f ns  bare %.2f ns  ratio %.2f (limit 1.50)%s\n", degree,
                        static_cast<unsigned long long>(n), kernel / updates * 1e9, loop / updates * 1e9, kernel / loop,
                        answer.state == bare ? "" : "  STATES DIFFER");
        }
    std::printf("settle, ns per cell per sweep (limit 1.5x a bare settle_sweep loop):\n");
    for (std::uint64_t n : {256u, 1024u, 4096u}) {
        const auto problem = LandscapeProblem::from_model(random_model(n, 6, 3 + n));
        const State start(n, 0);
        auto t0 = Clock::now();
        const auto answer = settle_reference(problem, start, 200);
        const double kernel = seconds_since(t0);
        State s = start;
        t0 = Clock::now();
        for (std::uint32_t k = 0; k < answer.sweeps; ++k) s = settle_sweep(problem, s);
        const double loop = seconds_since(t0);
        const double cells = static_cast<double>(n) * std::max<std::uint32_t>(answer.sweeps, 1);
        std::printf("  n %5llu: %.2f ns  bare %.2f ns  ratio %.2f (limit 1.50), %u sweeps\n",
                    static_cast<unsigned long long>(n), kernel / cells * 1e9, loop / cells * 1e9, kernel / loop,
                    answer.sweeps);
    }
    std::printf("exhaustive truth, ns per state (limit 1.5x a binary Gray walk; n = 16 within 1 s):\n");
    for (std::uint64_t n : {12u, 14u, 16u}) {
        const auto model = random_model(n, 3, 5 + n);
        const auto problem = LandscapeProblem::from_model(model);
        auto t0 = Clock::now();
        const auto truth = exhaustive_truth(model, {});
        const double all = seconds_since(t0);
        // the same incremental walk over the ±1 states alone, binary reflected Gray order
        t0 = Clock::now();
        State s(n, -1);
        std::vector<std::int64_t> h(n);
        for (std::uint64_t i = 0; i < n; ++i) h[i] = problem.local_field(i, s);
        std::int64_t e = problem.energy(s), lowest = e;
        for (std::uint64_t g = 1; g < (std::uint64_t{1} << n); ++g) {
            const int k = __builtin_ctzll(g);
            const std::int8_t d = static_cast<std::int8_t>(-2 * s[k]);
            e -= d * h[k];
            s[k] = static_cast<std::int8_t>(-s[k]);
            for (std::uint64_t x = problem.row_starts[k]; x < problem.row_starts[k + 1]; ++x)
                h[problem.neighbours[x]] += problem.values[x] * d;
            lowest = std::min(lowest, e);
        }
        const double gray = seconds_since(t0);
        std::printf("  n %2llu: %.2f ns per state (%.3f s)  binary walk %.2f ns  ratio %.2f (limit 1.50), lowest %g\n",
                    static_cast<unsigned long long>(n), all / static_cast<double>(truth.arrangements) * 1e9, all,
                    gray / static_cast<double>(std::uint64_t{1} << n) * 1e9,
                    (all / static_cast<double>(truth.arrangements)) / (gray / static_cast<double>(std::uint64_t{1} << n)),
                    truth.lowest_energy);
        (void)lowest;
    }
    std::printf("replay digests of 10,000 seeds (limit 1.2x with 4 MiB of comments):\n");
    const std::string plain = "vars 3\nagree 0 1\nsolve\n";
    std::string commented = std::string(4u << 20, '#') + "\n" + plain;
    const State state{1, 1, 0};
    double times[2] = {1e9, 1e9};
    for (int round = 0; round < 5; ++round)  // the best of five rounds of each
        for (int k = 0; k < 2; ++k) {
            const std::string& text = k == 0 ? plain : commented;
            const auto t0 = Clock::now();
            const ReplayHasher hasher(text);
            std::size_t sink = 0;
            for (std::uint64_t seed = 0; seed < 10000; ++seed) sink += hasher.digest(seed, SettleMode{60}, state, -1).size();
            times[k] = std::min(times[k], seconds_since(t0));
            if (sink == 0) std::printf("?");
        }
    std::printf("  plain %.3f s  with comments %.3f s  ratio %.2f (limit 1.20)\n", times[0], times[1], times[1] / times[0]);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "speed";
    if (what == "examples") {
        std::cout << vop::compact_json_text(examples_document()) << "\n";
        return 0;
    }
    if (what == "job") {
        const std::string op = argc > 2 ? argv[2] : "run";
        const std::string text((std::istreambuf_iterator<char>(std::cin)), {});
        auto request = vop::read_json_text(text);
        if (!request) {
            std::cout << vop::compact_json_text(Json{{"error", "the job is not JSON: " + request.error()}}) << "\n";
            return 1;
        }
        auto handle = MemberHandle::cpu_reference();
        auto answer = run_landscape_job(handle, op, *request);
        if (!answer) {
            std::cout << vop::compact_json_text(Json{{"error", program_error_text(answer.error())}}) << "\n";
            return 1;
        }
        std::cout << vop::compact_json_text(*answer) << "\n";
        return 0;
    }
    if (what == "speed") {
        speed();
        return 0;
    }
    std::fprintf(stderr, "landscape_bench examples | job OP < REQUEST | speed\n");
    return 2;
}
