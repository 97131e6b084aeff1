/*
 * Lowers a compact circuit to one-qubit ops and cz on logical qubits, routes them onto device
 * places, then rewrites the result through resonators and into a native basis. One walk,
 * route_into, does the routing for every caller, and the sink given to it decides whether ops are
 * written, swaps counted or a score bound summed, so a cheap trial and the final route take the
 * same steps. The entry points lower the circuit once, try many layouts on those ops, and keep
 * one. Parent tables are read by destination first, then by current place, and must come from the
 * reach lists that routing walks on.
 */
#include "targets/native/compile.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

#include "targets/gate_errors.hpp"
#include "targets/native/basis.hpp"
#include "targets/native/decompose.hpp"

namespace vop::targets {

namespace {

// Stands for no logical qubit on a place, and for no mover yet on a resonator, so 0xFFFF cannot
// serve as a qubit or place number here.
constexpr std::uint16_t kEmpty = 0xFFFF;

// The list must be in ascending order, as the search is binary; reach lists and mover lists are
// both asked through here.
bool compile_holds(const std::vector<std::uint16_t>& sorted, std::uint16_t v) {
    return std::binary_search(sorted.begin(), sorted.end(), v);
}

// For states that the earlier steps should have ruled out; they come back as coupling errors
// marked "internal: " instead of stopping the program.
NativeCheckError internal(const char* what) { return NativeCheckError::coupling(std::string("internal: ") + what); }

// The order in which a breadth-first search from `start` reaches its part of the map.
std::vector<std::uint16_t> reach_order(const std::vector<std::vector<std::uint16_t>>& reach, std::uint16_t start,
                                       std::vector<std::uint16_t>* parents) {
    // The order doubles as the search queue: the loop index is its head and push_back its tail, so
    // a place is listed once, at its distance from the start. Unreached places keep whatever the
    // caller filled into the parents.
    std::vector<bool> seen(reach.size(), false);
    std::vector<std::uint16_t> order{start};
    seen[start] = true;
    // The start is its own parent, which tells it apart from a place that cannot be reached.
    if (parents != nullptr) (*parents)[start] = start;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Copied, not referenced, because push_back below may move the vector's storage while u is
        // still needed as a parent.
        const std::uint16_t u = order[i];
        for (std::uint16_t x : reach[u]) {
            if (x >= reach.size() || seen[x]) continue;
            seen[x] = true;
            if (parents != nullptr) (*parents)[x] = u;
            order.push_back(x);
        }
    }
    return order;
}

NativeStatus refuse_basis(NativeBasis basis, const DeviceMap& map) {
    if (!map.resonators.empty() && !native_basis_takes_resonators(basis)) {
        return NativeCheckError::coupling(
            "a computational resonator takes only move and cz, so only programs in rz sx x cz or prx cz are compiled "
            "through one; a zz or an xx on it would need rotations it does not take");
    }
    return {};
}

// The final layout is taken from routing unchanged: finishing brings each qubit it moves into a
// resonator back to its own place, so no logical qubit ends elsewhere.
NativeResult<NativeCircuit> finished_circuit(const RoutedOps& routed, const std::vector<std::uint16_t>& layout,
                                             NativeBasis basis, const DeviceMap& map, std::uint8_t qubits) {
    auto finished = finish_native(routed.ops, basis, map);
    if (!finished) return std::move(finished).take_error();
    NativeCircuit out;
    out.layout = layout;
    out.final_layout = routed.final_layout;
    out.gates = std::move(finished->gates);
    out.residual = std::move(finished->residual);
    out.swaps = routed.swaps;
    out.basis = basis;
    out.qubits = qubits;
    return out;
}

}  // namespace

