/*
 * Finds the lowest energy of a small program by visiting all 3^n states, each cell being -1, 0 or
 * 1. exhaustive_truth works on the integer model and moves one cell by one at a time, so it
 * updates the energy and local fields instead of summing them again. weighted_truth works on
 * real-valued weights, evaluates each state afresh through weighted_energy_of_state and compares
 * with a tolerance.
 */
#include "landscape/truth.hpp"

#include <cmath>
#include <limits>

#include "landscape/problem.hpp"
#include "landscape/program/check_lines.hpp"

namespace vop::landscape {

namespace truth_detail {

bool passes_all(const std::vector<CheckLine>& checks, const State& state) {
    for (const auto& line : checks)
        if (!evaluate_check_line(line, state).passed) return false;
    return true;
}

}  // namespace truth_detail

ExhaustiveTruth exhaustive_truth(const LandscapeModel& model, const std::vector<CheckLine>& checks) {
    using truth_detail::passes_all;
    const auto problem = LandscapeProblem::from_model(model);
    const std::uint64_t n = model.variables;
    const std::int64_t cost = model.cost;
    State state(n, -1);
    std::vector<std::int8_t> direction(n, 1);
    std::vector<std::int64_t> h(n);
    for (std::uint64_t i = 0; i < n; ++i) h[i] = problem.local_field(i, state);
    std::int64_t energy = energy_of_state(model, state);

    ExhaustiveTruth truth;
    truth.has_checks = !checks.empty();
    std::int64_t lowest = energy;
    truth.lowest_state = state;
    truth.lowest_count = 1;
    // With no checks this is set to 1 and not counted further, so has_checks says whether it is a
    // real count.
    truth.lowest_passing = !truth.has_checks || passes_all(checks, state) ? 1 : 0;
    truth.arrangements = 1;

    // Plain pointers: the field updates cannot then be taken to move the rows.
    const std::uint64_t* rows = problem.row_starts.data();
    const std::uint32_t* neighbours = problem.neighbours.data();
    const std::int8_t* values = problem.values.data();
    std::int64_t* fields = h.data();
    // One step of cell k in its direction, then the state it reaches is counted.
    const auto step = [&](std::uint64_t k) {
        const std::int8_t d = direction[k];
        const std::int8_t a = state[k];
        const std::int8_t b = static_cast<std::int8_t>(a + d);
        // The change in the cost term and the coupling term together: a move from 0 to 1 adds cost
        // - fields[k], and a move from -1 to 0 takes away both cost and fields[k].
        energy += (static_cast<std::int64_t>(b != 0) - static_cast<std::int64_t>(a != 0)) * cost - d * fields[k];
        state[k] = b;
        // Keeps the local fields true for the new state, so the next step can read its energy
        // change directly.
        for (std::uint64_t e = rows[k]; e < rows[k + 1]; ++e) fields[neighbours[e]] += values[e] * d;
        ++truth.arrangements;
        if (energy < lowest) {
            lowest = energy;
            truth.lowest_state = state;
            truth.lowest_count = 1;
            if (truth.has_checks) truth.lowest_passing = passes_all(checks, state) ? 1 : 0;
        } else if (energy == lowest) {
            ++truth.lowest_count;
            if (truth.has_checks && passes_all(checks, state)) ++truth.lowest_passing;
        }
    };
    // Cell 0 moves twice between the moves of any other cell: those two steps need no search
    // for the cell that moves.
    while (n > 0) {
        step(0);
        step(0);
        direction[0] = static_cast<std::int8_t>(-direction[0]);
        std::uint64_t k = 1;
        // A cell at its end turns round and the next one is tried. For two cells the walk is
        // (-1,-1), (0,-1), (1,-1), (1,0), (0,0), (-1,0), (-1,1), (0,1), (1,1); then no cell can
        // move and k reaches n.
        while (k < n) {
            const int next = state[k] + direction[k];
            if (next >= -1 && next <= 1) break;
            direction[k] = static_cast<std::int8_t>(-direction[k]);
            ++k;
        }
        if (k == n) break;
        step(k);
    }
    truth.lowest_energy = static_cast<double>(lowest);
    return truth;
}

double weighted_energy_of_state(const DeclaredWeights& declared, const State& s) {
    const std::uint64_t m = declared.variables;
    if (m == 0) return 0.0;
    std::int64_t linear = 0;
    for (std::uint64_t i = 0; i < m; ++i) linear += declared.cost * (s[i] != 0) - declared.fields[i] * s[i];
    double pairs = 0.0;
    // Reads only the weights above the diagonal, so each pair counts once.
    for (std::uint64_t i = 0; i < m; ++i)
        for (std::uint64_t j = i + 1; j < m; ++j)
            pairs += (static_cast<double>(s[i]) * declared.weights[i * m + j]) * static_cast<double>(s[j]);
    return static_cast<double>(linear) - pairs;
}

WeightedTruth weighted_truth(const DeclaredWeights& declared) {
    const std::uint64_t m = declared.variables;
    State state(m, -1);
    WeightedTruth truth;
    truth.lowest_energy = std::numeric_limits<double>::infinity();
    for (;;) {
        const double e = weighted_energy_of_state(declared, state);
        ++truth.arrangements;
        // The first state passes because the start is infinity. A tie keeps the earlier state and
        // energy, so the margin is measured from one fixed value until a lower state replaces it.
        if (e < truth.lowest_energy - 1e-9) {
            truth.lowest_state = state;
            truth.lowest_energy = e;
            truth.lowest_count = 1;
        } else if (std::abs(e - truth.lowest_energy) <= 1e-9) {
            ++truth.lowest_count;
        }
        // Adds one in base 3 with carry: (1,1,-1) becomes (-1,-1,0). After the state of all 1 the
        // carry runs off the end and the walk is over.
        std::uint64_t k = 0;
        while (k < m && state[k] == 1) state[k++] = -1;
        if (k == m) break;
        ++state[k];
    }
    return truth;
}

}  // namespace vop::landscape
