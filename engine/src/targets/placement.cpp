/*
 * Chooses the places of a device a circuit runs on and compiles it there. place_on_target takes
 * the tables built for the target, compiles with the compiler's own layout as the baseline, and,
 * when the target states errors, has compile_for_layouts score layouts drawn from grown regions;
 * one of these replaces the baseline only if its score is higher. check_placement runs the check
 * against the circuit on its own, and write_placement reports the result as JSON. The tables of
 * the last target and their region lists are shared between calls under mutexes.
 */
#include "targets/placement.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/portable_math.hpp"
#include "catalog/run_method.hpp"
#include "targets/gate_errors.hpp"
#include "targets/native/check.hpp"
#include "targets/native/compile.hpp"

namespace vop::targets {

namespace {

using Json = nlohmann::ordered_json;
using Layout = std::vector<std::uint16_t>;
// Stands for a cost not known yet: a place with no usable coupling, or one not adjacent to the
// region so far.
constexpr double infinity = std::numeric_limits<double>::infinity();

// The gate whose reported error stands for a place's one-qubit quality in place_scores. It must be
// a gate name of the basis, since the error is looked up by it.
std::string_view one_qubit_gate(NativeBasis basis) {
    switch (basis) {
        case NativeBasis::rzsxxcz: return "sx";
        case NativeBasis::prxcz:
        case NativeBasis::prxrzxx: return "prx";
        case NativeBasis::gpizz: return "gpi2";
    }
    return "sx";
}

// snprintf bounds the write to the buffer, so an overlong value is cut short and still terminated.
std::string six_digits(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// Either order of the two qubits counts. A move is left out because it does not show that a pair
// gate can run on the link.
bool lists_pair_gate(const Target& target, std::uint16_t a, std::uint16_t b) {
    return std::any_of(target.gates.begin(), target.gates.end(), [&](const TargetGate& g) {
        return g.name != "move" && g.qubits.size() == 2 &&
               ((g.qubits[0] == a && g.qubits[1] == b) || (g.qubits[0] == b && g.qubits[1] == a));
    });
}

// s(p): the reported error of the basis's one-qubit gate and the mean readout error, as logs.
std::vector<double> place_scores(const Target& target, const GateCosting& costing) {
    std::vector<double> scores;
    const std::string_view gate = one_qubit_gate(costing.basis);
    for (std::size_t p = 0; p < target.qubits.size(); ++p) {
        const std::uint16_t place[] = {static_cast<std::uint16_t>(p)};
        // A gate with no reported error counts as error 0, so it adds nothing to the place's
        // score.
        const double e1 = target_gate_lookup(costing.costs, target, gate, place).error.value_or(0.0);
        const auto& readout = target.qubits[p].readout;
        // The mean of the two assignment errors: 0.02 and 0.04 give 0.03. Without readout data the
        // term is zero.
        const double r = readout ? (readout->p01 + readout->p10) / 2.0 : 0.0;
        // Negated logs turn a product of successes into a sum of costs, so lower is better. Errors
        // of 0.001 and 0.03 give about 0.0010 + 0.0305 = 0.0315.
        scores.push_back(-log_one_minus(e1) - log_one_minus(r));
    }
    return scores;
}

// The start places of a device of more than 256 places: the 256 with the lowest score plus
// cheapest coupling, in ascending order.
std::vector<std::uint16_t> best_starts(std::vector<std::uint16_t> starts, const std::vector<double>& scores,
                                       const std::vector<std::vector<double>>& coupling) {
    std::vector<std::pair<double, std::uint16_t>> ranked;
    for (std::uint16_t p : starts) {
        // A place with no coupling keeps infinity here and so ranks behind every place with a
        // finite cost.
        double cheapest = infinity;
        for (std::size_t i = 0; i < coupling[p].size(); ++i) {
            // The coupling entries are log successes, so the sign is turned to make a cost: -0.01
            // becomes 0.030001. A NaN entry is passed over by the test below.
            const double w = -3.0 * coupling[p][i] + 1e-6;
            if (!std::isnan(w)) cheapest = std::min(cheapest, w);
        }
        ranked.push_back({scores[p] + cheapest, p});
    }
    // Equal costs are ordered by place number, so the same target gives the same starts each time.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (!(b.first < a.first) && a.second < b.second);
    });
    ranked.resize(std::min<std::size_t>(ranked.size(), 256));
    std::vector<std::uint16_t> kept;
    for (const auto& r : ranked) kept.push_back(r.second);
    std::sort(kept.begin(), kept.end());
    return kept;
}

// The queue is both the work list and the result. It comes back shorter than k when the part
// connected to start is too small, and candidate_regions drops it then.
Layout breadth_first_region(const DeviceMap& map, std::uint16_t start, std::size_t k) {
    Layout queue{start};
    std::vector<bool> visited(map.places(), false);
    visited[start] = true;
    for (std::size_t i = 0; i < queue.size() && queue.size() < k; ++i) {
        for (std::uint16_t x : map.reach[queue[i]]) {
            if (x < visited.size() && !visited[x]) {
                visited[x] = true;
                queue.push_back(x);
            }
        }
    }
    // The inner loop adds all neighbours of a place without looking at k, so the last step may
    // overshoot and is cut here.
    if (queue.size() > k) queue.resize(k);
    return queue;
}

// Grows the region one place at a time, taking the cheapest neighbour of the places already in it.
// dist holds the cost of the best single link into a place plus that place's score, not a sum
// along a path from start.
Layout greedy_region(const DeviceMap& map, std::uint16_t start, std::size_t k, const std::vector<double>& scores,
                     const std::vector<std::vector<double>>& coupling) {
    Layout region{start};
    std::vector<bool> in(map.places(), false);
    in[start] = true;
    std::vector<double> dist(map.places(), infinity);
    while (region.size() < k) {
        // Only the newest place's links need looking at, as those of earlier places were entered
        // in dist when they joined.
        const std::uint16_t u = region.back();
        for (std::size_t i = 0; i < map.reach[u].size(); ++i) {
            const std::uint16_t x = map.reach[u][i];
            if (x >= in.size() || in[x]) continue;
            // coupling[u] runs parallel to reach[u], so one index serves both. A log success of
            // -0.01 into a place of score 0.03 costs about 0.04. A NaN cost fails the comparison
            // below and changes nothing.
            const double c = (1e-6 - 3.0 * coupling[u][i]) / 3.0 + scores[x];
            if (c < dist[x]) dist[x] = c;
        }
        std::size_t best = map.places();
        for (std::size_t x = 0; x < map.places(); ++x) {
            if (in[x] || !std::isfinite(dist[x])) continue;
            // The strict comparison gives ties to the lowest place number, which keeps the region
            // reproducible.
            if (best == map.places() || dist[x] < dist[best]) best = x;
        }
        // Nothing more can be reached, so the region is returned short and the caller discards it.
        if (best == map.places()) break;
        in[best] = true;
        region.push_back(static_cast<std::uint16_t>(best));
    }
    return region;
}

// Layouts kept once each, in the order first offered. A candidate list is deduplicated on every
// placement, so the table holds only places in the list, open-addressed by the layouts' bytes'
// hash: nothing is allocated a layout but the layout kept.
class LayoutsOnce {
public:
    // The slot count is a power of two so that a mask can replace the modulo, and at least twice
    // the expected number of layouts: 100 expected gives 256 slots.
    explicit LayoutsOnce(std::size_t expected) : slots_(std::bit_ceil(std::max<std::size_t>(16, 2 * expected)), kFree) {
        kept_.reserve(expected);
    }

