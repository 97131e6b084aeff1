// The figures of a program beside its smells: qubits, bits, gates by size, T count, Clifford or
// not, depth and two-qubit depth, measurements, whether it is dynamic, gates by name, and a
// modelled chance that a run on a device succeeds (a model at three reference rates, not a run).
#pragma once

#include <nlohmann/json.hpp>

#include "qasm/elab/program.hpp"

namespace vop::equiv {

nlohmann::ordered_json critique_analyse(const qasm::Program& program);

}  // namespace vop::equiv
