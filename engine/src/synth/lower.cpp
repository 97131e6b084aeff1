/*
 * Builds each replacement by appending steps to a vector in circuit order, so the first step
 * appended acts first. lower_gate checks the operand counts, reads the operands once and picks a
 * case; the cases share the small builders above it. Gates about other axes come from a z-rotation
 * or a cx wrapped in basis changes that cancel when the inner part does nothing. One Allowance is
 * handed down through the builders, so what an early rotation takes is no longer there for a later
 * one.
 */
#include "synth/lower.hpp"

#include <stdexcept>
#include <string>

#include "synth/steps.hpp"

namespace vop::synth {

using qasm::GateKind;
using qasm::Op;

namespace {

void gate(std::vector<Op>& out, GateKind kind, std::uint32_t a) { out.push_back(Op{kind, {a}, {}}); }

void cx(std::vector<Op>& out, std::uint32_t a, std::uint32_t b) { out.push_back(Op{GateKind::Cx, {a, b}, {}}); }

// A null allowance means the word from rz_steps is used unconditionally; the short circuit then
// skips both the distance and the charge.
void rotation(std::vector<Op>& out, double theta, std::uint32_t q, Allowance* rounding) {
    // A rounding onto the word that does not fit keeps the rotation as it is.
    if (rounding != nullptr && !rounding->take(rz_rounding_distance(theta))) {
        out.push_back(Op{GateKind::Rz, {q}, {theta}});
        return;
    }
    for (Op& op : rz_steps(theta, q)) out.push_back(std::move(op));
}

// sdg, h, the inner steps, h, s on q: a z-rotation inside becomes a y-rotation.
template <class Inner>
void in_y_basis(std::vector<Op>& out, std::uint32_t q, Inner inner) {
    // As operators this reads S·H·Rz(θ)·H·Sdg: H carries the z axis to x and S carries x to y,
    // which gives Ry(θ). An inner part that amounts to the identity leaves q unchanged, which the
    // controlled gates rely on when their control is 0.
    gate(out, GateKind::Sdg, q);
    gate(out, GateKind::H, q);
    inner();
    gate(out, GateKind::H, q);
    gate(out, GateKind::S, q);
}

}  // namespace

void crz_steps(std::vector<Op>& out, std::uint32_t a, std::uint32_t b, double theta, Allowance* rounding) {
    // With a at 0 the halves cancel; with a at 1 the cx pair flips the sign of the second, so θ =
    // π gives π/2 + π/2 on b. Any phase dropped by rotation is global, since both rotations act
    // whatever the control holds.
    rotation(out, theta * 0.5, b, rounding);
    cx(out, a, b);
    rotation(out, theta * (-0.5), b, rounding);
    cx(out, a, b);
}

void rzz_steps(std::vector<Op>& out, std::uint32_t a, std::uint32_t b, double theta, Allowance* rounding) {
    // Between the two cx, b holds a⊕b, so the rotation puts −θ/2 on equal bits and +θ/2 on unequal
    // ones; the second cx restores b.
    cx(out, a, b);
    rotation(out, theta, b, rounding);
    cx(out, a, b);
}

void ccx_steps(std::vector<Op>& out, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Between the two H the T and Tdg put +π/4 on a, b, c and a⊕b⊕c and −π/4 on a⊕b, b⊕c and a⊕c.
    // For bits 1, 1, 1 that is 4·π/4 = π, for 1, 1, 0 it is 2·π/4 − 2·π/4 = 0: a phase of −1 on
    // |111⟩ alone, which the H pair on c turns into a controlled flip.
    gate(out, GateKind::H, c);
    cx(out, b, c);
    gate(out, GateKind::Tdg, c);
    cx(out, a, c);
    gate(out, GateKind::T, c);
    cx(out, b, c);
    gate(out, GateKind::Tdg, c);
    cx(out, a, c);
    gate(out, GateKind::T, b);
    gate(out, GateKind::T, c);
    gate(out, GateKind::H, c);
    cx(out, a, b);
    gate(out, GateKind::T, a);
    gate(out, GateKind::Tdg, b);
    cx(out, a, b);
}

std::vector<Op> lower_gate(const Op& op, Allowance* rounding) {
    const GateKind kind = op.kind;
    // The qubit count must match exactly, so a gate with extra controls is refused: the cases
    // below drop phases that would be visible under a control.
    if (op.qubits.size() != qasm::gate_arity(kind) || op.params.size() < qasm::gate_param_count(kind)) {
        throw std::logic_error("lower_gate: a " + std::string(qasm::gate_kind_name(kind)) + " step needs exactly " +
                               std::to_string(qasm::gate_arity(kind)) + " qubits and at least " +
                               std::to_string(qasm::gate_param_count(kind)) + " parameters");
    }
    const std::uint32_t a = op.qubits[0];
    // The 0 is a placeholder for narrower gates; a case reads b or c only when its kind has that
    // many qubits.
    const std::uint32_t b = op.qubits.size() > 1 ? op.qubits[1] : 0;
    const std::uint32_t c = op.qubits.size() > 2 ? op.qubits[2] : 0;
    const double theta = op.params.empty() ? 0.0 : op.params[0];
    std::vector<Op> out;
    switch (kind) {
        case GateKind::Id: break;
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
        case GateKind::Swap: out.push_back(op); break;
        case GateKind::Sx:
        case GateKind::Sxdg:
            gate(out, GateKind::H, a);
            gate(out, kind == GateKind::Sx ? GateKind::S : GateKind::Sdg, a);
            gate(out, GateKind::H, a);
            break;
        case GateKind::Rx:
            gate(out, GateKind::H, a);
            rotation(out, theta, a, rounding);
            gate(out, GateKind::H, a);
            break;
        case GateKind::Ry: in_y_basis(out, a, [&] { rotation(out, theta, a, rounding); }); break;
        case GateKind::Rz:
        // P(θ) and Rz(θ) differ by the global phase θ/2, so they share one form here.
        case GateKind::P: rotation(out, theta, a, rounding); break;
        case GateKind::U:
            // The parameters are not read in order: the third is the angle of the first
            // z-rotation, the first that of the y-rotation, the second that of the last
            // z-rotation.
            rotation(out, op.params[2], a, rounding);
            in_y_basis(out, a, [&] { rotation(out, op.params[0], a, rounding); });
            rotation(out, op.params[1], a, rounding);
            break;
        case GateKind::Cy:
            gate(out, GateKind::Sdg, b);
            cx(out, a, b);
            gate(out, GateKind::S, b);
            break;
        case GateKind::Ch:
            // With a at 0 the steps on b reduce to the identity times e^{iπ/4}; with a at 1 they
            // give H times −i·e^{iπ/4}. The final S on a supplies the missing i, leaving e^{iπ/4}
            // common to both branches.
            gate(out, GateKind::H, b);
            gate(out, GateKind::Sdg, b);
            cx(out, a, b);
            gate(out, GateKind::H, b);
            gate(out, GateKind::T, b);
            cx(out, a, b);
            gate(out, GateKind::T, b);
            gate(out, GateKind::H, b);
            gate(out, GateKind::S, b);
            gate(out, GateKind::X, b);
            gate(out, GateKind::S, a);
            break;
        case GateKind::Cp:
            // Uses a·b = (a + b − a⊕b)/2. For θ = π, input 11 collects π/2 + π/2 = π, and input 10
            // collects π/2 − π/2 = 0.
            rotation(out, theta * 0.5, a, rounding);
            cx(out, a, b);
            rotation(out, theta * (-0.5), b, rounding);
            cx(out, a, b);
            rotation(out, theta * 0.5, b, rounding);
            break;
        case GateKind::Crx:
            gate(out, GateKind::H, b);
            crz_steps(out, a, b, theta, rounding);
            gate(out, GateKind::H, b);
            break;
        case GateKind::Cry: in_y_basis(out, b, [&] { crz_steps(out, a, b, theta, rounding); }); break;
        case GateKind::Crz: crz_steps(out, a, b, theta, rounding); break;
        case GateKind::Cu: {
            const double t = op.params[0], phi = op.params[1], lambda = op.params[2], gamma = op.params[3];
            crz_steps(out, a, b, lambda, rounding);
            in_y_basis(out, b, [&] { crz_steps(out, a, b, t, rounding); });
            crz_steps(out, a, b, phi, rounding);
            // The z-y-z product equals U only up to the phase (φ + λ)/2. Under a control that
            // phase is relative, so it goes on a together with γ.
            rotation(out, ((phi + lambda) * 0.5) + gamma, a, rounding);
            break;
        }
        case GateKind::Iswap:
            // The last four steps swap the qubits but put −1 on |11⟩. The two S put i on |01⟩ and
            // |10⟩ and another −1 on |11⟩, so the signs there cancel.
            gate(out, GateKind::S, a);
            gate(out, GateKind::S, b);
            gate(out, GateKind::H, a);
            cx(out, a, b);
            cx(out, b, a);
            gate(out, GateKind::H, b);
            break;
        case GateKind::Rxx:
            gate(out, GateKind::H, a);
            gate(out, GateKind::H, b);
            rzz_steps(out, a, b, theta, rounding);
            gate(out, GateKind::H, a);
            gate(out, GateKind::H, b);
            break;
        case GateKind::Ryy:
            gate(out, GateKind::Sdg, a);
            gate(out, GateKind::Sdg, b);
            gate(out, GateKind::H, a);
            gate(out, GateKind::H, b);
            rzz_steps(out, a, b, theta, rounding);
            gate(out, GateKind::H, a);
            gate(out, GateKind::H, b);
            gate(out, GateKind::S, a);
            gate(out, GateKind::S, b);
            break;
        case GateKind::Rzz: rzz_steps(out, a, b, theta, rounding); break;
        case GateKind::Ccx: ccx_steps(out, a, b, c); break;
        case GateKind::Ccz:
            gate(out, GateKind::H, c);
            ccx_steps(out, a, b, c);
            gate(out, GateKind::H, c);
            break;
        case GateKind::Cswap:
            // With a at 1 the three steps act as three alternating cx, which is a swap of b and c;
            // with a at 0 the outer two cancel.
            cx(out, c, b);
            ccx_steps(out, a, b, c);
            cx(out, c, b);
            break;
    }
    return out;
}

}  // namespace vop::synth
