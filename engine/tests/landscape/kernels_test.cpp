// The reference settle and sample kernels: settle endings, cut points, draws, determinism, and
// the sampler's frequencies at one temperature against exp(-E/T)/Z.
#include <gtest/gtest.h>

#include <cmath>

#include "core/splitmix.hpp"
#include "landscape/kernels.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

using testing::state_of;

// The smallest problem with an interaction: two variables, one coupling and no fields set. A
// coupling of -1 favours opposite signs.
LandscapeProblem pair_problem(std::int8_t coupling, std::int64_t cost) {
    auto m = LandscapeModel::make(2);
    m.set_coupling(0, 1, coupling);
    m.cost = cost;
    return LandscapeProblem::from_model(m);
}

TEST(LandscapeKernels, SettleEndings) {
    const auto flip = pair_problem(-1, 0);
    struct Case {
        std::uint32_t sweeps;
        const char* answer;
        std::uint32_t done;
        std::uint8_t ending;
    };
    // Both variables are updated from the old state at once, so "++" becomes "--" and then "++"
    // again. Ending 2 means the sweeps ran out, and ending 1 that the state came back in a cycle
    // of two, which stops the run after 2 sweeps even when 9 are allowed.
    for (const Case& c : std::vector<Case>{{0, "++", 0, 2}, {1, "--", 1, 2}, {2, "++", 2, 1}, {9, "++", 2, 1}}) {
        const auto a = settle_reference(flip, state_of("++"), c.sweeps);
        EXPECT_EQ(a.state, state_of(c.answer)) << c.sweeps;
        EXPECT_EQ(a.sweeps, c.done) << c.sweeps;
        EXPECT_EQ(a.ending, c.ending) << c.sweeps;
        // Each sweep is charged one accumulate per variable, and settling uses no random draws.
        EXPECT_EQ(a.accumulates, 2u * c.done);
        EXPECT_EQ(a.draws, 0u);
    }
    // Even a state already at rest costs one sweep, since rest, ending 0, is known only when a
    // sweep changes nothing.
    const auto resting = settle_reference(flip, state_of("+-"), 5);
    EXPECT_EQ(resting.sweeps, 1u);
    EXPECT_EQ(resting.ending, 0);
    EXPECT_EQ(resting.accumulates, 2u);
    // a settle that comes to rest exactly on its last allowed sweep reports rest
    auto chain = LandscapeModel::make(2);
    chain.set_coupling(0, 1, 1);
    chain.fields[0] = 3;
    const auto held = LandscapeProblem::from_model(chain);
    // The field moves variable 0 first, "00" to "+0", then the coupling moves variable 1, giving
    // "++". The third sweep changes nothing and so confirms rest.
    const auto settled = settle_reference(held, state_of("00"), 3);
    EXPECT_EQ(settled.state, state_of("++"));
    EXPECT_EQ(settled.ending, 0);
    EXPECT_EQ(settled.sweeps, 3u);
    // Two sweeps already reach "++", but none is left to confirm it, so the ending is 2.
    EXPECT_EQ(settle_reference(held, state_of("00"), 2).ending, 2);
    EXPECT_TRUE(rests(held, state_of("++")));
    // A state whose length differs from the number of variables does not count as resting.
    EXPECT_FALSE(rests(held, state_of("+")));
}

TEST(LandscapeKernels, SettleRuleAndFieldBound) {
    // The first value must exceed the cost in size to give a sign. A tie, as with 2 against 2,
    // gives 0.
    EXPECT_EQ(settle_rule(2, 2), 0);
    EXPECT_EQ(settle_rule(-2, 2), 0);
    EXPECT_EQ(settle_rule(3, 2), 1);
    EXPECT_EQ(settle_rule(0, 0), 0);
    EXPECT_EQ(settle_rule(-1, 0), -1);
    auto m = LandscapeModel::make(3);
    m.set_coupling(0, 1, 1);
    m.set_coupling(0, 2, 1);
    m.fields = {1, -7, 0};
    // The bound is the largest sum of a variable's field size and its number of couplings: 1 + 2 =
    // 3, 7 + 1 = 8 and 0 + 1 = 1. With no variables it is 0.
    EXPECT_EQ(field_bound(LandscapeProblem::from_model(m)), 8);
    EXPECT_EQ(field_bound(LandscapeProblem::from_model(LandscapeModel::make(0))), 0);
}

