/*
 * Checks the step from a logical layout to physical qubits and runtime. Small builders make the
 * layout and settings, the model is run, and its distance, step time, factory count and error
 * shares are compared with a separate calculation in the test. The distance depends on the number
 * of steps and the step time depends on the distance, so a run that has to be stretched for a
 * factory is checked for agreement between all three. Refusals, the reaction clock and the model's
 * own layout follow. Doubles are mostly compared exactly, so the order of operations in the
 * expected values matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/splitmix.hpp"
#include "estimate/model/physical.hpp"

namespace {

using vop::estimate::assumed_schemes;
using vop::estimate::CodeScheme;
using vop::estimate::InstructionSet;
using vop::estimate::LogicalLayout;
using vop::estimate::ModelSettings;
using vop::estimate::physical_estimate;
using vop::estimate::QubitModel;
using vop::estimate::reference_qubit;
using vop::estimate::RefusalReason;

// Shared read-only by the tests below. The expected values use its threshold of 0.01 and prefactor
// of 0.03, so another scheme here would need another law in the tests.
const CodeScheme surface = assumed_schemes(InstructionSet::gate)[0];

// The zero in the fourth place is the T count per rotation. The synth flag is set separately, so a
// test can switch on the synthesis share without giving any rotation.
LogicalLayout layout(std::uint64_t tiles, std::uint64_t steps, std::uint64_t t_states = 0, bool synth = false) {
    return LogicalLayout{tiles, steps, t_states, 0, synth};
}

// The defaults are a run without slowdown and a distance of at most 51. Tests override the one
// value they are about.
ModelSettings settings(double budget = 1e-3, std::uint64_t slowdown = 1, std::uint32_t max_distance = 51) {
    return ModelSettings{3, max_distance, budget, slowdown};
}

TEST(EstimatePhysicalModel, DistanceFollowsThePublishedSurfaceCodeLaw) {
    std::uint64_t rng = 7;
    const char* qubits[] = {"us-e3", "us-e4", "ns-e3", "ns-e4"};
    for (int trial = 0; trial < 200; ++trial) {
        const QubitModel qubit = reference_qubit(qubits[trial % 4]);
        const std::uint64_t tiles = 1 + vop::splitmix64_next(rng) % 100000;
        const std::uint64_t steps = 1 + vop::splitmix64_next(rng) % 100000000;
        // The exponent runs from -1 down to almost -9, so budgets are spread evenly over orders of
        // magnitude and not crowded near the largest.
        const double budget = std::pow(10.0, -1.0 - 8.0 * static_cast<double>(vop::splitmix64_next(rng) >> 11) * 0x1p-53);
        // There are no T states and no synthesis, so the whole budget is the logical share and the
        // loop below can compare with it directly.
        const auto out = physical_estimate(layout(tiles, steps), 0, qubit, surface, settings(budget), false, 0);
        // The test's own loop: the least odd d with n X 0.03 (p / 0.01)^((d + 1) / 2) <= the logical share.
        std::uint32_t d = 1;
        // With an error rate of 0.001, 1e6 tile-steps and a budget of 1e-3, d = 13 gives 3e4 *
        // 1e-7 = 3e-3, too much, and d = 15 gives 3e-4, so 15 is taken. The loop leaves at 53 when
        // even 51 is not enough.
        while (d <= 51 && static_cast<double>(tiles) * static_cast<double>(steps) * 0.03 *
                                  std::pow(qubit.clifford_error / 0.01, (d + 1) / 2) > budget) {
            d += 2;
        }
        // A demand beyond distance 51 must be refused with this reason, and not answered with the
        // largest distance.
        if (d > 51) {
            ASSERT_FALSE(out.ok());
            EXPECT_EQ(out.error(), RefusalReason::no_distance);
            continue;
        }
        ASSERT_TRUE(out.ok()) << trial;
        const auto& e = out->estimate;
        EXPECT_EQ(e.distance, d) << trial;
        // A tile is a patch of 2 d^2 physical qubits, so the total grows with the square of the
        // distance.
        EXPECT_EQ(e.physical_qubits, tiles * 2 * d * d) << trial;
        EXPECT_EQ(e.factories, 0u);
        EXPECT_FALSE(e.factory.has_value());
        EXPECT_EQ(e.budget[0], budget);
        EXPECT_EQ(e.budget[1], 0.0);
        EXPECT_EQ(e.t_target, 0.0);
        // One logical step is d rounds of four gates and two measurements.
        EXPECT_EQ(e.step_ns, d * (4.0 * qubit.gate_ns + 2.0 * qubit.meas_ns));
        EXPECT_EQ(e.runtime_ns, static_cast<double>(steps) * e.step_ns);
        EXPECT_EQ(e.qubit, qubit.label);
        EXPECT_EQ(e.code, "surface code");
    }
}

TEST(EstimatePhysicalModel, BudgetSharesAndFactories) {
    const QubitModel qubit = reference_qubit("ns-e3");
    auto with_t = physical_estimate(layout(100, 10000, 5000), 0, qubit, surface, settings(), false, 0);
    ASSERT_TRUE(with_t.ok());
    const auto& e = with_t->estimate;
    // T states without synthesis split the budget in two. Once rotations are synthesised, further
    // down, it is split in three.
    EXPECT_EQ(e.budget[0], 1e-3 / 2);
    EXPECT_EQ(e.budget[1], 1e-3 / 2);
    EXPECT_EQ(e.budget[2], 0.0);
    // The distillation share is spread over the T states: 5e-4 / 5000 = 1e-7 allowed for each.
    EXPECT_EQ(e.t_target, 1e-3 / 2 / 5000);
    ASSERT_TRUE(e.factory.has_value());
    // One factory run yields one state, so the 5000 runs have to fit side by side in the runtime,
    // rounded up to whole factories.
    EXPECT_EQ(e.factories, static_cast<std::uint64_t>(std::ceil(5000 * e.factory->duration_ns / e.runtime_ns)));
    EXPECT_EQ(e.factory_qubits, e.factories * e.factory->qubits);
    EXPECT_EQ(e.physical_qubits, e.algorithm_qubits + e.factory_qubits);
    EXPECT_EQ(e.algorithm_qubits, 100 * e.tile_qubits);

    auto synth = physical_estimate(layout(100, 10000, 5000, true), 0, qubit, surface, settings(), false, 0);
    EXPECT_EQ(synth->estimate.budget[0], 1e-3 / 3);
    EXPECT_EQ(synth->estimate.budget[2], 1e-3 / 3);

    // A T target at or above the bare T gate's error needs no factory.
    QubitModel good_t = qubit;
    // The target is 5e-4 / 5 = 1e-4, far looser than this error, so bare T gates already meet it.
    // The target is still reported, though no factory is built.
    good_t.t_error = 1e-9;
    auto bare = physical_estimate(layout(100, 10000, 5), 0, good_t, surface, settings(), false, 0);
    ASSERT_TRUE(bare.ok());
    EXPECT_FALSE(bare->estimate.factory.has_value());
    EXPECT_EQ(bare->estimate.factory_qubits, 0u);
    EXPECT_EQ(bare->estimate.t_target, 1e-3 / 2 / 5);
}

TEST(EstimatePhysicalModel, AFactoryLongerThanTheRunStretchesTheSteps) {
    const QubitModel qubit = reference_qubit("ns-e3");
    // A single step is shorter than one distillation, so the run has to be lengthened until its
    // one T state can arrive.
    auto out = physical_estimate(layout(2, 1, 1), 0, qubit, surface, settings(), false, 0);
    ASSERT_TRUE(out.ok());
    const auto& e = out->estimate;
    ASSERT_TRUE(e.factory.has_value());
    EXPECT_GT(e.steps, 1u);
    EXPECT_GE(e.runtime_ns, e.factory->duration_ns);
    EXPECT_EQ(e.factories, 1u);
}

// The test's own distance law and step time for the assumed surface code on a gate qubit.
std::uint32_t least_distance(std::uint64_t tiles, std::uint64_t steps, double share, const QubitModel& qubit) {
    std::uint32_t d = 1;
    // A result of 53 means that no distance up to 51 meets the share. The callers here use small
    // layouts, where that does not come up.
    while (d <= 51 && static_cast<double>(tiles) * static_cast<double>(steps) * 0.03 *
                              std::pow(qubit.clifford_error / 0.01, (d + 1) / 2) > share) {
        d += 2;
    }
    return d;
}

// Integer distance times a time in nanoseconds. The form matches the model's own product, so
// results can be compared exactly.
double step_of(std::uint32_t d, const QubitModel& qubit) { return d * (4.0 * qubit.gate_ns + 2.0 * qubit.meas_ns); }

// A run stretched to hold one factory run takes the fewest steps that, at the distance those
// steps need, last the factory's duration: counting the stretch with the step time of the
// distance before it gave more steps and a longer run than a larger slowdown did.
TEST(EstimatePhysicalModel, AStretchedRunTakesTheFewestStepsThatHoldTheFactory) {
    std::uint64_t rng = 11;
    int stretched = 0, fewer = 0;
    for (const char* name : {"ns-e3", "ns-e4", "us-e3"}) {
        const QubitModel qubit = reference_qubit(name);
        for (int trial = 0; trial < 150; ++trial) {
            // At most 40 tiles, 12 steps and 6 T states keep the base run short, so that many
            // trials fall below the length of a factory run.
            const std::uint64_t tiles = 1 + vop::splitmix64_next(rng) % 40;
            const std::uint64_t steps = 1 + vop::splitmix64_next(rng) % 12;
            const std::uint64_t t_states = 1 + vop::splitmix64_next(rng) % 6;
            // The slowdown is 1, 2, 4 or 8.
            const std::uint64_t slowdown = std::uint64_t{1} << (vop::splitmix64_next(rng) % 4);
            const auto out =
                physical_estimate(layout(tiles, steps, t_states), 0, qubit, surface, settings(1e-3, slowdown), false, 0);
            ASSERT_TRUE(out.ok()) << name << " " << trial;
            const auto& e = out->estimate;
            if (!e.factory) continue;
            const double duration = e.factory->duration_ns;
            // T states are present and nothing is synthesised, so the logical share is half the
            // budget.
            const double share = 1e-3 / 2;
            const std::uint64_t base = steps * slowdown;
            const std::uint32_t d0 = least_distance(tiles, base, share, qubit);
            // The base run already lasts as long as the factory, so its step count must be left
            // alone.
            if (static_cast<double>(base) * step_of(d0, qubit) >= duration) {
                EXPECT_EQ(e.steps, base);
                continue;
            }
            ++stretched;
            EXPECT_GT(e.steps, base);
            // The distance must fit the stretched step count, not the base one: more steps bring
            // more chances of an error and may need a larger code.
            EXPECT_EQ(e.distance, least_distance(tiles, e.steps, share, qubit)) << name << " " << trial;
            EXPECT_GE(static_cast<double>(e.steps) * step_of(e.distance, qubit), duration) << name << " " << trial;
            EXPECT_EQ(e.runtime_ns, static_cast<double>(e.steps) * e.step_ns);
            // One step fewer, at the distance it needs, is too short.
            const std::uint64_t less = e.steps - 1;
            // When one step fewer is the base itself, the test above has already shown it to be
            // too short.
            if (less > base) {
                EXPECT_LT(static_cast<double>(less) * step_of(least_distance(tiles, less, share, qubit), qubit), duration)
                    << name << " " << trial;
            }
            // What counting with the first distance's step time alone gave.
            const double first = std::ceil(duration / step_of(d0, qubit));
            if (static_cast<double>(e.steps) < first) ++fewer;
        }
    }
    // These two counts prove that the loop met stretched runs, and some where the distance rose.
    // Without them the test could pass by skipping every trial.
    EXPECT_GT(stretched, 20);
    EXPECT_GT(fewer, 0);
}

TEST(EstimatePhysicalModel, Refusals) {
    const QubitModel qubit = reference_qubit("ns-e4");
    struct Case {
        LogicalLayout layout;
        ModelSettings settings;
        RefusalReason reason;
    };
    // The rows call the helpers above, although the struct has members of the same names. A budget
    // must lie strictly between 0 and 1, so both ends are refused.
    const Case cases[] = {
        {layout(0, 5), settings(), RefusalReason::out_of_model},
        {layout(5, 0), settings(), RefusalReason::out_of_model},
        {layout(5, 5), settings(1e-3, 0), RefusalReason::out_of_model},
        {layout(5, 5), settings(1.0), RefusalReason::out_of_model},
        {layout(5, 5), settings(0.0), RefusalReason::out_of_model},
        {layout(5, 5), settings(1e-3, 1, 0), RefusalReason::no_distance},
    };
    for (const Case& c : cases) {
        const auto out = physical_estimate(c.layout, 0, qubit, surface, c.settings, false, 0);
        ASSERT_FALSE(out.ok());
        EXPECT_EQ(out.error(), c.reason);
    }
    QubitModel at = qubit;
    // At the threshold the ratio p / 0.01 is 1, so raising it to a larger power no longer lowers
    // the error.
    at.clifford_error = 0.01;
    EXPECT_EQ(physical_estimate(layout(5, 5), 0, at, surface, settings(), false, 0).error(), RefusalReason::at_threshold);
    // A scheme built for measurement-based qubits cannot be run on this gate-based one.
    const CodeScheme floquet = assumed_schemes(InstructionSet::measurement)[1];
    EXPECT_EQ(physical_estimate(layout(5, 5), 0, qubit, floquet, settings(), false, 0).error(),
              RefusalReason::instruction_sets);
    // The reaction clock: a tick shorter than a measurement, or more Toffoli steps than steps.
    EXPECT_EQ(physical_estimate(layout(5, 9), 3, qubit, surface, settings(), true, 50).error(), RefusalReason::out_of_model);
    EXPECT_EQ(physical_estimate(layout(5, 8), 3, qubit, surface, settings(), true, 1000).error(), RefusalReason::out_of_model);
    // NaN fails every ordered comparison, so a check written as reaction less than measurement
    // would let it through.
    EXPECT_EQ(physical_estimate(layout(5, 9), 3, qubit, surface, settings(), true, std::nan("")).error(),
              RefusalReason::out_of_model);
    EXPECT_EQ(vop::estimate::refusal_message(RefusalReason::at_threshold),
              "the physical model refuses: the qubit's error rate is at or above the code's threshold, so no distance "
              "helps [QE06]");
}

TEST(EstimatePhysicalModel, DistanceOneWhenTheDemandIsTiny) {
    const QubitModel qubit = reference_qubit("ns-e4");
    const auto out = physical_estimate(layout(1, 1), 0, qubit, surface, settings(0.5), false, 0);
    ASSERT_TRUE(out.ok());
    // One tile for one step at distance 1 has an error below 0.03, well within the share of 0.5.
    // The tile is then 2 * 1 * 1 = 2 qubits.
    EXPECT_EQ(out->estimate.distance, 1u);
    EXPECT_EQ(out->estimate.tile_qubits, 2u);
}

TEST(EstimatePhysicalModel, TheReactionClock) {
    const QubitModel qubit = reference_qubit("ns-e4");
    // 10 Toffolis in 40 steps: 10 steps of other work stay, the Toffolis take ticks.
    const auto out = physical_estimate(layout(20, 40, 40), 10, qubit, surface, settings(1e-3, 2), true, 10000);
    ASSERT_TRUE(out.ok());
    const auto& e = out->estimate;
    EXPECT_TRUE(out->clock.reaction_limited);
    EXPECT_EQ(out->clock.toffolis, 10u);
    ASSERT_TRUE(e.factory.has_value());
    // A Toffoli uses 4 T states and a tick lasts 10000 * 2 = 20000 ns, so the factories must
    // deliver 4 states within each tick.
    EXPECT_GE(e.factories, static_cast<std::uint64_t>(std::ceil(4 * e.factory->duration_ns / (10000.0 * 2))));
    EXPECT_GE(out->clock.tick_ns, 20000.0);
    // The 40 steps lose 3 for each of the 10 Toffolis, and the 10 left are doubled by the slowdown
    // to 20. The Toffolis then add 10 ticks on top. The check is conditional because a run
    // stretched for a factory has more steps.
    if (e.steps == 20) { EXPECT_EQ(e.runtime_ns, 20 * e.step_ns + 10 * 20000.0); }
    const auto steps = physical_estimate(layout(20, 40, 40), 10, qubit, surface, settings(1e-3, 2), false, 0);
    EXPECT_FALSE(steps->clock.reaction_limited);
    EXPECT_EQ(steps->clock.tick_ns, 0.0);
    // Ten Toffolis were passed in, but without the reaction clock they stay inside the ordinary
    // steps and are reported as 0.
    EXPECT_EQ(steps->clock.toffolis, 0u);
}

TEST(EstimatePhysicalModel, TheModelsOwnLayout) {
    const vop::estimate::LogicalTally tally{10, 3, 4, 2, 5, 6};
    const auto l = vop::estimate::logical_layout(tally, 1e-3);
    // ceil(0.53 log2(4 / (1e-3 / 3)) + 5.3) = ceil(0.53 * 13.55 + 5.3) = 13
    EXPECT_EQ(l.t_per_rotation, 13u);
    EXPECT_EQ(l.tiles, 20u + 9 + 1);
    // In turn these are measurements, rotations, T gates, 6 Toffolis at 3 steps each, and 2
    // rotation layers of 13 steps.
    EXPECT_EQ(l.min_steps, 3u + 4 + 5 + 18 + 2 * 13);
    // T states are paid for all 4 rotations and not per layer, and the 6 Toffolis take 4 each.
    EXPECT_EQ(l.t_states, 5u + 4 * 13 + 24);
    EXPECT_TRUE(l.synthesizes);
    // Without rotations the logarithm would divide by zero rotations' share, so the T count per
    // rotation is set to 0 and no synthesis share is reserved.
    const auto none = vop::estimate::logical_layout(vop::estimate::LogicalTally{1, 1, 0, 0, 0, 0}, 1e-3);
    EXPECT_EQ(none.t_per_rotation, 0u);
    EXPECT_FALSE(none.synthesizes);
}

}  // namespace
