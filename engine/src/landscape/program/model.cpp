/*
 * Builds the ternary model, guards writes to its symmetric matrices and computes the exact energy
 * of a state. Both setters write a pair's two cells, so max_degree can count along one row while
 * energy_of_state reads only the half above the diagonal.
 */
#include "landscape/program/model.hpp"

#include <stdexcept>

namespace vop::landscape {

LandscapeModel LandscapeModel::make(std::uint64_t n) {
    LandscapeModel model;
    model.variables = n;
    model.couplings.assign(n * n, 0);
    model.fields.assign(n, 0);
    return model;
}

void LandscapeModel::set_coupling(std::uint64_t i, std::uint64_t j, std::int8_t v) {
    // Checked despite the caller's guarantee, since a bad index would write outside the matrix.
    if (i == j || i >= variables || j >= variables || v < -1 || v > 1)
        throw std::logic_error("set_coupling outside the model");
    couplings[i * variables + j] = v;
    couplings[j * variables + i] = v;
}

std::uint64_t LandscapeModel::max_degree() const {
    std::uint64_t most = 0;
    for (std::uint64_t i = 0; i < variables; ++i) {
        std::uint64_t count = 0;
        const std::int8_t* row = couplings.data() + i * variables;
        for (std::uint64_t j = 0; j < variables; ++j) count += row[j] != 0;
        if (count > most) most = count;
    }
    // The floor of 1 lets callers divide by the result.
    return most == 0 ? 1 : most;
}

std::int64_t energy_of_state(const LandscapeModel& model, const State& state) {
    const std::uint64_t n = model.variables;
    if (state.size() != n) throw std::logic_error("energy_of_state: a state of another length");
    std::int64_t energy = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::int64_t si = state[i];
        if (si == 0) continue;
        const std::int8_t* row = model.couplings.data() + i * n;
        // Starting at i + 1 counts each pair once. For state +,+ with coupling 1, fields 2 and 0
        // and cost 1, the energy is -1 - 2 + 2 = -1.
        for (std::uint64_t j = i + 1; j < n; ++j) energy -= (row[j] * si) * state[j];
        energy -= model.fields[i] * si;
        energy += model.cost;  // |s_i| = 1
    }
    return energy;
}

void DeclaredWeights::set(std::uint64_t i, std::uint64_t j, double w) {
    if (i == j || i >= variables || j >= variables) throw std::logic_error("DeclaredWeights::set outside");
    weights[i * variables + j] = w;
    weights[j * variables + i] = w;
}

std::string program_error_text(const ProgramError& error) {
    if (!error.line) return error.message;
    return "Line " + std::to_string(*error.line) + ": " + error.message;
}

}  // namespace vop::landscape