// The basis is refused before the circuit is decomposed, so a mismatch with the map is reported
// ahead of a fault in the circuit. The ops returned still name logical qubits, and route_into
// turns them into places.
NativeResult<std::vector<NativeOp>> lowered_for(const CompactCircuit& circuit, NativeBasis basis, const DeviceMap& map) {
    if (auto refused = refuse_basis(basis, map); !refused) return std::move(refused).take_error();
    auto steps = decompose_circuit(circuit);
    if (!steps) return std::move(steps).take_error();
    return lower_steps(*steps);
}

namespace {

struct RoutedPlaces {
    std::vector<std::uint16_t> final_layout;
    std::uint64_t swaps = 0;
};

// Routing that writes into `sink`: `sink.op` for each op as routed, `sink.swap` for each swap's
// three cx; `sink.stop`, asked after each swap and each cz, cuts the route short with nothing.
template <typename Sink>
NativeResult<std::optional<RoutedPlaces>> route_into(std::span<const NativeOp> ops, const std::vector<std::uint16_t>& layout,
                                                     const ParentTable& parents,
                                                     const std::vector<std::vector<std::uint16_t>>& reach, Sink& sink) {
    RoutedPlaces out;
    std::vector<std::uint16_t> place = layout;
    std::vector<std::uint16_t> occupant(reach.size(), kEmpty);
    for (std::size_t q = 0; q < place.size(); ++q) {
        if (place[q] >= reach.size()) return internal("a layout place off the map");
        occupant[place[q]] = static_cast<std::uint16_t>(q);
    }
    for (const NativeOp& op : ops) {
        if (op.kind == NativeOpKind::move) return internal("a move is written only after routing");
        if (op.a >= place.size() || (op.kind == NativeOpKind::cz && op.b >= place.size())) {
            return internal("an op on a qubit the layout does not place");
        }
        if (op.kind != NativeOpKind::cz) {
            NativeOp routed = op;
            routed.a = place[op.a];
            sink.op(routed);
            continue;
        }
        std::uint16_t a = place[op.a];
        // Read once before the walk: only the first qubit is led along, and with reach lists that
        // hold each pair both ways the walk stops beside b without displacing it.
        const std::uint16_t b = place[op.b];
        while (!compile_holds(reach[a], b)) {
            // The row is the destination's, so its entry for a is the next step towards b. Both
            // bounds are tested first, since the table comes from the caller.
            const std::uint16_t next = b < parents.size() && a < parents[b].size() ? parents[b][a] : kNoParent;
            // A step back onto a would loop for ever. That also catches a cz of a qubit with
            // itself, where b's parent in its own row is b.
            if (next == kNoParent || next >= reach.size() || next == a) {
                return internal("routing writes a cz only on a pair the map reaches");
            }
            sink.swap(a, next);
            // The neighbour's qubit is read before its slot is overwritten; it takes the place
            // that op.a leaves. An empty neighbour has no entry in place to update, yet the swap
            // still costs the same.
            const std::uint16_t other = occupant[next];
            occupant[next] = op.a;
            occupant[a] = other;
            place[op.a] = next;
            if (other != kEmpty) place[other] = a;
            a = next;
            ++out.swaps;
            // An empty optional inside a successful result means the sink gave up, which callers
            // must tell apart from an error.
            if (sink.stop(out.swaps)) return std::optional<RoutedPlaces>{};
        }
        sink.op({NativeOpKind::cz, a, b, {}});
        if (sink.stop(out.swaps)) return std::optional<RoutedPlaces>{};
    }
    out.final_layout = std::move(place);
    return std::optional<RoutedPlaces>{std::move(out)};
}

// Three cx with alternating direction exchange the two states. Each cx is seven ops, three for
// each h and one cz, which makes the 21 ops of a swap.
void push_swap(std::vector<NativeOp>& ops, std::uint16_t a, std::uint16_t b) {
    push_cx(ops, a, b);
    push_cx(ops, b, a);
    push_cx(ops, a, b);
}

struct OpWriter {
    std::vector<NativeOp> ops;
    void op(const NativeOp& o) { ops.push_back(o); }
    void swap(std::uint16_t a, std::uint16_t b) { push_swap(ops, a, b); }
    // Writing is never cut short, which is why route_with_layout may read the optional without
    // testing it.
    bool stop(std::uint64_t) const { return false; }
};

// Counts swaps alone, and gives up at `fewest`.
struct SwapCounter {
    // Reaching this count already stops the route, so a later start with an equal number of swaps
    // loses to the earlier one.
    std::uint64_t fewest;
    void op(const NativeOp&) {}
    void swap(std::uint16_t, std::uint16_t) {}
    bool stop(std::uint64_t swaps) const { return swaps >= fewest; }
};

// Sums the log success of the gates each op always becomes, in order, and gives up once the
// sum is below `floor`. A swap's ops are those of one swap of places 0 and 1, written once.
struct BoundSum {
    // Both references must outlive the sum. The caller sets floor and resets sum before each
    // route, as one object serves all candidates.
    const GateSuccessTable& successes;
    const std::array<std::optional<NativeGateKind>, 5>& kept;
    double floor = 0.0;
    double sum = 0.0;
    std::vector<NativeOp> swap_ops;
    BoundSum(const GateSuccessTable& table, const std::array<std::optional<NativeGateKind>, 5>& kinds)
        : successes(table), kept(kinds) {
        push_swap(swap_ops, 0, 1);
    }
    void op(const NativeOp& o) {
        // A kind without a kept gate adds nothing. Leaving it out can only make the sum too high,
        // so the result stays an upper bound.
        if (const std::optional<NativeGateKind>& kind = kept[static_cast<std::size_t>(o.kind)]) {
            sum += successes.log_success(*kind, o.a, o.b);
        }
    }
    void swap(std::uint16_t a, std::uint16_t b) {
        for (NativeOp o : swap_ops) {
            // Place 0 of the template stands for a and place 1 for b. The ops are added one by one
            // in their written order so that rounding follows the order of the real sum.
            o.a = o.a == 0 ? a : b;
            o.b = o.b == 0 ? a : b;
            op(o);
        }
    }
    // Strictly below: a candidate that can still equal the floor goes on, so a score of exactly
    // at_least is not lost.
    bool stop(std::uint64_t) const { return sum < floor; }
};

}  // namespace

