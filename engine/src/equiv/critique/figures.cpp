/*
 * Counts a program's ops by size, gate name and Clifford property, finds its depths and writes the
 * result as JSON. One pass over the ops fills the counters, the success estimate is computed from
 * them, and two further passes give the depths. Counting is kept apart from writing, so a caller
 * can use the numbers without building JSON.
 */
#include "equiv/critique/figures.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "forms/clifford_ops.hpp"

namespace vop::equiv {

namespace {

using Json = nlohmann::ordered_json;

// The layer depth of the ops that `counts` admits.
template <class Admit>
std::uint64_t layer_depth(const qasm::Program& program, Admit counts) {
    // Holds for each qubit the layer of the last admitted op on it. An op lands one above the
    // highest of its qubits: ops on 0, then on 0 and 1, then on 1 get layers 1, 2 and 3.
    std::vector<std::uint64_t> level(program.num_qubits, 0);
    std::uint64_t depth = 0;
    for (const qasm::Op& op : program.ops) {
        // An op that is not admitted leaves the levels alone, so the same three ops have a
        // two-qubit depth of 1.
        if (!counts(op)) continue;
        std::uint64_t d = 0;
        for (std::uint32_t q : op.qubits) d = std::max(d, q < level.size() ? level[q] : 0);
        ++d;
        for (std::uint32_t q : op.qubits) {
            if (q < level.size()) level[q] = d;
        }
        depth = std::max(depth, d);
    }
    return depth;
}

// No real place reaches this value, since by_gate gets at most one entry for each gate kind.
constexpr std::uint32_t unplaced_critique_slot = 0xffffffffu;

}  // namespace

CritiqueFigures critique_figures(const qasm::Program& program) {
    CritiqueFigures out;
    // Each kind's place in `by_gate` once it has one: two kinds of one name share a place.
    std::array<std::uint32_t, qasm::gate_kind_count> slot_of{};
    slot_of.fill(unplaced_critique_slot);
    for (const qasm::Op& op : program.ops) {
        const std::uint32_t code = qasm::gate_kind_code(op.kind);
        std::uint32_t& slot = slot_of[code];
        if (slot == unplaced_critique_slot) {
            const std::string_view name = qasm::gate_kind_qasm_name(op.kind);
            // The variable is a reference into slot_of, so the place found here is remembered and
            // later ops of this kind skip the search. A kind whose name is already listed joins
            // that entry.
            slot = 0;
            while (slot < out.by_gate.size() && out.by_gate[slot].first != name) ++slot;
            if (slot == out.by_gate.size()) out.by_gate.emplace_back(name, 0);
        }
        ++out.by_gate[slot].second;
        if (op.qubits.size() == 1) {
            ++out.one_qubit;
        } else if (op.qubits.size() == 2) {
            ++out.two_qubit;
        } else {
            ++out.three_qubit;
        }
        if (op.kind == qasm::GateKind::T || op.kind == qasm::GateKind::Tdg) ++out.t_count;
        if (!qasm::clifford_op_alone(op)) ++out.non_clifford;
    }
    out.qubits = program.num_qubits;
    out.bits = program.num_bits;
    out.gates = program.ops.size();
    out.measured = program.measurements.size();
    // A three-qubit gate weighs as six two-qubit gates. Ten one-qubit, five two-qubit and one
    // three-qubit gate with two measured qubits give 0.999^10 * 0.995^11 * 0.99^2, about 0.918; an
    // empty program gives 1.
    out.estimate = (std::pow(0.999, static_cast<double>(out.one_qubit)) *
                    std::pow(0.995, static_cast<double>(out.two_qubit) + 6.0 * static_cast<double>(out.three_qubit))) *
                   std::pow(0.99, static_cast<double>(out.measured));
    out.depth = layer_depth(program, [](const qasm::Op&) { return true; });
    out.two_qubit_depth = layer_depth(program, [](const qasm::Op& op) { return op.qubits.size() >= 2; });
    out.dynamic = program.steps.has_value();
    return out;
}

Json critique_json(const CritiqueFigures& figures) {
    Json by_gate = Json::object();
    for (const auto& [name, count] : figures.by_gate) by_gate[std::string(name)] = count;
    Json out = Json::object();
    out["ok"] = true;
    out["qubits"] = figures.qubits;
    out["bits"] = figures.bits;
    out["gates"] = figures.gates;
    out["one_qubit"] = figures.one_qubit;
    out["two_qubit"] = figures.two_qubit;
    out["three_qubit"] = figures.three_qubit;
    out["t_count"] = figures.t_count;
    out["non_clifford"] = figures.non_clifford;
    // Also true for a program without ops, as nothing has raised the count.
    out["clifford"] = figures.non_clifford == 0;
    out["depth"] = figures.depth;
    out["two_qubit_depth"] = figures.two_qubit_depth;
    out["measured"] = figures.measured;
    out["dynamic"] = figures.dynamic;
    out["by_gate"] = std::move(by_gate);
    Json model = Json::object();
    model["estimate"] = figures.estimate;
    Json rates = Json::object();
    // These rates are one minus the bases of the powers in critique_figures, written out a second
    // time. A change there has to be repeated here, and the six in the note goes with the factor
    // 6.0.
    rates["one_qubit"] = 0.001;
    rates["two_qubit"] = 0.005;
    rates["readout"] = 0.01;
    model["rates"] = std::move(rates);
    model["note"] =
        "the product of (1 − rate) over the gates and the measured qubits at these reference rates, a three-qubit "
        "gate counting as six two-qubit gates: a model of a device, not a run";
    out["fidelity_model"] = std::move(model);
    return out;
}

Json critique_analyse(const qasm::Program& program) { return critique_json(critique_figures(program)); }

}  // namespace vop::equiv
