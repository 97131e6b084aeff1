// The exhaustive references against a plain odometer over every state, and at cost 0 the
// lowest energy against a separate brute force over the ±1 states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "landscape/problem.hpp"
#include "landscape/program/check_lines.hpp"
#include "landscape/program/examples.hpp"
#include "landscape/truth.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

using testing::state_of;

// Checks the exhaustive search for lowest-energy states against slower, simpler enumerations.
// Random models go through both the search and a plain odometer, which tallies its results in this
// struct, and a separately built Gray order settles which of several tied states must be reported.
// Further tests cover ties, the sparse form of a model and the search over declared weights.
struct Plain {
    // Starts at the largest value so that the first state visited normally replaces it.
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    std::uint64_t count = 0, passing = 0, visited = 0;
};

// Every state by a plain odometer, each energy computed whole.
Plain odometer(const LandscapeModel& m, const std::vector<CheckLine>& checks, const std::vector<std::int8_t>& values) {
    Plain p;
    // Holds indices into the list of values, not the values themselves, so the same loop serves
    // three-valued cells and ±1 cells.
    std::vector<std::size_t> digit(m.variables, 0);
    State s(m.variables);
    for (;;) {
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = values[digit[i]];
        const auto e = energy_of_state(m, s);
        bool pass = true;
        // With no checks this stays true, and the passing tally then equals the count.
        for (const auto& c : checks) pass = pass && evaluate_check_line(c, s).passed;
        ++p.visited;
        if (e < p.lowest) {
            // The tallies belonged to the old minimum, so they restart at zero; the equality test
            // just below then counts the present state as the first.
            p.lowest = e;
            p.count = 0;
            p.passing = 0;
        }
        if (e == p.lowest) {
            ++p.count;
            p.passing += pass;
        }
        // Carries like a counter: digits at their last value wrap to 0 and the next one with room
        // steps up. When all of them wrap, every state has been visited.
        std::size_t k = 0;
        while (k < digit.size() && digit[k] + 1 == values.size()) digit[k++] = 0;
        if (k == digit.size()) break;
        ++digit[k];
    }
    return p;
}

// Reflected ternary Gray order written recursively: cell 0 runs -1, 0, +1, then back, once
// for each state of the other cells in their own Gray order.
std::vector<State> gray_order(std::size_t n) {
    // One empty state, not an empty list; otherwise the recursion would have nothing to extend.
    if (n == 0) return {State{}};
    std::vector<State> out;
    const auto rest = gray_order(n - 1);
    for (std::size_t t = 0; t < rest.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            // Even positions run upward and odd ones downward, so neighbours differ in one cell by
            // one step. For two cells: --, 0-, +-, +0, 00, -0, -+, 0+, ++.
            State s{static_cast<std::int8_t>(t % 2 == 0 ? k - 1 : 1 - k)};
            s.insert(s.end(), rest[t].begin(), rest[t].end());
            out.push_back(s);
        }
    return out;
}

// Sets about half of the pairs to +1 or -1, draws fields from -2 to 2, and draws the cost from 0
// to 2 or fixes it at 0.
LandscapeModel random_model(std::mt19937_64& rng, std::uint64_t n, bool with_cost) {
    auto m = LandscapeModel::make(n);
    for (std::uint64_t i = 0; i < n; ++i)
        for (std::uint64_t j = i + 1; j < n; ++j)
            if (rng() % 2) m.set_coupling(i, j, rng() % 2 ? 1 : -1);
    for (auto& h : m.fields) h = static_cast<std::int64_t>(rng() % 5) - 2;
    m.cost = with_cost ? static_cast<std::int64_t>(rng() % 3) : 0;
    return m;
}

TEST(LandscapeTruth, AgreesWithAPlainOdometer) {
    // The fixed seed, and plain remainders in place of library distributions, give the same models
    // on each run and platform.
    std::mt19937_64 rng(2026);
    for (int trial = 0; trial < 60; ++trial) {
        // At most 9 cells, so the odometer visits no more than 3^9 = 19683 states.
        const std::uint64_t n = 1 + rng() % 9;
        const auto m = random_model(rng, n, true);
        std::vector<CheckLine> checks;
        // Trials rotate through no checks, one check, and two checks that must both pass.
        if (trial % 3 == 1) checks.push_back(DifferentCheck{{{0, n - 1}}});
        if (trial % 3 == 2) {
            State planted(n);
            for (auto& c : planted) c = static_cast<std::int8_t>(rng() % 3) - 1;
            checks.push_back(MatchesCheck{planted});
            std::vector<std::int64_t> numbers(n);
            for (auto& x : numbers) x = static_cast<std::int64_t>(rng() % 4);
            checks.push_back(BalanceCheck{numbers});
        }
        const auto truth = exhaustive_truth(m, checks);
        const auto plain = odometer(m, checks, {-1, 0, 1});
        ASSERT_EQ(truth.arrangements, plain.visited);
        EXPECT_EQ(truth.lowest_energy, static_cast<double>(plain.lowest));
        EXPECT_EQ(truth.lowest_count, plain.count);
        EXPECT_EQ(truth.has_checks, !checks.empty());
        // Without checks the search reports 1 here, however many states tie, whereas the
        // odometer's tally would equal the count.
        EXPECT_EQ(truth.lowest_passing, checks.empty() ? 1 : plain.passing);
        // Ties are settled by Gray order, which differs from the odometer's: after +- it goes to
        // +0, the odometer to -0.
        State first;
        for (const auto& g : gray_order(n))
            if (energy_of_state(m, g) == plain.lowest) {
                first = g;
                break;
            }
        EXPECT_EQ(truth.lowest_state, first);
    }
}

