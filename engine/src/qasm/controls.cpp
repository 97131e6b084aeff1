/*
 * Rewrites a gate under added controls as a stream of gates sent to a sink, and counts that stream
 * without producing it. A gate on several qubits is first reduced to a one-qubit gate with more
 * controls, and that one is reduced to controlled phases and controlled X gates, with uncontrolled
 * basis changes around them. Many controls on a phase end in a Gray-code walk whose length doubles
 * with each qubit, which is why the count saturates. In the whole form, larger cases are sent as
 * one gate on all qubits. The first failure from the sink stops the work; gates already sent stay
 * there.
 */
#include "qasm/controls.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <string>

#include "core/saturating.hpp"

namespace vop::qasm {

namespace {

using U128 = unsigned __int128;

// The comparison with π is exact, so code that means π has to pass this very constant to get the
// Z, Cz or Ccz forms.
constexpr double controls_pi = 3.141592653589793;
constexpr double controls_half_pi = 1.5707963267948966;
constexpr double controls_quarter_pi = 0.7853981633974483;

// Exact comparison: a NaN is never π.
bool is_pi(double angle) { return angle == controls_pi; }

Status put(GateSink& sink, GateKind kind, std::initializer_list<std::uint32_t> qubits,
           std::initializer_list<double> params = {}) {
    // The spans point into the braced lists of the call, which die when the call ends. A sink that
    // keeps a gate must copy its qubits and angles.
    return sink.emit(kind, std::span<const std::uint32_t>(qubits.begin(), qubits.size()),
                     std::span<const double>(params.begin(), params.size()));
}

// A one-qubit gate held whole: the kind itself on every control and the target.
Status put_whole(GateSink& sink, GateKind kind, std::span<const std::uint32_t> all, std::span<const double> params) {
    // Surplus parameters are cut off, so the sink sees at most as many as the kind takes: none for
    // Y, one for Rx.
    return sink.emit(kind, all, params.first(std::min<std::size_t>(params.size(), gate_param_count(kind))));
}

// Keeps the list first and the additions after it. Callers rely on this order: the target goes
// last, where the controlled X looks for it.
std::vector<std::uint32_t> joined(std::span<const std::uint32_t> list, std::initializer_list<std::uint32_t> more) {
    std::vector<std::uint32_t> out(list.begin(), list.end());
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

Error controls_not_one_qubit() { return fail("internal error: entered unreachable code: not a one-qubit gate"); }

// The single angle of a rotation or phase, NaN when a faulty caller left it out.
double angle_of(std::span<const double> params, std::size_t at = 0) {
    // A missing angle becomes NaN and not 0, so it cannot pass for a valid angle; since NaN is not
    // equal to π, counting then takes the general branch.
    return at < params.size() ? params[at] : std::nan("");
}

// The angle a phase-like kind multiplies the |1> state by.
double phase_angle(GateKind kind, std::span<const double> params) {
    switch (kind) {
        case GateKind::S: return controls_half_pi;
        case GateKind::Sdg: return -controls_half_pi;
        case GateKind::T: return controls_quarter_pi;
        case GateKind::Tdg: return -controls_quarter_pi;
        default: return angle_of(params);
    }
}

// e^{i angle} on |1...1> of three or more qubits: each non-empty subset of the qubits gets the
// phase ±angle/2^(n-1) on its parity, formed on its highest qubit by Cx steps that walk the
// lower qubits along a Gray code; the last Cx puts that qubit back.
Status gray_code_phase(GateSink& sink, double angle, std::span<const std::uint32_t> q) {
    const std::size_t n = q.size();
    // The product of n bits is the signed sum of the parities of their non-empty subsets, divided
    // by 2^(n-1). For three qubits and an angle of π/2, each step is π/8. The divisor is a power
    // of two, so the division adds no rounding in the normal range.
    const double step = angle / std::ldexp(1.0, static_cast<int>(n - 1));
    for (std::size_t j = 0; j < n; ++j) {
        // This is the subset that holds q[j] alone. Its size is odd, so its sign is plus.
        if (auto done = put(sink, GateKind::P, {q[j]}, {step}); !done) return done;
        const std::uint64_t walk = std::uint64_t{1} << j;
        // Visits the other subsets with q[j] as highest qubit, one per i. Consecutive Gray codes
        // differ in one bit, the lowest set bit of i, so one Cx moves from one parity to the next.
        // For j = 2 the controls are q[0], q[1], q[0], and the lower subsets are {0}, {0, 1}, {1}.
        for (std::uint64_t i = 1; i < walk; ++i) {
            if (auto done = put(sink, GateKind::Cx, {q[static_cast<std::size_t>(std::countr_zero(i))], q[j]}); !done) {
                return done;
            }
            // The Gray code i ^ (i >> 1) names the lower qubits now in the parity. With q[j]
            // added, an even count makes an odd subset and a plus sign. For j = 2 the signs run
            // minus, plus, minus.
            const bool even = std::popcount(i ^ (i >> 1)) % 2 == 0;
            if (auto done = put(sink, GateKind::P, {q[j]}, {even ? step : -step}); !done) return done;
        }
        // After the walk, just q[j - 1] is still mixed into q[j], because the last code is
        // 2^(j-1). This Cx removes it; without it, q[j] would stay changed. For j = 0 nothing was
        // mixed in.
        if (j > 0) {
            if (auto done = put(sink, GateKind::Cx, {q[j - 1], q[j]}); !done) return done;
        }
    }
    return {};
}

// ---- counts -------------------------------------------------------------------------------

constexpr U128 count_cap = (U128{1} << 120) - 1;

// Gates of `multi_controlled_phase` over m qubits.
U128 phase_count(double angle, std::uint64_t m) {
    // The branches must match those of the phase lowering in standard gates, or the count drifts
    // from what is emitted.
    if (m == 0) return 0;
    if (m <= 2) return 1;
    if (m == 3 && is_pi(angle)) return 1;
    // Keeps the shift below within 120 bits; larger sizes report the cap.
    if (m + 1 > 120) return count_cap;
    // Qubit j costs 2^(j+1) - 1 gates, and one more Cx when j > 0. Summed over m qubits this gives
    // 2^(m+1) - 3: 13 gates for three qubits, 29 for four.
    return (U128{1} << (m + 1)) - 3;
}

// Gates of `multi_controlled_x` over m qubits.
U128 x_count(std::uint64_t m) { return m <= 3 ? 1 : sat_add_u128(2, phase_count(controls_pi, m)); }

// Two controlled phases, one on controls and target and one on the controls alone. With two
// controls and a general angle that is 13 + 1 = 14 gates; at π the first is a single Ccz, so 2.
U128 rz_count(double theta, std::uint64_t k) {
    return k == 1 ? 1 : sat_add_u128(phase_count(theta, k + 1), phase_count(theta * -0.5, k));
}
// The 2 stands for the pair of H gates around the Rz. The Ry below adds its own Sdg and S on top,
// so two controls and a general angle give 14, 16 and 18 gates for Rz, Rx and Ry.
U128 rx_count(double theta, std::uint64_t k) { return k == 1 ? 1 : sat_add_u128(2, rz_count(theta, k)); }
U128 ry_count(double theta, std::uint64_t k) { return k == 1 ? 1 : sat_add_u128(2, rx_count(theta, k)); }

}  // namespace

Status OpListSink::emit(GateKind kind, std::span<const std::uint32_t> qubits, std::span<const double> params) {
    // Copies both spans, since the caller's storage may end with the call.
    ops.push_back(Op{kind, std::vector<std::uint32_t>(qubits.begin(), qubits.end()),
                     std::vector<double>(params.begin(), params.end())});
    return {};
}

Status multi_controlled_phase(GateSink& sink, double angle, std::span<const std::uint32_t> qubits,
                              ControlledForm form) {
    const std::size_t n = qubits.size();
    // A phase on no qubits is a global phase, so no gate is sent and the call succeeds.
    if (n == 0) return {};
    if (n == 1) return is_pi(angle) ? put(sink, GateKind::Z, {qubits[0]}) : put(sink, GateKind::P, {qubits[0]}, {angle});
    if (n == 2) {
        return is_pi(angle) ? put(sink, GateKind::Cz, {qubits[0], qubits[1]})
                            : put(sink, GateKind::Cp, {qubits[0], qubits[1]}, {angle});
    }
    // Comes before the test of the form, so three qubits at π give a Ccz in either form.
    if (n == 3 && is_pi(angle)) return put(sink, GateKind::Ccz, {qubits[0], qubits[1], qubits[2]});
    if (form == ControlledForm::Whole) {
        if (is_pi(angle)) return sink.emit(GateKind::Z, qubits, {});
        const double params[] = {angle};
        return sink.emit(GateKind::P, qubits, params);
    }
    return gray_code_phase(sink, angle, qubits);
}

Status multi_controlled_x(GateSink& sink, std::span<const std::uint32_t> qubits, ControlledForm form) {
    const std::size_t n = qubits.size();
    if (n <= 3) {
        // Indexed by the number of qubits less one, so the list must hold at least the target.
        static constexpr GateKind by_count[] = {GateKind::X, GateKind::Cx, GateKind::Ccx};
        return sink.emit(by_count[n - 1], qubits, {});
    }
    if (form == ControlledForm::Whole) return sink.emit(GateKind::X, qubits, {});
    const std::uint32_t target = qubits[n - 1];
    // H turns a Z on the target into an X, so a phase of π between two H gates is the controlled
    // X. The H gates need no controls: when the controls are not all 1, they cancel. Four qubits
    // take 2 + 29 = 31 gates.
    if (auto done = put(sink, GateKind::H, {target}); !done) return done;
    if (auto done = multi_controlled_phase(sink, controls_pi, qubits); !done) return done;
    return put(sink, GateKind::H, {target});
}

Status decompose_controlled_gate(GateSink& sink, GateKind kind, std::span<const double> params,
                                 std::span<const std::uint32_t> controls, std::uint32_t t, ControlledForm form) {
    if (gate_arity(kind) != 1) return controls_not_one_qubit();
    if (params.size() < gate_param_count(kind)) return fail("internal error: a gate under controls misses its parameters");
    const std::size_t k = controls.size();
    // One control is left out because the gate set has named forms for it, such as Cy, Ch and Crx.
    const bool whole = form == ControlledForm::Whole && k >= 2;
    const std::vector<std::uint32_t> all = joined(controls, {t});
    // Read before the kind is looked at, so there must be at least one control, even for Id.
    const std::uint32_t c0 = controls[0];
    // Recurses with the same controls, target and form and another rotation. The chain is finite:
    // U uses Ry, Ry uses Rx, Rx uses Rz, and Rz uses phases.
    auto case_of = [&](GateKind inner, double angle) {
        const double one[] = {angle};
        return decompose_controlled_gate(sink, inner, one, controls, t, form);
    };

    switch (kind) {
        case GateKind::Id:
            return {};
        case GateKind::X:
            return multi_controlled_x(sink, all, form);
        case GateKind::Y: {
            if (k == 1) return put(sink, GateKind::Cy, {c0, t});
            if (whole && k >= 3) return put_whole(sink, kind, all, params);
            // Y equals S X Sdg as a matrix product, so Sdg is sent first. This path also serves
            // two controls in the whole form, where the middle step is a plain Ccx.
            if (auto done = put(sink, GateKind::Sdg, {t}); !done) return done;
            if (auto done = multi_controlled_x(sink, all, form); !done) return done;
            return put(sink, GateKind::S, {t});
        }
        case GateKind::Z:
            return multi_controlled_phase(sink, controls_pi, all, form);
        case GateKind::H: {
            if (k == 1) return put(sink, GateKind::Ch, {c0, t});
            if (whole && k >= 3) return put_whole(sink, kind, all, params);
            // Turning the Z axis by π/4 about Y gives the axis of H, so H is Ry(π/4) Z Ry(-π/4),
            // sent from right to left. The two turns cancel when the controls are off.
            if (auto done = put(sink, GateKind::Ry, {t}, {-controls_quarter_pi}); !done) return done;
            if (auto done = multi_controlled_phase(sink, controls_pi, all, form); !done) return done;
            return put(sink, GateKind::Ry, {t}, {controls_quarter_pi});
        }
        case GateKind::S:
        case GateKind::Sdg:
        case GateKind::T:
        case GateKind::Tdg:
        case GateKind::P: {
            const double angle = phase_angle(kind, params);
            // Held whole, the gate keeps its own kind; a phase of π is a Ccz or a whole Z.
            if (whole && !is_pi(angle)) return put_whole(sink, kind, all, params);
            return multi_controlled_phase(sink, angle, all, form);
        }
        case GateKind::Sx:
        case GateKind::Sxdg: {
            if (whole) return put_whole(sink, kind, all, params);
            // Sx is e^{iπ/4} Rx(π/2), and Sxdg has both signs reversed. Under controls that factor
            // is no longer global, so it is sent as a phase on the controls after the rotation.
            const double sign = kind == GateKind::Sx ? 1.0 : -1.0;
            if (auto done = case_of(GateKind::Rx, sign * controls_half_pi); !done) return done;
            return multi_controlled_phase(sink, sign * controls_quarter_pi, controls, form);
        }
        case GateKind::Rx: {
            const double theta = params[0];
            if (k == 1) return put(sink, GateKind::Crx, {c0, t}, {theta});
            if (whole) return put_whole(sink, kind, all, params);
            // Rx(θ) is H Rz(θ) H, and just the Rz needs the controls.
            if (auto done = put(sink, GateKind::H, {t}); !done) return done;
            if (auto done = case_of(GateKind::Rz, theta); !done) return done;
            return put(sink, GateKind::H, {t});
        }
        case GateKind::Ry: {
            const double theta = params[0];
            if (k == 1) return put(sink, GateKind::Cry, {c0, t}, {theta});
            if (whole) return put_whole(sink, kind, all, params);
            // S X Sdg is Y, so the same pair around an Rx of the same angle gives Ry.
            if (auto done = put(sink, GateKind::Sdg, {t}); !done) return done;
            if (auto done = case_of(GateKind::Rx, theta); !done) return done;
            return put(sink, GateKind::S, {t});
        }
        case GateKind::Rz: {
            const double theta = params[0];
            if (k == 1) return put(sink, GateKind::Crz, {c0, t}, {theta});
            if (whole) return put_whole(sink, kind, all, params);
            // Rz(θ) = e^{-iθ/2} P(θ): the phase left on the controls is taken back there.
            if (auto done = multi_controlled_phase(sink, theta, all, form); !done) return done;
            return multi_controlled_phase(sink, theta * -0.5, controls, form);
        }
        case GateKind::U: {
            const double theta = params[0], phi = params[1], lambda = params[2];
            // The fourth parameter of Cu is an extra phase on its control; 0 adds none.
            if (k == 1) return put(sink, GateKind::Cu, {c0, t}, {theta, phi, lambda, 0.0});
            if (whole) return put_whole(sink, kind, all, params);
            // U(θ, φ, λ) = e^{i(φ+λ)/2} Rz(φ) Ry(θ) Rz(λ).
            if (auto done = case_of(GateKind::Rz, lambda); !done) return done;
            if (auto done = case_of(GateKind::Ry, theta); !done) return done;
            if (auto done = case_of(GateKind::Rz, phi); !done) return done;
            // The scalar factor of U becomes visible under controls, so half the sum of the two
            // angles goes on the controls.
            return multi_controlled_phase(sink, (lambda + phi) * 0.5, controls, form);
        }
        default:
            return controls_not_one_qubit();
    }
}

// Reduces gates on two or three qubits until one target is left, then hands over. For example, Cx
// under two controls becomes X under three. The added controls have to differ from the gate's own
// qubits.
Status lower_controlled_gate(GateSink& sink, GateKind kind, std::span<const double> params,
                             std::span<const std::uint32_t> q, std::span<const std::uint32_t> controls,
                             ControlledForm form) {
    if (q.size() < gate_arity(kind)) return fail("internal error: a gate under controls misses its qubits");
    if (params.size() < gate_param_count(kind)) return fail("internal error: a gate under controls misses its parameters");
    if (gate_arity(kind) == 1) return decompose_controlled_gate(sink, kind, params, controls, q[0], form);

    // The gate's own leading qubits become further controls of its one-qubit part.
    auto under = [&](GateKind inner, std::span<const double> inner_params, std::initializer_list<std::uint32_t> more,
                     std::uint32_t target) {
        const std::vector<std::uint32_t> all = joined(controls, more);
        return decompose_controlled_gate(sink, inner, inner_params, all, target, form);
    };
    auto pair_rotation = [&](GateKind pair_kind, double theta) {
        const double one[] = {theta};
        return lower_controlled_gate(sink, pair_kind, one, q.first(2), controls, form);
    };

    switch (kind) {
        case GateKind::Cx: return under(GateKind::X, {}, {q[0]}, q[1]);
        case GateKind::Cy: return under(GateKind::Y, {}, {q[0]}, q[1]);
        case GateKind::Cz: return under(GateKind::Z, {}, {q[0]}, q[1]);
        case GateKind::Ch: return under(GateKind::H, {}, {q[0]}, q[1]);
        case GateKind::Cp: return under(GateKind::P, params, {q[0]}, q[1]);
        case GateKind::Crx: return under(GateKind::Rx, params, {q[0]}, q[1]);
        case GateKind::Cry: return under(GateKind::Ry, params, {q[0]}, q[1]);
        case GateKind::Crz: return under(GateKind::Rz, params, {q[0]}, q[1]);
        case GateKind::Cu: {
            if (auto done = under(GateKind::U, params.first(3), {q[0]}, q[1]); !done) return done;
            // The fourth angle of Cu acts when its own control and the added controls are 1,
            // whatever the target holds, so the target is left out.
            const std::vector<std::uint32_t> all = joined(controls, {q[0]});
            return multi_controlled_phase(sink, params[3], all, form);
        }
        case GateKind::Ccx: return under(GateKind::X, {}, {q[0], q[1]}, q[2]);
        case GateKind::Ccz: return under(GateKind::Z, {}, {q[0], q[1]}, q[2]);
        case GateKind::Cswap: {
            const std::vector<std::uint32_t> all = joined(controls, {q[0]});
            // The gate's first qubit joins the controls and the last two are swapped; under one
            // added control this is a Swap under two.
            return lower_controlled_gate(sink, GateKind::Swap, {}, q.subspan(1, 2), all, form);
        }
        case GateKind::Swap: {
            if (controls.size() == 1) return put(sink, GateKind::Cswap, {controls[0], q[0], q[1]});
            // A swap is three Cx gates, and controlling the middle one is enough: without it, the
            // outer two are equal and cancel.
            if (auto done = put(sink, GateKind::Cx, {q[1], q[0]}); !done) return done;
            if (auto done = under(GateKind::X, {}, {q[0]}, q[1]); !done) return done;
            return put(sink, GateKind::Cx, {q[1], q[0]});
        }
        case GateKind::Iswap: {
            // Iswap is Rxx(-π/2) followed by Ryy(-π/2). The two commute, so their order does not
            // matter.
            if (auto done = pair_rotation(GateKind::Rxx, -controls_half_pi); !done) return done;
            return pair_rotation(GateKind::Ryy, -controls_half_pi);
        }
        case GateKind::Rxx: {
            // H on both qubits turns ZZ into XX, so the Rzz between the two layers acts as Rxx.
            // The layers need no controls, since they undo each other.
            for (const std::uint32_t qubit : {q[0], q[1]}) {
                if (auto done = put(sink, GateKind::H, {qubit}); !done) return done;
            }
            if (auto done = pair_rotation(GateKind::Rzz, params[0]); !done) return done;
            for (const std::uint32_t qubit : {q[0], q[1]}) {
                if (auto done = put(sink, GateKind::H, {qubit}); !done) return done;
            }
            return {};
        }
        case GateKind::Ryy: {
            // Sdg then H takes the Y basis to the Z basis on each qubit. After the Rzz, H then S
            // undo it in the reverse order.
            for (const GateKind basis : {GateKind::Sdg, GateKind::H}) {
                for (const std::uint32_t qubit : {q[0], q[1]}) {
                    if (auto done = put(sink, basis, {qubit}); !done) return done;
                }
            }
            if (auto done = pair_rotation(GateKind::Rzz, params[0]); !done) return done;
            for (const GateKind basis : {GateKind::H, GateKind::S}) {
                for (const std::uint32_t qubit : {q[0], q[1]}) {
                    if (auto done = put(sink, basis, {qubit}); !done) return done;
                }
            }
            return {};
        }
        case GateKind::Rzz: {
            // The parity of the pair on the second qubit, turned there, then undone.
            if (auto done = put(sink, GateKind::Cx, {q[0], q[1]}); !done) return done;
            const double one[] = {params[0]};
            // Only this turn carries the added controls. When they are off, the two Cx gates
            // around it cancel.
            if (auto done = decompose_controlled_gate(sink, GateKind::Rz, one, controls, q[1], form); !done) return done;
            return put(sink, GateKind::Cx, {q[0], q[1]});
        }
        default:
            return controls_not_one_qubit();
    }
}

// Adds up the lowering into standard gates without sending any, so a caller can learn the size
// first. The sums follow the branches of the one-qubit lowering and have to change with them.
unsigned __int128 controlled_gate_count(GateKind kind, std::span<const double> params, std::uint64_t controls) {
    // Past 120 controls every term is at its cap; this keeps k + 1 from wrapping.
    const std::uint64_t k = std::min<std::uint64_t>(controls, 1000);
    switch (kind) {
        case GateKind::Id: return 0;
        case GateKind::X: return x_count(k + 1);
        case GateKind::Y: return k == 1 ? 1 : sat_add_u128(2, x_count(k + 1));
        case GateKind::Z: return phase_count(controls_pi, k + 1);
        case GateKind::H: return k == 1 ? 1 : sat_add_u128(2, phase_count(controls_pi, k + 1));
        case GateKind::S:
        case GateKind::Sdg:
        case GateKind::T:
        case GateKind::Tdg:
        case GateKind::P: return phase_count(phase_angle(kind, params), k + 1);
        // One rotation and one phase on the controls, as in the lowering: with a single control, a
        // Crx and a P, so 2.
        case GateKind::Sx: return sat_add_u128(rx_count(controls_half_pi, k), phase_count(controls_quarter_pi, k));
        case GateKind::Sxdg: return sat_add_u128(rx_count(-controls_half_pi, k), phase_count(-controls_quarter_pi, k));
        case GateKind::Rx: return rx_count(angle_of(params), k);
        case GateKind::Ry: return ry_count(angle_of(params), k);
        case GateKind::Rz: return rz_count(angle_of(params), k);
        case GateKind::U: {
            if (k == 1) return 1;
            const double theta = angle_of(params, 0), phi = angle_of(params, 1), lambda = angle_of(params, 2);
            // Three rotations and the phase on the controls. With two controls and general angles
            // this is 14 + 18 + 14 + 1 = 47 gates.
            U128 total = rz_count(lambda, k);
            total = sat_add_u128(total, ry_count(theta, k));
            total = sat_add_u128(total, rz_count(phi, k));
            return sat_add_u128(total, phase_count((lambda + phi) * 0.5, k));
        }
        default: return 1;
    }
}

}  // namespace vop::qasm