    void offer(Layout layout) {
        // Growing before the table is more than half full guarantees a free slot, and the probe
        // below relies on one to end.
        if (2 * (kept_.size() + 1) > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash(layout) & mask;; at = (at + 1) & mask) {
            if (slots_[at] == kFree) {
                // A slot holds the layout's index in kept_, so growing the table moves no layout
                // and the order of offering is preserved.
                slots_[at] = static_cast<std::uint32_t>(kept_.size());
                kept_.push_back(std::move(layout));
                return;
            }
            // Different layouts can meet in one slot, so the layouts themselves are compared
            // before one is called a duplicate.
            if (kept_[slots_[at]] == layout) return;
        }
    }

    // Callable only on an expiring object: the slots still hold indices into the list moved away,
    // so nothing may be offered afterwards.
    std::vector<Layout> take() && { return std::move(kept_); }

private:
    // Zero is the index of the first layout, so an empty slot needs a mark of its own.
    static constexpr std::uint32_t kFree = UINT32_MAX;

    static std::size_t hash(const Layout& layout) {
        return std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(layout.data()), layout.size() * sizeof(std::uint16_t)));
    }
    // A layout's slot depends on the mask, so each is entered anew. Those kept are known to
    // differ, so finding a free slot is enough and none are compared.
    void grow() {
        slots_.assign(2 * slots_.size(), kFree);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = 0; i < kept_.size(); ++i) {
            std::size_t at = hash(kept_[i]) & mask;
            while (slots_[at] != kFree) at = (at + 1) & mask;
            slots_[at] = static_cast<std::uint32_t>(i);
        }
    }

    std::vector<std::uint32_t> slots_;
    std::vector<Layout> kept_;
};

