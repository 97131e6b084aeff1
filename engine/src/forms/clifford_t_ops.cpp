/*
 * Rewrites a program op by op into Clifford and T operations, keeping the global phase this drops
 * as a count of pi/8 steps. Each op is first offered to clifford_ops, and only a refused one goes
 * to convert_t_gate, which holds the T-gate forms. Both paths append to one operation list in
 * program order and change one shared counter. The first op that neither path takes ends the
 * conversion with an error.
 */
#include "forms/clifford_t_ops.hpp"

#include <cmath>

#include "core/portable_math.hpp"
#include "forms/angle_counts.hpp"
#include "forms/clifford_ops.hpp"
#include "forms/cutrank_split.hpp"
#include "forms/sv_ops.hpp"

namespace vop::qasm {

namespace {

using Ops = std::vector<CliffordGate>;

void clifford_t_ops_one(Ops& out, CliffordOp op, std::uint32_t q) { out.push_back(CliffordGate{op, q, 0}); }
void cx(Ops& out, std::uint32_t c, std::uint32_t t) { out.push_back(CliffordGate{CliffordOp::Cx, c, t}); }

// P(o pi/4) for an odd o, as Clifford+T: t, s t, z t or sdg t for o mod 8 = 1, 3, 5, 7.
void t_power(Ops& out, std::int64_t o, std::uint32_t q) {
    // Masking the unsigned value also reduces negative counts: -1 gives 7, so Sdg then T, and
    // -pi/2 + pi/4 = -pi/4. An even o would still get its T, so callers must check odd() first.
    switch (static_cast<std::uint64_t>(o) & 7) {
        case 3: clifford_t_ops_one(out, CliffordOp::S, q); break;
        case 5: clifford_t_ops_one(out, CliffordOp::Z, q); break;
        case 7: clifford_t_ops_one(out, CliffordOp::Sdg, q); break;
        default: break;
    }
    clifford_t_ops_one(out, CliffordOp::T, q);
}

// Ccz in 13 operations.
void toffoli_core(Ops& out, std::uint32_t c0, std::uint32_t c1, std::uint32_t t) {
    // The Cx steps put parities on t and c1 so that the T and Tdg phases sum to pi/4 times c0 + c1
    // + t - (c0^c1) - (c0^t) - (c1^t) + (c0^c1^t). All ones give 3 - 0 + 1 = 4, a phase of pi; two
    // ones give 2 - 2 + 0 = 0. The last Cx on each target restores its value.
    cx(out, c1, t);
    clifford_t_ops_one(out, CliffordOp::Tdg, t);
    cx(out, c0, t);
    clifford_t_ops_one(out, CliffordOp::T, t);
    cx(out, c1, t);
    clifford_t_ops_one(out, CliffordOp::Tdg, t);
    cx(out, c0, t);
    clifford_t_ops_one(out, CliffordOp::T, c1);
    clifford_t_ops_one(out, CliffordOp::T, t);
    cx(out, c0, c1);
    clifford_t_ops_one(out, CliffordOp::T, c0);
    clifford_t_ops_one(out, CliffordOp::Tdg, c1);
    cx(out, c0, c1);
}

// Appends the T-gate form of a gate that is not Clifford and adds its phase change to the
// counter; false when the gate has none.
bool convert_t_gate(const Op& op, Ops& out, std::uint64_t& counter) {
    const auto& q = op.qubits;
    switch (op.kind) {
        case GateKind::T: clifford_t_ops_one(out, CliffordOp::T, q[0]); return true;
        case GateKind::Tdg: clifford_t_ops_one(out, CliffordOp::Tdg, q[0]); return true;
        case GateKind::Rz:
        case GateKind::Rx:
        case GateKind::Ry:
        case GateKind::P: {
            const AngleCount o = angle_count(op.params.at(0), quarter_pi);
            // Returning before the first append leaves the list and the counter untouched for a
            // refused op.
            if (!o.odd()) return false;
            if (op.kind == GateKind::Rx) clifford_t_ops_one(out, CliffordOp::H, q[0]);
            if (op.kind == GateKind::Ry) {
                // Ry is S Rx Sdg as a matrix product, so in application order Sdg and H come
                // before the phase, H and S after it.
                clifford_t_ops_one(out, CliffordOp::Sdg, q[0]);
                clifford_t_ops_one(out, CliffordOp::H, q[0]);
            }
            // Rz(3 pi/4) becomes S, T here, and the counter then drops by 3, which is 13 mod 16.
            t_power(out, o.count, q[0]);
            if (op.kind == GateKind::Rx) clifford_t_ops_one(out, CliffordOp::H, q[0]);
            if (op.kind == GateKind::Ry) {
                clifford_t_ops_one(out, CliffordOp::H, q[0]);
                clifford_t_ops_one(out, CliffordOp::S, q[0]);
            }
            // Rz(o pi/4) is e^{-i o pi/8} P(o pi/4).
            if (op.kind != GateKind::P) counter -= static_cast<std::uint64_t>(o.count);
            return true;
        }
        case GateKind::Cp: {
            const AngleCount o = angle_count(op.params.at(0), half_pi);
            if (!o.odd()) return false;
            // With theta = o pi/2, each qubit gets theta/2 and their parity gets -theta/2. Both
            // ones give theta/2 + theta/2 - 0 = theta; a single one gives theta/2 - theta/2 = 0.
            // No global phase is left over, so the counter stays.
            t_power(out, o.count, q[0]);
            t_power(out, o.count, q[1]);
            cx(out, q[0], q[1]);
            // Negating as unsigned avoids signed overflow at the lowest count.
            t_power(out, static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(o.count)), q[1]);
            cx(out, q[0], q[1]);
            return true;
        }
        case GateKind::Ccz: toffoli_core(out, q[0], q[1], q[2]); return true;
        case GateKind::Ccx:
            // H on the target before and after turns the Ccz into a Ccx.
            clifford_t_ops_one(out, CliffordOp::H, q[2]);
            toffoli_core(out, q[0], q[1], q[2]);
            clifford_t_ops_one(out, CliffordOp::H, q[2]);
            return true;
        default: return false;
    }
}

}  // namespace

