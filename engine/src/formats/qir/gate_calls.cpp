// How each standard gate is written as QIR intrinsics.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "formats/qir/write.hpp"

namespace vop::formats {

namespace {

using qasm::GateKind;
using Calls = std::vector<QirCall>;

// The angles come last and default to none, so gates without parameters can leave them out. Calls
// are kept in the order they are applied, first call first.
void add(Calls& out, std::string name, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
    out.push_back(QirCall{std::move(params), std::move(name), std::move(qubits)});
}

// Moves every call of a helper's list to the end of `out`. The list is taken by value, so a
// temporary from `phase_calls` or `u_calls` is emptied without copying its strings.
void append(Calls& out, Calls more) {
    for (QirCall& call : more) out.push_back(std::move(call));
}

// Copies the representation through memcpy, which breaks no aliasing rule. `phase_calls` compares
// these bits to demand an exact match rather than a near one.
std::uint64_t bits_of(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so those cases are
// settled before the cast. The upper bound literal rounds to 2^63 as a double, which is the first
// value that no longer fits.
std::int64_t saturating_int64(double k) {
    if (std::isnan(k)) return 0;
    if (k >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (k <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(k);
}

// P(θ): whole multiples of π/4 in z, s and t; any other angle one rz, its global phase dropped.
Calls phase_calls(double theta, std::uint32_t q) {
    constexpr double quarter_pi = 0.7853981633974483;
    // The nearest whole number of quarter turns of π/2 halves, that is of π/4 steps; whether theta
    // really is that multiple is decided by the next test.
    const double k = std::round(theta / quarter_pi);
    Calls out;
    // The multiple must give back theta bit for bit. An angle merely close to a multiple keeps its
    // own value and goes out as an rz.
    if (theta == 0.0 || bits_of(quarter_pi * k) == bits_of(theta)) {
        // Eight steps of π/4 make a full turn, so the low three bits are enough, and two's
        // complement makes this hold for negative multiples too. For theta = -π/4, k is -1 and low
        // is 7, giving z, s and t: π + π/2 + π/4 = 7π/4, the same phase.
        const std::uint64_t low = static_cast<std::uint64_t>(saturating_int64(k)) & 7u;
        if (low & 4u) add(out, "z", {q});
        if (low & 2u) add(out, "s", {q});
        if (low & 1u) add(out, "t", {q});
        return out;
    }
    add(out, "rz", {q}, {theta});
    return out;
}

// The rotation by lambda acts first and the one by phi last. The result differs from U by a global
// phase of (phi + lambda)/2, which is harmless alone but has to be restored on the control when U
// is controlled, as the Cu case does.
Calls u_calls(double theta, double phi, double lambda, std::uint32_t q) {
    Calls out;
    add(out, "rz", {q}, {lambda});
    add(out, "ry", {q}, {theta});
    add(out, "rz", {q}, {phi});
    return out;
}

// With the control `a` at 0 the two half rotations cancel. At 1 the cx pair flips the sign of the
// second, so both halves add up to theta.
Calls crz_calls(double theta, std::uint32_t a, std::uint32_t b) {
    Calls out;
    add(out, "rz", {b}, {0.5 * theta});
    add(out, "cx", {a, b});
    add(out, "rz", {b}, {theta * -0.5});
    add(out, "cx", {a, b});
    return out;
}

}  // namespace

// Expects `q` and `p` to hold as many entries as the kind uses; neither length is checked.
// Controls come before targets in `q`.
std::vector<QirCall> qir_gate_calls(GateKind kind, const std::vector<std::uint32_t>& q,
                                    const std::vector<double>& p) {
    Calls out;
    switch (kind) {
        case GateKind::Id: break;
        case GateKind::X: add(out, "x", {q[0]}); break;
        case GateKind::Y: add(out, "y", {q[0]}); break;
        case GateKind::Z: add(out, "z", {q[0]}); break;
        case GateKind::H: add(out, "h", {q[0]}); break;
        case GateKind::S: add(out, "s", {q[0]}); break;
        case GateKind::Sdg: add(out, "s__adj", {q[0]}); break;
        case GateKind::T: add(out, "t", {q[0]}); break;
        case GateKind::Tdg: add(out, "t__adj", {q[0]}); break;
        // H turns the phase gate S into the square root of X, with no phase left over.
        case GateKind::Sx:
            add(out, "h", {q[0]});
            add(out, "s", {q[0]});
            add(out, "h", {q[0]});
            break;
        case GateKind::Sxdg:
            add(out, "h", {q[0]});
            add(out, "s__adj", {q[0]});
            add(out, "h", {q[0]});
            break;
        case GateKind::Rx: add(out, "rx", {q[0]}, {p[0]}); break;
        case GateKind::Ry: add(out, "ry", {q[0]}, {p[0]}); break;
        case GateKind::Rz: add(out, "rz", {q[0]}, {p[0]}); break;
        case GateKind::P: out = phase_calls(p[0], q[0]); break;
        case GateKind::U: out = u_calls(p[0], p[1], p[2], q[0]); break;
        case GateKind::Cx: add(out, "cx", {q[0], q[1]}); break;
        // Conjugating X by S gives Y, so the cx acts as a controlled Y; with the control at 0,
        // s__adj and s cancel.
        case GateKind::Cy:
            add(out, "s__adj", {q[1]});
            add(out, "cx", {q[0], q[1]});
            add(out, "s", {q[1]});
            break;
        case GateKind::Cz: add(out, "cz", {q[0], q[1]}); break;
        // With `a` at 0 the steps on `b` leave the identity times e^(iπ/4); with `a` at 1 they
        // leave H times e^(iπ/4) and an extra -i. The closing s on `a` cancels that -i, so it
        // can't be dropped as a mere global phase.
        case GateKind::Ch: {
            const std::uint32_t a = q[0], b = q[1];
            add(out, "h", {b});
            add(out, "s__adj", {b});
            add(out, "cx", {a, b});
            add(out, "h", {b});
            add(out, "t", {b});
            add(out, "cx", {a, b});
            add(out, "t", {b});
            add(out, "h", {b});
            add(out, "s", {b});
            add(out, "x", {b});
            add(out, "s", {a});
            break;
        }
        // Phases add up per basis state: 11 gets theta/2 + theta/2, while in 10 and 01 the halves
        // cancel. For theta = π/2 this gives t, cx, then z, s, t for -π/4, cx, t.
        case GateKind::Cp: {
            const double theta = p[0];
            append(out, phase_calls(0.5 * theta, q[0]));
            add(out, "cx", {q[0], q[1]});
            append(out, phase_calls(theta * -0.5, q[1]));
            add(out, "cx", {q[0], q[1]});
            append(out, phase_calls(0.5 * theta, q[1]));
            break;
        }
        case GateKind::Crx:
            add(out, "h", {q[1]});
            append(out, crz_calls(p[0], q[0], q[1]));
            add(out, "h", {q[1]});
            break;
        case GateKind::Cry:
            add(out, "ry", {q[1]}, {0.5 * p[0]});
            add(out, "cx", {q[0], q[1]});
            add(out, "ry", {q[1]}, {p[0] * -0.5});
            add(out, "cx", {q[0], q[1]});
            break;
        case GateKind::Crz: out = crz_calls(p[0], q[0], q[1]); break;
        // With the control at 0 the pieces on `b` cancel; at 1 they make rz(lambda), ry(theta),
        // rz(phi). The phases gamma and sum/2 go on the control because they are relative phases
        // there.
        case GateKind::Cu: {
            const double theta = p[0], phi = p[1], lambda = p[2], gamma = p[3];
            const std::uint32_t a = q[0], b = q[1];
            const double sum = phi + lambda;
            append(out, phase_calls(gamma, a));
            append(out, phase_calls(0.5 * sum, a));
            append(out, phase_calls(0.5 * (lambda - phi), b));
            add(out, "cx", {a, b});
            append(out, u_calls(theta * -0.5, 0.0, sum * -0.5, b));
            add(out, "cx", {a, b});
            append(out, u_calls(0.5 * theta, phi, 0.0, b));
            break;
        }
        case GateKind::Swap: add(out, "swap", {q[0], q[1]}); break;
        case GateKind::Iswap:
            add(out, "s", {q[0]});
            add(out, "s", {q[1]});
            add(out, "h", {q[0]});
            add(out, "cx", {q[0], q[1]});
            add(out, "cx", {q[1], q[0]});
            add(out, "h", {q[1]});
            break;
        case GateKind::Rxx: add(out, "rxx", {q[0], q[1]}, {p[0]}); break;
        case GateKind::Ryy: add(out, "ryy", {q[0], q[1]}, {p[0]}); break;
        case GateKind::Rzz: add(out, "rzz", {q[0], q[1]}, {p[0]}); break;
        case GateKind::Ccx: add(out, "ccx", {q[0], q[1], q[2]}); break;
        case GateKind::Ccz:
            add(out, "h", {q[2]});
            add(out, "ccx", {q[0], q[1], q[2]});
            add(out, "h", {q[2]});
            break;
        // The outer cx pair turns a doubly controlled X into a controlled exchange of q[1] and
        // q[2].
        case GateKind::Cswap:
            add(out, "cx", {q[2], q[1]});
            add(out, "ccx", {q[0], q[1], q[2]});
            add(out, "cx", {q[2], q[1]});
            break;
    }
    return out;
}

}  // namespace vop::formats