// Words the shortage of qubits in terms of the target; the other kinds keep the toolchain's own
// text.
std::string toolchain_refusal(const NativeCheckError& e) {
    if (e.kind == NativeCheckError::Kind::TooFewQubits) {
        return "the program needs " + std::to_string(e.number) + " connected qubits; the target's largest connected part has " +
               std::to_string(e.largest);
    }
    return e.display();
}

}  // namespace

NativeResult<DeviceMap> target_device_map(const Target& target) {
    const auto n = static_cast<std::uint16_t>(target.qubits.size());
    std::vector<std::uint16_t> resonators;
    for (std::uint16_t p = 0; p < n; ++p) {
        if (target.qubits[p].resonator) resonators.push_back(p);
    }
    std::vector<PlacePair> pairs(target.coupling.begin(), target.coupling.end());
    // Without resonators the coupling list is the whole map, and move gates are not looked at.
    if (resonators.empty()) return coupling_map(n, pairs);
    const auto resonator = [&](std::uint16_t p) { return p < n && target.qubits[p].resonator; };
    std::vector<PlacePair> moves;
    for (const TargetGate& g : target.gates) {
        if (g.name != "move" || g.qubits.size() < 2) continue;
        const std::uint16_t a = g.qubits[0], b = g.qubits[1];
        // Puts the resonator second whichever way the target lists the move, the order NativeGate
        // uses for Move.
        moves.push_back(resonator(b) ? PlacePair{a, b} : PlacePair{b, a});
    }
    std::vector<PlacePair> kept;
    for (auto [a, b] : pairs) {
        // A link between two ordinary qubits stays. One that touches a resonator stays only if a
        // pair gate other than move is listed on it, so a link good for moves alone is not offered
        // for pair gates.
        if ((!resonator(a) && !resonator(b)) || lists_pair_gate(target, a, b)) kept.push_back({a, b});
    }
    return resonator_map(n, kept, resonators, moves);
}

// Decides between noise-aware placement and the compiler's own layout. Errors reported as zero do
// not count as stated, but a relaxation time does by merely being present.
bool target_states_errors(const Target& target) {
    for (const TargetGate& g : target.gates) {
        if (g.error && *g.error > 0.0) return true;
    }
    for (const TargetQubit& q : target.qubits) {
        if (q.t1_us || q.t2_us) return true;
        if (q.readout && (q.readout->p01 > 0.0 || q.readout->p10 > 0.0)) return true;
    }
    return false;
}

