// The QIR writer: a program in standard gates as QIR 2.0 LLVM text under the base or the
// adaptive profile, the same bytes on every platform (angles as the bit patterns of their
// doubles, indices in decimal, lines and declarations in a fixed order). Standard gates QIR has
// no intrinsic for are decomposed exactly, up to a global phase.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/front_end.hpp"
#include "qasm/library.hpp"

namespace vop::formats {

// One intrinsic call: its angles, its short name (x … ccx, s__adj, t__adj) and its qubits.
struct QirCall {
    std::vector<double> params;
    std::string name;
    std::vector<std::uint32_t> qubits;

    friend bool operator==(const QirCall&, const QirCall&) = default;
};

// The calls of one standard gate, in the order they are applied. The op carries at least the
// qubits and parameters its kind takes.
std::vector<QirCall> qir_gate_calls(qasm::GateKind kind, const std::vector<std::uint32_t>& qubits,
                                    const std::vector<double>& params);

struct QirWritten {
    std::string text;
    std::vector<Diagnostic> notes;
};

// The module, or a Q720 refusal: the base profile asked for a program with a step list, a jump
// backwards, or a program outside the writer's contract (an op without the qubits or
// parameters its kind takes, a gate step outside the op list). Without a profile the writer
// chooses adaptive for a program with a step list and base otherwise.
QasmResult<QirWritten> write_qir(const Program& program, std::optional<QirProfile> profile);

}  // namespace vop::formats
