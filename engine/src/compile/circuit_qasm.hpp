// A gate list written out as an OpenQASM 3 program: the header, one register of qubits, one of
// bits when there are any, one line per gate and one per final measurement. The writer of every
// program the engine makes from gates rather than from a text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "qasm/elab/program.hpp"

namespace vop {

// Every line ends with a line feed; parameters are the shortest decimals that read back, with a
// digit after the point, in exponent form from 1e16 and below 1e-4. It does not fail.
std::string write_circuit_qasm(std::span<const qasm::Op> ops, std::uint32_t qubits,
                               std::span<const qasm::MeasurementPair> measurements, std::uint32_t bits);

}  // namespace vop