// Orders the logical qubits so that those sharing many gates come close together: breadth first
// from the busiest qubit, heaviest partners first. The result holds each qubit exactly once, which
// place_on_target needs to fill a whole layout from it.
std::vector<std::uint32_t> interaction_order(const CompactCircuit& circuit) {
    const std::size_t k = circuit.n_qubits;
    std::vector<std::vector<std::uint64_t>> w(k, std::vector<std::uint64_t>(k, 0));
    for (const CompactOp& op : circuit.ops) {
        // An operation counts once for each pair among its controls and target: controls 0 and 1
        // with target 2 add one to the pairs 0-1, 0-2 and 1-2.
        std::vector<std::uint8_t> qubits = op.controls;
        qubits.push_back(op.target);
        for (std::size_t i = 0; i < qubits.size(); ++i) {
            for (std::size_t j = i + 1; j < qubits.size(); ++j) {
                const std::uint8_t a = qubits[i], b = qubits[j];
                // Repeated or out-of-range qubits are skipped, since they would count a qubit with
                // itself or index outside the matrix.
                if (a == b || a >= k || b >= k) continue;
                ++w[a][b];
                ++w[b][a];
            }
        }
    }
    std::vector<std::uint32_t> order;
    if (k == 0) return order;
    std::size_t first = 0;
    std::vector<std::uint64_t> degree(k, 0);
    for (std::size_t a = 0; a < k; ++a) {
        for (std::size_t b = 0; b < k; ++b) degree[a] += w[a][b];
        // On equal degree the lower-numbered qubit stays first.
        if (degree[a] > degree[first]) first = a;
    }
    std::vector<bool> visited(k, false);
    std::vector<std::uint32_t> queue;
    std::size_t next = first;
    while (order.size() < k) {
        queue = {static_cast<std::uint32_t>(next)};
        visited[next] = true;
        for (std::size_t i = 0; i < queue.size(); ++i) {
            const std::uint32_t a = queue[i];
            order.push_back(a);
            std::vector<std::uint32_t> around;
            for (std::uint32_t b = 0; b < k; ++b) {
                if (!visited[b] && w[a][b] > 0) around.push_back(b);
            }
            // The stable sort leaves partners of equal weight in ascending order, as they were
            // collected.
            std::stable_sort(around.begin(), around.end(),
                             [&](std::uint32_t x, std::uint32_t y) { return w[a][x] > w[a][y]; });
            for (std::uint32_t b : around) {
                // Marked when queued, not when visited, so a qubit with two neighbours in the
                // queue is entered once.
                visited[b] = true;
                queue.push_back(b);
            }
        }
        // Qubits not linked to the group just finished start a new one from the lowest number
        // left. When none are left next equals k, but the order is then full and the loop ends.
        next = static_cast<std::size_t>(std::find(visited.begin(), visited.end(), false) - visited.begin());
    }
    return order;
}

namespace {

Status check_on_map(const Placement& placement, const CompactCircuit& circuit, const Target& target,
                    const DeviceMap& map) {
    if (auto checked = check_native(placement.circuit, circuit.ops, map); !checked) {
        // Without stated errors the circuit is the compiler's own, so the check's text stands
        // alone; otherwise the message says that the placed program failed.
        if (!target_states_errors(target)) return fail(checked.error().display());
        return fail("the program placed on the target failed its check against the circuit: " + checked.error().display());
    }
    return {};
}

// What placement reads of a target alone, built once for the target last placed on: runs on one
// target build the same map, gate set, tables and paths each time.
struct TargetTables {
    // A copy, because the tables outlive the caller's target and later targets are compared with
    // it.
    Target target;
    GateCosting gate_set;
    DeviceMap map;
    bool states_errors = false;
    std::optional<GateSuccessTable> successes;  // reads target and gate_set above
    // The scores, coupling and parents are filled only when the target states errors and stay
    // empty otherwise.
    std::vector<double> scores;
    std::vector<std::vector<double>> coupling;
    ParentTable parents;
    MapRoutes routes;  // the compiler's own layout's
    // The candidate regions of k places, kept as they are first asked for.
    mutable std::mutex regions_guard;
    // Mutable because the tables are shared as const while this map still fills; each access holds
    // regions_guard.
    mutable std::map<std::size_t, std::shared_ptr<const std::vector<Layout>>> regions;
};

// The distinct regions of k places grown from each start, breadth first and greedily.
std::shared_ptr<const std::vector<Layout>> candidate_regions(const TargetTables& tables, std::size_t k) {
    {
        const std::lock_guard<std::mutex> lock(tables.regions_guard);
        if (auto it = tables.regions.find(k); it != tables.regions.end()) return it->second;
    }
    const DeviceMap& map = tables.map;
    std::vector<std::uint16_t> starts;
    for (std::size_t p = 0; p < map.places(); ++p) {
        if (!map.is_resonator(static_cast<std::uint16_t>(p))) starts.push_back(static_cast<std::uint16_t>(p));
    }
    // Caps the work on large devices, as two regions are grown from each start.
    if (map.places() > 256) starts = best_starts(std::move(starts), tables.scores, tables.coupling);
    LayoutsOnce once(2 * starts.size());
    for (std::uint16_t start : starts) {
        for (Layout region :
             {breadth_first_region(map, start, k), greedy_region(map, start, k, tables.scores, tables.coupling)}) {
            // A start in a connected part smaller than k yields a short region, which could not
            // hold the circuit.
            if (region.size() == k) once.offer(std::move(region));
        }
    }
    auto regions = std::make_shared<const std::vector<Layout>>(std::move(once).take());
    const std::lock_guard<std::mutex> lock(tables.regions_guard);
    // The lock is not held while the regions are built, so two threads may build the same k.
    // emplace keeps the first entry and both callers return that one.
    return tables.regions.emplace(k, std::move(regions)).first->second;
}

// Remembers one target only. A call with another target replaces the entry, while callers still
// holding the old tables keep them alive through their shared pointer. A failure caches nothing,
// so the next call tries again.
Result<std::shared_ptr<const TargetTables>> target_tables(const Target& target) {
    static std::mutex guard;
    static std::shared_ptr<const TargetTables> last;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (last && same_target_bits(last->target, target)) return last;
    }
    auto gate_set = target_gate_set(target);
    if (!gate_set) return fail(gate_set.error());
    auto built = target_device_map(target);
    if (!built) return fail(built.error().display());
    auto tables = std::make_shared<TargetTables>();
    tables->target = target;
    tables->gate_set = std::move(gate_set).value();
    tables->map = std::move(built).value();
    tables->states_errors = target_states_errors(tables->target);
    tables->routes = map_routes(tables->map);
    // Built from the members, not the locals, because it goes on reading them; they must be in
    // their final position before this line.
    tables->successes.emplace(tables->target, tables->gate_set.costs, tables->map);
    if (tables->states_errors) {
        tables->scores = place_scores(tables->target, tables->gate_set);
        tables->coupling = coupling_log_successes(tables->gate_set, tables->target, tables->map);
        tables->parents = reliable_paths(tables->map.reach, tables->coupling);
    }
    const std::lock_guard<std::mutex> lock(guard);
    last = tables;
    return std::shared_ptr<const TargetTables>(std::move(tables));
}

}  // namespace

