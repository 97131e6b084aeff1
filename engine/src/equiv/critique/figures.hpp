// The figures of a program beside its smells: qubits, bits, gates by size, T count, Clifford or
// not, depth and two-qubit depth, measurements, whether it is dynamic, gates by name, and a
// modelled chance that a run on a device succeeds (a model at three reference rates, not a run).
// `critique_figures` gives them as numbers, for callers that read a few of them many times;
// `critique_json` writes the critique's object from them, and `critique_analyse` is the two.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "qasm/elab/program.hpp"

namespace vop::equiv {

struct CritiqueFigures {
    std::uint32_t qubits = 0;
    std::uint32_t bits = 0;
    std::uint64_t gates = 0;
    std::uint64_t one_qubit = 0;
    std::uint64_t two_qubit = 0;
    std::uint64_t three_qubit = 0;
    std::uint64_t t_count = 0;
    std::uint64_t non_clifford = 0;
    std::uint64_t depth = 0;
    std::uint64_t two_qubit_depth = 0;
    std::uint64_t measured = 0;
    bool dynamic = false;
    // Each OpenQASM gate name used with its number of ops, in the order of its first op.
    std::vector<std::pair<std::string_view, std::uint64_t>> by_gate;
    // The modelled chance of success at the reference rates.
    double estimate = 1.0;
};

CritiqueFigures critique_figures(const qasm::Program& program);
nlohmann::ordered_json critique_json(const CritiqueFigures& figures);
nlohmann::ordered_json critique_analyse(const qasm::Program& program);

}  // namespace vop::equiv
