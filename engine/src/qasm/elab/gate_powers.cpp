/*
 * Inverts a list of gate steps or raises it to a power by rewriting the steps, without building
 * matrices. qasm_gate_power sends whole exponents to whole_power and the others to
 * fractional_power; a negative exponent passes through qasm_gate_inverse on the way. Both look for
 * a closed form, a short list of gates on target positions, which steps_from_ops places on the
 * real qubits under the original controls. These forms must match the wanted operator including
 * its global phase, because under a control that phase becomes observable.
 */
#include "qasm/elab/gate_powers.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/angle_reduction.hpp"
#include "core/double_text.hpp"
#include "qasm/elab/context.hpp"
#include "qasm/elab/gate_calls.hpp"
#include "qasm/elab/message.hpp"

namespace vop::qasm {

namespace {

// The half and the quarter below are exact halvings of this double, which matters because
// named_form_of_u compares angles with them for equality.
constexpr double gate_powers_pi = 3.141592653589793;
constexpr double gate_powers_half_pi = 1.5707963267948966;
constexpr double gate_powers_quarter_pi = 0.7853981633974483;
constexpr double two_pi = 2 * gate_powers_pi;

// One gate of a closed form: its kind, parameters (with their rows when they follow a
// parameter of the step it replaces), the qubits by position in that step's targets, and
// the positions of those targets added as controls acting on 1.
struct FormGate {
    GateKind kind;
    std::vector<double> params;
    std::vector<std::size_t> on;
    std::vector<std::size_t> added = {};
    std::optional<DerivativeRows> rows = std::nullopt;
};

using Form = std::vector<FormGate>;

// The targets in the kind's order, as positions 0, 1, 2.
std::vector<std::size_t> own_positions(GateKind kind) {
    std::vector<std::size_t> on(gate_arity(kind));
    for (std::size_t i = 0; i < on.size(); ++i) on[i] = i;
    return on;
}

// For replacements that change nothing but the parameters. The rows passed in must already match
// the new parameters in order and scale.
FormGate same_kind(const Op& op, std::vector<double> params, std::optional<DerivativeRows> rows = std::nullopt) {
    return FormGate{op.kind, std::move(params), own_positions(op.kind), {}, std::move(rows)};
}

// When a parameter is multiplied by a constant, its derivatives are multiplied by the same
// constant.
std::optional<DerivativeRows> scaled_rows(const std::optional<DerivativeRows>& rows, double factor) {
    if (!rows) return std::nullopt;
    DerivativeRows out = *rows;
    for (auto& row : out) {
        for (double& entry : row) entry = entry * factor;
    }
    return out;
}

// Rows taken in the order of `from` (each scaled by `factor`).
std::optional<DerivativeRows> picked_rows(const std::optional<DerivativeRows>& rows, std::span<const std::size_t> from,
                                          double factor) {
    if (!rows) return std::nullopt;
    DerivativeRows out;
    for (const std::size_t at : from) {
        // A row that does not exist becomes an empty one instead of being skipped, so the rows
        // after it stay beside their own parameters.
        std::vector<double> row = at < rows->size() ? (*rows)[at] : std::vector<double>{};
        for (double& entry : row) entry = entry * factor;
        out.push_back(std::move(row));
    }
    return out;
}

// The steps of a form on the controls and targets of the step it replaces.
std::vector<BodyStep> steps_from_ops(const BodyStep& step, const Op& op, Form form) {
    std::vector<BodyStep> out;
    out.reserve(form.size());
    for (FormGate& gate : form) {
        BodyStep made;
        made.controls = step.controls;
        // Added controls go after the step's own. With targets 4, 7 and `added` holding 0, the
        // gate is also controlled by qubit 4 being 1. A position must be below the gate's number
        // of qubits, and must not also appear in `on`.
        for (const std::size_t at : gate.added) made.controls.push_back(ControlPair{op.qubits[at], true});
        std::vector<std::uint32_t> qubits;
        for (const std::size_t at : gate.on) qubits.push_back(op.qubits[at]);
        made.rows = std::move(gate.rows);
        made.action = Op{gate.kind, std::move(qubits), std::move(gate.params)};
        out.push_back(std::move(made));
    }
    return out;
}

BodyStep gate_step_clone(const BodyStep& step) { return step; }

// Carries no rows and no added controls, which suits gates whose parameters are constants of the
// closed form.
FormGate plain(GateKind kind, std::vector<std::size_t> on, std::vector<double> params = {}) {
    return FormGate{kind, std::move(params), std::move(on)};
}

// One gate's inverse.
Form gate_inverse_ops(const Op& op, const std::optional<DerivativeRows>& rows) {
    const auto& p = op.params;
    switch (op.kind) {
        case GateKind::S: return {plain(GateKind::Sdg, {0})};
        case GateKind::Sdg: return {plain(GateKind::S, {0})};
        case GateKind::T: return {plain(GateKind::Tdg, {0})};
        case GateKind::Tdg: return {plain(GateKind::T, {0})};
        case GateKind::Sx: return {plain(GateKind::Sxdg, {0})};
        case GateKind::Sxdg: return {plain(GateKind::Sx, {0})};
        case GateKind::U: {
            static constexpr std::size_t order[] = {0, 2, 1};
            // The inverse of U(θ, φ, λ) is U(-θ, -λ, -φ): the last two angles change places as
            // well as sign, so their rows must be swapped with them.
            return {same_kind(op, {-p[0], -p[2], -p[1]}, picked_rows(rows, order, -1.0))};
        }
        case GateKind::Cu: {
            static constexpr std::size_t order[] = {0, 2, 1, 3};
            // The first three angles behave as in U; the fourth is negated in its own place.
            return {same_kind(op, {-p[0], -p[2], -p[1], -p[3]}, picked_rows(rows, order, -1.0))};
        }
        case GateKind::Iswap:
            // Iswap is the rotation pair with both angles at -π/2, so its inverse takes +π/2. The
            // two rotations commute, and their order does not matter.
            return {plain(GateKind::Rxx, {0, 1}, {gate_powers_half_pi}), plain(GateKind::Ryy, {0, 1}, {gate_powers_half_pi})};
        default:
            if (gate_is_one_angle(op.kind)) return {same_kind(op, {-p[0]}, scaled_rows(rows, -1.0))};
            // Every kind not handled above is taken to undo itself. A new kind for which that is
            // untrue needs its own case, or both inverses and negative powers come out wrong.
            return {same_kind(op, p)};  // self-inverse
    }
}

// k modulo m, a power of two up to 8, in 0 .. m-1; of -k when `negated`.
std::uint64_t gate_powers_wrapped(const WholeNumber& k, std::uint64_t m, bool negated = false) {
    // A shift of 3 or more makes k a multiple of 8, hence 0 for each m allowed here. Otherwise the
    // low bits decide, and the cast to 64 bits keeps them. For k = 13 and m = 8 this gives 5.
    const std::uint64_t low = k.shift >= 3 ? 0 : (static_cast<std::uint64_t>(k.magnitude) << k.shift) & (m - 1);
    // The outer mask is for low = 0, where m - low would be m itself. With k = 13, m = 8 and
    // `negated`, the result is 8 - 5 = 3.
    return (k.negative != negated) ? (m - low) & (m - 1) : low;
}

double whole_factor(const WholeNumber& k) {
    const double magnitude = std::ldexp(static_cast<double>(k.magnitude), k.shift);
    return k.negative ? -magnitude : magnitude;
}

// k·θ, the angle of a whole power of a gate of angle θ: the rounded product while it is exact
// or within a turn, so a small power keeps its written angle, else the product reduced exactly
// modulo 4π (the same gate): never a rounding whose error grows with k.
double whole_multiple(const WholeNumber& k, double theta) {
    const double factor = whole_factor(k);
    const double product = factor * theta;
    // An angle that is infinite or NaN is passed on as it comes out, because it cannot be reduced.
    if (!std::isfinite(theta)) return product;
    const bool factor_exact = k.shift > 0 || k.magnitude < (static_cast<unsigned __int128>(1) << 53);
    // The fused operation rounds once, so a zero means the product lost nothing. With θ = 0.5 and
    // k = 100 the product 50 is exact and kept; with θ = 0.1 the product 10 is rounded and goes to
    // the exact reduction.
    if (factor_exact && (std::fabs(product) <= two_pi || std::fma(factor, theta, -product) == 0)) return product;
    return reduce_gate_angle_multiple(k, theta);
}

// One step's whole power k > 0 in closed form, or nothing (U and Cu repeat).
std::optional<std::vector<BodyStep>> gate_integer_power(const BodyStep& step, const WholeNumber& k) {
    if (const auto* phase = std::get_if<GlobalPhase>(&step.action)) {
        BodyStep made = step;
        made.action = GlobalPhase{whole_multiple(k, phase->angle)};
        return std::vector<BodyStep>{std::move(made)};
    }
    // A barrier repeated k times in a row orders nothing more than one does, so one is kept.
    if (std::holds_alternative<BarrierStep>(step.action)) return std::vector<BodyStep>{step};
    // std::get throws for anything that is not a gate, so a new kind of action needs its own
    // branch above.
    const Op& op = std::get<Op>(step.action);
    auto form = [&](Form gates) { return steps_from_ops(step, op, std::move(gates)); };
    switch (op.kind) {
        case GateKind::S:
        case GateKind::Sdg: {
            static constexpr GateKind by_e[] = {GateKind::Id, GateKind::S, GateKind::Z, GateKind::Sdg};
            // S has period 4, and Sdg counts as S to the power -k. S to the 7th has e = 3 and
            // becomes Sdg; Sdg to the 7th has e = 1 and becomes S.
            const std::uint64_t e = gate_powers_wrapped(k, 4, op.kind != GateKind::S);
            // An identity power yields no step at all, so the Id entry merely fills place 0 of the
            // table.
            if (e == 0) return std::vector<BodyStep>{};
            return form({plain(by_e[e], {0})});
        }
        case GateKind::T:
        case GateKind::Tdg: {
            // Works in eighths of a turn: T to the 11th has e = 3 and becomes P(3π/4), as no named
            // gate stands for that phase.
            const std::uint64_t e = gate_powers_wrapped(k, 8, op.kind != GateKind::T);
            switch (e) {
                case 0: return std::vector<BodyStep>{};
                case 1: return form({plain(GateKind::T, {0})});
                case 2: return form({plain(GateKind::S, {0})});
                case 3: return form({plain(GateKind::P, {0}, {3 * gate_powers_quarter_pi})});
                case 4: return form({plain(GateKind::Z, {0})});
                // Five eighths of a turn are written as -3π/4, the same phase gate with its angle
                // kept between -π and π.
                case 5: return form({plain(GateKind::P, {0}, {5 * gate_powers_quarter_pi - two_pi})});
                case 6: return form({plain(GateKind::Sdg, {0})});
                default: return form({plain(GateKind::Tdg, {0})});
            }
        }
        case GateKind::Sx:
        case GateKind::Sxdg: {
            static constexpr GateKind by_e[] = {GateKind::Id, GateKind::Sx, GateKind::X, GateKind::Sxdg};
            // Sx is the square root of X and has period 4: Sx to the 6th has e = 2, which is X.
            const std::uint64_t e = gate_powers_wrapped(k, 4, op.kind != GateKind::Sx);
            if (e == 0) return std::vector<BodyStep>{};
            return form({plain(by_e[e], {0})});
        }
        case GateKind::Iswap:
            switch (gate_powers_wrapped(k, 4)) {
                case 0: return std::vector<BodyStep>{};
                case 1: return std::vector<BodyStep>{step};
                // Two iswaps put each qubit back and leave a factor -1 on the states 01 and 10,
                // which is a Z on both qubits.
                case 2: return form({plain(GateKind::Z, {0}), plain(GateKind::Z, {1})});
                // The third power equals the inverse, so this is the same pair of rotations as in
                // gate_inverse_ops.
                default: return form({plain(GateKind::Rxx, {0, 1}, {gate_powers_half_pi}), plain(GateKind::Ryy, {0, 1}, {gate_powers_half_pi})});
            }
        case GateKind::U:
        case GateKind::Cu:
            // Without a closed form the caller repeats the step, within the gate limit.
            return std::nullopt;
        default:
            if (gate_is_one_angle(op.kind)) {
                // The rows take the full factor k even if the angle was reduced: taking off a
                // constant number of turns does not change a derivative.
                return form({same_kind(op, {whole_multiple(k, op.params[0])}, scaled_rows(step.rows, whole_factor(k)))});
            }
            // The remaining kinds are their own inverse, so an even power disappears and an odd
            // one is the gate itself.
            if (gate_powers_wrapped(k, 2) == 0) return std::vector<BodyStep>{};
            return std::vector<BodyStep>{step};
    }
}

// θ - n·2π with n the nearest whole number of turns (halves away from zero), in (-π, π]; an
// angle from 2^20 on is first reduced exactly modulo 4π.
double reduced_angle(double written) {
    const double theta = reduce_gate_angle(written);
    // An angle of exactly π is half a turn, which rounds to 1 and leaves -π; the test below lifts
    // it back to π, the end that belongs to the range.
    const double turns = std::round(theta / two_pi);
    double reduced = theta - turns * two_pi;
    if (reduced <= -gate_powers_pi) reduced = reduced + two_pi;
    return reduced;
}

// X^r on the target (position `target`) under the listed gate positions: Sx for a plain half
// power, else H, P(rπ) under the added controls, H.
Form x_power_steps(double r, std::size_t target, std::vector<std::size_t> added) {
    // An r of exactly 0.5 gets the named gate. With added controls the longer form is used, since
    // there just its middle gate has to be controlled.
    if (added.empty() && r == 0.5) return {plain(GateKind::Sx, {target})};
    // H on both sides turns Z into X, and the r-th power of Z is P(rπ). When an added control is 0
    // the middle gate drops out and the two H cancel, so they need no added controls themselves.
    return {plain(GateKind::H, {target}), FormGate{GateKind::P, {r * gate_powers_pi}, {target}, std::move(added)},
            plain(GateKind::H, {target})};
}

// One step's principal power r in closed form, or nothing.
std::optional<std::vector<BodyStep>> gate_fractional_power(const BodyStep& step, double r) {
    if (const auto* phase = std::get_if<GlobalPhase>(&step.action)) {
        BodyStep made = step;
        // The phase is brought into (-π, π] before it is scaled, which selects the principal
        // power: 3π/2 counts as -π/2, so its square root is -π/4 and not 3π/4.
        made.action = GlobalPhase{r * reduced_angle(phase->angle)};
        return std::vector<BodyStep>{std::move(made)};
    }
    const Op* found = std::get_if<Op>(&step.action);
    // Barriers have no fractional power here; fractional_power filters them out before it calls.
    if (found == nullptr) return std::nullopt;
    const Op& op = *found;
    auto form = [&](Form gates) { return steps_from_ops(step, op, std::move(gates)); };
    // The principal power maps an eigenvalue -1 to the phase rπ. Gates with eigenvalues 1 and -1
    // therefore reduce to a P of this angle between a change of basis and its undoing.
    const double turn = r * gate_powers_pi;
    switch (op.kind) {
        case GateKind::Id: return std::vector<BodyStep>{};
        case GateKind::X: return form(x_power_steps(r, 0, {}));
        case GateKind::Y:
            // Y is X conjugated by S. The steps run in time order, so Sdg comes first and S last.
            return form({plain(GateKind::Sdg, {0}), plain(GateKind::H, {0}), plain(GateKind::P, {0}, {turn}),
                         plain(GateKind::H, {0}), plain(GateKind::S, {0})});
        case GateKind::Z: return form({plain(GateKind::P, {0}, {turn})});
        case GateKind::H:
            // H is Z with its axis tilted by π/4, so the first Ry turns that axis onto Z and the
            // last one turns it back.
            return form({plain(GateKind::Ry, {0}, {-gate_powers_quarter_pi}), plain(GateKind::P, {0}, {turn}),
                         plain(GateKind::Ry, {0}, {gate_powers_quarter_pi})});
        case GateKind::S: return form({plain(GateKind::P, {0}, {r * gate_powers_half_pi})});
        case GateKind::Sdg: return form({plain(GateKind::P, {0}, {-(r * gate_powers_half_pi)})});
        case GateKind::T: return form({plain(GateKind::P, {0}, {r * gate_powers_quarter_pi})});
        case GateKind::Tdg: return form({plain(GateKind::P, {0}, {-(r * gate_powers_quarter_pi)})});
        case GateKind::Sx:
        case GateKind::Sxdg: {
            // Sx already is half an X, hence rπ/2 in place of rπ, with the sign turned for Sxdg.
            const double angle = op.kind == GateKind::Sx ? r * gate_powers_half_pi : -(r * gate_powers_half_pi);
            return form({plain(GateKind::H, {0}), plain(GateKind::P, {0}, {angle}), plain(GateKind::H, {0})});
        }
        case GateKind::P:
        case GateKind::Cp:
            // The angle is reduced first for the same reason as a global phase. The rows scale by
            // r alone, because the turns taken off are constant.
            return form({same_kind(op, {r * reduced_angle(op.params[0])}, scaled_rows(step.rows, r))});
        // The gate's own control, position 0, becomes an added control on the phase in the middle,
        // and position 1 is the target.
        case GateKind::Cx: return form(x_power_steps(r, 1, {0}));
        case GateKind::Cy:
            // As for Y, but just the P is controlled; with the control at 0 the outer gates cancel
            // in pairs.
            return form({plain(GateKind::Sdg, {1}), plain(GateKind::H, {1}), FormGate{GateKind::P, {turn}, {1}, {0}},
                         plain(GateKind::H, {1}), plain(GateKind::S, {1})});
        case GateKind::Cz: return form({plain(GateKind::Cp, {0, 1}, {turn})});
        case GateKind::Ch:
            return form({plain(GateKind::Ry, {1}, {-gate_powers_quarter_pi}), FormGate{GateKind::P, {turn}, {1}, {0}},
                         plain(GateKind::Ry, {1}, {gate_powers_quarter_pi})});
        case GateKind::Swap:
            // A swap is three Cx with the middle one reversed. Taking the power of that middle Cx
            // alone, written as H, controlled P, H, gives the power of the whole.
            return form({plain(GateKind::Cx, {0, 1}), plain(GateKind::H, {0}), FormGate{GateKind::P, {turn}, {0}, {1}},
                         plain(GateKind::H, {0}), plain(GateKind::Cx, {0, 1})});
        case GateKind::Iswap:
            // Iswap itself has both angles at -π/2, so its power scales them by r and stays
            // negative.
            return form({plain(GateKind::Rxx, {0, 1}, {-(r * gate_powers_half_pi)}), plain(GateKind::Ryy, {0, 1}, {-(r * gate_powers_half_pi)})});
        case GateKind::Ccx: return form(x_power_steps(r, 2, {0, 1}));
        case GateKind::Ccz: return form({FormGate{GateKind::P, {turn}, {2}, {0, 1}}});
        case GateKind::Cswap:
            // The swap form moved to positions 1 and 2. Position 0 controls nothing but the P,
            // since without it the rest cancels.
            return form({plain(GateKind::Cx, {1, 2}), plain(GateKind::H, {1}),
                         FormGate{GateKind::P, {turn}, {1}, {0, 2}}, plain(GateKind::H, {1}),
                         plain(GateKind::Cx, {1, 2})});
        case GateKind::U:
        case GateKind::Cu:
            // General angles have no closed form here; fractional_power tries once more after
            // named_form_of_u.
            return std::nullopt;
        default: {  // the rotations, within one turn of their reduced angle
            const double theta = reduce_gate_angle(op.params[0]);
            // A rotation has the phases ±θ/2, which stay inside (-π, π) only while |θ| < 2π;
            // beyond that, r·θ would not be the principal power. Rx(7) is therefore declined.
            // Writing the test as a negation also declines a NaN.
            if (!(std::fabs(theta) < two_pi)) return std::nullopt;
            return form({same_kind(op, {r * theta}, scaled_rows(step.rows, r))});
        }
    }
}

// A U step that is a named gate, by the first exact match; others stay as they are.
BodyStep named_form_of_u(BodyStep step) {
    Op* op = std::get_if<Op>(&step.action);
    if (op == nullptr || op->kind != GateKind::U) return step;
    // Copied by value, because `become` overwrites the parameter list these are read from.
    const double theta = op->params[0], phi = op->params[1], lambda = op->params[2];
    auto become = [&](GateKind kind, std::vector<double> params, std::optional<DerivativeRows> rows) {
        op->kind = kind;
        op->params = std::move(params);
        step.rows = std::move(rows);
    };
    // The phase form has the single angle φ + λ, so its one row is the sum of rows 1 and 2, cut to
    // the shorter of them. It is computed before `become` replaces the rows.
    auto row_sum = [&]() -> std::optional<DerivativeRows> {
        if (!step.rows || step.rows->size() < 3) return std::nullopt;
        std::vector<double> sum = (*step.rows)[1];
        const auto& other = (*step.rows)[2];
        sum.resize(std::min(sum.size(), other.size()));
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] = sum[i] + other[i];
        return DerivativeRows{std::move(sum)};
    };
    static constexpr std::size_t first[] = {0};
    // Angles are compared exactly, so a U that is merely close to X stays a U and is not silently
    // changed into another gate.
    if (theta == gate_powers_pi && phi == 0 && lambda == gate_powers_pi) {
        become(GateKind::X, {}, std::nullopt);
    } else if (theta == gate_powers_pi && phi == gate_powers_half_pi && lambda == gate_powers_half_pi) {
        become(GateKind::Y, {}, std::nullopt);
    } else if (phi == 0 && theta == gate_powers_half_pi && lambda == gate_powers_pi) {
        become(GateKind::H, {}, std::nullopt);
    } else if (theta == 0) {
        become(GateKind::P, {phi + lambda}, row_sum());
    } else if (phi == -gate_powers_half_pi && lambda == gate_powers_half_pi) {
        become(GateKind::Rx, {theta}, picked_rows(step.rows, first, 1.0));
    } else if (phi == 0 && lambda == 0) {
        become(GateKind::Ry, {theta}, picked_rows(step.rows, first, 1.0));
    }
    return step;
}

bool is_uncontrolled_phase(const BodyStep& step) {
    // With controls, a phase acts on part of the state and is a real gate, so it is not counted
    // here.
    return step.controls.empty() && std::holds_alternative<GlobalPhase>(step.action);
}

std::string exponent_text(double x) { return double_plain_text(x); }

// Positive, fractional and finite.
QasmResult<std::vector<BodyStep>> fractional_power(std::string_view text, std::vector<BodyStep> steps, double r,
                                                   const Span& span) {
    // These pointers lead into `steps`, which must not be changed or moved from while they are in
    // use.
    std::vector<const BodyStep*> working;
    for (const BodyStep& step : steps) {
        if (!std::holds_alternative<BarrierStep>(step.action)) working.push_back(&step);
    }
    // A lone step is tried as written first, so a named gate or a phase needs no rewriting.
    if (working.size() == 1) {
        if (auto power = gate_fractional_power(*working[0], r)) return std::move(*power);
    }
    const BodyStep* rest = nullptr;
    std::size_t rest_count = 0;
    double phases = -0.0;
    for (const BodyStep* step : working) {
        if (is_uncontrolled_phase(*step)) {
            phases = phases + std::get<GlobalPhase>(step->action).angle;
        } else {
            rest = step;
            ++rest_count;
        }
    }
    // One gate beside uncontrolled phases can stand alone if the phases add up to exactly 0, as a
    // surrounding pair of π/4 and -π/4 does; phases commute with everything, so their places do
    // not matter. This is also the second chance for a lone U.
    if (rest_count == 1 && phases == 0) {
        if (auto power = gate_fractional_power(named_form_of_u(gate_step_clone(*rest)), r)) return std::move(*power);
    }
    std::string reason;
    if (working.size() == 1) {
        const Op* op = std::get_if<Op>(&working[0]->action);
        reason = qasm_message({"`", op ? gate_kind_qasm_name(op->kind) : "gphase", "` has no exact gate for that power here"});
    } else {
        reason = qasm_message({"it is ", std::to_string(working.size()),
                               " gates, and the reader takes a fractional power of one standard gate"});
    }
    return qasm_diagnostic_owned(text, "Q205", span, qasm_message({"`pow(", exponent_text(r), ")`: ", reason}));
}

QasmResult<std::vector<BodyStep>> whole_power(std::string_view text, std::vector<BodyStep> steps, WholeNumber k,
                                              const std::string& written, const Span& span) {
    // To the power 0 the gates vanish but the barriers stay, in their order.
    if (k.magnitude == 0) {
        std::vector<BodyStep> barriers;
        for (BodyStep& step : steps) {
            if (std::holds_alternative<BarrierStep>(step.action)) barriers.push_back(std::move(step));
        }
        return barriers;
    }
    if (k.negative) {
        // The sign is cleared before the call, so this recurses once at most. `written` keeps its
        // minus sign, which the message below strips.
        k.negative = false;
        return whole_power(text, qasm_gate_inverse(std::move(steps)), k, written, span);
    }
    // Tried before the limit is checked, so a huge power of a single standard gate still works
    // when it has a closed form.
    if (steps.size() == 1) {
        if (auto power = gate_integer_power(steps[0], k)) return std::move(*power);
    }
    const std::uint64_t n = steps.size();
    const bool small = k.shift == 0 && k.magnitude <= qasm_gate_limit;
    const std::uint64_t times = small ? static_cast<std::uint64_t>(k.magnitude) : 0;
    // `times` is 0 when k is too large, so `small` must be tested as well: the product alone would
    // pass. Three gates to the 5th power count as 15 steps.
    if (!small || times * n > qasm_gate_limit) {
        const std::string times_text = written.starts_with('-') ? written.substr(1) : written;
        return qasm_diagnostic_owned(text, "Q210", span,
                                     qasm_message({"`pow(", times_text, ")` repeats ", std::to_string(n), " gates ",
                                                   times_text, " times, more than ", std::to_string(qasm_gate_limit)}));
    }
    std::vector<BodyStep> out;
    out.reserve(static_cast<std::size_t>(times) * steps.size());
    for (std::uint64_t i = 0; i < times; ++i) {
        // The list is repeated as a whole, since A then B squared is A, B, A, B and not A, A, B,
        // B.
        for (const BodyStep& step : steps) out.push_back(gate_step_clone(step));
    }
    return out;
}

}  // namespace

