// The jeff writer: an elaborated program whose steps are gates, measurements and resets becomes
// one jeff 0.3.1 module with a single function `main` over single-assignment values (each qubit
// a chain of values, the measured bits one bit array threaded through the measurements and
// returned). The bytes depend on the program alone. A program that branches on what it
// measured is refused with Q720; the statements jeff has no place for become Q721 notes.
#pragma once

#include <cstdint>
#include <vector>

#include "qasm/elab/program.hpp"
#include "qasm/parse/diagnostic.hpp"

namespace vop::jeff {

// The well-known gate codes of the schema.
enum class WellKnownGate : std::uint16_t {
    X = 0, Y = 1, Z = 2, S = 3, T = 4, R1 = 5, Rx = 6, Ry = 7, Rz = 8, H = 9, U = 10, Swap = 11, I = 12, Gphase = 13
};

struct JeffWritten {
    std::vector<std::uint8_t> bytes;
    std::vector<qasm::Diagnostic> notes;  // Q721, no position
};

// The module of `program`, which holds no gate with more qubits than its kind takes.
qasm::QasmResult<JeffWritten> write_jeff(const qasm::Program& program);

}  // namespace vop::jeff
