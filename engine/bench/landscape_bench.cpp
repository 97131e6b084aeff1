// The landscape driver: `examples` prints the examples document, `job OP < REQUEST` runs one
// job on a CPU reference handle (unsealed), `speed` prints each kernel's figure beside the
// bare loop it is held to, `reader` the reader's figure on weights beside agree, and `stored`
// the figure of verify's landscape replay check.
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
#include "landscape/classical.hpp"
#include "landscape/host/handle.hpp"
#include "landscape/host/sample_run.hpp"
#include "landscape/job/runner.hpp"
#include "landscape/kernels.hpp"
#include "landscape/replay_digest.hpp"
#include "landscape/program/examples.hpp"
#include "landscape/program/reader.hpp"
#include "landscape/truth.hpp"
#include "landscape_replay_figure.hpp"
#include "timing.hpp"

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
        // Each link serves both of its ends, so a cell draws only about half its links itself:
        // degree 3 makes 2 draws and degree 6 makes 4. A draw that lands on the cell itself is
        // dropped without drawing a sign.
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
    // Caps the table at 2 * 1024 + 1 = 2049 entries however large the fields can grow. Fields
    // outside the cap get their cut points computed directly below.
    const std::int64_t reach = std::min<std::int64_t>(field_bound(p), 1024);
    std::vector<CutPoints> table(static_cast<std::size_t>(2 * reach + 1));
    // Holds, for each entry, the step that last filled it, plus one. A new temperature thus makes
    // old entries stale without clearing the table, and 0 means never filled.
    std::vector<std::uint32_t> stamp(table.size(), 0);
    for (std::size_t t = 0; t < schedule.size(); ++t) {
        // Skips a temperature of zero or below, and NaN too, before it can be inverted. Draw
        // numbers come from t, so a skipped step does not shift the draws of later ones.
        if (!(schedule[t] > 0)) continue;
        const double inv = 1.0 / schedule[t];
        for (std::uint64_t i = 0; i < n; ++i) {
            std::int64_t f = p.fields[i];
            // The links of cell i lie between row_starts[i] and row_starts[i + 1], with neighbours
            // and values in parallel.
            for (std::uint64_t e = p.row_starts[i]; e < p.row_starts[i + 1]; ++e) f += p.values[e] * s[p.neighbours[e]];
            CutPoints c;
            if (f >= -reach && f <= reach) {
                // Shifts the field to a table index from 0: with reach 10, a field of -10 uses
                // entry 0 and a field of 3 uses entry 13.
                const auto k = static_cast<std::size_t>(f + reach);
                if (stamp[k] != t + 1) {
                    table[k] = cut_points(f, p.cost, inv);
                    stamp[k] = static_cast<std::uint32_t>(t + 1);
                }
                c = table[k];
            } else {
                c = cut_points(f, p.cost, inv);
            }
            // Numbers the draws from 1 by step and cell, so no two updates share one: with n =
            // 256, step 2 and cell 0 take draw 513.
            const std::uint64_t r = chain_draw(seed, t * n + i + 1);
            // One draw picks among three values: below low gives -1, at or above high gives 1, and
            // the span between them gives 0.
            s[i] = r < c.low ? -1 : r >= c.high ? 1 : 0;
        }
    }
}

// A program whose ±1 ground state is planted: each link agrees where the planted cells agree,
// on a random sparse graph of about three links a cell; no field, no cost.
std::string planted_program(std::uint64_t n, std::uint64_t seed) {
    std::uint64_t s = seed;
    std::vector<int> planted(n);
    for (auto& cell : planted) cell = vop::splitmix64_next(s) % 2 ? 1 : -1;
    std::string text = "vars " + std::to_string(n) + "\n";
    for (std::uint64_t i = 0; i < n; ++i)
        for (int k = 0; k < 2; ++k) {
            const std::uint64_t j = vop::splitmix64_next(s) % n;
            if (j == i) continue;
            // The link word follows the planted cells, so the planted state satisfies every link
            // at once. With no field and no cost to pull against the links, no state can have a
            // lower energy.
            text += (planted[i] == planted[j] ? "agree " : "oppose ") + std::to_string(i) + " " + std::to_string(j) + "\n";
        }
    std::string pattern;
    for (int cell : planted) pattern += cell > 0 ? '+' : '-';
    // The planted state travels inside the program as a check directive, one sign a cell, so cells
    // 1, -1, 1 become +-+. tts_figure() reads it back to get the target energy of programs too
    // large to enumerate.
    return "#! check matches " + pattern + "\n" + text + "solve\n";
}