Result<CliffordTCircuit> clifford_t_ops(const Program& program) {
    // The recursion ends only if the lowered program holds no whole gates.
    if (holds_whole_gates(program.ops)) {
        auto lowered = program.lowered();
        if (!lowered) return fail(diagnostic_text(lowered.diagnostic()));
        return clifford_t_ops(*lowered);
    }
    CliffordTCircuit circuit;
    circuit.qubits = program.num_qubits;
    // Only the counter's value mod 16 matters: it wraps.
    std::uint64_t counter = 0;
    for (const Op& op : program.ops) {
        const std::span<const Op> alone(&op, 1);
        auto list = clifford_ops(alone);
        if (list) {
            const Complex g = clifford_phase(op, list->gates);
            const double a = portable_atan2(g.im, g.re) / eighth_pi;
            const double m = std::round(a);
            // The negated comparisons also refuse a NaN phase. The tolerance absorbs rounding in
            // the dense matrices.
            if (!(std::fabs(a - m) <= 1e-9) || !(std::fabs(std::hypot(g.re, g.im) - 1) <= 1e-9)) {
                return fail(std::string(gate_kind_name(op.kind)) +
                            ": its phase is not a whole number of sixteenths of a turn");
            }
            circuit.ops.insert(circuit.ops.end(), list->gates.begin(), list->gates.end());
            // A negative m wraps, which keeps its value mod 16 because 2^64 is a multiple of 16.
            // Rz(pi/2) written as S has phase e^{-i pi/4}, so m = -2 and the counter gains 14 mod
            // 16.
            counter += static_cast<std::uint64_t>(saturating_i64(m));
        } else if (!convert_t_gate(op, circuit.ops, counter)) {
            return fail(gate_call_text(op.kind, op.params) + " is not a Clifford+T gate");
        }
    }
    circuit.phase = static_cast<std::uint8_t>(counter & 15);
    return circuit;
}

}  // namespace vop::qasm
