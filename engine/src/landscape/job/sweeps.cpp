/*
 * Builds the result documents for two kinds of landscape job: a table with one row per
 * temperature, and a table setting two emulator modes beside the classical baselines. Both plan
 * their runs first, put the seeds through run_all_seeds on the given member, and reduce the
 * outcomes to counts, bests and averages. The job is only read, and its optional exact truth
 * decides whether hits on the lowest energy can be counted or a target must be taken from the
 * energies found. A failure in planning or running ends the whole job, so no partial table is
 * returned.
 */
#include "landscape/job/sweeps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "landscape/classical.hpp"
#include "landscape/job/run.hpp"
#include "landscape/member/listing.hpp"
#include "landscape/program/check_lines.hpp"
#include "landscape/program/run_mode.hpp"
#include "landscape/report/price.hpp"
#include "landscape/report/run_report.hpp"
#include "landscape/texts.hpp"

namespace vop::landscape {

using Json = nlohmann::ordered_json;

namespace sweep_detail {

// The first failing line decides. With no check lines at all the answer is true, which is why both
// tables write null for passed_checks instead of a count that would equal the number of runs.
bool passes_checks(const LandscapeJob& job, const State& state) {
    for (const auto& line : job.program.directives.checks)
        if (!evaluate_check_line(line, state).passed) return false;
    return true;
}

Json finite_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

double pj_of(const Json& object) {
    return object.is_object() && object.contains("pj") && object["pj"].is_number() ? object["pj"].get<double>() : 0.0;
}

// Consecutive seeds: first 7 with 3 runs gives 7, 8, 9. The sum is unsigned, so it wraps to 0 past
// the largest 64-bit value.
std::vector<std::uint64_t> seeds_from(std::uint64_t first, std::uint64_t runs) {
    std::vector<std::uint64_t> seeds(runs);
    for (std::uint64_t k = 0; k < runs; ++k) seeds[k] = first + k;
    return seeds;
}

const char* kernel_of(const RunMode& mode) {
    return std::holds_alternative<SettleMode>(mode) ? kSettleKernel : kSampleKernel;
}

Result<Json> sweep(MemberHandle& member, const LandscapeJob& job) {
    auto points = sweep_points(job.program, job.temperatures, job.seeds);
    if (!points) return fail(points.error());
    const double d = density_temperature(job.program.model);
    const bool has_checks = !job.program.directives.checks.empty();
    Json rows = Json::array();
    std::vector<std::string> kernels;
    for (std::size_t k = 0; k < points->size(); ++k) {
        const auto& point = (*points)[k];
        const double t = job.temperatures[k];
        auto outcomes = run_all_seeds(job, point.mode, seeds_from(job.seed, point.seeds), member);
        if (!outcomes) return fail(outcomes.error());
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        // The sum is 128 bits wide because adding many 64-bit energies could overflow a 64-bit
        // total; it becomes a double only for the mean.
        __int128 sum = 0;
        std::uint64_t reached = 0, passed = 0;
        for (const auto& o : *outcomes) {
            best = std::min(best, o.energy);
            sum += o.energy;
            // Energies are integers and the truth is a double, so the match is made in double;
            // without a truth, reached stays 0 and the row says null.
            if (job.truth && static_cast<double>(o.energy) == job.truth->lowest_energy) ++reached;
            if (passes_checks(job, o.state)) ++passed;
        }
        // Work and price per run are taken from the last seed's outcome, not averaged; with no
        // outcomes a default one is used, so that back() is not called on an empty list.
        const RunOutcome last = outcomes->empty() ? RunOutcome{} : outcomes->back();
        const Json price = priced_joules(last.accumulates, std::holds_alternative<SampleMode>(point.mode), last.sweeps);
        const char* kernel = kernel_of(point.mode);
        kernels.push_back(kernel);
        Json row = Json::object();
        row["temperature"] = finite_or_null(t);
        row["is_default"] = t > 0 && t == d;
        row["mode"] = run_mode_name(point.mode);
        row["kernel"] = kernel;
        row["parity"] = kernel_parity(member, kernel);
        row["runs"] = point.seeds;
        row["reached_lowest"] = job.truth ? Json(reached) : Json(nullptr);
        row["passed_checks"] = has_checks ? Json(passed) : Json(nullptr);
        row["best_energy"] = best;
        row["mean_energy"] = finite_or_null(static_cast<double>(sum) / static_cast<double>(point.seeds));
        row["accumulates_per_run"] = last.accumulates;
        row["priced_per_run"] = "about " + energy_text(pj_of(price));
        row["left_out_per_run"] = "about " + energy_text(pj_of(price.value("left_out", Json())));
        rows.push_back(std::move(row));
    }
    Json document = document_head(member, member_entry_json(member, kernels));
    document["lowest"] = job.truth ? finite_or_null(job.truth->lowest_energy) : Json(nullptr);
    document["default_temperature"] = std::isinf(d) ? Json(nullptr) : Json(d);
    document["rows"] = std::move(rows);
    return document;
}

struct Tally {
    std::string solver;
    bool classical = false;
    std::vector<std::int64_t> energies;
    std::uint64_t passed = 0;
    std::uint64_t accumulates = 0;
    std::uint64_t operations = 0;
};

Result<Json> compare(MemberHandle& member, const LandscapeJob& job) {
    auto plan = plan_run_mode(job.program, job.temperature);
    if (!plan) return fail(plan.error());
    // std::get throws unless the plan is a SampleMode, so a comparison needs a job whose
    // temperature plans to sampling.
    const auto& sample = std::get<SampleMode>(*plan);
    // Work charged to each emulator run on top of its accumulates: one operation per cell, restart
    // and step. With 100 cells, 2 restarts and 50 steps that is 10000.
    const std::uint64_t fixed = job.problem.variables * sample.restarts * sample.steps;
    const auto seeds = job_seeds(job);
    const std::uint64_t divisor = std::max<std::uint64_t>(seeds.size(), 1);
    std::vector<Tally> tallies;
    const std::pair<std::string, RunMode> settings[] = {
        {"emulator, sampling, starting at " + temperature_text(sample.temperature), *plan},
        {"emulator, deterministic", QuenchMode{sample.restarts, sample.steps, "request"}}};
    for (const auto& [name, mode] : settings) {
        auto outcomes = run_all_seeds(job, mode, seeds, member);
        if (!outcomes) return fail(outcomes.error());
        Tally tally{name, false, {}, 0, 0, 0};
        for (const auto& o : *outcomes) {
            tally.energies.push_back(o.energy);
            tally.passed += passes_checks(job, o.state);
            tally.accumulates += o.accumulates;
            tally.operations += o.accumulates + fixed;
        }
        tallies.push_back(std::move(tally));
    }
    // Each baseline gets the sampling row's mean operations per seed as its budget, so tallies[0]
    // has to be the sampling setting. Two seeds totalling 50000 operations give 25000.
    const std::uint64_t budget = tallies[0].operations / divisor;
    for (const auto& baseline : baselines()) {
        Tally tally{baseline.name, true, {}, 0, 0, 0};
        for (std::uint64_t seed : seeds) {
            // Baselines run here and not through run_all_seeds, so cancellation has to be asked
            // before each seed.
            if (stop_asked(job)) return fail(kLandscapeCancelled);
            const auto r = baseline.run(job.problem, job.program.model, budget, seed);
            tally.energies.push_back(r.energy);
            tally.passed += passes_checks(job, r.state);
            tally.accumulates += r.accumulates;
            tally.operations += r.accumulates + r.evaluations;
        }
        tallies.push_back(std::move(tally));
    }
    std::int64_t target = 0;
    if (job.truth) {
        const double lowest = job.truth->lowest_energy;
        // Converting a NaN or out-of-range double to an integer is undefined, so those cases are
        // settled before the cast. The upper literal rounds to 2^63 as a double, one above the
        // largest integer, hence >= and not >.
        if (std::isnan(lowest)) target = 0;
        else if (lowest >= 9223372036854775807.0) target = std::numeric_limits<std::int64_t>::max();
        else if (lowest <= -9223372036854775808.0) target = std::numeric_limits<std::int64_t>::min();
        else target = static_cast<std::int64_t>(lowest);
    } else {
        bool any = false;
        for (const auto& t : tallies)
            for (std::int64_t e : t.energies) {
                // Without a truth the target is the lowest energy found by the solvers, so at
                // least one run reaches it when there are energies. The flag keeps the initial 0
                // from winning over positive energies: 5 then 3 gives 3.
                target = any ? std::min(target, e) : e;
                any = true;
            }
    }
    const bool has_checks = !job.program.directives.checks.empty();
    Json rows = Json::array();
    for (const auto& t : tallies) {
        Json row = Json::object();
        row["solver"] = t.solver;
        row["classical"] = t.classical;
        row["parity"] = t.classical ? Json(nullptr) : Json(kernel_parity(member, kSampleKernel));
        row["runs"] = job.seeds;
        row["reached_target"] = static_cast<std::uint64_t>(std::count(t.energies.begin(), t.energies.end(), target));
        row["passed_checks"] = has_checks ? Json(t.passed) : Json(nullptr);
        row["best_energy"] = t.energies.empty() ? Json(nullptr) : Json(*std::min_element(t.energies.begin(), t.energies.end()));
        row["operations_per_run"] = t.operations / divisor;
        row["accumulates_per_run"] = t.accumulates / divisor;
        rows.push_back(std::move(row));
    }
    Json document = document_head(member, member_entry_json(member, {kSampleKernel}));
    document["target"] = target;
    document["target_is_exact"] = job.truth.has_value();
    document["arrangements"] = job.truth ? Json(job.truth->arrangements) : Json(nullptr);
    document["rows"] = std::move(rows);
    return document;
}

}  // namespace sweep_detail

Result<Json> run_sweep_or_compare(MemberHandle& member, const LandscapeJob& job) {
    if (job.operation == "sweep") return sweep_detail::sweep(member, job);
    return sweep_detail::compare(member, job);
}

}  // namespace vop::landscape