// The replay job of 10,000 seeds, with and without 4 MiB of comments before the same model.
void replay_job_figure() {
    const std::string plain = "vars 3\nagree 0 1\noppose 1 2\nfield 0 1\nsolve restarts=1 steps=5\n";
    // Exactly 100 bytes with its newline. The loop below adds whole lines only while the model
    // still fits behind them, so the commented program stays within kMaxProgramBytes.
    const std::string line = "# " + std::string(97, 'c') + "\n";
    std::string commented;
    while (commented.size() + line.size() + plain.size() <= kMaxProgramBytes) commented += line;
    commented += plain;
    double times[2];
    std::string lines[2];
    for (int k = 0; k < 2; ++k) {
        const Json request = {{"program", k == 0 ? plain : commented}, {"seeds", 10000}};
        times[k] = vop_bench::best_seconds(
            [&] {
                // A fresh handle for each timed run, so neither program profits from state left by
                // an earlier run. Its construction counts in both times.
                auto handle = MemberHandle::cpu_reference();
                auto answer = run_landscape_job(handle, "replay", request);
                // Keeps a short prefix of the answer, enough to tell a real replay from a refusal
                // once timing is over. A refused job would return early and make the ratio
                // meaningless.
                lines[k] = answer ? (*answer)["lines"].get<std::string>().substr(0, 40) : "refused";
            },
            3);
    }
    std::printf("replay job of 10,000 seeds, with 4 MiB of comments beside without (limit 1.20x):\n");
    std::printf("  plain %.3f s  with comments %.3f s  ratio %.2f (limit 1.20)%s\n", times[0], times[1],
                times[1] / times[0], lines[0] == "refused" || lines[1] == "refused" ? "  REFUSED" : "");
}

// The reader on 190,000 distinct pairs written as `weight i j 1.5` beside the same pairs as
// `agree i j`: the repeated-pair test of both is one hash lookup a line.
void reader_weights_figure() {
    // The smallest count that suffices: 616 cells give only 189,420 pairs.
    constexpr std::uint64_t n = 617;  // 617 * 616 / 2 = 190,036 pairs
    std::string weights = "vars " + std::to_string(n) + "\n", agrees = weights;
    std::uint64_t pairs = 0;
    // j starts above i, so no pair comes twice in either order. Both conditions test the pair
    // count, since the limit is reached in the middle of a row and must end both loops.
    for (std::uint64_t i = 0; i < n && pairs < 190000; ++i)
        for (std::uint64_t j = i + 1; j < n && pairs < 190000; ++j, ++pairs) {
            const std::string pair = std::to_string(i) + " " + std::to_string(j);
            weights += "weight " + pair + " 1.5\n";
            agrees += "agree " + pair + "\n";
        }
    weights += "solve restarts=1 steps=1\n";
    agrees += "solve restarts=1 steps=1\n";
    // Set inside the timed bodies, so a program the reader rejects is flagged beside the ratio
    // instead of passing as a fast read.
    bool read[2] = {false, false};
    const double weight_time = vop_bench::best_seconds([&] { read[0] = parse_landscape_program(weights).ok(); }, 3);
    const double agree_time = vop_bench::best_seconds([&] { read[1] = parse_landscape_program(agrees).ok(); }, 3);
    std::printf("reader, 190,000 distinct pairs as weight beside agree (limit 2.00x):\n");
    std::printf("  weight %.3f s (%.1f MB)  agree %.3f s (%.1f MB)  ratio %.2f (limit 2.00)%s\n", weight_time,
                weights.size() / 1e6, agree_time, agrees.size() / 1e6, weight_time / agree_time,
                read[0] && read[1] ? "" : "  REFUSED");
}