std::vector<BodyStep> qasm_gate_inverse(std::vector<BodyStep> steps) {
    std::vector<BodyStep> out;
    out.reserve(steps.size());
    // The inverse of a sequence undoes the last step first. Each step brings its own controls
    // along, because a controlled gate is inverted by inverting the gate beneath them.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (auto* phase = std::get_if<GlobalPhase>(&step->action)) {
            phase->angle = -phase->angle;
            out.push_back(std::move(*step));
        } else if (const Op* op = std::get_if<Op>(&step->action)) {
            // A form is already in the order it has to run, so its steps are not reversed again.
            // Iswap yields two, and the result can then be longer than the input.
            for (BodyStep& made : steps_from_ops(*step, *op, gate_inverse_ops(*op, step->rows))) {
                out.push_back(std::move(made));
            }
        } else {
            out.push_back(std::move(*step));
        }
    }
    return out;
}

QasmResult<std::vector<BodyStep>> qasm_gate_power(std::string_view text, std::vector<BodyStep> steps,
                                                  const GateExponent& power, const Span& span) {
    // The exact integer is preferred over the double, which may have lost the parity of a large
    // exponent.
    if (power.whole) {
        return whole_power(text, std::move(steps), whole_number_of(*power.whole), int128_text(*power.whole), span);
    }
    const double exponent = power.value;
    if (!std::isfinite(exponent)) return qasm_diagnostic(text, "Q117", span, "a power that is not finite");
    // The finite test has to come first, because an infinity also equals its own truncation. An
    // exponent `2.0` takes the whole path here, as does any double from 2^53 up.
    if (std::trunc(exponent) == exponent) {
        return whole_power(text, std::move(steps), whole_number_of(exponent), exponent_text(exponent), span);
    }
    if (exponent < 0) {
        // A power of -0.25 is taken as the inverse of the power 0.25. An error from this call
        // therefore shows the exponent without its sign.
        auto power = fractional_power(text, std::move(steps), -exponent, span);
        if (!power) return power;
        return qasm_gate_inverse(std::move(*power));
    }
    return fractional_power(text, std::move(steps), exponent, span);
}

std::vector<ControlPair> control_pairs(std::span<const std::uint32_t> qubits, std::span<const std::uint8_t> active) {
    std::vector<ControlPair> out;
    out.reserve(qubits.size());
    // A nonzero entry means the control acts on 1, and zero means it acts on 0. If the lists
    // differ in length, the surplus of the longer one is ignored.
    for (std::size_t i = 0; i < qubits.size() && i < active.size(); ++i) out.push_back(ControlPair{qubits[i], active[i] != 0});
    return out;
}

}  // namespace vop::qasm
