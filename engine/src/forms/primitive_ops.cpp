/*
 * Each call turns one standard gate into a run of list entries, appended in the order they act, so
 * a maintainer reads each case top to bottom as time. Clifford gates with a tag of their own go
 * out as they are; T, Tdg and the parametric gates become Pauli rotations, since no other tag
 * carries an angle. The small helpers fill the entries, and the controlled gates are composed from
 * crz and toffoli by changing the basis of the target before and after.
 */
#include "forms/primitive_ops.hpp"

#include <stdexcept>

#include "forms/angle_counts.hpp"

namespace vop::qasm {

namespace {

using Out = std::vector<PropagationOp>;
using Tag = PropagationTag;

constexpr std::uint8_t letter_x = 0, letter_y = 1, letter_z = 2;

// The unused fields stay zero because PropagationOp compares every member, so two equal gates also
// compare equal.
void gate1(Out& out, Tag tag, std::uint32_t q) { out.push_back(PropagationOp{tag, q, 0, 0.0, {}}); }
void gate2(Out& out, Tag tag, std::uint32_t a, std::uint32_t b) { out.push_back(PropagationOp{tag, a, b, 0.0, {}}); }

// A rotation names its qubits only in the Pauli string; the zeros in a and b do not mean qubit 0.
void rotation(Out& out, double angle, std::uint8_t letter, std::uint32_t q) {
    out.push_back(PropagationOp{Tag::Rotation, 0, 0, angle, {{q, letter}}});
}

void rotation2(Out& out, double angle, std::uint8_t letter, std::uint32_t q0, std::uint32_t q1) {
    out.push_back(PropagationOp{Tag::Rotation, 0, 0, angle, {{q0, letter}, {q1, letter}}});
}

// The controlled z-rotation.
void crz(Out& out, std::uint32_t c, std::uint32_t t, double theta) {
    // With c at 0 the two-qubit term is a z-rotation of t by -theta/2 and cancels the first; with
    // c at 1 its sign flips and they add. For theta = 1.0 the target turns by 0.5 - 0.5 = 0 or by
    // 0.5 + 0.5 = 1.0.
    rotation(out, theta * 0.5, letter_z, t);
    rotation2(out, theta * -0.5, letter_z, c, t);
}

// The Toffoli in 15 operations.
void toffoli(Out& out, std::uint32_t c0, std::uint32_t c1, std::uint32_t t) {
    // The two H on t turn a doubly controlled Z into a doubly controlled X. Between them the Cx
    // gates put parities of the three qubits on t and c1, and the eighth turns on those parities
    // add up to a sign only when all three are 1.
    gate1(out, Tag::H, t);
    gate2(out, Tag::Cx, c1, t);
    rotation(out, -quarter_pi, letter_z, t);
    gate2(out, Tag::Cx, c0, t);
    rotation(out, quarter_pi, letter_z, t);
    gate2(out, Tag::Cx, c1, t);
    rotation(out, -quarter_pi, letter_z, t);
    gate2(out, Tag::Cx, c0, t);
    rotation(out, quarter_pi, letter_z, c1);
    rotation(out, quarter_pi, letter_z, t);
    gate1(out, Tag::H, t);
    gate2(out, Tag::Cx, c0, c1);
    rotation(out, quarter_pi, letter_z, c0);
    rotation(out, -quarter_pi, letter_z, c1);
    gate2(out, Tag::Cx, c0, c1);
}

}  // namespace

// The arity check comes first because the cases index q without a bound check; parameters are read
// with at(), which throws when one is missing. A new gate kind needs its own case, since a kind
// without one would append nothing.
void push_gate_ops(Out& out, const Op& op) {
    if (op.qubits.size() != gate_arity(op.kind)) {
        throw std::logic_error("internal error: a gate under controls held whole reached the propagation list");
    }
    const auto& q = op.qubits;
    const auto& p = op.params;
    switch (op.kind) {
        case GateKind::Id: return;
        case GateKind::X: return gate1(out, Tag::X, q[0]);
        case GateKind::Y: return gate1(out, Tag::Y, q[0]);
        case GateKind::Z: return gate1(out, Tag::Z, q[0]);
        case GateKind::H: return gate1(out, Tag::H, q[0]);
        case GateKind::S: return gate1(out, Tag::S, q[0]);
        case GateKind::Sdg: return gate1(out, Tag::Sdg, q[0]);
        case GateKind::Sx: return gate1(out, Tag::Sx, q[0]);
        case GateKind::Sxdg: return gate1(out, Tag::Sxdg, q[0]);
        case GateKind::T: return rotation(out, quarter_pi, letter_z, q[0]);
        case GateKind::Tdg: return rotation(out, -quarter_pi, letter_z, q[0]);
        case GateKind::Rx: return rotation(out, p.at(0), letter_x, q[0]);
        case GateKind::Ry: return rotation(out, p.at(0), letter_y, q[0]);
        case GateKind::Rz:
        // P and Rz differ only by a global phase, so one rotation serves both.
        case GateKind::P: return rotation(out, p.at(0), letter_z, q[0]);
        case GateKind::U:
            // The parameters are theta, phi, lambda, and lambda acts first, hence the index order
            // 2, 0, 1.
            rotation(out, p.at(2), letter_z, q[0]);
            rotation(out, p.at(0), letter_y, q[0]);
            rotation(out, p.at(1), letter_z, q[0]);
            return;
        case GateKind::Cx: return gate2(out, Tag::Cx, q[0], q[1]);
        case GateKind::Cy:
            gate1(out, Tag::Sdg, q[1]);
            gate2(out, Tag::Cx, q[0], q[1]);
            gate1(out, Tag::S, q[1]);
            return;
        case GateKind::Cz: return gate2(out, Tag::Cz, q[0], q[1]);
        case GateKind::Ch: {
            const std::uint32_t c = q[0], t = q[1];
            gate1(out, Tag::H, t);
            gate1(out, Tag::Sdg, t);
            gate2(out, Tag::Cx, c, t);
            gate1(out, Tag::H, t);
            rotation(out, quarter_pi, letter_z, t);
            gate2(out, Tag::Cx, c, t);
            rotation(out, quarter_pi, letter_z, t);
            gate1(out, Tag::H, t);
            gate1(out, Tag::S, t);
            gate1(out, Tag::X, t);
            // This phase depends on the control, so it is not global and must stay.
            gate1(out, Tag::S, c);
            return;
        }
        case GateKind::Cp: {
            const double lambda = p.at(0);
            // The three turns give 00, 01 and 10 the phase -lambda/4 and 11 the phase 3 lambda/4,
            // so only 11 gains lambda.
            rotation(out, lambda * 0.5, letter_z, q[0]);
            rotation(out, lambda * 0.5, letter_z, q[1]);
            rotation2(out, lambda * -0.5, letter_z, q[0], q[1]);
            return;
        }
        case GateKind::Crx:
            gate1(out, Tag::H, q[1]);
            crz(out, q[0], q[1], p.at(0));
            gate1(out, Tag::H, q[1]);
            return;
        case GateKind::Cry:
            // Sdg then H before, and H then S after, carry the z axis to y; Crx needs only the H
            // pair.
            gate1(out, Tag::Sdg, q[1]);
            gate1(out, Tag::H, q[1]);
            crz(out, q[0], q[1], p.at(0));
            gate1(out, Tag::H, q[1]);
            gate1(out, Tag::S, q[1]);
            return;
        case GateKind::Crz: return crz(out, q[0], q[1], p.at(0));
        case GateKind::Cu: {
            const double theta = p.at(0), phi = p.at(1), lambda = p.at(2), gamma = p.at(3);
            const std::uint32_t c = q[0], t = q[1];
            crz(out, c, t, lambda);
            gate1(out, Tag::Sdg, t);
            gate1(out, Tag::H, t);
            crz(out, c, t, theta);
            gate1(out, Tag::H, t);
            gate1(out, Tag::S, t);
            crz(out, c, t, phi);
            // A phase of U becomes a relative phase once controlled, so it lands on c. With lambda
            // = pi and the rest 0, crz(pi) and this turn by pi/2 together make a Cz.
            rotation(out, gamma + (phi + lambda) * 0.5, letter_z, c);
            return;
        }
        case GateKind::Swap: return gate2(out, Tag::Swap, q[0], q[1]);
        case GateKind::Iswap:
            // The two strings commute, so their order is free. On 00 and 11 they cancel; on 01 and
            // 10 they add up to a swap with a factor i.
            rotation2(out, -half_pi, letter_x, q[0], q[1]);
            rotation2(out, -half_pi, letter_y, q[0], q[1]);
            return;
        case GateKind::Rxx: return rotation2(out, p.at(0), letter_x, q[0], q[1]);
        case GateKind::Ryy: return rotation2(out, p.at(0), letter_y, q[0], q[1]);
        case GateKind::Rzz: return rotation2(out, p.at(0), letter_z, q[0], q[1]);
        case GateKind::Ccx: return toffoli(out, q[0], q[1], q[2]);
        case GateKind::Ccz:
            gate1(out, Tag::H, q[2]);
            toffoli(out, q[0], q[1], q[2]);
            gate1(out, Tag::H, q[2]);
            return;
        case GateKind::Cswap:
            // Cx from q[2] writes the parity of the swapped pair on q[1], so the Toffoli flips
            // q[2] only when the two differ; the last Cx then completes the exchange.
            gate2(out, Tag::Cx, q[2], q[1]);
            toffoli(out, q[0], q[1], q[2]);
            gate2(out, Tag::Cx, q[2], q[1]);
            return;
    }
}

}  // namespace vop::qasm
