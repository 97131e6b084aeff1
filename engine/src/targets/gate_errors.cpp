/*
 * Estimates how likely gates, couplings and whole native circuits are to run without error.
 * relaxation_over turns T1 and T2 into decay strengths, relaxation_error folds them into an
 * average gate error, and gate_error falls back on that where no error is reported. Errors then
 * become logarithms of success, so the gates and readouts of a circuit combine by addition.
 * GateSuccessTable works these logarithms out ahead for the places and pairs of a device map and
 * turns to the direct calculation for what it does not hold.
 */
#include "targets/gate_errors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/portable_math.hpp"

namespace vop::targets {

// `t` is in nanoseconds and the reported times in microseconds, hence the factors of 1000. With T1
// = T2 = 100 µs and t = 1000, gamma is 1 - e^{-0.01} ≈ 0.00995. A time of 0 or less counts as
// unreported.
Relaxation relaxation_over(const TargetQubit& qubit, double t) {
    Relaxation out;
    const bool t1 = qubit.t1_us && *qubit.t1_us > 0.0;
    const bool t2 = qubit.t2_us && *qubit.t2_us > 0.0;
    if (t1) out.gamma = 1.0 - portable_exp(-(t / (*qubit.t1_us * 1000.0)));
    double rate = 0.0;
    if (t2) {
        double t2_ns = *qubit.t2_us * 1000.0;
        // T2 cannot exceed 2·T1: T1 = 50 µs with T2 = 120 µs is taken as T2 = 100 µs, and the flag
        // lets the caller say so.
        if (t1 && t2_ns > *qubit.t1_us * 1000.0 * 2.0) {
            t2_ns = *qubit.t1_us * 1000.0 * 2.0;
            out.clipped = true;
        }
        // Damping alone already dephases at 1/(2·T1), so only the remainder counts: 1/100000 -
        // 1/200000 = 0.000005 in the example above. The maximum stops rounding from making it
        // negative.
        rate = t1 ? std::max(1.0 / t2_ns - 1.0 / (*qubit.t1_us * 1000.0 * 2.0), 0.0) : 1.0 / t2_ns;
    }
    // A phase flip of probability p shrinks coherence by 1 - 2p, hence the half: over 1000 ns the
    // example gives p ≈ 0.00249.
    out.p = (1.0 - portable_exp(-(t * rate))) * 0.5;
    return out;
}

double relaxation_error(const Target& target, std::span<const std::uint16_t> places, double t) {
    double fidelity = 1.0;
    for (std::uint16_t place : places) {
        Relaxation r;
        if (t > 0.0 && place < target.qubits.size()) r = relaxation_over(target.qubits[place], t);
        const double s = std::sqrt(1.0 - r.gamma);
        // The overlap with the identity of damping followed by a phase flip: the traces are 1 + s
        // without the flip and 1 - s with it, squared and divided by 4. The places relax
        // independently, so their factors multiply.
        fidelity *= (r.p * (1.0 - s) * (1.0 - s) + (1.0 - r.p) * (1.0 + s) * (1.0 + s)) * 0.25;
    }
    const double d = places.size() == 2 ? 4.0 : 2.0;
    // Turns that overlap into the error averaged over input states. One qubit with gamma = 0 and p
    // = 0.01 gives 0.01 · 2/3 ≈ 0.0067.
    return (1.0 - fidelity) * d / (d + 1.0);
}

// A reported error wins, even a 0. Failing that, relaxation over the duration stands in, and with
// neither the gate costs nothing.
double gate_error(const std::vector<GateCost>& costs, const Target& target, std::string_view gate,
                  std::span<const std::uint16_t> places) {
    const GateLookup c = target_gate_lookup(costs, target, gate, places);
    if (c.error) return *c.error;
    if (c.duration_ns) return relaxation_error(target, places, *c.duration_ns);
    return 0.0;
}

std::string_view basis_pair_gate(NativeBasis basis) {
    switch (basis) {
        case NativeBasis::rzsxxcz:
        case NativeBasis::prxcz: return "cz";
        case NativeBasis::gpizz: return "zz";
        case NativeBasis::prxrzxx: return "xx";
    }
    return "cz";
}

double coupling_error(const GateCosting& costing, const Target& target, const DeviceMap& map, std::uint16_t a,
                      std::uint16_t b) {
    if (map.coupled(a, b)) {
        const std::uint16_t pair[] = {a, b};
        return gate_error(costing.costs, target, basis_pair_gate(costing.basis), pair);
    }
    double best = std::numeric_limits<double>::infinity();
    for (const ResonatorEntry& r : map.resonators) {
        for (auto [q, x] : {std::pair{a, b}, std::pair{b, a}}) {
            // A binary search, so each resonator's movers must be in ascending order.
            if (!std::binary_search(r.movers.begin(), r.movers.end(), q)) continue;
            if (x >= map.places() || !map.coupled(x, r.id)) continue;
            const std::uint16_t move[] = {q, r.id};
            const std::uint16_t cz[] = {x, r.id};
            const double e_move = gate_error(costing.costs, target, "move", move);
            const double e_cz = gate_error(costing.costs, target, "cz", cz);
            // The qubit moves in, the CZ runs, and it moves back, so the move counts twice: e_move
            // = 0.01 and e_cz = 0.02 give 1 - 0.98 · 0.9801 ≈ 0.0395.
            const double route = 1.0 - (1.0 - e_cz) * (1.0 - e_move) * (1.0 - e_move);
            if (std::isnan(route)) continue;
            best = std::min(best, route);
        }
    }
    // Without a usable route the result is 0, so a 0 does not prove that the pair can interact.
    return std::isfinite(best) ? best : 0.0;
}

std::vector<std::vector<double>> coupling_log_successes(const GateCosting& costing, const Target& target,
                                                        const DeviceMap& map) {
    std::vector<std::vector<double>> logs(map.places());
    for (std::size_t u = 0; u < map.places(); ++u) {
        for (std::uint16_t x : map.reach[u]) {
            // Entry j of logs[u] belongs to map.reach[u][j]; the two must be read side by side.
            logs[u].push_back(log_one_minus(coupling_error(costing, target, map, static_cast<std::uint16_t>(u), x)));
        }
    }
    return logs;
}

// The ends are handled apart: x ≤ 0 costs nothing, and x ≥ 1 gives minus infinity, which marks
// certain failure through any sum of such terms.
double log_one_minus(double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return -std::numeric_limits<double>::infinity();
    return portable_log(1.0 - x);
}

namespace {

double gate_log_success(const std::vector<GateCost>& costs, const Target& target, const NativeGate& g) {
    const std::uint16_t places[] = {g.a, g.b};
    const std::size_t count = native_gate_is_pair(g.kind) ? 2 : 1;
    return log_one_minus(gate_error(costs, target, native_gate_name(g.kind), std::span(places, count)));
}

// ln(1 − mean readout error) of a place whose qubit states its readout.
double readout_term(const TargetReadout& r) { return log_one_minus((r.p01 + r.p10) / 2.0); }

// `sum` plus the readout terms of the measured qubits' final places, in the qubits' order;
// `term(p)` is the place's term, or nothing where it states no readout.
template <typename Term>
double add_readout_terms(const std::vector<std::uint16_t>& final_layout, std::span<const std::uint32_t> measured,
                         double sum, const Term& term) {
    // A qubit beyond the layout is skipped, and one listed twice is counted twice.
    for (std::uint32_t q : measured) {
        if (q >= final_layout.size()) continue;
        if (const std::optional<double> t = term(final_layout[q])) sum += *t;
    }
    return sum;
}

double readout_log_success(const Target& target, const std::vector<std::uint16_t>& final_layout,
                           std::span<const std::uint32_t> measured, double sum) {
    return add_readout_terms(final_layout, measured, sum, [&](std::uint16_t p) -> std::optional<double> {
        if (p >= target.qubits.size() || !target.qubits[p].readout) return std::nullopt;
        return readout_term(*target.qubits[p].readout);
    });
}

}  // namespace

double native_log_success(const Target& target, const std::vector<GateCost>& costs, const NativeCircuit& circuit,
                          std::span<const std::uint32_t> measured) {
    double sum = 0.0;
    for (const NativeGate& g : circuit.gates) sum += gate_log_success(costs, target, g);
    return readout_log_success(target, circuit.final_layout, measured, sum);
}

// Holds pointers to `target` and `costs`, so both must outlive the table. They must also stay
// unchanged, since stored values are fixed here while the fallback in log_success reads them anew.
GateSuccessTable::GateSuccessTable(const Target& target, const std::vector<GateCost>& costs, const DeviceMap& map)
    : target_(&target), costs_(&costs) {
    const std::size_t n = map.places();
    for (std::size_t k = 0; k < kKinds; ++k) {
        const auto kind = static_cast<NativeGateKind>(k);
        const std::string_view name = native_gate_name(kind);
        const auto cost = std::find_if(costs.begin(), costs.end(), [&](const GateCost& c) { return c.gate == name; });
        // A kind with no cost entry, or with nothing to be costed as, gets no table; log_success
        // answers 0 for it.
        free_[k] = cost == costs.end() || !cost->costed_as;
        if (free_[k]) continue;
        NativeGate g{kind, 0, 0, {}, {}};
        if (!native_gate_is_pair(kind)) {
            one_[k].resize(n);
            for (std::size_t p = 0; p < n; ++p) {
                g.a = static_cast<std::uint16_t>(p);
                one_[k][p] = gate_log_success(costs, target, g);
            }
            continue;
        }
        pair_[k].resize(n);
        const auto add = [&](std::uint16_t a, std::uint16_t b) {
            g.a = a;
            g.b = b;
            pair_[k][a].push_back({b, gate_log_success(costs, target, g)});
        };
        // Moves are entered from mover to resonator only.
        if (kind == NativeGateKind::Move) {
            for (const ResonatorEntry& r : map.resonators) {
                for (std::uint16_t q : r.movers) {
                    if (q < n) add(q, r.id);
                }
            }
        } else {
            for (std::size_t a = 0; a < n; ++a) {
                for (std::uint16_t b : map.adjacency[a]) add(static_cast<std::uint16_t>(a), b);
            }
        }
        // Ordered by second place for the binary search in log_success.
        for (auto& row : pair_[k]) {
            std::sort(row.begin(), row.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        }
        if (n <= kSquarePlaces) {
            square_[k].assign(n * n, 0.0);
            // 0.0 is a real value, that of a gate without error, so a separate flag marks the
            // filled cells.
            square_known_[k].assign(n * n, 0);
            for (std::size_t a = 0; a < n; ++a) {
                for (const auto& [b, value] : pair_[k][a]) {
                    if (b >= n) continue;
                    // The first of equal entries, as the search of the row finds it.
                    if (square_known_[k][a * n + b]) continue;
                    square_[k][a * n + b] = value;
                    square_known_[k][a * n + b] = 1;
                }
            }
        }
    }
    places_ = n;
    // Sized by the target's qubits, not by the map's places.
    readout_.assign(target.qubits.size(), 0.0);
    readout_known_.assign(target.qubits.size(), 0);
    for (std::size_t p = 0; p < target.qubits.size(); ++p) {
        if (!target.qubits[p].readout) continue;
        readout_[p] = readout_term(*target.qubits[p].readout);
        readout_known_[p] = 1;
    }
}

double GateSuccessTable::log_success(const NativeGate& g) const {
    const auto k = static_cast<std::size_t>(g.kind);
    if (k >= kKinds) return gate_log_success(*costs_, *target_, g);
    if (free_[k]) return 0.0;
    if (!native_gate_is_pair(g.kind)) {
        if (g.a < one_[k].size()) return one_[k][g.a];
    } else if (g.a < pair_[k].size()) {
        const auto& row = pair_[k][g.a];
        const auto it = std::lower_bound(row.begin(), row.end(), g.b,
                                         [](const std::pair<std::uint16_t, double>& e, std::uint16_t b) { return e.first < b; });
        if (it != row.end() && it->first == g.b) return it->second;
    }
    // A place or pair the table does not hold is worked out now, so a miss costs time but is no
    // fault.
    return gate_log_success(*costs_, *target_, g);
}

double GateSuccessTable::circuit_log_success(const NativeCircuit& circuit, std::span<const std::uint32_t> measured) const {
    double sum = 0.0;
    // Adds gates first and readouts after, as native_log_success does; another order could round
    // differently.
    for (const NativeGate& g : circuit.gates) sum += log_success(g);
    return readout_log_success(circuit.final_layout, measured, sum);
}

double GateSuccessTable::readout_log_success(const std::vector<std::uint16_t>& final_layout,
                                             std::span<const std::uint32_t> measured, double sum) const {
    // The terms worked out once a place.
    return add_readout_terms(final_layout, measured, sum, [&](std::uint16_t p) -> std::optional<double> {
        if (p >= readout_known_.size() || !readout_known_[p]) return std::nullopt;
        return readout_[p];
    });
}

}  // namespace vop::targets
