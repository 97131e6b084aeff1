/*
 * Turns a placed native circuit into matrices on a compact register, with lists of noise channels
 * between them. Small complex helpers build the matrices that native_gate_op returns;
 * target_noise_model then walks the gates in order, keeps one clock a qubit to find idle time, and
 * splits a reported error into relaxation and a depolarising remainder. The register has to be
 * settled first, since operations and channels refer to positions in it. Final idling, notes and
 * totals wait until the walk is done, and the JSON description is filled from them last.
 */
#include "targets/device_noise.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/portable_math.hpp"
#include "catalog/run_method.hpp"
#include "targets/gate_errors.hpp"

namespace vop::targets {

namespace {

using Json = nlohmann::ordered_json;
using M2 = std::array<Complex, 4>;
using Kind = DeviceChannel::Kind;

Complex mul(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }

// Row-major, so entry 1 is row 0, column 1. The product is a·b, with b acting first.
M2 mul_2x2(const M2& a, const M2& b) {
    return {add(mul(a[0], b[0]), mul(a[1], b[2])), add(mul(a[0], b[1]), mul(a[1], b[3])),
            add(mul(a[2], b[0]), mul(a[3], b[2])), add(mul(a[2], b[1]), mul(a[3], b[3]))};
}

// The angle is m/2^k of a full turn: m = 1, k = 2 gives 2π/4 = π/2.
double radians(Dyadic a) { return static_cast<double>(a.m) * 6.283185307179586 / std::ldexp(1.0, a.k); }

// e^{-iθ/2} and e^{iθ/2}.
std::pair<Complex, Complex> half_phases(double theta) {
    const auto [sm, cm] = portable_sincos(theta * -0.5);
    const auto [sp, cp] = portable_sincos(theta * 0.5);
    return {{cm, sm}, {cp, sp}};
}

// Rz(φ) M Rz(-φ).
M2 z_conjugate(const M2& m, double phi) {
    const auto [minus, plus] = half_phases(phi);
    // Rz(-φ) acts first, so its two phases stand swapped. M's diagonal comes out unchanged, while
    // entry 1 gains e^{-iφ} and entry 2 gains e^{iφ}.
    const M2 right = mul_2x2(m, {plus, {}, {}, minus});
    return mul_2x2({minus, {}, {}, plus}, right);
}

M2 rotation_x(double theta) {
    const auto [s, c] = portable_sincos(theta * 0.5);
    return {Complex{c, 0}, Complex{0, -s}, Complex{0, -s}, Complex{c, 0}};
}

SvOp one(std::uint32_t q, const M2& m) { return {{q}, {m[0], m[1], m[2], m[3]}}; }

std::string place_list(const std::vector<std::uint16_t>& places) {
    std::string text = "[";
    for (std::size_t i = 0; i < places.size(); ++i) text += (i ? ", " : "") + std::to_string(places[i]);
    return text + "]";
}

std::string name_list(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// The linear search keeps names in order of first use, which is how the notes show them.
void once(std::vector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

}  // namespace

// `a` and `b` are register positions, not physical qubits, and `b` is read by the pair kinds only.
// Each pair matrix here is unchanged when its two qubits trade places, so their order does not
// alter the effect.
SvOp native_gate_op(const NativeGate& g, std::uint32_t a, std::uint32_t b) {
    const double first = radians(g.first);
    switch (g.kind) {
        case NativeGateKind::Rz: {
            const auto [minus, plus] = half_phases(first);
            return one(a, {minus, {}, {}, plus});
        }
        // The square root of X with its phase: squared, the diagonal gives 0.5i - 0.5i = 0 and the
        // off-diagonal 0.5 + 0.5 = 1.
        case NativeGateKind::Sx: return one(a, {Complex{0.5, 0.5}, Complex{0.5, -0.5}, Complex{0.5, -0.5}, Complex{0.5, 0.5}});
        case NativeGateKind::X: return one(a, {Complex{}, Complex{1, 0}, Complex{1, 0}, Complex{}});
        case NativeGateKind::Prx: return one(a, z_conjugate(rotation_x(first), radians(g.second)));
        case NativeGateKind::Gpi: return one(a, z_conjugate({Complex{}, Complex{1, 0}, Complex{1, 0}, Complex{}}, first));
        case NativeGateKind::Gpi2: {
            const double c = 0.7071067811865476, s = 0.7071067811865475;
            return one(a, z_conjugate({Complex{c, 0}, Complex{0, -s}, Complex{0, -s}, Complex{c, 0}}, first));
        }
        case NativeGateKind::Cz: {
            SvOp op{{a, b}, std::vector<Complex>(16)};
            op.matrix[0] = op.matrix[5] = op.matrix[10] = {1, 0};
            op.matrix[15] = {-1, 0};
            return op;
        }
        case NativeGateKind::Zz: {
            // Basis states of equal bits (entries 0 and 15) take e^{-iθ/2}, those of differing
            // bits (5 and 10) take e^{iθ/2}.
            const auto [minus, plus] = half_phases(first);
            SvOp op{{a, b}, std::vector<Complex>(16)};
            op.matrix[0] = minus;
            op.matrix[5] = plus;
            op.matrix[10] = plus;
            op.matrix[15] = minus;
            return op;
        }
        case NativeGateKind::Xx: {
            const auto [s, c] = portable_sincos(first * 0.5);
            SvOp op{{a, b}, std::vector<Complex>(16)};
            for (int i = 0; i < 4; ++i) {
                // i * 5 walks the diagonal 0, 5, 10, 15 and i * 4 + (3 - i) the antidiagonal 3, 6,
                // 9, 12, which flips both bits.
                op.matrix[i * 5] = {c, 0};
                op.matrix[i * 4 + (3 - i)] = {0, -s};
            }
            return op;
        }
        case NativeGateKind::Move: {
            SvOp op{{a, b}, std::vector<Complex>(16)};
            // Entries 6 and 9 exchange the states 01 and 10, so a move acts as a full swap.
            op.matrix[0] = op.matrix[6] = op.matrix[9] = op.matrix[15] = {1, 0};
            return op;
        }
    }
    return {};
}

DeviceNoiseModel target_noise_model(const Target& target, const std::vector<GateCost>& costs,
                                    const NativeCircuit& circuit) {
    DeviceNoiseModel model;
    std::vector<std::uint16_t>& qubits = model.simulated_qubits;
    // Both layouts go in beside the gates' places, so a program qubit that no gate touches still
    // gets a position.
    qubits.insert(qubits.end(), circuit.final_layout.begin(), circuit.final_layout.end());
    qubits.insert(qubits.end(), circuit.layout.begin(), circuit.layout.end());
    for (const NativeGate& g : circuit.gates) {
        qubits.push_back(g.a);
        if (native_gate_is_pair(g.kind)) qubits.push_back(g.b);
    }
    std::sort(qubits.begin(), qubits.end());
    qubits.erase(std::unique(qubits.begin(), qubits.end()), qubits.end());
    // With qubits 3, 7 and 12, place 7 is at 1. The place must be in the list: an absent one would
    // yield the index of the next larger qubit.
    const auto position = [&](std::uint16_t place) {
        return static_cast<std::uint32_t>(std::lower_bound(qubits.begin(), qubits.end(), place) - qubits.begin());
    };
    const auto calibration = [&](std::uint16_t place) -> const TargetQubit& {
        // Static because a reference to it is handed out. Its unset times make a place beyond the
        // target's list add no relaxation.
        static const TargetQubit none;
        return place < target.qubits.size() ? target.qubits[place] : none;
    };
    // The time in nanoseconds at which each position finishes its latest gate.
    std::vector<double> clock(qubits.size(), 0.0);
    std::vector<std::uint16_t> clipped;
    std::vector<std::string> no_error, no_duration;
    std::uint64_t below_relaxation = 0;
    double idle_sum = 0.0;
    std::uint64_t one_count = 0, two_count = 0;
    double one_sum = 0.0, two_sum = 0.0;

    // List i stands before gate i and list i + 1 after it, so a gate's own noise and the idling
    // before the next gate share a list, in that order.
    model.channels.assign(circuit.gates.size() + 1, {});
    const auto relax = [&](std::uint16_t place, double t, std::vector<DeviceChannel>& list) {
        const Relaxation r = relaxation_over(calibration(place), t);
        // A place is noted once, however often it relaxes.
        if (r.clipped && std::find(clipped.begin(), clipped.end(), place) == clipped.end()) clipped.push_back(place);
        const std::uint32_t at = position(place);
        if (r.gamma > 0.0) list.push_back({Kind::AmplitudeDamping, at, 0, r.gamma});
        if (r.p > 0.0) list.push_back({Kind::Dephasing, at, 0, r.p});
    };

    for (std::size_t i = 0; i < circuit.gates.size(); ++i) {
        const NativeGate& g = circuit.gates[i];
        const bool pair = native_gate_is_pair(g.kind);
        const std::uint16_t places_all[] = {g.a, g.b};
        const std::span<const std::uint16_t> places(places_all, pair ? 2 : 1);
        model.ops.push_back(native_gate_op(g, position(g.a), pair ? position(g.b) : 0));
        const std::string name = native_gate_name(g.kind);
        const GateLookup c = target_gate_lookup(costs, target, name, places);
        const double t = c.duration_ns.value_or(0.0);
        if (!c.duration_ns && c.gate) once(no_duration, name);
        // A pair gate starts when the later of its qubits is free: clocks 100 and 40 give start
        // 100, and the second qubit idles for 60. A NaN clock is passed over.
        double start = 0.0;
        for (std::uint16_t p : places) {
            const double at = clock[position(p)];
            if (!std::isnan(at)) start = std::max(start, at);
        }
        for (std::uint16_t p : places) {
            const double idle = start - clock[position(p)];
            if (idle > 0.0) {
                idle_sum += idle;
                relax(p, idle, model.channels[i]);
            }
        }
        if (!c.error) {
            if (c.gate) once(no_error, name);
        } else {
            const double e = *c.error;
            const double d = pair ? 4.0 : 2.0;
            // The loss from relaxation alone, which is added as channels of its own below. Only
            // the excess of `e` over it becomes depolarising noise, or the same loss would count
            // twice.
            const double e_rel = relaxation_error(target, places, t);
            double p_dep = 0.0;
            if (e <= e_rel) {
                if (e < e_rel) ++below_relaxation;
            } else {
                // Solves 1 - e = (1 - f)(1 - e_rel) + f/d for f, the weight of complete mixing.
                // With d = 2, e_rel = 0 and e = 0.001, x is 1 and f is 0.002.
                const double x = (1.0 - e_rel) * d - 1.0;
                const double f = x > 0.0 ? std::min(std::max((e - e_rel) * d / x, 0.0), 1.0) : 1.0;
                // Complete mixing holds the identity with share 1/d², which the channel's
                // probability leaves out: 3 · 0.002 / 4 = 0.0015 in the example above.
                p_dep = (d * d - 1.0) * f / (d * d);
            }
            if (pair) {
                if (p_dep > 0.0) {
                    model.channels[i + 1].push_back({Kind::TwoQubitDepolarizing, position(g.a), position(g.b), p_dep});
                }
                // Counted even when p_dep is 0, so the mean covers the pair gates that have an
                // error, not just the noisy ones.
                ++two_count;
                two_sum += p_dep;
            } else if (c.gate) {
                if (p_dep > 0.0) model.channels[i + 1].push_back({Kind::OneQubitDepolarizing, position(g.a), 0, p_dep});
                ++one_count;
                one_sum += p_dep;
            }
        }
        for (std::uint16_t p : places) {
            if (t > 0.0) relax(p, t, model.channels[i + 1]);
            // Both qubits of a pair end together, the one that waited included.
            clock[position(p)] = start + t;
        }
    }

    // Residual rotations follow the gates as operations, but move no clock and add no channel.
    for (const ResidualRotation& r : circuit.residual) {
        model.ops.push_back(native_gate_op({NativeGateKind::Rz, r.place, 0, r.angle, {}}, position(r.place), 0));
    }
    for (double c : clock) {
        if (!std::isnan(c)) model.duration_ns = std::max(model.duration_ns, c);
    }
    // Needs the whole circuit's duration, so it cannot run inside the gate loop. Places that end
    // without a program qubit are not idled here.
    for (std::uint16_t place : circuit.final_layout) {
        const double idle = model.duration_ns - clock[position(place)];
        if (idle > 0.0) {
            idle_sum += idle;
            relax(place, idle, model.channels[circuit.gates.size()]);
        }
    }
    // Makes one list more than there are operations; those added for the residual rotations stay
    // empty.
    model.channels.resize(model.ops.size() + 1);
    model.readout.assign(qubits.size(), {0.0, 0.0});
    for (std::uint16_t place : circuit.final_layout) {
        if (const auto& r = calibration(place).readout) model.readout[position(place)] = {r->p01, r->p10};
        model.program_qubits.push_back(position(place));
    }
    for (const auto& list : model.channels) model.channel_count += list.size();

    if (!clipped.empty()) {
        model.notes.push_back("qubits " + place_list(clipped) +
                              " report a T2 past 2\u00b7T1, which no qubit can have; it is taken as 2\u00b7T1");
    }
    if (below_relaxation > 0) {
        model.notes.push_back(std::to_string(below_relaxation) +
                              " gates report an error below what relaxation over their duration gives; relaxation "
                              "alone is applied to them");
    }
    if (!no_error.empty()) {
        model.notes.push_back("the target reports no error for " + name_list(no_error) +
                              ": relaxation alone is applied to them");
    }
    if (!no_duration.empty()) {
        model.notes.push_back("the target reports no duration for " + name_list(no_duration) +
                              ": no relaxation is counted while they run");
    }
    // Looks at the whole target, not just the qubits this circuit uses.
    if (std::none_of(target.qubits.begin(), target.qubits.end(),
                     [](const TargetQubit& q) { return q.t1_us || q.t2_us; })) {
        model.notes.push_back("the target reports no T1 or T2: no relaxation is modelled");
    }

    Json& d = model.description;
    d = Json::object();
    d["model"] = kDeviceModelStatement;
    d["simulated_qubits"] = qubits;
    d["duration_ns"] = run::json_number(model.duration_ns);
    d["idle_ns"] = run::json_number(idle_sum);
    d["channels"] = model.channel_count;
    const auto depolarizing = [](std::uint64_t count, double sum) {
        Json o = Json::object();
        o["gates"] = count;
        // Without this case a count of 0 would divide 0 by 0.
        o["mean"] = run::json_number(count == 0 ? 0.0 : sum / static_cast<double>(count));
        return o;
    };
    d["one_qubit_depolarizing"] = depolarizing(one_count, one_sum);
    d["two_qubit_depolarizing"] = depolarizing(two_count, two_sum);
    Json readout = Json::array();
    // program_qubits was filled in final_layout order, so q indexes both.
    for (std::size_t q = 0; q < circuit.final_layout.size(); ++q) {
        Json r = Json::object();
        r["logical"] = static_cast<std::uint64_t>(q);
        r["physical"] = circuit.final_layout[q];
        r["p01"] = run::json_number(model.readout[model.program_qubits[q]].first);
        r["p10"] = run::json_number(model.readout[model.program_qubits[q]].second);
        readout.push_back(std::move(r));
    }
    d["readout"] = std::move(readout);
    d["notes"] = model.notes;
    return model;
}

}  // namespace vop::targets