// Runs the shared walk with a sink that writes everything. The extra half in the reservation is
// only room for swaps; the vector grows if they need more.
NativeResult<RoutedOps> route_with_layout(std::span<const NativeOp> ops, const std::vector<std::uint16_t>& layout,
                                          const ParentTable& parents,
                                          const std::vector<std::vector<std::uint16_t>>& reach) {
    OpWriter writer;
    writer.ops.reserve(ops.size() + ops.size() / 2);
    auto routed = route_into(ops, layout, parents, reach, writer);
    if (!routed) return std::move(routed).take_error();
    RoutedOps out;
    out.ops = std::move(writer.ops);
    out.final_layout = std::move((*routed)->final_layout);
    out.swaps = (*routed)->swaps;
    return out;
}

// Takes ops on places. A cz on coupled places stays as it is; any other is carried by the first
// resonator in the map's list that has one of the two as a mover and is coupled to the other.
NativeResult<FinishedGates> finish_native(std::span<const NativeOp> routed, NativeBasis basis, const DeviceMap& map) {
    std::vector<NativeOp> moved;
    std::span<const NativeOp> ops_in = routed;
    if (!map.resonators.empty()) {
        // For each resonator, the qubit place that last moved through it, used to choose the mover
        // below.
        std::vector<std::uint16_t> last(map.resonators.size(), kEmpty);
        moved.reserve(routed.size());
        for (const NativeOp& op : routed) {
            if (op.kind != NativeOpKind::cz || map.coupled(op.a, op.b)) {
                moved.push_back(op);
                continue;
            }
            const std::uint16_t v = op.a, u = op.b;
            bool written = false;
            for (std::size_t r = 0; r < map.resonators.size() && !written; ++r) {
                const ResonatorEntry& R = map.resonators[r];
                const bool a = compile_holds(R.movers, v) && map.coupled(R.id, u);
                const bool b = compile_holds(R.movers, u) && map.coupled(R.id, v);
                if (!a && !b) continue;
                bool take_a = a;
                // When either could move, v does, unless u was the last mover here. Then u moves
                // again, so that its earlier move out and this move in can meet and be dropped by
                // remove_move_pairs. After a cz of 3 and 5 moved by 5, a cz of 3 and 5 is moved by
                // 5 again.
                if (a && b) take_a = !(last[r] == u);
                const std::uint16_t mover = take_a ? v : u;
                const std::uint16_t partner = take_a ? u : v;
                // In, cz with the partner on the resonator, and out again, so the resonator is
                // left empty after each cz. Swapping the roles of v and u is allowed because cz is
                // symmetric.
                moved.push_back({NativeOpKind::move, mover, R.id, {}});
                moved.push_back({NativeOpKind::cz, partner, R.id, {}});
                moved.push_back({NativeOpKind::move, mover, R.id, {}});
                last[r] = mover;
                written = true;
            }
            if (!written) return internal("routing writes a cz only on a pair the map reaches");
        }
        // The span now views moved, which is why that vector is declared outside this block and
        // must live until to_basis has read it.
        ops_in = moved;
    }
    BasisGates converted = to_basis(ops_in, basis, map.places());
    FinishedGates out;
    if (!map.resonators.empty()) {
        out.gates = remove_move_pairs(converted.gates);
    } else if (basis == NativeBasis::prxrzxx) {
        out.gates = remove_prx_pairs(converted.gates);
    } else {
        out.gates = std::move(converted.gates);
    }
    out.residual = std::move(converted.residual);
    return out;
}