// Takes the map from the same tables as place_on_target, so a placement is checked against the map
// it was compiled for when the target is the same.
Status check_placement(const Placement& placement, const CompactCircuit& circuit, const Target& target) {
    auto tables = target_tables(target);
    if (!tables) return fail(tables.error());
    return check_on_map(placement, circuit, target, (*tables)->map);
}

Result<Placement> place_on_target(const CompactCircuit& circuit, std::span<const std::uint32_t> measured,
                                  const Target& target, PlacementCheck check) {
    auto cached = target_tables(target);
    if (!cached) return fail(cached.error());
    const TargetTables& tables = **cached;
    const GateCosting* gate_set = &tables.gate_set;
    const DeviceMap& map = tables.map;
    // Compiled first since it is the fallback and the figure to beat. If the circuit cannot be
    // compiled even here, the call ends before any layout is tried.
    auto own = compile_native(circuit, gate_set->basis, map, tables.routes);
    if (!own) return fail(toolchain_refusal(own.error()));
    // The table's values are the direct lookups', so every score keeps its bits.
    const GateSuccessTable& successes = *tables.successes;
    const double own_log = successes.circuit_log_success(*own, measured);

    Placement out;
    out.gate_set = *gate_set;
    // The baseline's figures are copied now because own is moved from in both branches that keep
    // it.
    out.fewest_swaps_layout = own->layout;
    out.fewest_swaps_swaps = own->swaps;
    out.fewest_swaps_log_success = own_log;

    if (!tables.states_errors) {
        out.circuit = std::move(own).value();
        out.chosen = "the target states no errors: the compiler's own layout, the fewest swaps";
        out.log_success = own_log;
        out.layouts_compared = 1;
        if (check == PlacementCheck::now) {
            if (auto checked = check_on_map(out, circuit, target, map); !checked) return fail(checked.error());
        }
        return out;
    }

    const std::size_t k = circuit.n_qubits;
    const std::shared_ptr<const std::vector<Layout>> regions = candidate_regions(tables, k);
    const std::vector<std::uint32_t> order = interaction_order(circuit);
    LayoutsOnce once(2 * regions->size());
    for (const Layout& region : *regions) {
        // Each region is tried twice, once as grown with qubit j on its j-th place and once by
        // interaction.
        once.offer(region);
        Layout by_interaction(k);
        // The j-th qubit in interaction order takes the j-th place grown: order 2, 0, 1 on region
        // 5, 6, 7 puts qubit 2 on 5, 0 on 6 and 1 on 7, so the layout reads 6, 7, 5.
        for (std::size_t j = 0; j < k; ++j) by_interaction[order[j]] = region[j];
        once.offer(std::move(by_interaction));
    }
    const std::vector<Layout> layouts = std::move(once).take();
    // One more for the compiler's own layout, which is not in the list.
    const std::uint64_t compared = layouts.size() + 1;

    const ParentTable& parents = tables.parents;
    // Only a layout above the compiler's own is taken, so none below it need be finished.
    const double to_beat = own_log + 1e-12;
    const ScoringContext scoring{&tables.target, &gate_set->costs, measured, to_beat, &successes};
    auto best = compile_for_layouts(circuit, gate_set->basis, map, layouts, parents, scoring);
    if (!best) return fail(best.error().display());

    const std::string counted = std::to_string(compared);
    // The result may be empty, so it is tested before its score is read.
    if (*best && (*best)->score > to_beat) {
        // Scores are logs and are turned back into probabilities for the text: -0.105361 reads as
        // 0.900000.
        out.chosen = "noise-aware: of " + counted + " layouts and their routes, the highest expected success (" +
                     six_digits(portable_exp((*best)->score)) + ", against " + six_digits(portable_exp(own_log)) +
                     " for the fewest swaps)";
        out.log_success = (*best)->score;
        out.circuit = std::move((*best)->circuit);
    } else {
        out.chosen = "of " + counted +
                     " layouts and their routes, none more likely to succeed than the compiler's own, the fewest swaps";
        out.log_success = own_log;
        out.circuit = std::move(own).value();
    }
    out.layouts_compared = compared;
    // Runs last, on whichever circuit was chosen, so a failed check returns an error and no
    // placement.
    if (check == PlacementCheck::now) {
        if (auto checked = check_on_map(out, circuit, target, map); !checked) return fail(checked.error());
    }
    return out;
}

