/*
 * Rewrites a program's ops as gates that can be counted. `prepare_ladders` first decides which op
 * ranges are replaced whole and how many ancillas they need; `lower_for_count` then takes one op
 * index at a time and consults those marks. The ladders can reuse one ancilla list because each
 * undoes its own Toffolis before the next begins.
 */
#include "estimate/count/ladders.hpp"

#include <algorithm>
#include <stdexcept>

#include "synth/lower.hpp"

namespace vop::estimate {

namespace {

using qasm::ControlledGateKind;
using qasm::GateKind;
using qasm::Op;

constexpr double quarter_pi = 0.7853981633974483;

// Relies on the enum's order: kinds from S onward are taken as phases, and `write_ladder` handles
// them in its default case.
bool phase_kind(ControlledGateKind kind) { return kind >= ControlledGateKind::S; }

Op gate(GateKind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
    return Op{kind, std::move(qubits), std::move(params)};
}

void append_lowered(const Op& op, std::vector<Op>& out) {
    for (Op& step : synth::lower_gate(op)) out.push_back(std::move(step));
}

// A Toffoli is its own inverse, so a list of Toffolis played backwards undoes itself. A list
// holding S or T gates would not be undone this way.
void append_reversed(const std::vector<Op>& ops, std::vector<Op>& out) {
    out.insert(out.end(), ops.rbegin(), ops.rend());
}

void write_ladder(const qasm::ControlledGateEntry& entry, std::span<const std::uint32_t> ancillas, std::vector<Op>& out) {
    const std::uint32_t t = entry.target;
    switch (entry.kind) {
        case ControlledGateKind::X:
            write_control_ladder(entry, ancillas, out);
            return;
        case ControlledGateKind::Y:
            // Sdg, X, S in time order make Y, and the outer pair cancels when the controls leave
            // the target alone.
            out.push_back(gate(GateKind::Sdg, {t}));
            write_control_ladder(entry, ancillas, out);
            out.push_back(gate(GateKind::S, {t}));
            return;
        case ControlledGateKind::Z:
            out.push_back(gate(GateKind::H, {t}));
            write_control_ladder(entry, ancillas, out);
            out.push_back(gate(GateKind::H, {t}));
            return;
        case ControlledGateKind::H:
            // Ry(-pi/4), Z, Ry(pi/4) in time order make H; the inner pair of H gates turns the
            // ladder's X into that Z.
            append_lowered(gate(GateKind::Ry, {t}, {-quarter_pi}), out);
            out.push_back(gate(GateKind::H, {t}));
            write_control_ladder(entry, ancillas, out);
            out.push_back(gate(GateKind::H, {t}));
            append_lowered(gate(GateKind::Ry, {t}, {quarter_pi}), out);
            return;
        default: {
            // A phase acts only when the controls and the target are all 1, so the target joins
            // the AND. With n controls this takes n Toffolis and leaves the result in ancilla n -
            // 1.
            std::vector<std::uint32_t> all = entry.controls;
            all.push_back(t);
            const std::vector<Op> compute = toffoli_ladder(all, ancillas);
            out.insert(out.end(), compute.begin(), compute.end());
            append_lowered(gate(GateKind::P, {ancillas[entry.controls.size() - 1]}, {entry.angle}), out);
            append_reversed(compute, out);
            return;
        }
    }
}

}  // namespace

LadderPlan prepare_ladders(const qasm::Program& program) {
    LadderPlan plan;
    plan.marks.assign(program.ops.size(), std::nullopt);
    std::uint64_t need = 0;
    for (std::size_t s = 0; s < program.controlled_gates.size(); ++s) {
        const qasm::ControlledGateEntry& entry = program.controlled_gates[s];
        const std::size_t n = entry.controls.size();
        // Smaller entries stay unclaimed, and their ops are lowered one by one.
        if (phase_kind(entry.kind) ? n < 2 : n < 3) continue;
        if (entry.start >= entry.end || entry.end > program.ops.size()) continue;
        const bool taken = std::any_of(plan.marks.begin() + static_cast<std::ptrdiff_t>(entry.start),
                                       plan.marks.begin() + static_cast<std::ptrdiff_t>(entry.end),
                                       [](const auto& mark) { return mark.has_value(); });
        if (taken) continue;
        for (std::uint64_t i = entry.start; i < entry.end; ++i) plan.marks[i] = s;
        // Three controls need 1 ancilla for an X but 3 for a phase. The maximum suffices, not the
        // sum, because the ancillas are shared.
        need = std::max<std::uint64_t>(need, phase_kind(entry.kind) ? n : n - 2);
    }
    plan.ancillas.reserve(need);
    for (std::uint64_t a = 0; a < need; ++a) plan.ancillas.push_back(program.num_qubits + static_cast<std::uint32_t>(a));
    return plan;
}

std::vector<Op> toffoli_ladder(std::span<const std::uint32_t> qubits, std::span<const std::uint32_t> ancillas) {
    if (qubits.size() < 2 || ancillas.size() < qubits.size() - 1) {
        throw std::logic_error("internal error: a Toffoli ladder needs two qubits and an ancilla for each further one");
    }
    std::vector<Op> out;
    out.reserve(qubits.size() - 1);
    out.push_back(gate(GateKind::Ccx, {qubits[0], qubits[1], ancillas[0]}));
    // Each step ANDs one more qubit into the running result: four qubits give (q0, q1, a0), (a0,
    // q2, a1), (a1, q3, a2).
    for (std::size_t j = 2; j < qubits.size(); ++j) out.push_back(gate(GateKind::Ccx, {ancillas[j - 2], qubits[j], ancillas[j - 1]}));
    return out;
}

void write_control_ladder(const qasm::ControlledGateEntry& entry, std::span<const std::uint32_t> ancillas,
                          std::vector<Op>& out) {
    const std::size_t n = entry.controls.size();
    // The last control is left out of the AND and joined at the target, which saves an ancilla: 4
    // controls take 2 Toffolis to compute, 1 to act and 2 to undo. Fewer than 3 controls would
    // break the index n - 3 below.
    const std::vector<Op> compute = toffoli_ladder(std::span(entry.controls).first(n - 1), ancillas);
    out.insert(out.end(), compute.begin(), compute.end());
    out.push_back(gate(GateKind::Ccx, {ancillas[n - 3], entry.controls[n - 1], entry.target}));
    append_reversed(compute, out);
}

void lower_for_count(const qasm::Program& program, LadderPlan& plan, std::size_t index, std::vector<Op>& out) {
    if (const auto& mark = plan.marks[index]) {
        const qasm::ControlledGateEntry& entry = program.controlled_gates[*mark];
        // The ladder stands for the entry's whole range, so call this once per op: repeating the
        // start index would append and count the ladder again.
        if (index != entry.start) return;
        ++plan.ladders;
        write_ladder(entry, plan.ancillas, out);
        return;
    }
    const Op& op = program.ops[index];
    switch (op.kind) {
        case GateKind::Ccx:
        case GateKind::Ccz:
            out.push_back(op);
            return;
        case GateKind::Cswap: {
            // A controlled swap costs one Toffoli. With c = 1, a = 1, b = 0, the first Cx changes
            // nothing, the Toffoli sets b to 1 and the last Cx clears a.
            const std::uint32_t c = op.qubits[0], a = op.qubits[1], b = op.qubits[2];
            out.push_back(gate(GateKind::Cx, {b, a}));
            out.push_back(gate(GateKind::Ccx, {c, a, b}));
            out.push_back(gate(GateKind::Cx, {b, a}));
            return;
        }
        default:
            append_lowered(op, out);
    }
}

}  // namespace vop::estimate
