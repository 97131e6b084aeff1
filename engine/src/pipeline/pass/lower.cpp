/*
 * Rewrites a gate list into the basis one gate at a time, in order, and stops with an error at the
 * first gate it cannot handle. A gate has its shape checked, then is either copied or replaced by
 * the steps of synth::lower_gate. Before a replacement its decomposition is measured against its
 * own matrix, and a map local to the call keeps that distance so that equal gates share one
 * measurement. One Allowance serves the whole list, so earlier gates spend first.
 */
#include "pipeline/pass/lower.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "compile/splice.hpp"
#include "core/double_text.hpp"
#include "synth/lower.hpp"
#include "synth/mat.hpp"
#include "synth/steps.hpp"

namespace vop {

namespace {

using qasm::GateKind;

// Rz is not among these kinds because whether it stays depends on its angle, which lower_pass
// tests separately.
bool kept_as_is(GateKind kind) {
    switch (kind) {
        case GateKind::X:
        case GateKind::Y:
        case GateKind::Z:
        case GateKind::H:
        case GateKind::S:
        case GateKind::Sdg:
        case GateKind::T:
        case GateKind::Tdg:
        case GateKind::Cx:
        case GateKind::Cz:
        case GateKind::Swap: return true;
        default: return false;
    }
}

// Two gates share a key exactly when kind, qubit count and every parameter's shortest text agree
// (so 0.0 and -0.0 differ).
std::string gate_key(const qasm::Op& op) {
    std::string key = std::to_string(qasm::gate_kind_code(op.kind)) + "/" + std::to_string(op.qubits.size());
    for (const double param : op.params) key.append(1, '/').append(double_debug_text(param));
    return key;
}

// The distance of the gate's decomposition from its own matrix on its sorted qubits.
Result<double> decomposition_distance(const qasm::Op& op) {
    // Working on the gate's own sorted qubits keeps the matrices small: a gate on qubits 7 and 3
    // is measured at width 2, as a 4×4 matrix, however wide the circuit is.
    std::vector<std::uint32_t> reg = op.qubits;
    std::sort(reg.begin(), reg.end());
    const qasm::Op local = relabel_op(reg, op);
    const auto width = static_cast<std::uint32_t>(reg.size());
    const auto own = synth::circuit_unitary(width, {local});
    if (!own.ok()) return fail(own.error());
    const auto steps = synth::circuit_unitary(width, synth::lower_gate(local));
    if (!steps.ok()) return fail(steps.error());
    return synth::distance_up_to_phase(*own, *steps);
}

}  // namespace

PassOutput lower_pass(std::span<const qasm::Op> ops, double allowance) {
    std::map<std::string, double> lower_cache;
    // What writing rotations as exact words left out, summed over every gate, within the allowance.
    Allowance rounding(allowance);
    PassResult out;
    out.ops.reserve(ops.size());
    for (const qasm::Op& op : ops) {
        // A one-qubit kind held whole under controls is no gate of the basis as it stands.
        if (op.qubits.size() != qasm::gate_arity(op.kind) || op.params.size() < qasm::gate_param_count(op.kind)) {
            return fail("a " + std::string(qasm::gate_kind_name(op.kind)) + " on " + std::to_string(op.qubits.size()) +
                        " qubits has no decomposition here; write its controls out first");
        }
        // The shape check has to come first, since this looks at the kind alone: an X holding two
        // qubits would otherwise be copied as a basis gate.
        if (kept_as_is(op.kind)) {
            out.ops.push_back(op);
            continue;
        }
        if (op.kind == GateKind::Rz && !op.params.empty() && !synth::quarter_turns(op.params[0]).whole) {
            out.ops.push_back(op);
            continue;
        }
        const std::string key = gate_key(op);
        auto found = lower_cache.find(key);
        if (found == lower_cache.end()) {
            const auto distance = decomposition_distance(op);
            if (!distance.ok()) return fail(distance.error());
            found = lower_cache.emplace(key, *distance).first;
        }
        if (found->second > 1e-12) {
            return fail("the decomposition of " + std::string(qasm::gate_kind_name(op.kind)) + " is " +
                        double_shortest_exponent_text(found->second) + " from its matrix");
        }
        // The steps are built for each gate, cache hit or not, because they carry its own qubits
        // and because its rounding is charged to the shared allowance here, not during the check.
        for (qasm::Op& step : synth::lower_gate(op, &rounding)) out.ops.push_back(std::move(step));
    }
    const double rounded = rounding.taken();
    double largest = 0.0;
    for (const auto& [key, distance] : lower_cache) {
        if (!std::isnan(distance)) largest = std::max(largest, distance);
    }
    out.check["how"] = "each kind of gate against its decomposition, on its own qubits";
    out.check["verdict"] = rounded > 0.0 ? "approximate" : "exact";
    // Counts distinct keys, not gates: ten rz(π/2) add one, and copied gates add none.
    out.check["checked"] = static_cast<std::uint64_t>(lower_cache.size());
    out.check["distance"] = largest;
    if (rounded != 0.0) {
        out.check["rounded"] = std::isfinite(rounded) ? nlohmann::ordered_json(rounded) : nlohmann::ordered_json();
    }
    out.distance = rounded;
    return out;
}

}  // namespace vop