// Row r is filled by a search that starts at r, so following a row's entries from some place leads
// back to r by the fewest steps.
ParentTable breadth_first_paths(const std::vector<std::vector<std::uint16_t>>& reach) {
    ParentTable parents(reach.size(), std::vector<std::uint16_t>(reach.size(), kNoParent));
    for (std::size_t r = 0; r < reach.size(); ++r) reach_order(reach, static_cast<std::uint16_t>(r), &parents[r]);
    return parents;
}

ParentTable reliable_paths(const std::vector<std::vector<std::uint16_t>>& reach, const GateCosting& costing,
                           const Target& target, const DeviceMap& map) {
    // Filled in the same order as reach, since the overload below pairs logs[u][i] with
    // reach[u][i].
    std::vector<std::vector<double>> logs(reach.size());
    for (std::size_t u = 0; u < reach.size(); ++u) {
        for (std::uint16_t x : reach[u]) {
            logs[u].push_back(log_one_minus(coupling_error(costing, target, map, static_cast<std::uint16_t>(u), x)));
        }
    }
    return reliable_paths(reach, logs);
}

// One Dijkstra search for each destination r. The factor 3 is for the three cz of a swap, and the
// 1e-6 makes shorter paths win among error-free couplings. Two steps of success 0.99 weigh about
// 0.060 and one of 0.97 about 0.091, so the longer path is taken.
ParentTable reliable_paths(const std::vector<std::vector<std::uint16_t>>& reach,
                           const std::vector<std::vector<double>>& log_successes) {
    const std::size_t n = reach.size();
    // Each step's weight once, in reach order.
    std::vector<std::vector<double>> weight(n);
    for (std::size_t u = 0; u < n; ++u) {
        for (std::size_t i = 0; i < reach[u].size(); ++i) weight[u].push_back(-3.0 * log_successes[u][i] + 1e-6);
    }
    constexpr double infinity = std::numeric_limits<double>::infinity();
    ParentTable parents(n, std::vector<std::uint16_t>(n, kNoParent));
    std::vector<double> dist(n);
    std::vector<bool> done(n);
    using Entry = std::pair<double, std::uint16_t>;
    for (std::size_t r = 0; r < n; ++r) {
        std::fill(dist.begin(), dist.end(), infinity);
        std::fill(done.begin(), done.end(), false);
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
        dist[r] = 0.0;
        parents[r][r] = static_cast<std::uint16_t>(r);
        queue.push({0.0, static_cast<std::uint16_t>(r)});
        while (!queue.empty()) {
            const auto [d, u] = queue.top();
            queue.pop();
            // The queue has no way to lower an entry, so a place may be in it several times; the
            // first one popped has the smallest distance and the rest are skipped.
            if (done[u]) continue;
            done[u] = true;
            for (std::size_t i = 0; i < reach[u].size(); ++i) {
                const std::uint16_t x = reach[u][i];
                if (x >= n) continue;
                const double candidate = d + weight[u][i];
                // Strict, so among equal distances the parent found first stays. A step whose log
                // success is minus infinity has infinite weight and fails this test, leaving it
                // unused.
                if (candidate < dist[x]) {
                    dist[x] = candidate;
                    parents[r][x] = u;
                    queue.push({candidate, x});
                }
            }
        }
    }
    return parents;
}