TEST(LandscapeTruth, AtCostZeroTheLowestIsReachedOnSigns) {
    std::mt19937_64 rng(11);
    for (int trial = 0; trial < 40; ++trial) {
        const std::uint64_t n = 1 + rng() % 9;
        const auto m = random_model(rng, n, false);
        // With no cost, the energy is linear in any one cell while the others are held, so a 0 can
        // move to one of the signs without raising it. Searching the 2^n sign states is therefore
        // enough.
        EXPECT_EQ(exhaustive_truth(m, {}).lowest_energy, static_cast<double>(odometer(m, {}, {-1, 1}).lowest));
    }
}

TEST(LandscapeTruth, EdgeCases) {
    auto ring = LandscapeModel::make(5);  // no fields: every state has a sign-flipped twin
    for (std::uint64_t i = 0; i < 5; ++i) ring.set_coupling(i, (i + 1) % 5, -1);
    const auto t = exhaustive_truth(ring, {});
    // The lowest states pair up with their flipped twins. The all-zero state is its own twin, but
    // its energy is 0 and the ring reaches -3, so it cannot make the count odd.
    EXPECT_EQ(t.lowest_count % 2, 0u);
    EXPECT_EQ(t.lowest_passing, 1u);
    const auto talks = testing::must_read(landscape_examples()[0].program);
    // Twelve cells: 3^12 = 531441.
    EXPECT_EQ(exhaustive_truth(talks.model, talks.directives.checks).arrangements, 531441u);
    const auto single = LandscapeModel::make(1);
    const auto one = exhaustive_truth(single, {});
    EXPECT_EQ(one.arrangements, 3u);
    // With no bonds, field or cost, all three values tie, and the reported state is -, the first
    // in Gray order.
    EXPECT_EQ(one.lowest_count, 3u);
    EXPECT_EQ(one.lowest_state, state_of("-"));
}

TEST(LandscapeTruth, SparseProblem) {
    auto m = LandscapeModel::make(3);
    m.set_coupling(0, 2, -1);
    m.set_coupling(1, 2, 1);
    m.fields = {4, 0, -1};
    m.cost = 2;
    const auto p = LandscapeProblem::from_model(m);
    // Row i runs from row_starts[i] up to row_starts[i + 1], so cell 2 owns entries 2 and 3. Both
    // pairs are stored from each end, which makes four entries.
    EXPECT_EQ(p.row_starts, (std::vector<std::uint64_t>{0, 1, 2, 4}));
    EXPECT_EQ(p.neighbours, (std::vector<std::uint32_t>{2, 2, 0, 1}));
    EXPECT_EQ(p.values, (std::vector<std::int8_t>{-1, 1, -1, 1}));
    EXPECT_EQ(p.entries(), 4u);
    // Coupling -1 times +1, coupling 1 times -1, then the cell's own field of -1.
    EXPECT_EQ(p.local_field(2, state_of("+-0")), -1 - 1 - 1);
    EXPECT_EQ(resting_value(3, 2), 1);
    // A field that only equals the cost leaves the cell at 0; it has to exceed the cost to pull
    // the cell to a sign.
    EXPECT_EQ(resting_value(-2, 2), 0);
    EXPECT_EQ(resting_value(-3, 2), -1);
}

TEST(LandscapeTruth, WeightedReference) {
    const auto piles = testing::must_read(landscape_examples()[9].program);
    // Stops the test here, since the declared weights are dereferenced from now on.
    ASSERT_TRUE(piles.declared);
    const auto w = weighted_truth(*piles.declared);
    EXPECT_EQ(w.arrangements, 6561u);
    // the odometer of the test: every state's weighted energy, ties within 1e-9
    double lowest = std::numeric_limits<double>::infinity();
    std::uint64_t count = 0;
    for (int code = 0; code < 6561; ++code) {
        State s(8);
        int rest = code;
        for (auto& c : s) {
            // Reads the code as base-3 digits, cell 0 first: code 5 gives +1, then 0, then -1 for
            // the rest.
            c = static_cast<std::int8_t>(rest % 3 - 1);
            rest /= 3;
        }
        const double e = weighted_energy_of_state(*piles.declared, s);
        // Sums of real weights can differ in their last bits, so a state must be lower by more
        // than 1e-9 to restart the count; anything closer is a tie and leaves the minimum as it
        // was.
        if (e < lowest - 1e-9) {
            lowest = e;
            count = 1;
        } else if (std::abs(e - lowest) <= 1e-9) {
            ++count;
        }
    }
    // Compared exactly, unlike the ties above, so summing the terms in another order could fail
    // here even with the right count.
    EXPECT_EQ(w.lowest_energy, lowest);
    EXPECT_EQ(w.lowest_count, count);
    EXPECT_EQ(weighted_energy_of_state(*piles.declared, w.lowest_state), lowest);
    DeclaredWeights none;
    EXPECT_EQ(weighted_energy_of_state(none, State{}), 0.0);
    // No cells still leave one arrangement, the empty one, with energy 0.
    EXPECT_EQ(weighted_truth(none).arrangements, 1u);
}

}  // namespace
}  // namespace vop::landscape