TEST(LandscapeKernels, CutPointsAndDraws) {
    constexpr std::uint64_t two53 = std::uint64_t{1} << 53;
    // The inverse of a temperature of 0.000001. At this value an energy gap of 1 leaves the worse
    // choice no chance at all, so only exact ties split the range.
    const double cold = 1.0 / 0.000001;
    struct Case {
        std::int64_t f, cost;
        std::uint64_t low, high;
    };
    // The cuts divide the 53-bit draws: below `low` gives -1, from `high` up gives +1, and between
    // them 0. So 5 against cost 2 is surely +1, 1 against 2 is surely 0, 2 against 2 splits evenly
    // between 0 and +1, and 0 against 0 gives three equal parts.
    for (const Case& c : std::vector<Case>{{5, 2, 0, 0},
                                           {-5, 2, two53, two53},
                                           {1, 2, 0, two53},
                                           {2, 2, 0, two53 / 2},
                                           {-2, 2, two53 / 2, two53},
                                           {0, 0, two53 / 3, 2 * two53 / 3}}) {
        const auto cuts = cut_points(c.f, c.cost, cold);
        EXPECT_EQ(cuts.low, c.low) << c.f << " " << c.cost;
        EXPECT_EQ(cuts.high, c.high) << c.f << " " << c.cost;
    }
    // draw k is SplitMix64's k-th output from the seed, shifted to 53 bits
    std::uint64_t state = 99;
    // Here `state` advances with each call, so the loop must run in order from 1, while chain_draw
    // gets the k-th draw from the seed and k alone.
    for (std::uint64_t k = 1; k <= 5; ++k) EXPECT_EQ(chain_draw(99, k), splitmix64_next(state) >> 11);
}

TEST(LandscapeKernels, SampleSchedules) {
    const auto flip = pair_problem(-1, 0);
    // An empty schedule returns the start unchanged, with ending 2 as for a settle with no sweeps.
    const auto empty = sample_reference(flip, state_of("++"), {}, 1);
    EXPECT_EQ(empty.state, state_of("++"));
    EXPECT_EQ(empty.sweeps, 0u);
    EXPECT_EQ(empty.accumulates, 0u);
    EXPECT_EQ(empty.ending, 2);
    // Steps at temperature 0 take no draws. The state is at rest from the start, yet all 4 steps
    // are charged for 2 variables, making 8.
    const auto zeros = sample_reference(flip, state_of("+-"), std::vector<double>(4, 0.0), 1);
    EXPECT_EQ(zeros.ending, 0);
    EXPECT_EQ(zeros.accumulates, 8u);  // charged also for the steps skipped at rest
    EXPECT_EQ(zeros.draws, 0u);
    const std::vector<double> hot{2.0, 1.0, 0.5, 0.0};
    const auto a = sample_reference(flip, state_of("00"), hot, 7);
    // The same seed, start and schedule must give an equal answer, counters included.
    EXPECT_EQ(a, sample_reference(flip, state_of("00"), hot, 7));
    // Three of the four temperatures are above 0, so 3 * 2 variables = 6 draws. The last step
    // still counts as a sweep.
    EXPECT_EQ(a.draws, 6u);
    EXPECT_EQ(a.sweeps, 4u);
    // a far field beyond the cache is computed directly, with the same cut points
    auto far = LandscapeModel::make(2);
    far.fields = {5000, -3};
    far.set_coupling(0, 1, 1);
    const auto far_problem = LandscapeProblem::from_model(far);
    const auto far_answer = sample_reference(far_problem, state_of("00"), {1.0}, 3);
    EXPECT_EQ(far_answer.state[0], 1);
    // the re-check finds the first pick that lies
    std::vector<ChainStart> chains{{state_of("00"), 1}, {state_of("+-"), 2}, {state_of("--"), 3}};
    std::vector<KernelAnswer> answers;
    for (const auto& c : chains) answers.push_back(sample_reference(flip, c.state, hot, c.seed));
    EXPECT_FALSE(first_differing_chain(flip, chains, hot, answers, {0, 1, 2}));
    EXPECT_FALSE(first_differing_chain(flip, chains, hot, answers, {}));
    // Each change touches one field, enough for the answer to differ from a fresh run. Chain 0
    // stays true.
    answers[2].draws += 1;
    answers[1].ending = answers[1].ending == 0 ? 2 : 0;
    // The search follows the order of the picks, not the chain numbers: {2, 1} reports 2, while
    // {0, 1, 2} passes over chain 0 and reports 1.
    EXPECT_EQ(first_differing_chain(flip, chains, hot, answers, {2, 1}), 2u);
    EXPECT_EQ(first_differing_chain(flip, chains, hot, answers, {0, 1, 2}), 1u);
}

