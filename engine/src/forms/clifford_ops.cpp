/*
 * Rewrites gates as lists of Clifford operations, equal up to a global phase, or answers with the
 * reason for a refusal. clifford_ops takes the gates in order: convert_standard handles the
 * ordinary ones, while gates held whole go through convert_whole, whose sink receives the lowered
 * gates and passes each back through clifford_ops. Angles become counts of quarter turns, and
 * rotations about other axes become phases between basis changes. The result is one flat operation
 * list with a running end for each gate, which clifford_ops_per_gate cuts into pieces.
 */
#include "forms/clifford_ops.hpp"

#include <cmath>
#include <optional>

#include "core/double_text.hpp"
#include "forms/angle_counts.hpp"
#include "qasm/controls.hpp"
#include "forms/sv_ops.hpp"

namespace vop::qasm {

namespace {

using Ops = std::vector<CliffordGate>;

void one(Ops& out, CliffordOp op, std::uint32_t q) { out.push_back(CliffordGate{op, q, 0}); }
void two(Ops& out, CliffordOp op, std::uint32_t a, std::uint32_t b) { out.push_back(CliffordGate{op, a, b}); }

// Nothing, s, z or sdg for a quarter count of 0, 1, 2 or 3.
void phase_step(Ops& out, std::uint32_t k, std::uint32_t q) {
    switch (k & 3) {
        case 1: one(out, CliffordOp::S, q); break;
        case 2: one(out, CliffordOp::Z, q); break;
        case 3: one(out, CliffordOp::Sdg, q); break;
        default: break;
    }
}

// Crz(m pi/2) for an even m: P(-a/2) on the control times CZ^(m/2), exact up to global phase.
bool controlled_phase_core(Ops& out, double a, std::uint32_t c, std::uint32_t t) {
    // Crz(pi) has m = 2 and half = -1, whose low two bits are 3: sdg on the control and one cz. An
    // odd m, such as Crz(pi/2), is not Clifford.
    const AngleCount m = angle_count(a, half_pi);
    if (!m.even()) return false;
    const AngleCount half = angle_count(a * -0.5, half_pi);
    if (!half.whole) return false;
    phase_step(out, half.low_bits(2), c);
    // Two cz on the same pair cancel, so only m modulo 4 matters: 2 leaves one, 0 leaves none.
    if (m.low_bits(2) == 2) two(out, CliffordOp::Cz, c, t);
    return true;
}

// The first cx puts the parity of both qubits on q1, the phase acts on that parity, and the second
// cx restores q1.
void zz_core(Ops& out, std::uint32_t k, std::uint32_t q0, std::uint32_t q1) {
    two(out, CliffordOp::Cx, q0, q1);
    phase_step(out, k, q1);
    two(out, CliffordOp::Cx, q0, q1);
}

// Appends the operations of one standard gate; false when it is not Clifford.
bool convert_standard(const Op& op, Ops& out) {
    // A false return can leave operations already appended to out, as crx does with its first h,
    // so callers must not use the list after a refusal.
    const auto& q = op.qubits;
    const auto& p = op.params;
    // The gates of one operation each: x, h, cx, …
    if (CliffordGate gate; clifford_op_of_plain_gate(op, gate)) {
        out.push_back(gate);
        return true;
    }
    switch (op.kind) {
        case GateKind::Id: return true;
        // On another count of qubits.
        case GateKind::X: case GateKind::Y: case GateKind::Z: case GateKind::H: case GateKind::S: case GateKind::Sdg:
        case GateKind::Sx: case GateKind::Sxdg: case GateKind::Cx: case GateKind::Cy: case GateKind::Cz: case GateKind::Swap:
            return false;
        case GateKind::Rz:
        case GateKind::P: {
            // rz and p differ by a global phase only, so they share this path; -pi/2 counts as -1,
            // whose low two bits are 3, hence sdg.
            const AngleCount k = angle_count(p.at(0), half_pi);
            if (!k.whole) return false;
            phase_step(out, k.low_bits(2), q[0]);
            return true;
        }
        case GateKind::Rx: {
            const AngleCount k = angle_count(p.at(0), half_pi);
            if (!k.whole) return false;
            // An h on both sides turns the phase about Z into a rotation about X.
            one(out, CliffordOp::H, q[0]);
            phase_step(out, k.low_bits(2), q[0]);
            one(out, CliffordOp::H, q[0]);
            return true;
        }
        case GateKind::Ry: {
            const AngleCount k = angle_count(p.at(0), half_pi);
            if (!k.whole) return false;
            // sdg then h carries the Y axis to Z; the closing h and s undo this in reverse order.
            one(out, CliffordOp::Sdg, q[0]);
            one(out, CliffordOp::H, q[0]);
            phase_step(out, k.low_bits(2), q[0]);
            one(out, CliffordOp::H, q[0]);
            one(out, CliffordOp::S, q[0]);
            return true;
        }
        case GateKind::U: {
            const AngleCount kt = angle_count(p.at(0), half_pi);
            const AngleCount kp = angle_count(p.at(1), half_pi);
            const AngleCount kl = angle_count(p.at(2), half_pi);
            // Each angle must be a whole quarter count by itself; the sum of phi and lambda is not
            // considered.
            if (!kt.whole || !kp.whole || !kl.whole) return false;
            // Operations are listed in the order applied, so lambda comes first, then the Y
            // rotation by theta, then phi.
            phase_step(out, kl.low_bits(2), q[0]);
            one(out, CliffordOp::Sdg, q[0]);
            one(out, CliffordOp::H, q[0]);
            phase_step(out, kt.low_bits(2), q[0]);
            one(out, CliffordOp::H, q[0]);
            one(out, CliffordOp::S, q[0]);
            phase_step(out, kp.low_bits(2), q[0]);
            return true;
        }
        case GateKind::Iswap:
            // The order matters: both phases and the h precede the cx pair, and the second cx
            // exchanges control and target.
            one(out, CliffordOp::S, q[0]);
            one(out, CliffordOp::S, q[1]);
            one(out, CliffordOp::H, q[0]);
            two(out, CliffordOp::Cx, q[0], q[1]);
            two(out, CliffordOp::Cx, q[1], q[0]);
            one(out, CliffordOp::H, q[1]);
            return true;
        case GateKind::Cp: {
            const AngleCount k = angle_count(p.at(0), half_pi);
            if (!k.whole) return false;
            // Modulo a full turn, 0 is the identity and 2 is cz; odd counts would be a controlled
            // s or sdg, which are not Clifford.
            if (k.low_bits(2) == 0) return true;
            if (k.low_bits(2) != 2) return false;
            two(out, CliffordOp::Cz, q[0], q[1]);
            return true;
        }
        case GateKind::Crz: return controlled_phase_core(out, p.at(0), q[0], q[1]);
        case GateKind::Crx:
            // The basis change is needed on the target alone, since the control is diagonal in
            // both forms.
            one(out, CliffordOp::H, q[1]);
            if (!controlled_phase_core(out, p.at(0), q[0], q[1])) return false;
            one(out, CliffordOp::H, q[1]);
            return true;
        case GateKind::Cry:
            // The same basis change as for ry, on the target alone.
            one(out, CliffordOp::Sdg, q[1]);
            one(out, CliffordOp::H, q[1]);
            if (!controlled_phase_core(out, p.at(0), q[0], q[1])) return false;
            one(out, CliffordOp::H, q[1]);
            one(out, CliffordOp::S, q[1]);
            return true;
        case GateKind::Cu: {
            const double theta = p.at(0), phi = p.at(1), lambda = p.at(2), gamma = p.at(3);
            const std::uint32_t c = q[0], t = q[1];
            // The gate is built from three controlled rotations, Z by lambda, Y by theta and Z by
            // phi, so each of these angles must be an even quarter count.
            if (!controlled_phase_core(out, lambda, c, t)) return false;
            one(out, CliffordOp::Sdg, t);
            one(out, CliffordOp::H, t);
            if (!controlled_phase_core(out, theta, c, t)) return false;
            one(out, CliffordOp::H, t);
            one(out, CliffordOp::S, t);
            if (!controlled_phase_core(out, phi, c, t)) return false;
            // Using Rz for the phases of u leaves (phi + lambda) / 2 over, which under a control
            // is no longer global and joins gamma on the control. Cu(0, 0, pi, 0) gets sdg and cz
            // from lambda, then s here: s cancels sdg and cz remains.
            const AngleCount last = angle_count((phi + lambda) * 0.5 + gamma, half_pi);
            if (!last.whole) return false;
            phase_step(out, last.low_bits(2), c);
            return true;
        }
        case GateKind::Rzz:
        case GateKind::Rxx:
        case GateKind::Ryy: {
            const AngleCount k = angle_count(p.at(0), half_pi);
            if (!k.whole) return false;
            const std::uint32_t q0 = q[0], q1 = q[1];
            // Basis changes on both qubits turn XX or YY into ZZ, and are undone after the core;
            // rzz needs none.
            if (op.kind == GateKind::Rxx) {
                one(out, CliffordOp::H, q0);
                one(out, CliffordOp::H, q1);
            } else if (op.kind == GateKind::Ryy) {
                one(out, CliffordOp::Sdg, q0);
                one(out, CliffordOp::Sdg, q1);
                one(out, CliffordOp::H, q0);
                one(out, CliffordOp::H, q1);
            }
            zz_core(out, k.low_bits(2), q0, q1);
            if (op.kind == GateKind::Rxx) {
                one(out, CliffordOp::H, q0);
                one(out, CliffordOp::H, q1);
            } else if (op.kind == GateKind::Ryy) {
                one(out, CliffordOp::H, q0);
                one(out, CliffordOp::H, q1);
                one(out, CliffordOp::S, q0);
                one(out, CliffordOp::S, q1);
            }
            return true;
        }
        case GateKind::T:
        case GateKind::Tdg:
        case GateKind::Ch:
        case GateKind::Ccx:
        case GateKind::Ccz:
        case GateKind::Cswap: return false;
    }
    return false;
}

std::string refusal(const Op& op) { return gate_call_text(op.kind, op.params) + " is not a Clifford gate"; }

// Appends a whole gate's operations, lowered gate by gate; the first refusal is the answer.
std::optional<std::string> convert_whole(const Op& op, Ops& out) {
    CliffordSink sink;
    const std::span<const std::uint32_t> qubits(op.qubits);
    // The last qubit is the target and those before it are controls, so at least one qubit is
    // required.
    auto done = decompose_controlled_gate(sink, op.kind, op.params, qubits.first(qubits.size() - 1), qubits.back());
    if (!done) return done.error();
    // Reached only on success, so a refused whole gate adds nothing to out.
    out.insert(out.end(), sink.gates.begin(), sink.gates.end());
    return std::nullopt;
}

}  // namespace

std::uint32_t clifford_op_arity(CliffordOp op) {
    switch (op) {
        case CliffordOp::Cx:
        case CliffordOp::Cy:
        case CliffordOp::Cz:
        case CliffordOp::Swap: return 2;
        // T, Tdg and codes outside the enum land here too.
        default: return 1;
    }
}

Op clifford_gate_op(const CliffordGate& gate) {
    // Entries stand in the order of the CliffordOp codes, so a change to the codes must be made
    // here as well.
    static constexpr GateKind kinds[] = {GateKind::H,  GateKind::S,  GateKind::Sdg, GateKind::X,   GateKind::Y,
                                         GateKind::Z,  GateKind::Sx, GateKind::Sxdg, GateKind::Cx, GateKind::Cy,
                                         GateKind::Cz, GateKind::Swap, GateKind::T,  GateKind::Tdg};
    const auto code = static_cast<std::uint32_t>(gate.op);
    // A code past the table becomes the identity on one qubit instead of an out-of-range read.
    Op op{code < 14 ? kinds[code] : GateKind::Id, {gate.qubit}, {}};
    if (clifford_op_arity(gate.op) == 2) op.qubits.push_back(gate.second);
    return op;
}

std::string gate_call_text(GateKind kind, std::span<const double> params) {
    std::string text(gate_kind_name(kind));
    // Surplus parameters are left out; when fewer are given, just those are shown.
    const std::size_t count = std::min<std::size_t>(params.size(), gate_param_count(kind));
    if (count == 0) return text;
    text += '(';
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ", ";
        text += double_plain_text(params[i]);
    }
    text += ')';
    return text;
}

