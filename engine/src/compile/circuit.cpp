/*
 * Walks a gate list once, tallying gate widths from the ops as written and CNOT, T and rotation
 * counts from each op's lowering, while a per-qubit layer table yields the depth. The cost
 * function sizes that table from the list itself, then picks four of the tallies by name in the
 * order the basis ranks them.
 */
#include "compile/circuit.hpp"

#include <algorithm>
#include <vector>

#include "synth/lower.hpp"

namespace vop {

namespace {

// Checked before lowering, since the lowering is only asked about ops with exactly their kind's
// qubits and at least its parameters; an op held whole under extra controls fails here.
bool lowerable(const qasm::Op& op) {
    return op.qubits.size() == qasm::gate_arity(op.kind) && op.params.size() >= qasm::gate_param_count(op.kind);
}

// A missing or non-unsigned member reads as 0, so the names asked for must match the keys
// count_gates writes.
std::uint64_t member(const nlohmann::ordered_json& counts, const char* name) {
    const auto found = counts.find(name);
    return (found != counts.end() && found->is_number_unsigned()) ? found->get<std::uint64_t>() : 0;
}

}  // namespace

nlohmann::ordered_json count_gates(std::uint32_t qubits, std::span<const qasm::Op> ops) {
    std::vector<std::uint64_t> layers(qubits, 0);
    std::uint64_t one = 0, two = 0, three = 0, cnots = 0, t_count = 0, rotations = 0, depth = 0;
    for (const qasm::Op& op : ops) {
        if (op.qubits.size() == 1) {
            ++one;
        } else if (op.qubits.size() == 2) {
            ++two;
        } else {
            ++three;
        }
        if (lowerable(op)) {
            for (const qasm::Op& step : synth::lower_gate(op)) {
                if (step.kind == qasm::GateKind::T || step.kind == qasm::GateKind::Tdg) ++t_count;
                if (step.kind == qasm::GateKind::Rz) ++rotations;
                // A swap step weighs three CNOTs; any other two-qubit step weighs one.
                if (step.kind == qasm::GateKind::Swap) {
                    cnots += 3;
                } else if (step.qubits.size() == 2) {
                    ++cnots;
                }
            }
        }
        // An op starts one layer after the latest of its qubits, and all of them move to that
        // layer. Ops on (0), (0,1), (2) get layers 1, 2, 1, so the depth is 2.
        std::uint64_t layer = 0;
        for (const std::uint32_t q : op.qubits) {
            if (q < layers.size()) layer = std::max(layer, layers[q]);
        }
        ++layer;
        for (const std::uint32_t q : op.qubits) {
            if (q < layers.size()) layers[q] = layer;
        }
        depth = std::max(depth, layer);
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["gates"] = static_cast<std::uint64_t>(ops.size());
    out["one_qubit"] = one;
    out["two_qubit"] = two;
    out["three_qubit"] = three;
    out["cnots"] = cnots;
    out["t_count"] = t_count;
    out["rotations"] = rotations;
    out["depth"] = depth;
    return out;
}

GateCost gate_cost(std::span<const qasm::Op> ops, CompileBasis basis) {
    // The highest qubit used plus one, at least 1: gates on qubits 2 and 5 give 6, so each index
    // has its place in the layer table.
    std::uint32_t width = 1;
    for (const qasm::Op& op : ops) {
        for (const std::uint32_t q : op.qubits) width = std::max(width, q + 1);
    }
    const nlohmann::ordered_json counts = count_gates(width, ops);
    if (basis == CompileBasis::Standard) return {member(counts, "cnots"), member(counts, "gates"), 0, 0};
    return {member(counts, "rotations"), member(counts, "cnots"), member(counts, "t_count"), member(counts, "gates")};
}

}  // namespace vop