// Over 10^6 steps at one temperature, each of the 27 states is visited with frequency within 5
// batch-mean standard errors of exp(-E/T)/Z.
TEST(LandscapeKernels, HeatBathFrequenciesMatchBoltzmann) {
    auto m = LandscapeModel::make(3);
    m.set_coupling(0, 1, 1);
    m.set_coupling(1, 2, -1);
    m.set_coupling(0, 2, 1);
    m.fields = {1, 0, -1};
    m.cost = 1;
    const auto problem = LandscapeProblem::from_model(m);
    const double t = 1.5;
    std::vector<double> boltzmann(27);
    double z = 0;
    // Reads the code in base 3, lowest digit first, and subtracts 1 from each digit. Code 5 has
    // digits 2, 1, 0 and becomes +1, 0, -1. The sum in the sampling loop must stay the exact
    // inverse: 2 + 3 * 1 + 9 * 0 = 5.
    const auto state_of_code = [](int code) {
        State s(3);
        for (auto& c : s) {
            c = static_cast<std::int8_t>(code % 3 - 1);
            code /= 3;
        }
        return s;
    };
    // Stores each unscaled weight and adds it to `z` in one expression. The division by `z` must
    // wait until all 27 are summed.
    for (int code = 0; code < 27; ++code) z += boltzmann[code] = std::exp(-energy_of_state(m, state_of_code(code)) / t);
    for (auto& p : boltzmann) p /= z;

    constexpr int batches = 100, per_batch = 10000;
    std::vector<std::vector<double>> freq(27, std::vector<double>(batches, 0.0));
    State s(3, 0);
    std::uint64_t seeds = 12345;
    const std::vector<double> one_step{t};
    for (int b = 0; b < batches; ++b)
        for (int step = 0; step < per_batch; ++step) {
            // Each step is a run of its own with one temperature and a fresh seed, started from
            // the state the last one left, so together they form one long chain. The fixed first
            // seed makes the test repeatable.
            s = sample_reference(problem, s, one_step, splitmix64_next(seeds)).state;
            const int code = (s[0] + 1) + 3 * (s[1] + 1) + 9 * (s[2] + 1);
            freq[code][b] += 1.0 / per_batch;
        }
    for (int code = 0; code < 27; ++code) {
        double mean = 0, var = 0;
        for (double f : freq[code]) mean += f / batches;
        for (double f : freq[code]) var += (f - mean) * (f - mean) / (batches - 1);
        // Neighbouring steps depend on each other, so the error is estimated from the spread of
        // the 100 batch means instead of single steps.
        const double se = std::sqrt(var / batches);
        // The small constant keeps the bound above zero when the batches show no spread.
        EXPECT_LE(std::abs(mean - boltzmann[code]), 5 * se + 1e-6) << "state " << code;
    }
}

}  // namespace
}  // namespace vop::landscape