// The JSON type keeps its keys in the order they are set, so the order of these lines is the order
// of the report.
Json write_placement(const Placement& placement) {
    const NativeCircuit& c = placement.circuit;
    Json out = Json::object();
    out["basis"] = std::string(native_basis_name(placement.gate_set.basis));
    out["exact"] = placement.gate_set.exact;
    out["layout"] = c.layout;
    out["final_layout"] = c.final_layout;
    out["swaps"] = c.swaps;
    out["native_gates"] = static_cast<std::uint64_t>(c.gates.size());
    std::uint64_t pairs = 0, moves = 0;
    for (const NativeGate& g : c.gates) {
        // Move is a pair gate too, so moves are included in two_qubit_gates as well as counted
        // apart.
        pairs += native_gate_is_pair(g.kind);
        moves += g.kind == NativeGateKind::Move;
    }
    out["two_qubit_gates"] = pairs;
    out["expected_success"] = run::json_number(portable_exp(placement.log_success));
    Json fewest = Json::object();
    fewest["layout"] = placement.fewest_swaps_layout;
    fewest["swaps"] = placement.fewest_swaps_swaps;
    fewest["expected_success"] = run::json_number(portable_exp(placement.fewest_swaps_log_success));
    out["fewest_swaps"] = std::move(fewest);
    out["layouts_compared"] = placement.layouts_compared;
    out["chosen"] = placement.chosen;
    out["expected_success_is"] =
        "the product of each gate's success (one less its reported error, or where none is reported its relaxation "
        "over its duration) and each measured qubit's readout success (one less the mean of its assignment errors); "
        "idling is in the noise model, not in this figure";
    out["checked"] =
        "the compiled program's final state equals the circuit's, each logical qubit on the physical qubit it ends "
        "on, by the bit-exact simulator";
    out["notes"] = placement.gate_set.notes;
    const auto move = std::find_if(placement.gate_set.costs.begin(), placement.gate_set.costs.end(),
                                   [](const GateCost& cost) { return cost.gate == "move"; });
    // The number of moves is reported only if the gate set has a move cost whose costed_as is set,
    // even when the count is zero.
    if (move != placement.gate_set.costs.end() && move->costed_as) out["moves"] = moves;
    return out;
}

}  // namespace vop::targets