// TTS(99%) = t ln 0.01 / ln(1 - p) for a run of t seconds that reaches the target with
// probability p; infinite when no run reached it.
double tts99(double t, std::uint64_t reached, std::uint64_t runs) {
    // Without this case ln(1 - 0) = 0 would be the divisor and the result would be minus infinity.
    if (reached == 0) return INFINITY;
    const double p = static_cast<double>(reached) / static_cast<double>(runs);
    // When every run reaches the target one run is enough. The formula would take the logarithm of
    // zero and give a time of 0.
    if (p >= 1.0) return t;
    // The number of runs needed for a 99% chance, times the length of one: p = 0.5 gives about
    // 6.64 runs, so a run of 1 ms gives 6.64 ms.
    return t * std::log(0.01) / std::log(1.0 - p);
}

// The job's own plan on the CPU reference member beside simulated annealing at the budget the
// comparison gives it: time to solution and operations per second of each.
void tts_figure() {
    std::printf("TTS(99%%) of the job's own plan beside simulated annealing at the comparison's budget "
                "(target: operations per second >= annealing's):\n");
    std::vector<std::pair<std::string, std::string>> instances;
    for (const auto& example : landscape_examples())
        if (example.name == "talks" || example.name == "selection" || example.name == "blocks")
            instances.push_back({example.name, example.program});
    instances.push_back({"planted 64", planted_program(64, 64)});
    instances.push_back({"planted 256", planted_program(256, 256)});
    constexpr std::uint64_t kRuns = 64;
    for (const auto& [name, text] : instances) {
        auto read = parse_landscape_program(text);
        if (!read) {
            std::printf("  %s: does not read\n", name.c_str());
            continue;
        }
        LandscapeJob job;
        // The program is moved out of read, so everything from here on takes the model from
        // job.program.
        job.program = std::move(read).value();
        job.problem = LandscapeProblem::from_model(job.program.model);
        job.operation = "compare";
        const auto mode = job_run_mode(job.program, std::nullopt);
        // Only a sampling plan has the restarts and steps that the run and the operation count
        // below need, so other plans are reported and skipped.
        if (!mode || !std::holds_alternative<SampleMode>(*mode)) {
            std::printf("  %s: its plan does not sample\n", name.c_str());
            continue;
        }
        const auto& sample = std::get<SampleMode>(*mode);
        const auto schedule = temperature_schedule(*mode);
        std::int64_t target = 0;
        // A model small enough to enumerate gets its proven lowest energy as target. A larger one
        // takes the energy of the state named by its matches check, and with no such check the
        // target stays 0.
        if (job.program.model.variables <= kMaxExhaustiveVariables) {
            target = static_cast<std::int64_t>(exhaustive_truth(job.program.model, {}).lowest_energy);
        } else {
            for (const auto& check : job.program.directives.checks)
                if (const auto* m = std::get_if<MatchesCheck>(&check)) target = energy_of_state(job.program.model, m->planted);
        }
        std::vector<std::uint64_t> seeds(kRuns);
        for (std::uint64_t i = 0; i < kRuns; ++i) seeds[i] = 1 + i;
        std::uint64_t ours_reached = 0, ours_operations = 0;
        // The cell updates of one seed, which the plan fixes in advance: 64 cells with 2 restarts
        // of 100 steps make 12,800. They are added to the accumulates each outcome reports, so
        // both kinds of work count.
        const std::uint64_t fixed = job.problem.variables * sample.restarts * sample.steps;
        const double ours = vop_bench::best_seconds(
            [&] {
                auto handle = MemberHandle::cpu_reference();
                auto outcomes = run_sample_on_member(job, schedule, sample.restarts, seeds, handle, false);
                // The body runs several times for the best time, so the counters restart here, or
                // they would add up over all repetitions. The reset comes before the early return,
                // so a failed run leaves zeros rather than old counts.
                ours_reached = ours_operations = 0;
                if (!outcomes) return;
                for (const auto& o : *outcomes) {
                    ours_reached += o.energy <= target;
                    ours_operations += o.accumulates + fixed;
                }
            },
            3);
        // The mean operations of one seed, rounded down. Annealing receives this for each of its
        // seeds, which makes the two success rates comparable.
        const std::uint64_t budget = ours_operations / kRuns;
        std::uint64_t sa_reached = 0, sa_operations = 0;
        const double sa = vop_bench::best_seconds(
            [&] {
                sa_reached = sa_operations = 0;
                for (std::uint64_t seed : seeds) {
                    const auto r = simulated_annealing(job.problem, job.program.model, budget, seed);
                    sa_reached += r.energy <= target;
                    // Evaluations stand beside accumulates here as the fixed cell updates do
                    // above, so both rates count the same two kinds of work.
                    sa_operations += r.accumulates + r.evaluations;
                }
            },
            3);
        // The times cover all 64 seeds, so they are divided down to one seed before tts99, which
        // expects the length of a single run. The operation rates use the undivided totals.
        const double t_ours = ours / kRuns, t_sa = sa / kRuns;
        const double ops_ours = static_cast<double>(ours_operations) / ours;
        const double ops_sa = static_cast<double>(sa_operations) / sa;
        std::printf("  %-12s n %4llu target %lld: ours TTS %.3g ms (p %.2f, %.3g Mop/s)  annealing TTS %.3g ms "
                    "(p %.2f, %.3g Mop/s)  operations per second %.2fx annealing's (target >= 1.00)\n",
                    name.c_str(), static_cast<unsigned long long>(job.problem.variables), static_cast<long long>(target),
                    tts99(t_ours, ours_reached, kRuns) * 1e3, static_cast<double>(ours_reached) / kRuns, ops_ours * 1e-6,
                    tts99(t_sa, sa_reached, kRuns) * 1e3, static_cast<double>(sa_reached) / kRuns, ops_sa * 1e-6,
                    ops_ours / ops_sa);
    }
}