// Both results come from the same searches. Resonators get a row too, so that orders can be
// indexed by place number.
MapRoutes map_routes(const DeviceMap& map) {
    MapRoutes routes;
    routes.parents.assign(map.reach.size(), std::vector<std::uint16_t>(map.reach.size(), kNoParent));
    for (std::size_t r = 0; r < map.reach.size(); ++r) {
        routes.orders.push_back(reach_order(map.reach, static_cast<std::uint16_t>(r), &routes.parents[r]));
    }
    return routes;
}

NativeResult<NativeCircuit> compile_native(const CompactCircuit& circuit, NativeBasis basis, const DeviceMap& map) {
    return compile_native(circuit, basis, map, map_routes(map));
}

NativeResult<NativeCircuit> compile_native(const CompactCircuit& circuit, NativeBasis basis, const DeviceMap& map,
                                           const MapRoutes& routes) {
    auto lowered = lowered_for(circuit, basis, map);
    if (!lowered) return std::move(lowered).take_error();
    const ParentTable& parents = routes.parents;
    std::uint64_t largest = 0;
    std::optional<RoutedPlaces> best;
    std::vector<std::uint16_t> best_layout;
    for (std::size_t e = 0; e < map.places(); ++e) {
        const auto start = static_cast<std::uint16_t>(e);
        if (map.is_resonator(start)) continue;
        const std::vector<std::uint16_t>& order = routes.orders[e];
        // Kept even for starts that are too small, as the error at the end reports the largest
        // part of the map that was found.
        largest = std::max<std::uint64_t>(largest, order.size());
        if (order.size() < circuit.n_qubits) continue;
        std::vector<std::uint16_t> layout(order.begin(), order.begin() + circuit.n_qubits);
        // Swaps counted alone; a route with as many as the fewest so far is cut short.
        SwapCounter counter{best ? best->swaps : std::numeric_limits<std::uint64_t>::max()};
        auto counted = route_into(*lowered, layout, parents, map.reach, counter);
        if (!counted) return std::move(counted).take_error();
        // Still compared, because a route is cut only after a swap or a cz: a circuit without cz
        // runs to its end even against a best of zero swaps.
        if (*counted && (!best || (*counted)->swaps < best->swaps)) {
            best = std::move(**counted);
            best_layout = std::move(layout);
        }
    }
    if (!best) return NativeCheckError::too_few_qubits(circuit.n_qubits, largest);
    // The trial runs wrote no ops, so the winner is routed a second time, now in full.
    auto routed = route_with_layout(*lowered, best_layout, parents, map.reach);
    if (!routed) return std::move(routed).take_error();
    return finished_circuit(*routed, best_layout, basis, map, circuit.n_qubits);
}

