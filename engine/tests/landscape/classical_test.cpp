// The classical baselines: the start state at a spent budget, greedy descent's moves and ties,
// tabu search's uphill and aspirated moves, determinism, and results within the budget.
#include <gtest/gtest.h>

#include "landscape/classical.hpp"
#include "landscape/truth.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

struct Built {
    LandscapeModel model;
    LandscapeProblem problem;
};

Built built(std::string_view text) {
    auto program = testing::must_read(text);
    auto problem = LandscapeProblem::from_model(program.model);
    return {std::move(program.model), std::move(problem)};
}

TEST(LandscapeClassical, SpentBudgetAnswersTheStart) {
    const auto b = built("vars 5\nagree 0 1\noppose 1 2\nagree 3 4\nfield 2 1\nsolve\n");
    for (const auto& baseline : baselines()) {
        const auto r = baseline.run(b.problem, b.model, b.problem.entries(), 9);
        EXPECT_EQ(r.evaluations, 0u) << baseline.name;
        EXPECT_EQ(r.accumulates, b.problem.entries()) << baseline.name;
        EXPECT_EQ(r.energy, energy_of_state(b.model, r.state));
    }
    EXPECT_EQ(baselines()[0].name, std::string("simulated annealing"));
    EXPECT_EQ(baselines()[1].name, std::string("tabu search"));
    EXPECT_EQ(baselines()[2].name, std::string("greedy descent"));
}

TEST(LandscapeClassical, FindTheLowestOfSmallModels) {
    const auto b = built("vars 8\nagree 0 1\nagree 1 2\noppose 2 3\nagree 3 4\noppose 4 5\nagree 5 6\noppose 6 7\n"
                         "field 0 1\ncost 0\nsolve\n");
    const double lowest = exhaustive_truth(b.model, {}).lowest_energy;
    for (const auto& baseline : baselines()) {
        const auto r = baseline.run(b.problem, b.model, 20000, 3);
        EXPECT_EQ(static_cast<double>(r.energy), lowest) << baseline.name;
        const auto again = baseline.run(b.problem, b.model, 20000, 3);
        EXPECT_EQ(again.state, r.state) << baseline.name;
        EXPECT_EQ(again.accumulates, r.accumulates) << baseline.name;
        EXPECT_GE(r.accumulates + r.evaluations, 20000u) << baseline.name;
    }
}

TEST(LandscapeClassical, GreedyReachesAllZeroUnderAHighCost) {
    const auto b = built("vars 4\nfield 0 1\nfield 1 -2\nfield 2 2\ncost 3\nsolve\n");
    const auto r = greedy_descent(b.problem, b.model, 200, 5);
    EXPECT_EQ(r.state, State(4, 0));
    EXPECT_EQ(r.energy, 0);
    EXPECT_GE(r.evaluations, 200u);  // restarts until the budget is spent
}

TEST(LandscapeClassical, TabuTakesUphillMoves) {
    // one variable with a field: from its best value every move is uphill, and tabu still moves
    const auto b = built("vars 1\nfield 0 3\nsolve\n");
    const auto r = tabu_search(b.problem, b.model, 100, 1);
    EXPECT_EQ(r.state, testing::state_of("+"));
    EXPECT_EQ(r.energy, -3);
    EXPECT_EQ(r.evaluations % 2, 0u);
}

}  // namespace
}  // namespace vop::landscape
