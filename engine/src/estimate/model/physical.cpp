/*
 * Turns a logical layout into a machine: code distance, factory, run length and qubit totals, or a
 * reason for refusing. The budget is divided first, because the factory target and the distance
 * both depend on their shares. The run is then stretched if it is shorter than one factory run,
 * which can raise the distance and so the step time, until the two agree. Factory copies and qubit
 * totals come last, since they need the final runtime and distance. logical_layout derives such a
 * layout from bare tallies.
 */
#include "estimate/model/physical.hpp"

#include <cmath>

#include "core/portable_math.hpp"
#include "core/saturating.hpp"

namespace vop::estimate {

namespace {

bool physical_checked_mul(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

struct DistanceChoice {
    std::uint32_t distance = 0;
    double step_ns = 0;
    double logical_error = 0;
};

// The least odd distance whose logical failure over the run fits the logical share.
std::optional<DistanceChoice> choose_distance(std::uint64_t tiles, std::uint64_t steps, std::uint64_t toffolis,
                                              double reaction_ns, const QubitModel& qubit, const CodeScheme& scheme,
                                              std::uint32_t max_distance, double share) {
    for (std::uint32_t d = 1; d <= max_distance; d += 2) {
        const double step = step_duration(scheme, qubit, d);
        const double p = logical_error_rate(scheme, qubit.clifford_error, d);
        const double n = static_cast<double>(tiles), x = static_cast<double>(steps);
        // Expected failures are tiles × steps × error per tile and step: 100 tiles over 1e6 steps
        // at 1e-12 give 1e-4. On the reaction clock the waiting time is converted into steps of
        // this distance, since idle tiles fail too.
        const double total = toffolis == 0 ? n * x * p : n * (x + reaction_ns / step) * p;
        if (total <= share) return DistanceChoice{d, step, p};
        if (d > max_distance - 2) break;  // d + 2 would wrap past the largest distance
    }
    return std::nullopt;
}

}  // namespace

std::string_view refusal_text(RefusalReason reason) {
    switch (reason) {
        case RefusalReason::at_threshold: return "the qubit's error rate is at or above the code's threshold, so no distance helps";
        case RefusalReason::no_distance: return "no code distance up to 51 meets the logical share of the budget";
        case RefusalReason::no_factory: return "no T factory of up to three rounds and distance 51 meets the per-state target";
        case RefusalReason::out_of_model:
            return "the counts, the budget or the clock are not ones the model takes, or the machine's qubits do not fit in "
                   "64 bits";
        case RefusalReason::instruction_sets: return "the code and the qubit use different instruction sets";
        default: return "the estimate was not run";
    }
}

std::string refusal_message(RefusalReason reason) {
    return "the physical model refuses: " + std::string(refusal_text(reason)) + " [QE06]";
}

ModelOutcome physical_estimate(const LogicalLayout& layout, std::uint64_t toffolis, const QubitModel& qubit,
                               const CodeScheme& scheme, const ModelSettings& settings, bool reaction_limited,
                               double tick_ns) {
    const std::uint64_t n = layout.tiles, s = layout.min_steps, t_states = layout.t_states;
    // Writing the budget range as a negation makes NaN refuse as well.
    if (n == 0 || s == 0 || settings.slowdown == 0 || !(settings.budget > 0 && settings.budget < 1)) {
        return RefusalReason::out_of_model;
    }
    // Off the reaction-limited clock c stays zero whatever toffolis holds, so the later tests on c
    // also tell which clock is in use.
    std::uint64_t c = 0;
    double tick = 0;
    if (reaction_limited) {
        std::uint64_t toffoli_steps = 0;
        // A tick can't be shorter than a measurement, and the three steps of each Toffoli must
        // already be among the layout's steps; otherwise s - 3 * c below would wrap.
        if (!(tick_ns > 0 && std::isfinite(tick_ns)) || tick_ns < qubit.meas_ns || !physical_checked_mul(3, toffolis, toffoli_steps) ||
            toffoli_steps > s) {
            return RefusalReason::out_of_model;
        }
        c = toffolis;
        tick = tick_ns;
    }
    if (scheme.instruction_set != qubit.instruction_set) return RefusalReason::instruction_sets;
    if (!(qubit.clifford_error < scheme.threshold)) return RefusalReason::at_threshold;

    // Logical errors always take a share, distillation only with T states and synthesis only with
    // rotations. A budget of 0.003 with all three gives 0.001 each; with neither T states nor
    // rotations, the logical share is the whole budget.
    const std::uint64_t parts = (layout.synthesizes ? 1 : 0) + (t_states > 0 ? 2 : 1);
    const double share = settings.budget / static_cast<double>(parts);
    PhysicalEstimate e;
    e.qubit = qubit.label;
    e.code = scheme.name;
    e.isa = layout;
    e.budget = {share, t_states > 0 ? share : 0.0, layout.synthesizes ? share : 0.0};
    e.t_target = t_states > 0 ? share / static_cast<double>(t_states) : 0.0;
    // A raw T error no larger than the target needs no distillation, and e.factory stays empty.
    if (t_states > 0 && e.t_target < qubit.t_error) {
        e.factory = find_factory(qubit, scheme, e.t_target, settings.max_rounds, settings.max_distance);
        if (!e.factory) return RefusalReason::no_factory;
    }

    // Toffolis are paced by the reaction time, so their steps leave the count and return as
    // waiting time: 1000 steps with 100 Toffolis at slowdown 2 become 1400 steps plus 100 doubled
    // ticks.
    const std::uint64_t base_steps = sat_mul(s - 3 * c, settings.slowdown);
    std::uint64_t steps = base_steps;
    const double reaction = static_cast<double>(c) * (tick * static_cast<double>(settings.slowdown));
    auto choice = choose_distance(n, steps, c, reaction, qubit, scheme, settings.max_distance, e.budget[0]);
    if (!choice) return RefusalReason::no_distance;
    double runtime = static_cast<double>(steps) * choice->step_ns + reaction;
    bool stretched_steps = false;
    // The run must last at least one factory run to receive any state. More steps may need a
    // larger distance with another step time, so the distance and the runtime are worked out anew
    // on each pass.
    while (e.factory && e.factory->duration_ns > runtime) {
        const std::uint64_t stretched =
            c == 0 ? ceil_count(e.factory->duration_ns / choice->step_ns)
                   : sat_add(steps, ceil_count((e.factory->duration_ns - runtime) / choice->step_ns));
        // Without an increase in steps another pass would change nothing, so the loop ends here.
        if (stretched <= steps) break;
        steps = stretched;
        stretched_steps = true;
        choice = choose_distance(n, steps, c, reaction, qubit, scheme, settings.max_distance, e.budget[0]);
        if (!choice) return RefusalReason::no_distance;
        runtime = static_cast<double>(steps) * choice->step_ns + reaction;
    }
    if (stretched_steps) {
        // The stretch counted its steps with the step time of the distance before it, and the
        // distance then rose: at the longer step fewer steps may hold the factory run. Take the
        // fewest steps that, at the distance they themselves need, do.
        const double duration = e.factory->duration_ns;
        // Tests a step count at the distance it needs itself, not at the one the stretch ended on,
        // and hands that distance back through `at`.
        const auto holds = [&](std::uint64_t x, std::optional<DistanceChoice>& at) {
            at = choose_distance(n, x, c, reaction, qubit, scheme, settings.max_distance, e.budget[0]);
            return at && x >= ceil_count((duration - reaction) / at->step_ns);
        };
        std::uint64_t low = base_steps, high = steps;  // `low` does not hold the run, `high` does
        while (high - low > 1) {
            const std::uint64_t mid = low + (high - low) / 2;
            std::optional<DistanceChoice> at;
            if (holds(mid, at)) {
                high = mid;
            } else {
                low = mid;
            }
        }
        if (high < steps) {
            // Steps, distance and runtime are replaced together, so that the figures reported
            // belong to the same run.
            std::optional<DistanceChoice> at;
            if (holds(high, at)) {
                steps = high;
                choice = at;
                runtime = static_cast<double>(steps) * choice->step_ns + reaction;
            }
        }
    }

    ClockFigures clock;
    clock.reaction_limited = reaction_limited;
    clock.toffolis = c;
    if (e.factory) {
        const TFactory& f = *e.factory;
        const double outputs = static_cast<double>(f.outputs);
        // One factory makes runtime / duration batches. A million states at 1e5 ns each within a
        // run of 1e9 ns need 100 factories.
        e.factories = ceil_count(static_cast<double>(t_states) * f.duration_ns / (runtime * outputs));
        if (c > 0) {
            // Each Toffoli consumes four T states within one tick, so the average rate over the
            // run may be too low. A 50000 ns factory on a 10000 ns tick needs 20 copies; the
            // larger of the two counts wins.
            const std::uint64_t per_tick =
                ceil_count(4.0 * f.duration_ns / (outputs * tick * static_cast<double>(settings.slowdown)));
            e.factories = std::max(e.factories, per_tick);
            const double slowed = tick * static_cast<double>(settings.slowdown);
            // The tick the chosen copies can sustain; the reported tick is the slower of this and
            // the requested one.
            const double rate = 4.0 * f.duration_ns / (outputs * static_cast<double>(e.factories));
            clock.tick_ns = std::isnan(rate) ? slowed : std::max(slowed, rate);
        }
    } else if (c > 0) {
        clock.tick_ns = tick * static_cast<double>(settings.slowdown);
    }

    const auto tile = tile_qubits(scheme, choice->distance);
    if (!tile) return RefusalReason::out_of_model;
    e.tile_qubits = *tile;
    if (!physical_checked_mul(n, e.tile_qubits, e.algorithm_qubits)) return RefusalReason::out_of_model;
    // Without a factory the second factor is zero, so the product is zero and the total is the
    // algorithm's tiles alone.
    if (!physical_checked_mul(e.factories, e.factory ? e.factory->qubits : 0, e.factory_qubits)) return RefusalReason::out_of_model;
    if (__builtin_add_overflow(e.algorithm_qubits, e.factory_qubits, &e.physical_qubits)) return RefusalReason::out_of_model;
    e.step_ns = choice->step_ns;
    e.steps = steps;
    e.runtime_ns = runtime;
    e.logical_error = choice->logical_error;
    e.distance = choice->distance;
    return ModelEstimate{std::move(e), clock};
}

LogicalLayout logical_layout(const LogicalTally& tally, double budget) {
    LogicalLayout layout;
    layout.tiles = layout_tiles(tally.logical_qubits);
    // Assumes a third of the budget goes to synthesis, shared evenly by the rotations. 1000
    // rotations under 0.001 give log2(3e6), about 21.5, hence 16.7 and, rounded up, 17 T states
    // per rotation. With no rotations the figure keeps its default.
    if (tally.rotations > 0) {
        const double log2 = portable_log(static_cast<double>(tally.rotations) / (budget / 3)) / 0.6931471805599453;
        layout.t_per_rotation = ceil_count(0.53 * log2 + 5.3);
    }
    const std::uint64_t tpr = layout.t_per_rotation;
    // A Toffoli takes three steps and four T states; physical_estimate removes the same three on
    // the reaction clock. With 10 measurements, 5 rotations in 2 layers, 20 T gates, 4 Toffolis
    // and 17 per rotation, this gives 81 steps and 121 T states.
    layout.min_steps = tally.measurements + tally.rotations + tally.t_gates + 3 * tally.toffolis + tally.rotation_layers * tpr;
    layout.t_states = tally.t_gates + tally.rotations * tpr + 4 * tally.toffolis;
    layout.synthesizes = tally.rotations > 0;
    return layout;
}

}  // namespace vop::estimate
