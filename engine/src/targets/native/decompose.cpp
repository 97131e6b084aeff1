/*
 * Rewrites a compact circuit in two passes: decompose_circuit turns each gate with its controls
 * into elementary steps, and lower_steps turns those into rz, sx, x and cz. Gates with many
 * controls go through push_mcx and push_mcphase, which call each other with ever fewer controls.
 * Angles are whole multiples of 1/2^k of a turn, so nothing is rounded, but each halving needs a
 * finer k and a circuit can fail as too fine in either pass. The ops equal the circuit up to a
 * global phase.
 */
#include "targets/native/decompose.hpp"

namespace vop::targets {

namespace {

using K = ElementaryStep::Kind;

ElementaryStep decompose_one(K kind, std::uint8_t t) { return {kind, t, 0, 0, false, 0}; }
ElementaryStep pair(K kind, std::uint8_t a, std::uint8_t b) { return {kind, a, b, 0, false, 0}; }
// A turn of plus or minus 1/2^k. One-qubit kinds pass 0 for b, which lower_steps does not read for
// them.
ElementaryStep turn(K kind, std::uint8_t a, std::uint8_t b, bool negative, std::uint8_t k) {
    return {kind, a, b, 0, negative, k};
}

void rz(std::vector<NativeOp>& ops, std::uint16_t t, std::uint64_t m, std::uint8_t k) {
    ops.push_back({NativeOpKind::rz, t, 0, dyadic(m, k)});
}
void sx(std::vector<NativeOp>& ops, std::uint16_t t) { ops.push_back({NativeOpKind::sx, t, 0, {}}); }
void x(std::vector<NativeOp>& ops, std::uint16_t t) { ops.push_back({NativeOpKind::x, t, 0, {}}); }
void cz(std::vector<NativeOp>& ops, std::uint16_t a, std::uint16_t b) { ops.push_back({NativeOpKind::cz, a, b, {}}); }
// A Hadamard up to a global phase: a quarter turn about z on each side of sx.
void h(std::vector<NativeOp>& ops, std::uint16_t t) {
    rz(ops, t, 1, 2);
    sx(ops, t);
    rz(ops, t, 1, 2);
}

// ±1/2^k of a turn as (m, k).
std::uint64_t signed_turn(bool negative, std::uint8_t k) {
    // A negative turn is written as its positive equal modulo one full turn: for k = 3, minus 1/8
    // becomes 7/8. The shift needs k below 64.
    return negative ? (std::uint64_t{1} << k) - 1 : 1;
}

// The circuit check, repeated controls and stray parameters refused whatever the circuit's
// revision: the steps below rely on distinct controls and a parameter on P alone.
std::optional<CompactCircuitError> first_fault(const CompactCircuit& circuit) {
    if (circuit.ops.size() >= (std::uint64_t{1} << 32)) return check_circuit(circuit);
    for (const CompactOp& op : circuit.ops) {
        if (auto fault = check_compact_op(op, circuit.n_qubits, true)) return fault;
    }
    return std::nullopt;
}

}  // namespace

// With three or more controls, an h on each side of the target turns a controlled half-turn phase
// into a controlled X. On false, steps already pushed stay in the vector, so the caller must
// discard it.
bool push_mcx(std::vector<ElementaryStep>& steps, std::span<const std::uint8_t> controls, std::uint8_t t) {
    switch (controls.size()) {
        case 0: steps.push_back(decompose_one(K::X, t)); return true;
        case 1: steps.push_back(pair(K::CX, controls[0], t)); return true;
        case 2: steps.push_back({K::CCX, controls[0], controls[1], t, false, 0}); return true;
        default:
            steps.push_back(decompose_one(K::H, t));
            if (!push_mcphase(steps, controls, t, false, 1)) return false;
            steps.push_back(decompose_one(K::H, t));
            return true;
    }
}

// Adds a phase of 1/2^e of a turn, signed, when t and all controls are one. Each round splits off
// the last control l at half the angle and leaves the other half to the rest. Three controls at e
// = 1 give turns of 1/4, 1/8 and 1/8, which add up to 1/2.
bool push_mcphase(std::vector<ElementaryStep>& steps, std::span<const std::uint8_t> controls, std::uint8_t t,
                  bool negative, std::uint8_t e) {
    while (true) {
        const std::size_t left = controls.size();
        if (left == 0) {
            steps.push_back(turn(K::P, t, 0, negative, e));
            return true;
        }
        if (left == 1) {
            steps.push_back(turn(K::CP, controls[0], t, negative, e));
            return true;
        }
        // The next halving would need a k beyond the finest one. Tested before anything is pushed
        // for this round.
        if (e >= kFinestTurnBits) return false;
        const std::uint8_t l = controls[left - 1];
        const auto rest = controls.first(left - 1);
        // With l one and the rest not all one, the two half turns cancel. With the rest all one, l
        // is flipped between them, so they add plus a half for l = 1 and minus a half for l = 0;
        // the half still to come makes that the full angle or nothing.
        steps.push_back(turn(K::CP, l, t, negative, e + 1));
        if (!push_mcx(steps, rest, l)) return false;
        steps.push_back(turn(K::CP, l, t, !negative, e + 1));
        // The second flip restores l, which later steps need as it was.
        if (!push_mcx(steps, rest, l)) return false;
        controls = rest;
        e = e + 1;
    }
}

void push_cx(std::vector<NativeOp>& ops, std::uint16_t c, std::uint16_t t) {
    h(ops, t);
    cz(ops, c, t);
    h(ops, t);
}

// The two h turn the middle rz into a rotation about x, and the outer turns of 3/4 and 1/4, that
// is minus and plus a quarter, carry the x axis onto y. Nine ops in all.
void push_ry(std::vector<NativeOp>& ops, std::uint16_t t, std::uint64_t m, std::uint8_t k) {
    rz(ops, t, 3, 2);
    h(ops, t);
    rz(ops, t, m, k);
    h(ops, t);
    rz(ops, t, 1, 2);
}

// The steps keep the order of the circuit's ops. A failure names the index of the op, and the
// partial list is dropped with the return.
NativeResult<std::vector<ElementaryStep>> decompose_circuit(const CompactCircuit& circuit) {
    if (auto fault = first_fault(circuit)) {
        CircuitError e;
        e.kind = CircuitError::Kind::Invalid;
        e.invalid = *fault;
        return NativeCheckError::of_device(std::move(e));
    }
    std::vector<ElementaryStep> steps;
    for (std::size_t i = 0; i < circuit.ops.size(); ++i) {
        const CompactOp& op = circuit.ops[i];
        const std::span<const std::uint8_t> c(op.controls);
        const std::uint8_t t = op.target;
        if (c.size() > kMostControls) {
            CircuitError e;
            e.kind = CircuitError::Kind::TooManyControls;
            e.op = i;
            e.controls = c.size();
            return NativeCheckError::of_device(std::move(e));
        }
        bool ok = true;
        const auto mcp = [&](bool negative, std::uint8_t e) { ok = push_mcphase(steps, c, t, negative, e); };
        switch (op.gate) {
            case CompactGate::I: break;
            case CompactGate::X:
                ok = push_mcx(steps, c, t);
                break;
            case CompactGate::Y:
                if (c.empty()) {
                    steps.push_back(decompose_one(K::Y, t));
                } else {
                    // X between Sdg and S is Y. Only the X needs the controls: when they do not
                    // hold, Sdg and S cancel.
                    steps.push_back(decompose_one(K::Sdg, t));
                    ok = push_mcx(steps, c, t);
                    steps.push_back(decompose_one(K::S, t));
                }
                break;
            case CompactGate::Z:
                if (c.empty()) {
                    steps.push_back(decompose_one(K::Z, t));
                } else if (c.size() == 1) {
                    steps.push_back(pair(K::CZ, c[0], t));
                } else if (c.size() == 2) {
                    steps.push_back(decompose_one(K::H, t));
                    steps.push_back({K::CCX, c[0], c[1], t, false, 0});
                    steps.push_back(decompose_one(K::H, t));
                } else {
                    mcp(false, 1);
                }
                break;
            case CompactGate::H:
                if (c.empty()) {
                    steps.push_back(decompose_one(K::H, t));
                } else if (c.size() == 1) {
                    steps.push_back(pair(K::CH, c[0], t));
                } else {
                    // H is Z between y rotations of minus and plus an eighth of a turn. The
                    // rotations need no controls, since they cancel when the phase between them
                    // does not fire.
                    steps.push_back(turn(K::RY, t, 0, true, 3));
                    mcp(false, 1);
                    steps.push_back(turn(K::RY, t, 0, false, 3));
                }
                break;
            case CompactGate::S:
                if (c.empty()) steps.push_back(decompose_one(K::S, t));
                else mcp(false, 2);
                break;
            case CompactGate::Sdg:
                if (c.empty()) steps.push_back(decompose_one(K::Sdg, t));
                else mcp(true, 2);
                break;
            case CompactGate::T:
                if (c.empty()) steps.push_back(decompose_one(K::T, t));
                else mcp(false, 3);
                break;
            case CompactGate::Tdg:
                if (c.empty()) steps.push_back(decompose_one(K::Tdg, t));
                else mcp(true, 3);
                break;
            case CompactGate::P:
                // The parameter is the k of a turn of 1/2^k, so 3 gives the same eighth of a turn
                // as T.
                if (c.empty()) steps.push_back(turn(K::P, t, 0, false, static_cast<std::uint8_t>(op.param)));
                else mcp(false, static_cast<std::uint8_t>(op.param));
                break;
        }
        // The index is added here because the helpers see controls and angles but not the op they
        // came from.
        if (!ok) {
            CircuitError e;
            e.kind = CircuitError::Kind::TooFine;
            e.op = i;
            return NativeCheckError::of_device(std::move(e));
        }
    }
    return steps;
}

// Each step becomes a fixed sequence. Global phases are dropped, which is harmless because
// controlled phases arrive as steps of their own and are not built by adding a control to an rz.
NativeResult<std::vector<NativeOp>> lower_steps(std::span<const ElementaryStep> steps) {
    std::vector<NativeOp> ops;
    for (const ElementaryStep& s : steps) {
        switch (s.kind) {
            case K::X: x(ops, s.a); break;
            case K::Y:
                // Half a turn about z and then x equals Y up to a global phase.
                rz(ops, s.a, 1, 1);
                x(ops, s.a);
                break;
            case K::Z: rz(ops, s.a, 1, 1); break;
            case K::H: h(ops, s.a); break;
            case K::S: rz(ops, s.a, 1, 2); break;
            case K::Sdg: rz(ops, s.a, 3, 2); break;
            case K::T: rz(ops, s.a, 1, 3); break;
            case K::Tdg: rz(ops, s.a, 7, 3); break;
            case K::P: rz(ops, s.a, signed_turn(s.negative, s.k), s.k); break;
            case K::RY: push_ry(ops, s.a, signed_turn(s.negative, s.k), s.k); break;
            case K::CX: push_cx(ops, s.a, s.b); break;
            case K::CZ: cz(ops, s.a, s.b); break;
            case K::CH:
                // The same pair of y rotations as for H with more controls, here around a single
                // cz.
                push_ry(ops, s.b, signed_turn(true, 3), 3);
                cz(ops, s.a, s.b);
                push_ry(ops, s.b, signed_turn(false, 3), 3);
                break;
            case K::CCX: {
                // Between the two h, eighth turns are put on t, c1, c2 and the parity of all
                // three, and taken off the parities of each pair. With all three one, the four
                // positive turns give 4/8 and the pairs give nothing; other inputs add up to zero.
                // The cx build each parity in place and undo it again.
                const std::uint16_t c1 = s.a, c2 = s.b, t = s.c;
                h(ops, t);
                push_cx(ops, c2, t);
                rz(ops, t, 7, 3);
                push_cx(ops, c1, t);
                rz(ops, t, 1, 3);
                push_cx(ops, c2, t);
                rz(ops, t, 7, 3);
                push_cx(ops, c1, t);
                rz(ops, c2, 1, 3);
                rz(ops, t, 1, 3);
                h(ops, t);
                push_cx(ops, c1, c2);
                rz(ops, c1, 1, 3);
                rz(ops, c2, 7, 3);
                push_cx(ops, c1, c2);
                break;
            }
            case K::CP: {
                // The angle is halved below, which needs one more bit, so a k already at the
                // finest is refused here even if push_mcphase let it pass.
                if (s.k > kFinestTurnBits - 1) return NativeCheckError::too_fine();
                const std::uint8_t k = s.k + 1;
                // Half of the turn as written, so minus 1/4 is taken as 3/4 and halved to 3/8, not
                // 7/8. The extra half turns this leaves on a, on b and on their parity cancel up
                // to a global phase.
                const std::uint64_t m = s.negative ? (std::uint64_t{1} << s.k) - 1 : 1;
                const Dyadic half = dyadic(m, k);
                // Uses a + b - (a xor b) = 2ab: half the angle on each qubit, minus half on the
                // parity held in b between the two cx, gives the full angle when both are one and
                // none otherwise.
                ops.push_back({NativeOpKind::rz, s.a, 0, half});
                push_cx(ops, s.a, s.b);
                ops.push_back({NativeOpKind::rz, s.b, 0, dyadic_neg(half)});
                push_cx(ops, s.a, s.b);
                ops.push_back({NativeOpKind::rz, s.b, 0, half});
                break;
            }
        }
    }
    return ops;
}

}  // namespace vop::targets
