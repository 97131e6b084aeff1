// The sparse form of a model that members, kernels and the host's checks work on: each row's
// nonzero couplings in column order, every coupled pair listed once in each row.
#pragma once

#include <cstdint>
#include <vector>

#include "landscape/program/model.hpp"

namespace vop::landscape {

struct LandscapeProblem {
    std::vector<std::uint64_t> row_starts;  // n + 1 offsets
    std::vector<std::uint32_t> neighbours;
    std::vector<std::int8_t> values;
    std::vector<std::int64_t> fields;
    std::uint64_t variables = 0;
    std::int64_t cost = 0;

    // Preconditions (the reader guarantees them): n×n couplings, one field a cell, cost >= 0.
    static LandscapeProblem from_model(const LandscapeModel& model);
    // fields[i] + sum over row i of J_ij * s_j.
    std::int64_t local_field(std::uint64_t i, const State& state) const;
    // The energy of a state from the sparse rows, one pass, no allocation: the same integer
    // energy_of_state gives for the model.
    std::int64_t energy(const State& state) const;
    // Twice the number of coupled pairs: the accumulates of one sweep.
    std::uint64_t entries() const { return row_starts.empty() ? 0 : row_starts.back(); }
};

// The value a cell rests at under local field h: +1 above the cost, -1 below its negative.
inline std::int8_t resting_value(std::int64_t h, std::int64_t cost) { return h > cost ? 1 : h < -cost ? -1 : 0; }

}  // namespace vop::landscape
