// A gate list written as the fixed set of Clifford operations the stabiliser tableau applies,
// global phase ignored; a gate that is not Clifford for its parameters refuses the whole list.
#pragma once

#include "qasm/controls.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "forms/clifford_gate.hpp"
#include "qasm/library.hpp"
#include "core/result.hpp"

namespace vop::qasm {

// The standard gate an operation stands for (h is H, cx is Cx, t is T), on its qubits.
Op clifford_gate_op(const CliffordGate& gate);

// The one operation clifford_ops writes for x, y, z, h, s, sdg, sx, sxdg, cx, cy, cz or swap
// on exactly its qubits, into `gate`; false, `gate` unset, for any other op. Inline and
// answered in a flag: a streamed road asks it of every op. `clifford_op_of_kind` is its
// operation by the kind alone.
inline bool clifford_op_of_kind(GateKind kind, CliffordOp& code) {
    switch (kind) {
        case GateKind::X: code = CliffordOp::X; return true;
        case GateKind::Y: code = CliffordOp::Y; return true;
        case GateKind::Z: code = CliffordOp::Z; return true;
        case GateKind::H: code = CliffordOp::H; return true;
        case GateKind::S: code = CliffordOp::S; return true;
        case GateKind::Sdg: code = CliffordOp::Sdg; return true;
        case GateKind::Sx: code = CliffordOp::Sx; return true;
        case GateKind::Sxdg: code = CliffordOp::Sxdg; return true;
        case GateKind::Cx: code = CliffordOp::Cx; return true;
        case GateKind::Cy: code = CliffordOp::Cy; return true;
        case GateKind::Cz: code = CliffordOp::Cz; return true;
        case GateKind::Swap: code = CliffordOp::Swap; return true;
        default: return false;
    }
}

inline bool clifford_op_of_plain_gate(const Op& op, CliffordGate& gate) {
    CliffordOp code = CliffordOp::H;
    if (!clifford_op_of_kind(op.kind, code)) return false;
    const bool two = code >= CliffordOp::Cx;
    if (op.qubits.size() != (two ? 2u : 1u)) return false;
    gate = CliffordGate{code, op.qubits[0], two ? op.qubits[1] : 0};
    return true;
}

// The same of a plain gate: its one operation, or false for a gate of another kind.
inline bool clifford_op_of_plain_gate(const PlainGate& plain, CliffordGate& gate) {
    CliffordOp code = CliffordOp::H;
    if (!clifford_op_of_kind(plain.kind, code)) return false;
    gate = CliffordGate{code, plain.qubits[0], code >= CliffordOp::Cx ? plain.qubits[1] : 0};
    return true;
}

// The Clifford list, and for each input gate the list's length once its operations were
// appended (gate i owns entries ends[i-1] up to ends[i]).
struct CliffordList {
    std::vector<CliffordGate> gates;
    std::vector<std::uint64_t> ends;
};

// Fails with the first refused gate's message ("T is not a Clifford gate"), or with the
// lowering's diagnostic text when a whole gate under controls is over the limits.
Result<CliffordList> clifford_ops(std::span<const Op> ops);
// Whether clifford_ops takes the one op on its own, without building its list or a refusal's
// message: for callers that ask of every op in turn.
bool clifford_op_alone(const Op& op);

// Each gate's Clifford operations with a copy of its qubits.
struct CliffordGateOps {
    std::vector<CliffordGate> gates;
    std::vector<std::uint32_t> qubits;

    friend bool operator==(const CliffordGateOps&, const CliffordGateOps&) = default;
};
Result<std::vector<CliffordGateOps>> clifford_ops_per_gate(std::span<const Op> ops);

// "Rx(0.39269908169872414)" or "T": the kind's name and, when it takes parameters, each written
// as the shortest decimal that reads back, in parentheses.
std::string gate_call_text(GateKind kind, std::span<const double> params);

// Turns each gate into Clifford operations, for the stabiliser methods. Refuses a gate with a
// parameter that is neither 0 nor at least a quarter turn in magnitude (the Gray-code phases of
// many controls), and every gate `clifford_ops` refuses.
class CliffordSink final : public GateSink {
public:
    std::vector<CliffordGate> gates;

    Status emit(GateKind kind, std::span<const std::uint32_t> qubits, std::span<const double> params) override;
};

}  // namespace vop::qasm
