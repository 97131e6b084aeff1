/*
 * Builds the sparse rows from a dense model and computes local fields and energies from them. Row
 * i occupies the entries from row_starts[i] up to row_starts[i + 1], and both sums walk that
 * range, reading neighbours and values in step.
 */
#include "landscape/problem.hpp"

#include <stdexcept>

namespace vop::landscape {

LandscapeProblem LandscapeProblem::from_model(const LandscapeModel& model) {
    const std::uint64_t n = model.variables;
    if (model.couplings.size() != n * n) throw std::logic_error("couplings are n×n");
    if (model.fields.size() != n) throw std::logic_error("one field a cell");
    if (model.cost < 0) throw std::logic_error("the cost is not negative");
    LandscapeProblem problem;
    problem.row_starts.reserve(n + 1);
    for (std::uint64_t i = 0; i < n; ++i) {
        problem.row_starts.push_back(problem.neighbours.size());
        const std::int8_t* row = model.couplings.data() + i * n;
        for (std::uint64_t j = 0; j < n; ++j) {
            if (row[j] == 0) continue;
            problem.neighbours.push_back(static_cast<std::uint32_t>(j));
            problem.values.push_back(row[j]);
        }
    }
    // The closing offset gives the last row an end; row sizes 2, 0, 1 give the offsets 0, 2, 2, 3.
    problem.row_starts.push_back(problem.neighbours.size());
    problem.fields = model.fields;
    problem.variables = n;
    problem.cost = model.cost;
    return problem;
}

std::int64_t LandscapeProblem::local_field(std::uint64_t i, const State& state) const {
    std::int64_t h = fields[i];
    for (std::uint64_t e = row_starts[i]; e < row_starts[i + 1]; ++e) h += values[e] * state[neighbours[e]];
    return h;
}

std::int64_t LandscapeProblem::energy(const State& state) const {
    std::int64_t e = 0;
    for (std::uint64_t i = 0; i < variables; ++i) {
        const std::int64_t si = state[i];
        if (si == 0) continue;
        for (std::uint64_t k = row_starts[i]; k < row_starts[i + 1]; ++k)
            if (neighbours[k] > i) e -= (values[k] * si) * state[neighbours[k]];
        e -= fields[i] * si;
        e += cost;
    }
    return e;
}

}  // namespace vop::landscape