// Each candidate passes up to three stages of rising cost: the layout's validity, the score bound,
// then full routing, finishing and scoring. An unusable or beaten candidate is skipped, while an
// error in routing or finishing ends the whole call.
NativeResult<std::optional<BestLayout>> compile_for_layouts(const CompactCircuit& circuit, NativeBasis basis,
                                                            const DeviceMap& map,
                                                            const std::vector<std::vector<std::uint16_t>>& candidates,
                                                            const ParentTable& parents, const ScoringContext& scoring) {
    auto lowered = lowered_for(circuit, basis, map);
    if (!lowered) return std::move(lowered).take_error();
    std::optional<GateSuccessTable> own_table;
    // Without a table, target and costs are dereferenced and must be set. The table is declared at
    // this level because the reference below may point into it.
    if (scoring.table == nullptr) own_table.emplace(*scoring.target, *scoring.costs, map);
    const GateSuccessTable& successes = scoring.table != nullptr ? *scoring.table : *own_table;
    // Without resonators the gates each routed op always becomes, summed in order, bound the
    // score from above (every term left out is at most 0, and rounding is monotone): a
    // candidate whose bound falls below the best score so far, or below `at_least`, can never be
    // the answer, and is neither routed on nor finished.
    const bool bounded = map.resonators.empty();
    // Indexed by the value of the op kind, so the five slots must cover them all; at() throws if a
    // new kind goes past them.
    std::array<std::optional<NativeGateKind>, 5> kept;
    for (NativeOpKind op : {NativeOpKind::rz, NativeOpKind::sx, NativeOpKind::x, NativeOpKind::cz, NativeOpKind::move}) {
        kept.at(static_cast<std::size_t>(op)) = native_basis_kept_kind(op, basis);
    }
    std::optional<BestLayout> best;
    BoundSum bound(successes, kept);
    std::vector<bool> used(map.places(), false);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::vector<std::uint16_t>& layout = candidates[i];
        if (layout.size() != circuit.n_qubits) continue;
        bool usable = true;
        std::fill(used.begin(), used.end(), false);
        for (std::uint16_t p : layout) {
            // The range test comes first because the later ones index by p. Reachability is read
            // from the row of the layout's first place.
            if (p >= map.places() || map.is_resonator(p) || used[p] ||
                parents.size() <= layout[0] || parents[layout[0]].size() <= p || parents[layout[0]][p] == kNoParent) {
                usable = false;
                break;
            }
            used[p] = true;
        }
        if (!usable) continue;
        // Without a best score or a finite at_least there is nothing to fall below, so the bound
        // would be wasted work.
        const bool pruned = bounded && (best || scoring.at_least > -std::numeric_limits<double>::infinity());
        if (pruned) {
            // The bound first, without writing a route; only a candidate that can still win is routed.
            bound.floor = best ? std::max(best->score, scoring.at_least) : scoring.at_least;
            bound.sum = 0.0;
            auto bounded_route = route_into(*lowered, layout, parents, map.reach, bound);
            if (!bounded_route) return std::move(bounded_route).take_error();
            if (!*bounded_route) continue;
            // Readout joins only after the walk, as it depends on the places where routing leaves
            // the measured qubits.
            if (successes.readout_log_success((*bounded_route)->final_layout, scoring.measured, bound.sum) < bound.floor) {
                continue;
            }
        }
        auto routed = route_with_layout(*lowered, layout, parents, map.reach);
        if (!routed) return std::move(routed).take_error();
        auto compiled = finished_circuit(*routed, layout, basis, map, circuit.n_qubits);
        if (!compiled) return std::move(compiled).take_error();
        const double score = successes.circuit_log_success(*compiled, scoring.measured);
        // Strict, so the earliest candidate keeps a tie. The index counts skipped candidates too,
        // as it refers to the caller's list.
        if (!best || score > best->score) best = BestLayout{std::move(compiled).value(), i, score};
    }
    return best;
}

}  // namespace vop::targets
