// A compiled circuit as OpenQASM 3 in the device's own gates on physical qubits ($ and the
// place): the definitions its basis needs beyond the standard library, the gates in order, and
// one measurement line per classical bit from the place where the qubit measured into it ends.
// Residual rotations and the starting layout are not written. The writer refuses nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "targets/native/types.hpp"

namespace vop::targets {

// One measurement of the program: logical qubit into classical bit.
struct NativeMeasurement {
    std::uint32_t qubit = 0;
    std::uint32_t bit = 0;
};

// Each logical qubit i measured into bit i.
std::string write_native_qasm(const NativeCircuit& circuit);

// "bit[{bits}] c;", then for each bit b in order that a measurement writes, "c[b] = measure
// ${place};" with the final place of the qubit measured last into b.
std::string write_native_qasm(const NativeCircuit& circuit, std::uint32_t bits,
                              std::span<const NativeMeasurement> measurements);

// The exact decimal text of m/2^k: "0", "0.5", "0.375", "1.25" (k at most 38).
std::string dyadic_turns_text(std::uint64_t m, std::uint8_t k);

}  // namespace vop::targets
