#include "equiv/critique/figures.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "forms/clifford_ops.hpp"

namespace vop::equiv {

namespace {

using Json = nlohmann::ordered_json;

// The layer depth of the ops that `counts` admits.
template <class Admit>
std::uint64_t layer_depth(const qasm::Program& program, Admit counts) {
    std::vector<std::uint64_t> level(program.num_qubits, 0);
    std::uint64_t depth = 0;
    for (const qasm::Op& op : program.ops) {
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

}  // namespace

Json critique_analyse(const qasm::Program& program) {
    std::uint64_t one = 0, two = 0, three = 0, t_count = 0, non_clifford = 0;
    Json by_gate = Json::object();
    for (const qasm::Op& op : program.ops) {
        const std::string name(qasm::gate_kind_qasm_name(op.kind));
        auto it = by_gate.find(name);
        if (it == by_gate.end()) {
            by_gate[name] = std::uint64_t{1};
        } else {
            *it = it->get<std::uint64_t>() + 1;
        }
        if (op.qubits.size() == 1) {
            ++one;
        } else if (op.qubits.size() == 2) {
            ++two;
        } else {
            ++three;
        }
        if (op.kind == qasm::GateKind::T || op.kind == qasm::GateKind::Tdg) ++t_count;
        if (!qasm::clifford_ops(std::span<const qasm::Op>(&op, 1))) ++non_clifford;
    }
    const std::uint64_t measured = program.measurements.size();
    const double estimate = (std::pow(0.999, static_cast<double>(one)) *
                             std::pow(0.995, static_cast<double>(two) + 6.0 * static_cast<double>(three))) *
                            std::pow(0.99, static_cast<double>(measured));
    Json out = Json::object();
    out["ok"] = true;
    out["qubits"] = program.num_qubits;
    out["bits"] = program.num_bits;
    out["gates"] = program.ops.size();
    out["one_qubit"] = one;
    out["two_qubit"] = two;
    out["three_qubit"] = three;
    out["t_count"] = t_count;
    out["non_clifford"] = non_clifford;
    out["clifford"] = non_clifford == 0;
    out["depth"] = layer_depth(program, [](const qasm::Op&) { return true; });
    out["two_qubit_depth"] = layer_depth(program, [](const qasm::Op& op) { return op.qubits.size() >= 2; });
    out["measured"] = measured;
    out["dynamic"] = program.steps.has_value();
    out["by_gate"] = std::move(by_gate);
    Json model = Json::object();
    model["estimate"] = estimate;
    Json rates = Json::object();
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

}  // namespace vop::equiv
