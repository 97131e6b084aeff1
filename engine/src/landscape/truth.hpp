// Exhaustive references of small programs: the exact lowest energy of the model, how many
// states reach it and how many of those pass the check lines; and, for declared weights, the
// lowest energy of the declared problem before its weights became signs.
#pragma once

#include <cstdint>
#include <vector>

#include "landscape/program/model.hpp"

namespace vop::landscape {

constexpr std::uint64_t kMaxExhaustiveVariables = 16;

struct ExhaustiveTruth {
    bool has_checks = false;
    std::uint64_t lowest_passing = 0;
    State lowest_state;
    std::uint64_t arrangements = 0;
    double lowest_energy = 0.0;
    std::uint64_t lowest_count = 0;
};

struct WeightedTruth {
    State lowest_state;
    std::uint64_t arrangements = 0;
    double lowest_energy = 0.0;
    std::uint64_t lowest_count = 0;
};

// Every state in reflected ternary Gray order from all -1, energies updated in place. The
// first state met at the lowest energy is the lowest state. Called for n <= 16.
ExhaustiveTruth exhaustive_truth(const LandscapeModel& model, const std::vector<CheckLine>& checks);

double weighted_energy_of_state(const DeclaredWeights& declared, const State& state);
// Every state in counting order, cell 0 fastest; energies within 1e-9 of the lowest tie.
WeightedTruth weighted_truth(const DeclaredWeights& declared);

}  // namespace vop::landscape
