/*
 * Follows what each qubit holds on basis states through a gate list and notes which parity each
 * phase gate acts on. phase_angle decides what counts as a phase gate, and without_phases and
 * phase_polynomial both rely on it, so they split a list the same way. phase_polynomial keeps one
 * affine value per qubit and either updates it or replaces it with a new variable; parity_sums
 * then adds up the recorded angles by parity. Variables 0 to n−1 are the inputs, and higher
 * numbers are handed out in step order, so parities depend on the list they came from.
 */
#include "synth/phase.hpp"

#include <stdexcept>
#include <string>

#include "synth/steps.hpp"

namespace vop::synth {

using qasm::GateKind;
using qasm::Op;

namespace {

// A one-qubit kind held whole under controls is neither a phase gate nor affine.
bool under_controls(const Op& op) { return op.qubits.size() > qasm::gate_arity(op.kind); }

// Merges two strictly ascending lists in one pass and keeps the result strictly ascending. A
// variable in both drops out because x⊕x = 0: {0, 2} and {2, 3} give {0, 3}.
std::vector<std::uint32_t> symmetric_difference(const std::vector<std::uint32_t>& x,
                                                const std::vector<std::uint32_t>& y) {
    std::vector<std::uint32_t> out;
    out.reserve(x.size() + y.size());
    std::size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        if (x[i] == y[j]) {
            ++i;
            ++j;
        } else if (x[i] < y[j]) {
            out.push_back(x[i++]);
        } else {
            out.push_back(y[j++]);
        }
    }
    out.insert(out.end(), x.begin() + static_cast<std::ptrdiff_t>(i), x.end());
    out.insert(out.end(), y.begin() + static_cast<std::ptrdiff_t>(j), y.end());
    return out;
}

// Extra qubits are accepted, since they mean added controls, but every listed index must be below
// n because it indexes the walk's values.
void check_step(std::uint32_t n, const Op& op, std::size_t position) {
    bool ok = op.qubits.size() >= qasm::gate_arity(op.kind) && op.params.size() >= qasm::gate_param_count(op.kind);
    for (std::uint32_t q : op.qubits) ok = ok && q < n;
    if (!ok) {
        throw std::logic_error("phase_polynomial: step " + std::to_string(position) + " (" +
                               std::string(qasm::gate_kind_name(op.kind)) + ") lacks qubits or parameters, or names a qubit of " +
                               std::to_string(n) + " or more");
    }
}

}  // namespace

std::optional<double> phase_angle(const Op& op) {
    if (under_controls(op)) return std::nullopt;
    switch (op.kind) {
        case GateKind::Z: return 3.141592653589793;
        case GateKind::S: return 1.5707963267948966;
        case GateKind::Sdg: return -1.5707963267948966;
        case GateKind::T: return 0.7853981633974483;
        case GateKind::Tdg: return -0.7853981633974483;
        case GateKind::Rz:
        case GateKind::P:
            if (op.params.empty()) throw std::logic_error("phase_angle: an Rz or P step carries its angle");
            return op.params[0];
        default: return std::nullopt;
    }
}

std::vector<Op> without_phases(const std::vector<Op>& ops) {
    std::vector<Op> out;
    for (const Op& op : ops) {
        // The test is whether an angle exists, not whether it is nonzero, so an rz of angle 0 is
        // dropped too.
        if (!phase_angle(op)) out.push_back(op);
    }
    return out;
}

std::vector<PhaseEntry> phase_polynomial(std::uint32_t n, const std::vector<Op>& ops) {
    std::vector<AffineParity> value(n);
    for (std::uint32_t q = 0; q < n; ++q) value[q].vars = {q};
    std::uint32_t next = n;
    // Each call uses a number not handed out before, so a new value never cancels against an
    // earlier parity by accident.
    auto fresh = [&](std::uint32_t q) { value[q] = AffineParity{{next++}, false}; };
    std::vector<PhaseEntry> out;
    out.reserve(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        check_step(n, op, i);
        if (auto angle = phase_angle(op)) {
            const AffineParity& p = value[op.qubits[0]];
            // On a complemented parity the phase is angle·(1 − p) = angle − angle·p. The constant
            // is a global phase, which leaves the sign −1.
            out.push_back(PhaseTerm{p.vars, i, p.negated ? -1.0 : 1.0, *angle});
            continue;
        }
        // Pushing an empty entry keeps entry i lined up with step i.
        out.push_back(std::nullopt);
        if (under_controls(op)) {
            // All the qubits are renewed, controls included, which gives up some knowledge but
            // assumes nothing about the gate.
            for (std::uint32_t q : op.qubits) fresh(q);
            continue;
        }
        const auto& q = op.qubits;
        switch (op.kind) {
            case GateKind::Id:
            case GateKind::Cz:
            case GateKind::Cp:
            case GateKind::Crz:
            case GateKind::Rzz:
            // These gates are diagonal: they change no basis value, and the phase they add is not
            // recorded.
            case GateKind::Ccz: break;
            case GateKind::X:
            case GateKind::Y: value[q[0]].negated = !value[q[0]].negated; break;
            case GateKind::Cx:
            case GateKind::Cy: {
                const AffineParity control = value[q[0]];
                AffineParity& target = value[q[1]];
                // A complement on the control carries over: a target x1 under a control holding
                // the complement of x0 ends as the complement of x0⊕x1.
                target.vars = symmetric_difference(target.vars, control.vars);
                target.negated = target.negated != control.negated;
                break;
            }
            case GateKind::Swap:
            case GateKind::Iswap: std::swap(value[q[0]], value[q[1]]); break;
            // The target becomes c⊕(a·b), which is no exclusive-or of variables; the controls keep
            // their values.
            case GateKind::Ccx: fresh(q[2]); break;
            default:
                for (std::uint32_t qubit : q) fresh(qubit);
                break;
        }
    }
    return out;
}

std::map<std::vector<std::uint32_t>, ParitySum> parity_sums(std::uint32_t n, const std::vector<Op>& ops) {
    std::map<std::vector<std::uint32_t>, ParitySum> out;
    for (const PhaseEntry& entry : phase_polynomial(n, ops)) {
        // An empty parity is a constant, so its angle is only a global phase.
        if (!entry || entry->parity.empty()) continue;
        auto it = out.try_emplace(entry->parity, ParitySum{std::int64_t{0}, 0.0}).first;
        ParitySum& sum = it->second;
        const qasm::AngleCount count = quarter_turns(entry->angle);
        // Once one angle is not a whole count, eighths stays empty for that parity, even if later
        // angles are whole.
        if (count.whole && sum.eighths) {
            // Each term is taken modulo a full turn, but the total is not reduced: eight t gates
            // on one parity leave 8, not 0.
            const auto k = static_cast<std::int64_t>(count.low_bits(3));
            *sum.eighths += entry->sign == 1.0 ? k : -k;
        } else {
            sum.eighths.reset();
        }
        sum.radians += entry->sign * entry->angle;
    }
    return out;
}

}  // namespace vop::synth
