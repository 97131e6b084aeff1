// Classical baselines the comparison sets beside a member, each within the same operation
// budget and deterministic given its seed: simulated annealing, tabu search and greedy
// descent. The budget counts accumulates spent on local fields plus moves evaluated.
#pragma once

#include <cstdint>
#include <vector>

#include "landscape/problem.hpp"
#include "landscape/program/model.hpp"

namespace vop::landscape {

struct BaselineResult {
    State state;
    std::int64_t energy = 0;
    std::uint64_t accumulates = 0;
    std::uint64_t evaluations = 0;
};

BaselineResult simulated_annealing(const LandscapeProblem& problem, const LandscapeModel& model, std::uint64_t budget,
                                   std::uint64_t seed);
BaselineResult tabu_search(const LandscapeProblem& problem, const LandscapeModel& model, std::uint64_t budget,
                           std::uint64_t seed);
BaselineResult greedy_descent(const LandscapeProblem& problem, const LandscapeModel& model, std::uint64_t budget,
                              std::uint64_t seed);

struct Baseline {
    const char* name;
    BaselineResult (*run)(const LandscapeProblem&, const LandscapeModel&, std::uint64_t, std::uint64_t);
};
// In the order the comparison runs and shows them.
const std::vector<Baseline>& baselines();

}  // namespace vop::landscape