Result<CliffordList> clifford_ops(std::span<const Op> ops) {
    // The lowering's limits on gates held whole come before any gate's refusal; they are
    // checked at the first such gate, or at a refusal when one follows it, so a list without
    // them is read once.
    const auto over_limits = [&]() -> std::optional<std::string> {
        auto limits = lowering_limits(ops);
        if (!limits) return diagnostic_text(limits.diagnostic());
        return std::nullopt;
    };
    CliffordList list;
    list.ends.reserve(ops.size());
    list.gates.reserve(ops.size());
    bool limits_checked = false;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        if (is_whole_gate(op)) {
            if (!limits_checked) {
                if (auto over = over_limits()) return fail(std::move(*over));
                limits_checked = true;
            }
            if (auto refused = convert_whole(op, list.gates)) return fail(std::move(*refused));
        } else if (!convert_standard(op, list.gates)) {
            // Only later gates need a look: had a whole gate come earlier, limits_checked would be
            // true.
            if (!limits_checked && holds_whole_gates(ops.subspan(i + 1))) {
                if (auto over = over_limits()) return fail(std::move(*over));
            }
            return fail(refusal(op));
        }
        // A running total, not a length: h, id and iswap give 1, 1 and 7.
        list.ends.push_back(list.gates.size());
    }
    return list;
}

