// Read-outs of states: density matrices held as states of twice the qubits, their readout
// probabilities and Pauli expectations, and amplitude lists as JSON.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/pauli_term.hpp"
#include "sim/statevector/state.hpp"

namespace vop {

// rho of n qubits as a state of 2n qubits: entry (r, c) at amplitude (r << n) | c.
struct DensityMatrix {
    StateVector state;
    std::uint32_t n = 0;
};

struct Observable {
    double coeff = 0.0;
    std::vector<PauliTerm> pauli;
};

// Probabilities of reading each basis state when every read bit flips with probability x.
std::vector<double> dm_readout_probabilities(const DensityMatrix& dm, double x);
// coeff * Re Tr(P rho).
double dm_pauli_expectation(const DensityMatrix& dm, const Observable& observable);
// {"bits", "re", "im"} for each text of n characters '0'/'1', qubit n-1 written first.
nlohmann::ordered_json amplitude_entries(const StateVector& state, std::uint32_t n,
                                         std::span<const std::string> texts);

}  // namespace vop
