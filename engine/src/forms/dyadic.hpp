// A program as a compact circuit for the bit-exact method and the native toolchain: each gate
// rewritten in X, Y, Z, H, S, Sdg, T, Tdg and phases P(k) of 2π/2^k under any controls, each
// rotation angle rounded to a whole multiple of 2π/2^32. The rewriting's change of global phase
// and how far rounding moved any angle are kept beside the circuit.
#pragma once

#include <cstdint>
#include <span>

#include "qasm/elab/program.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "core/result.hpp"
#include "core/compact_circuit.hpp"

namespace vop::qasm {

struct DyadicCircuit {
    CompactCircuit circuit;  // `revised` set
    // How far the program's state exceeds the circuit's, in units of 2π/2^33, modulo 2^33.
    std::uint64_t global_phase = 0;
    // Angles whose rounding moved them by more than their own tolerance: those rounded to no
    // phase at all, and all others, with the largest move of each (radians).
    std::uint64_t zero_snaps = 0;
    double zero_snap_max = 0.0;
    std::uint64_t snaps = 0;
    double snap_max = 0.0;
};

// Q501 for more than 255 qubits; Q500 for the first angle that is not a dyadic fraction of a
// turn. `native_spans` writes each valid recorded controlled gate as one controlled op in place
// of its lowered gates.
QasmResult<DyadicCircuit> dyadic_circuit(const Program& program, bool native_spans);

// The circuit alone (`native_spans` off), or the diagnostic's text.
Result<CompactCircuit> to_dyadic_circuit(const Program& program);

// Appends one op; each qubit keeps its low byte (the circuit holds at most 255 qubits).
void push_compact_op(DyadicCircuit& out, CompactGate gate, std::span<const std::uint32_t> controls,
                     std::uint32_t target, std::uint16_t param);

// The phase e^{i theta} on `target` under `controls` as P(k) gates, P(32) first; Q500 when theta
// is no dyadic fraction of a turn within 1e-14 * 2^k.
QasmStatus push_phase(DyadicCircuit& out, std::span<const std::uint32_t> controls, std::uint32_t target,
                      double theta);

// e^{i theta/2} Ry(theta) on t: Sdg, H, the phase, H, S.
QasmStatus push_ry(DyadicCircuit& out, std::uint32_t t, double theta);

// e^{i theta/2} Rzz(theta) on a and b: X{a} -> b, the phase on b, X{a} -> b.
QasmStatus push_zz_phase(DyadicCircuit& out, std::uint32_t a, std::uint32_t b, double theta);

}  // namespace vop::qasm