bool clifford_op_alone(const Op& op) {
    // A whole gate takes the full path, so the lowering limits count here as well.
    if (is_whole_gate(op)) return static_cast<bool>(clifford_ops(std::span<const Op>(&op, 1)));
    // One list a thread, emptied each time: most ops need no allocation.
    thread_local Ops scratch;
    // Also removes what a refused op left behind on the previous call.
    scratch.clear();
    return convert_standard(op, scratch);
}

Result<std::vector<CliffordGateOps>> clifford_ops_per_gate(std::span<const Op> ops) {
    auto list = clifford_ops(ops);
    if (!list) return std::move(list).take_error();
    std::vector<CliffordGateOps> out;
    out.reserve(ops.size());
    std::uint64_t start = 0;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        // Gate i owns the half-open range from the previous end to its own, which is empty for id.
        const std::uint64_t end = list->ends[i];
        out.push_back(CliffordGateOps{{list->gates.begin() + start, list->gates.begin() + end}, ops[i].qubits});
        start = end;
    }
    return out;
}

Status CliffordSink::emit(GateKind kind, std::span<const std::uint32_t> qubits, std::span<const double> params) {
    for (const double p : params) {
        // The tolerance of angle_count would take a tiny angle for a count of 0 and drop the gate:
        // 1e-13 over pi/2 is within 1e-12 of zero. Nonzero whole counts start at pi/2, so anything
        // under pi/4 is refused first; pi/4 itself is left to the normal test.
        if (p != 0.0 && std::fabs(p) < quarter_pi) {
            std::string message(gate_kind_name(kind));
            message += "(";
            message += double_plain_text(p);
            message += ") in a gate under many controls is not a Clifford gate";
            return fail(std::move(message));
        }
    }
    const Op op{kind, std::vector<std::uint32_t>(qubits.begin(), qubits.end()),
                std::vector<double>(params.begin(), params.end())};
    // The lowered gate takes the normal conversion, so a refusal here names that gate and not the
    // whole one it came from.
    auto list = clifford_ops(std::span<const Op>(&op, 1));
    if (!list) return std::move(list).take_error();
    gates.insert(gates.end(), list->gates.begin(), list->gates.end());
    return {};
}

}  // namespace vop::qasm
