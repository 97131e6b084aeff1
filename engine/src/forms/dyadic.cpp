/*
 * Walks a program's ops once, in order, and appends compact ops to one DyadicCircuit passed by
 * reference through the helpers. A standard gate follows a fixed recipe, a gate held whole follows
 * a like one with its controls on each step, and a recorded controlled-gate span, when enabled,
 * replaces the steps it covers. Every P gate comes from push_phase, which splits an angle into
 * bits, records rounding and can fail. The first failure ends the walk and the partly filled
 * circuit is dropped.
 */
#include "forms/dyadic.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "core/angle_reduction.hpp"
#include "core/double_text.hpp"
#include "forms/angle_counts.hpp"
#include "forms/sv_ops.hpp"

namespace vop::qasm {

namespace {

// One full turn in units of 2π/2^33. Half an angle repeats only every 4π of that angle, hence one
// bit more than the 32 of the P gates.
constexpr std::uint64_t phase_mask = (std::uint64_t{1} << 33) - 1;
constexpr double two_to_32 = 4294967296.0;
constexpr double minus_two_to_minus_32 = -2.3283064365386963e-10;
constexpr double two_to_minus_48 = 3.552713678800501e-15;

using Qubits = std::span<const std::uint32_t>;

// global_phase -= theta / 2, in units of 2π/2^33 (so modulo 4π in theta).
void minus_half(DyadicCircuit& out, double theta) {
    // The halving needs no division: an angle counted in steps of 2π/2^32 is the same number as
    // its half counted in steps of 2π/2^33. theta = π gives r = 2^31, and that many units make
    // π/2.
    const __int128 r = saturating_i128(std::round(reduce_gate_angle(theta) / two_pi * two_to_32));
    const auto low = static_cast<std::uint64_t>(static_cast<unsigned __int128>(r));
    // Unsigned subtraction wraps modulo 2^64, which 2^33 divides, so the mask gives the right
    // residue for negative angles too. From 0, theta = π leaves 2^33 - 2^31 = 6442450944.
    out.global_phase = (out.global_phase - low) & phase_mask;
}

void gate(DyadicCircuit& out, CompactGate g, std::uint32_t target) { push_compact_op(out, g, {}, target, 0); }

void controlled(DyadicCircuit& out, CompactGate g, std::initializer_list<std::uint32_t> controls, std::uint32_t target) {
    push_compact_op(out, g, std::span<const std::uint32_t>(controls.begin(), controls.size()), target, 0);
}

QasmStatus phase(DyadicCircuit& out, std::uint32_t target, double theta) { return push_phase(out, {}, target, theta); }

QasmStatus controlled_phase(DyadicCircuit& out, std::uint32_t control, std::uint32_t target, double theta) {
    const std::uint32_t controls[] = {control};
    return push_phase(out, controls, target, theta);
}

// A controlled rotation about Z by theta: P(-theta/2) on the control, then CP(theta).
QasmStatus crz_core(DyadicCircuit& out, std::uint32_t c, std::uint32_t t, double theta) {
    // The halved angle must itself be a multiple of 2π/2^32, so a controlled rotation needs one
    // bit more than a plain one: theta = 2π/2^32 passes as Rz but gives Q500 here.
    if (auto done = phase(out, c, theta * -0.5); !done) return done;
    return controlled_phase(out, c, t, theta);
}

// Leaves the enclosing function or lambda on the first failed status. Ops pushed before the
// failure stay in `out`, so a caller must not use `out` afterwards.
#define VOP_TRY(expression)                      \
    do {                                         \
        if (auto done_ = (expression); !done_) { \
            return done_;                        \
        }                                        \
    } while (false)

// Ops are pushed in the order they act, so a matrix product is read from its right end. Controls
// come before targets in q, and q[i] is unchecked: the op must carry as many qubits as its kind
// takes.
QasmStatus rewrite_standard(DyadicCircuit& out, const Op& op) {
    const auto& q = op.qubits;
    const auto theta = [&op](std::size_t i) { return op.params.at(i); };
    switch (op.kind) {
        case GateKind::Id: return {};
        case GateKind::X: gate(out, CompactGate::X, q[0]); return {};
        case GateKind::Y: gate(out, CompactGate::Y, q[0]); return {};
        case GateKind::Z: gate(out, CompactGate::Z, q[0]); return {};
        case GateKind::H: gate(out, CompactGate::H, q[0]); return {};
        case GateKind::S: gate(out, CompactGate::S, q[0]); return {};
        case GateKind::Sdg: gate(out, CompactGate::Sdg, q[0]); return {};
        case GateKind::T: gate(out, CompactGate::T, q[0]); return {};
        case GateKind::Tdg: gate(out, CompactGate::Tdg, q[0]); return {};
        case GateKind::Sx:
        case GateKind::Sxdg:
            // H S H equals Sx exactly, with no phase left over, so global_phase is not touched;
            // Sdg in the middle gives the inverse.
            gate(out, CompactGate::H, q[0]);
            gate(out, op.kind == GateKind::Sx ? CompactGate::S : CompactGate::Sdg, q[0]);
            gate(out, CompactGate::H, q[0]);
            return {};
        case GateKind::Rx:
            // H P(theta) H is e^{i theta/2} Rx(theta); the surplus factor touches the whole state
            // alike, so it is booked in global_phase instead of being written as a gate.
            minus_half(out, theta(0));
            gate(out, CompactGate::H, q[0]);
            VOP_TRY(phase(out, q[0], theta(0)));
            gate(out, CompactGate::H, q[0]);
            return {};
        case GateKind::Ry: minus_half(out, theta(0)); return push_ry(out, q[0], theta(0));
        case GateKind::Rz: minus_half(out, theta(0)); return phase(out, q[0], theta(0));
        case GateKind::P: return phase(out, q[0], theta(0));
        case GateKind::U:
            // U(theta, phi, lambda) is P(phi) Ry(theta) P(lambda), so lambda is pushed first. Only
            // the Ry part brings a surplus theta/2; the two P gates are exact.
            minus_half(out, theta(0));
            VOP_TRY(phase(out, q[0], theta(2)));
            VOP_TRY(push_ry(out, q[0], theta(0)));
            return phase(out, q[0], theta(1));
        case GateKind::Cx: controlled(out, CompactGate::X, {q[0]}, q[1]); return {};
        case GateKind::Cy: controlled(out, CompactGate::Y, {q[0]}, q[1]); return {};
        case GateKind::Cz: controlled(out, CompactGate::Z, {q[0]}, q[1]); return {};
        case GateKind::Ch: controlled(out, CompactGate::H, {q[0]}, q[1]); return {};
        case GateKind::Cp: return controlled_phase(out, q[0], q[1], theta(0));
        case GateKind::Crx:
            // The outer H gates need no control: with the control at 0 the core does nothing and
            // they cancel.
            gate(out, CompactGate::H, q[1]);
            VOP_TRY(crz_core(out, q[0], q[1], theta(0)));
            gate(out, CompactGate::H, q[1]);
            return {};
        case GateKind::Cry:
            // Sdg then H carries the Y axis onto Z, and H then S carries it back. As with Crx, the
            // frame change cancels when the control is 0.
            gate(out, CompactGate::Sdg, q[1]);
            gate(out, CompactGate::H, q[1]);
            VOP_TRY(crz_core(out, q[0], q[1], theta(0)));
            gate(out, CompactGate::H, q[1]);
            gate(out, CompactGate::S, q[1]);
            return {};
        case GateKind::Crz: return crz_core(out, q[0], q[1], theta(0));
        case GateKind::Cu: {
            const double th = theta(0), phi = theta(1), lambda = theta(2), gamma = theta(3);
            // Uses U = e^{i(phi+lambda)/2} Rz(phi) Ry(theta) Rz(lambda), each rotation controlled,
            // lambda first.
            VOP_TRY(crz_core(out, q[0], q[1], lambda));
            gate(out, CompactGate::Sdg, q[1]);
            gate(out, CompactGate::H, q[1]);
            VOP_TRY(crz_core(out, q[0], q[1], th));
            gate(out, CompactGate::H, q[1]);
            gate(out, CompactGate::S, q[1]);
            VOP_TRY(crz_core(out, q[0], q[1], phi));
            // Under a control, a scalar factor of the target gate is a phase on the control qubit.
            // This one step carries both gamma and the (phi + lambda)/2 that the Rz form leaves
            // out.
            return phase(out, q[0], (phi + lambda) * 0.5 + gamma);
        }
        case GateKind::Swap:
            // Bits (a, b) become (a, a^b), then (b, a^b), then (b, a).
            controlled(out, CompactGate::X, {q[0]}, q[1]);
            controlled(out, CompactGate::X, {q[1]}, q[0]);
            controlled(out, CompactGate::X, {q[0]}, q[1]);
            return {};
        case GateKind::Iswap:
            // The S gates put i on 01 and 10 but -1 on 11; the H and X steps swap the qubits and
            // take that -1 back.
            gate(out, CompactGate::S, q[0]);
            gate(out, CompactGate::S, q[1]);
            gate(out, CompactGate::H, q[0]);
            controlled(out, CompactGate::X, {q[0]}, q[1]);
            controlled(out, CompactGate::X, {q[1]}, q[0]);
            gate(out, CompactGate::H, q[1]);
            return {};
        case GateKind::Rxx:
            minus_half(out, theta(0));
            gate(out, CompactGate::H, q[0]);
            gate(out, CompactGate::H, q[1]);
            VOP_TRY(push_zz_phase(out, q[0], q[1], theta(0)));
            gate(out, CompactGate::H, q[0]);
            gate(out, CompactGate::H, q[1]);
            return {};
        case GateKind::Ryy:
            minus_half(out, theta(0));
            // The same change from Y to Z as in Ry, made on both qubits so that YY becomes ZZ, and
            // undone after the phase.
            gate(out, CompactGate::Sdg, q[0]);
            gate(out, CompactGate::Sdg, q[1]);
            gate(out, CompactGate::H, q[0]);
            gate(out, CompactGate::H, q[1]);
            VOP_TRY(push_zz_phase(out, q[0], q[1], theta(0)));
            gate(out, CompactGate::H, q[0]);
            gate(out, CompactGate::H, q[1]);
            gate(out, CompactGate::S, q[0]);
            gate(out, CompactGate::S, q[1]);
            return {};
        case GateKind::Rzz: minus_half(out, theta(0)); return push_zz_phase(out, q[0], q[1], theta(0));
        case GateKind::Ccx: controlled(out, CompactGate::X, {q[0], q[1]}, q[2]); return {};
        case GateKind::Ccz: controlled(out, CompactGate::Z, {q[0], q[1]}, q[2]); return {};
        case GateKind::Cswap:
            // Only the middle op needs q[0]: when q[0] is 0 the outer two cancel, and when it is 1
            // the three make a swap of q[1] and q[2].
            controlled(out, CompactGate::X, {q[2]}, q[1]);
            controlled(out, CompactGate::X, {q[0], q[1]}, q[2]);
            controlled(out, CompactGate::X, {q[2]}, q[1]);
            return {};
    }
    return {};
}

// A one-qubit kind held whole under the controls C (all qubits but the last) on target t; the
// corrections of the rotations go on the last control c under the others, C'.
QasmStatus rewrite_whole(DyadicCircuit& out, const Op& op) {
    if (gate_arity(op.kind) != 1) throw std::logic_error("internal error: entered unreachable code: not a one-qubit gate");
    const Qubits all = op.qubits;
    const Qubits c_all = all.first(all.size() - 1);
    const std::uint32_t t = all.back();
    // The op must hold at least two qubits, or size() - 1 wraps on an empty C. With exactly one
    // control C' is empty and the correction becomes a plain phase on c.
    const Qubits c_rest = c_all.first(c_all.size() - 1);
    const std::uint32_t c = c_all.back();
    const auto g = [&](CompactGate gate_kind) { push_compact_op(out, gate_kind, c_all, t, 0); };
    const auto theta = [&op](std::size_t i) { return op.params.at(i); };
    // Under controls the factor e^{-i angle/2} is relative to the states where C is not all 1, so
    // it has to be written as gates and cannot go to global_phase. Rz(π) on qubit 2 under {0, 1}
    // becomes a phase π on 2 under {0, 1} and a phase -π/2 on 1 under {0}.
    const auto z_core = [&](double angle) -> QasmStatus {
        VOP_TRY(push_phase(out, c_all, t, angle));
        return push_phase(out, c_rest, c, angle * -0.5);
    };
    switch (op.kind) {
        case GateKind::Id: return {};  // the identity under any controls
        case GateKind::X: g(CompactGate::X); return {};
        case GateKind::Y: g(CompactGate::Y); return {};
        case GateKind::Z: g(CompactGate::Z); return {};
        case GateKind::H: g(CompactGate::H); return {};
        case GateKind::S: g(CompactGate::S); return {};
        case GateKind::Sdg: g(CompactGate::Sdg); return {};
        case GateKind::T: g(CompactGate::T); return {};
        case GateKind::Tdg: g(CompactGate::Tdg); return {};
        case GateKind::Sx:
        case GateKind::Sxdg:
            g(CompactGate::H);
            g(op.kind == GateKind::Sx ? CompactGate::S : CompactGate::Sdg);
            g(CompactGate::H);
            return {};
        case GateKind::P: return push_phase(out, c_all, t, theta(0));
        case GateKind::Rz: return z_core(theta(0));
        case GateKind::Rx:
            g(CompactGate::H);
            VOP_TRY(z_core(theta(0)));
            g(CompactGate::H);
            return {};
        case GateKind::Ry:
            g(CompactGate::Sdg);
            g(CompactGate::H);
            VOP_TRY(z_core(theta(0)));
            g(CompactGate::H);
            g(CompactGate::S);
            return {};
        case GateKind::U:
            // The outer phases are exact under C; only the Ry core between them needs the
            // half-angle correction, which z_core adds.
            VOP_TRY(push_phase(out, c_all, t, theta(2)));
            g(CompactGate::Sdg);
            g(CompactGate::H);
            VOP_TRY(z_core(theta(0)));
            g(CompactGate::H);
            g(CompactGate::S);
            return push_phase(out, c_all, t, theta(1));
        default: throw std::logic_error("internal error: entered unreachable code: not a one-qubit gate");
    }
}

#undef VOP_TRY

// The walk in dyadic_circuit needs spans in ascending order, disjoint and inside the program. With
// 10 steps, [2,5) and [5,9) pass while [2,5) and [4,6) fail. Empty spans are allowed.
bool spans_valid(const std::vector<ControlledGateEntry>& spans, std::uint64_t steps) {
    std::uint64_t previous_end = 0;
    for (const ControlledGateEntry& span : spans) {
        if (span.start > span.end || span.end > steps || span.start < previous_end) return false;
        previous_end = span.end;
    }
    return true;
}

QasmStatus emit_span(DyadicCircuit& out, const ControlledGateEntry& span) {
    // P is taken out first because it carries an angle; the other kinds are turned into a gate by
    // their code alone.
    if (span.kind == ControlledGateKind::P) return push_phase(out, span.controls, span.target, span.angle);
    // X .. Tdg are the compact gates 1 .. 8.
    const auto gate_code = static_cast<std::uint8_t>(static_cast<std::uint8_t>(span.kind) + 1);
    if (gate_code > static_cast<std::uint8_t>(CompactGate::Tdg)) {
        throw std::logic_error("internal error: a controlled gate of no known kind");
    }
    push_compact_op(out, static_cast<CompactGate>(gate_code), span.controls, span.target, 0);
    return {};
}

}  // namespace

void push_compact_op(DyadicCircuit& out, CompactGate g, std::span<const std::uint32_t> controls, std::uint32_t target,
                     std::uint16_t param) {
    // `param` is the k of a P(k) gate and 0 for the other gates pushed here.
    CompactOp op;
    op.controls.reserve(controls.size());
    for (const std::uint32_t c : controls) op.controls.push_back(static_cast<std::uint8_t>(c));
    op.param = param;
    op.gate = g;
    op.target = static_cast<std::uint8_t>(target);
    out.circuit.ops.push_back(std::move(op));
}

QasmStatus push_phase(DyadicCircuit& out, std::span<const std::uint32_t> controls, std::uint32_t target,
                      double written) {
    // The turn is read from the exact reduction: past 2^53 every quotient by 2π is whole.
    const double theta = reduce_gate_angle(written);
    // The fraction of a turn, folded to be non-negative: -π/2 gives -0.25 and then 0.75. A tiny
    // negative value can round up to exactly 1.0, which the mask on n below turns into 0.
    double d = std::fmod(theta / two_pi, 1.0);
    if (d < 0) d = d + 1.0;
    int found = -1;
    double r = 0.0;
    // Takes the smallest k that fits. The tolerance is scaled along with x, so it stays 1e-14 of a
    // turn at every k. For 3π/4, d = 0.375 gives x = 0.375, 0.75, 1.5 and then 3, so found = 3 and
    // r = 3.
    for (int k = 0; k <= 32; ++k) {
        const double x = std::ldexp(d, k);
        const double rounded = std::round(x);
        if (std::fabs(x - rounded) <= std::ldexp(1e-14, k)) {
            found = k;
            r = rounded;
            break;
        }
    }
    // A NaN turn also ends here, as it fails every comparison. No gate of this phase has been
    // pushed yet.
    if (found < 0) {
        return Diagnostic{"the angle " + double_plain_text(written) + " is not a dyadic multiple of 2\u03c0 (2\u03c0m/2^k, k \u2264 32)",
                          std::nullopt, "Q500"};
    }
    const std::uint64_t m = saturating_u64(r);
    // Rescales m/2^found to 32 bits: 3/8 becomes 3 * 2^29. If m rounded up to 2^found, g is 2^32,
    // a whole turn, and n is 0.
    const std::uint64_t g = m << (32 - found);
    const std::uint64_t n = g & 0xffffffffull;

    const double h = std::fabs(d + static_cast<double>(n) * minus_two_to_minus_32);
    // Distance around the circle, in turns: a d just below 1 that rounds to n = 0 has h near 1 but
    // moved only by 1 - h.
    const double e = std::min(h, 1 - h);
    // The limit grows with the reduced angle, so a move that is tiny beside the angle is not
    // counted as a snap.
    if (e > std::fabs(theta) / two_pi * two_to_minus_48) {
        std::uint64_t& count = n == 0 ? out.zero_snaps : out.snaps;
        double& largest = n == 0 ? out.zero_snap_max : out.snap_max;
        ++count;
        largest = std::max(largest, e * two_pi);
    }
    // Each set bit i is a phase of 2π/2^(32-i). For 3π/4, bits 29 and 30 give P(3) and then P(2),
    // π/4 + π/2. An angle with n = 0 pushes nothing.
    for (int i = 0; i < 32; ++i) {
        if ((g >> i) & 1) push_compact_op(out, CompactGate::P, controls, target, static_cast<std::uint16_t>(32 - i));
    }
    return {};
}

QasmStatus push_ry(DyadicCircuit& out, std::uint32_t t, double theta) {
    // The caller owes the matching minus_half, as Ry and U do above; this function never touches
    // global_phase.
    gate(out, CompactGate::Sdg, t);
    gate(out, CompactGate::H, t);
    if (auto done = phase(out, t, theta); !done) return done;
    gate(out, CompactGate::H, t);
    gate(out, CompactGate::S, t);
    return {};
}

QasmStatus push_zz_phase(DyadicCircuit& out, std::uint32_t a, std::uint32_t b, double theta) {
    // The first X leaves the parity a^b on b, so the phase falls on 01 and 10 alone; the second X
    // restores b. The surplus theta/2 is left to the caller.
    controlled(out, CompactGate::X, {a}, b);
    if (auto done = phase(out, b, theta); !done) return done;
    controlled(out, CompactGate::X, {a}, b);
    return {};
}

QasmResult<DyadicCircuit> dyadic_circuit(const Program& program, bool native_spans) {
    // Checked before anything is built, since the qubit count and every index are narrowed to
    // eight bits.
    if (program.num_qubits > 255) {
        return Diagnostic{std::to_string(program.num_qubits) + " qubits; the dyadic circuit holds at most 255",
                          std::nullopt, "Q501"};
    }
    DyadicCircuit out;
    out.circuit.revised = true;
    out.circuit.n_qubits = static_cast<std::uint8_t>(program.num_qubits);
    const std::uint64_t steps = program.ops.size();
    // One invalid span turns all of them off, and the program is then rewritten wholly from its
    // lowered steps.
    const bool use_spans = native_spans && spans_valid(program.controlled_gates, steps);
    const std::size_t span_count = use_spans ? program.controlled_gates.size() : 0;
    std::uint64_t s = 0;
    std::size_t j = 0;
    // Runs on while spans remain, so an empty span standing right after the last step is still
    // written.
    while (j < span_count || s < steps) {
        if (j < span_count && program.controlled_gates[j].start == s) {
            const ControlledGateEntry& span = program.controlled_gates[j];
            if (auto done = emit_span(out, span); !done) return std::move(done).take_diagnostic();
            // Skips the lowered steps the span stands for. An empty span leaves s in place, and
            // the step there is still rewritten.
            s = span.end;
            ++j;
            continue;
        }
        if (s >= steps) break;  // a valid list never leaves a span behind the last step
        const Op& op = program.ops[s];
        auto done = is_whole_gate(op) ? rewrite_whole(out, op) : rewrite_standard(out, op);
        if (!done) return std::move(done).take_diagnostic();
        ++s;
    }
    return out;
}

Result<CompactCircuit> to_dyadic_circuit(const Program& program) {
    auto dyadic = dyadic_circuit(program, false);
    // The rounding counts and the global phase are dropped on success; only the gates are passed
    // on.
    if (!dyadic) return fail(diagnostic_text(dyadic.diagnostic()));
    return std::move(dyadic->circuit);
}

}  // namespace vop::qasm
