/*
 * Chooses how a program runs from its run line and an optional requested temperature, and spells
 * out the temperature of every sweep. Requested temperatures pass through check_temperature before
 * use, and a fallback is worked out from how densely the model is coupled. Each sample or quench
 * also carries a word telling where its temperature came from. The resulting mode is what
 * temperature_schedule expands.
 */
#include "landscape/program/run_mode.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

namespace vop::landscape {

// The cases follow the order of alternatives in the RunMode variant, so reordering that type would
// swap the names.
const char* run_mode_name(const RunMode& mode) {
    switch (mode.index()) {
    case 0: return "settle";
    case 1: return "quench";
    default: return "sample";
    }
}

std::optional<std::string> check_temperature(double t) {
    // Must come first: NaN fails every comparison below and would otherwise pass as valid.
    if (!std::isfinite(t)) return "A temperature must be an ordinary number.";
    if (t < 0) return "A temperature cannot be negative. Use 0 for the deterministic mode.";
    if (t > 0 && t < 0.000001)
        return "A temperature above 0 must be at least 0.000001. Use 0 for the deterministic mode.";
    return std::nullopt;
}

double density_temperature(const LandscapeModel& model) {
    if (model.variables == 0) return 1.0;
    std::uint64_t nonzero = 0;
    for (std::int8_t c : model.couplings) nonzero += c != 0;
    // With 10 variables and 90 nonzero entries the mean is 2 * 45 / 10 = 9, giving a temperature
    // of 3. The floor of 1 applies to sparse models.
    const double mean = 2.0 * static_cast<double>(nonzero / 2) / static_cast<double>(model.variables);
    return std::max(1.0, std::sqrt(mean));
}

namespace {

SampleMode sampled(std::uint32_t restarts, std::uint32_t steps, double t, const char* from) {
    return SampleMode{restarts, steps, t, from};
}

}  // namespace

// The request wins over the program's `t0`, which wins over the density fallback. Zero selects a
// deterministic mode: a settle for `minimize`, which is also its default, and a quench for
// `solve`.
Result<RunMode> job_run_mode(const LandscapeProgram& program, std::optional<double> temperature) {
    if (temperature) {
        if (auto refused = check_temperature(*temperature)) return fail(*refused);
    }
    if (const auto* line = std::get_if<MinimizeLine>(&program.run)) {
        // `minimize` has no restarts option, so 8 is supplied, the same number `solve` defaults to
        // in the reader.
        if (temperature && *temperature > 0) return RunMode{sampled(8, line->steps, *temperature, "request")};
        return RunMode{SettleMode{line->steps}};
    }
    const auto& solve = std::get<SolveLine>(program.run);
    if (temperature) {
        if (*temperature == 0) return RunMode{QuenchMode{solve.restarts, solve.steps, "request"}};
        return RunMode{sampled(solve.restarts, solve.steps, *temperature, "request")};
    }
    if (solve.t0) {
        if (*solve.t0 == 0) return RunMode{QuenchMode{solve.restarts, solve.steps, "program"}};
        return RunMode{sampled(solve.restarts, solve.steps, *solve.t0, "program")};
    }
    return RunMode{sampled(solve.restarts, solve.steps, density_temperature(program.model), "landscape")};
}

// Unlike job_run_mode this always yields a sample. A zero counts as not given, so a request of 0
// with `t0=0.5` samples at 0.5, labelled "program".
Result<RunMode> plan_run_mode(const LandscapeProgram& program, std::optional<double> temperature) {
    if (temperature) {
        if (auto refused = check_temperature(*temperature)) return fail(*refused);
    }
    std::uint32_t restarts = 8;
    std::uint32_t steps = 0;
    std::optional<double> t0;
    if (const auto* line = std::get_if<MinimizeLine>(&program.run)) {
        steps = line->steps;
    } else {
        const auto& solve = std::get<SolveLine>(program.run);
        restarts = solve.restarts;
        steps = solve.steps;
        t0 = solve.t0;
    }
    if (temperature && *temperature > 0) return RunMode{sampled(restarts, steps, *temperature, "request")};
    if (t0 && *t0 > 0) return RunMode{sampled(restarts, steps, *t0, "program")};
    return RunMode{sampled(restarts, steps, density_temperature(program.model), "landscape")};
}

// One point per temperature, in the order given; a single refused temperature fails the whole
// list. The program's own `t0` plays no part.
Result<std::vector<SweepPoint>> sweep_points(const LandscapeProgram& program,
                                             const std::vector<double>& temperatures,
                                             std::uint64_t seeds) {
    std::vector<SweepPoint> points;
    for (double t : temperatures) {
        if (auto refused = check_temperature(t)) return fail(*refused);
        if (const auto* line = std::get_if<MinimizeLine>(&program.run)) {
            // A settle gets one seed however many were asked for.
            if (t == 0) points.push_back({SettleMode{line->steps}, 1});
            else points.push_back({sampled(8, line->steps, t, "request"), seeds});
        } else {
            const auto& solve = std::get<SolveLine>(program.run);
            if (t == 0) points.push_back({QuenchMode{solve.restarts, solve.steps, "request"}, seeds});
            else points.push_back({sampled(solve.restarts, solve.steps, t, "request"), seeds});
        }
    }
    return points;
}

std::vector<double> default_sweep_temperatures(const LandscapeModel& model) {
    std::vector<double> list{0, 0.25, 0.5, 1, 2, 4, 8};
    // Keeps the list free of duplicates by exact comparison. A density temperature of 3 and a
    // largest degree of 8 add just the 3.
    const auto add_unless_held = [&list](double t) {
        if (std::find(list.begin(), list.end(), t) == list.end()) list.push_back(t);
    };
    add_unless_held(density_temperature(model));
    add_unless_held(static_cast<double>(std::max<std::uint64_t>(1, model.max_degree())));
    std::sort(list.begin(), list.end(), [](double a, double b) {
        return std::strong_order(a, b) < 0;
    });
    return list;
}

std::vector<double> temperature_schedule(const RunMode& mode) {
    if (const auto* settle = std::get_if<SettleMode>(&mode)) return std::vector<double>(settle->sweeps, 0.0);
    if (const auto* quench = std::get_if<QuenchMode>(&mode)) return std::vector<double>(quench->steps, 0.0);
    const auto& sample = std::get<SampleMode>(mode);
    const std::uint32_t s = sample.steps;
    if (s == 0) return {};
    // A single step would make the divisor below zero.
    if (s == 1) return {0.0};
    std::vector<double> schedule(s);
    const double last = static_cast<double>(s - 1);
    for (std::uint32_t j = 0; j < s; ++j) {
        // Falls in a straight line to exactly 0, as the last fraction is 1: temperature 2 over 5
        // steps gives 2, 1.5, 1, 0.5, 0.
        const double fraction = static_cast<double>(j) / last;
        schedule[j] = sample.temperature - fraction * sample.temperature;
    }
    return schedule;
}

}  // namespace vop::landscape