void speed() {
    std::printf("sample kernel, ns per cell update over 200 cooling steps (limit 1.5x the bare heat bath):\n");
    for (unsigned degree : {3u, 6u})
        for (std::uint64_t n : {256u, 1024u, 4096u}) {
            const auto model = random_model(n, degree, 7 + n);
            const auto problem = LandscapeProblem::from_model(model);
            std::vector<double> schedule(200);
            // Falls in a straight line from 3.0 at step 0 to 0.015 at step 199.
            for (int j = 0; j < 200; ++j) schedule[j] = 3.0 - 2.985 * j / 199.0;  // all above 0: sampling steps only
            const State start(n, 0);
            auto t0 = Clock::now();
            // The kernel and the bare loop get the same start, schedule and seed 11, so their
            // final states must be equal. The line is marked when they are not, since the ratio
            // then compares different work.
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
        // Repeats exactly as many sweeps as the kernel reported, so both times cover the same
        // amount of settling.
        for (std::uint32_t k = 0; k < answer.sweeps; ++k) s = settle_sweep(problem, s);
        const double loop = seconds_since(t0);
        // A run that reports zero sweeps counts as one here, to keep the division for the figure
        // per cell defined.
        const double cells = static_cast<double>(n) * std::max<std::uint32_t>(answer.sweeps, 1);
        std::printf("  n %5llu: %.2f ns  bare %.2f ns  ratio %.2f (limit 1.50), %u sweeps\n",
                    static_cast<unsigned long long>(n), kernel / cells * 1e9, loop / cells * 1e9, kernel / loop,
                    answer.sweeps);
    }
    std::printf("exhaustive truth, ns per state (limit 1.5x a binary Gray walk; n = 16 within 1 s):\n");
    for (std::uint64_t n : {12u, 14u, 16u}) {
        const auto model = random_model(n, 3, 5 + n);
        const auto problem = LandscapeProblem::from_model(model);
        // the best of five runs of each, so that a busy machine does not decide the ratio
        ExhaustiveTruth truth;
        const double all = vop_bench::best_seconds([&] { truth = exhaustive_truth(model, {}); }, 5);
        // the same incremental walk over the ±1 states alone, binary reflected Gray order
        std::int64_t lowest = 0;
        const double gray = vop_bench::best_seconds(
            [&] {
                State s(n, -1);
                // The field of each cell and the energy are computed in full once, for the state
                // of all -1. After that each step only corrects them, which is what makes the walk
                // cheap.
                std::vector<std::int64_t> h(n);
                for (std::uint64_t i = 0; i < n; ++i) h[i] = problem.local_field(i, s);
                std::int64_t e = problem.energy(s);
                std::int64_t best = e;  // a local, as the walk keeps it
                const std::uint64_t* rows = problem.row_starts.data();
                const std::uint32_t* neighbours = problem.neighbours.data();
                const std::int8_t* values = problem.values.data();
                std::int64_t* fields = h.data();
                // The start state is already counted in best, so 2^n - 1 flips visit the rest:
                // 65,535 for n = 16. Starting at 1 also keeps zero away from the bit count below,
                // which is undefined for it.
                for (std::uint64_t g = 1; g < (std::uint64_t{1} << n); ++g) {
                    // The number of trailing zeros of g names the cell to flip: g = 1, 2, 3, 4
                    // flips cells 0, 1, 0, 2. This order meets each ±1 state once.
                    const int k = __builtin_ctzll(g);
                    const std::int8_t d = static_cast<std::int8_t>(-2 * s[k]);
                    // Uses the cell's field before any field is updated. A flip from -1 to 1 has d
                    // = 2, so with a field of 3 the energy drops by 6.
                    e -= d * fields[k];
                    s[k] = static_cast<std::int8_t>(-s[k]);
                    // Only the neighbours of the flipped cell see a change, each by its coupling
                    // times d. Leaving this out would make every later energy wrong.
                    for (std::uint64_t x = rows[k]; x < rows[k + 1]; ++x) fields[neighbours[x]] += values[x] * d;
                    best = std::min(best, e);
                }
                lowest = best;
            },
            5);
        // Each time is divided by its own number of states, the truth's reported arrangements and
        // 2^n for the binary walk, because the two need not cover the same set.
        std::printf("  n %2llu: %.2f ns per state (%.3f s)  binary walk %.2f ns  ratio %.2f (limit 1.50), lowest %g\n",
                    static_cast<unsigned long long>(n), all / static_cast<double>(truth.arrangements) * 1e9, all,
                    gray / static_cast<double>(std::uint64_t{1} << n) * 1e9,
                    (all / static_cast<double>(truth.arrangements)) / (gray / static_cast<double>(std::uint64_t{1} << n)),
                    truth.lowest_energy);
        (void)lowest;
    }
    replay_job_figure();
    reader_weights_figure();
    tts_figure();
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
        // Takes standard input to its end without skipping white space, so the parser sees the
        // request byte for byte.
        const std::string text((std::istreambuf_iterator<char>(std::cin)), {});
        auto request = vop::read_json_text(text);
        if (!request) {
            // Failures of a job are written as JSON on standard output like answers, and exit code
            // 1 tells them apart. An unknown mode instead prints the usage on standard error and
            // exits with 2.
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
    if (what == "reader") {
        reader_weights_figure();
        return 0;
    }
    if (what == "stored") {
        vop_bench::print_landscape_replay_figure();
        return 0;
    }
    if (what == "speed") {
        speed();
        return 0;
    }
    std::fprintf(stderr, "landscape_bench examples | job OP < REQUEST | speed | reader | stored\n");
    return 2;
}
