/*
 * Merges error mechanisms into a weighted graph and searches it with Dijkstra's algorithm.
 * Building gathers the parts by node pair, combines their probabilities, turns each result into an
 * integer weight, and ends with one search outward from the boundary whose distances and
 * predecessors stay in the graph. The decoder's searches start at a detector and take their bounds
 * from those distances. Weights come out at zero or above, which the search relies on.
 */
#include "qec/match/graph.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <queue>
#include <tuple>

#include "core/portable_math.hpp"

namespace vop::qec {

std::string GraphError::debug_text() const {
    if (kind == Kind::Hyperedge) return "Hyperedge(" + std::to_string(count) + ")";
    return "Unmatchable";
}

// Likelier edges are shorter: 0.25 gives 16384 ln 3, rounded to 18000, and anything from 0.5 up
// gives 0 instead of a negative weight. A NaN input passes the first test and ends as 0 too.
std::int64_t edge_weight(double probability) {
    if (probability >= 0.5) return 0;
    const double x = 16384.0 * portable_log((1.0 - probability) / probability);
    const double r = std::round(x);
    if (std::isnan(r)) return 0;
    // 2^63 is exact as a double while INT64_MAX is not, and casting a double outside the range is
    // undefined, so the limits are tested before the cast.
    if (r >= 9223372036854775808.0) return INT64_MAX;
    if (r <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(r);
}

GraphResult<MatchingGraph> build_matching_graph(const detector::DetectorErrorModel& model) {
    const std::uint32_t D = model.detectors;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<double, std::uint64_t>> edges;
    double q0 = 0.0;
    for (const detector::ErrorMechanism& mechanism : model.mechanisms) {
        const double p = mechanism.probability;
        for (const detector::MechanismPart& part : mechanism.parts) {
            // Checked before the zero-probability skip, so a part with three detectors is refused
            // even in a mechanism that cannot happen.
            if (part.detectors.size() >= 3) return GraphError{GraphError::Kind::Hyperedge, part.detectors.size()};
        }
        if (p == 0.0) continue;
        for (const detector::MechanismPart& part : mechanism.parts) {
            if (part.detectors.empty()) {
                // The chance that an odd number of these undetected flips happen, taking them as
                // independent.
                if (part.observables != 0) q0 = q0 + p - 2 * q0 * p;
                continue;
            }
            std::pair<std::uint32_t, std::uint32_t> key{part.detectors[0], D};
            if (part.detectors.size() == 2) {
                key = {std::min(part.detectors[0], part.detectors[1]), std::max(part.detectors[0], part.detectors[1])};
            }
            const auto it = edges.find(key);
            if (it == edges.end()) {
                edges.emplace(key, std::make_pair(p, part.observables));
            } else if (it->second.second == part.observables) {
                const double q = it->second.first;
                // Either mechanism alone flips the edge and both together cancel: 0.1 and 0.2 give
                // 0.3 - 0.04 = 0.26.
                it->second.first = q + p - 2 * q * p;
            } else if (p > it->second.first) {
                // An edge holds a single mask, so when masks differ the more probable entry
                // replaces the other whole; on a tie the earlier one stays.
                it->second = {p, part.observables};
            }
        }
    }
    MatchingGraph graph;
    graph.adjacency.resize(std::size_t{D} + 1);
    // The map runs in key order, so a node first receives its lower neighbours and then its higher
    // ones, which leaves each list ascending.
    for (const auto& [key, value] : edges) {
        const std::int64_t w = edge_weight(value.first);
        graph.adjacency[key.first].push_back({w, key.second, value.second});
        graph.adjacency[key.second].push_back({w, key.first, value.second});
    }
    graph.detector_count = D;
    graph.undetectable_probability = q0;
    boundary_distances(graph);
    return graph;
}

ShortestPaths shortest_paths(const MatchingGraph& graph, std::uint32_t source,
                             const std::optional<std::vector<PathTarget>>& targets) {
    const std::size_t count = graph.adjacency.size();
    const std::uint32_t boundary = graph.detector_count;
    ShortestPaths out{std::vector<PathRecord>(count), std::vector<std::uint32_t>(count, no_node)};
    std::vector<bool> settled(count, false);
    // The targets by bound, largest first, and each node's target: the bound in force is the
    // largest among the targets not yet settled, found by walking past the settled ones.
    const std::vector<PathTarget>& given = targets ? *targets : std::vector<PathTarget>{};
    std::vector<std::uint32_t> by_bound(given.size());
    std::vector<std::uint32_t> target_of(targets ? count : 0, no_node);
    std::vector<bool> reached_target(given.size(), false);
    for (std::uint32_t i = 0; i < given.size(); ++i) {
        by_bound[i] = i;
        if (target_of[given[i].node] == no_node) target_of[given[i].node] = i;
    }
    std::stable_sort(by_bound.begin(), by_bound.end(),
                     [&given](std::uint32_t a, std::uint32_t b) { return given[a].bound > given[b].bound; });
    std::size_t top = 0;
    std::size_t left = given.size();
    // Without targets nothing is cut off; with an empty target list the first pop already meets
    // the bound and ends the search.
    std::int64_t bound = !targets ? INT64_MAX : given.empty() ? INT64_MIN : given[by_bound[0]].bound;
    using Entry = std::tuple<std::int64_t, std::uint32_t, std::uint64_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    out.records[source] = {true, 0, 0};
    queue.emplace(0, source, 0);
    while (!queue.empty()) {
        const auto [distance, at, observables] = queue.top();
        queue.pop();
        // Improved distances are queued again rather than updated in place, so older entries for a
        // settled node surface later and are dropped here.
        if (settled[at]) continue;
        // Pops come in ascending distance, so no unsettled target can still come in below its
        // bound. Nodes left unsettled may keep a record with a distance that is not final; callers
        // must compare it with the bound.
        if (targets && distance >= bound) break;
        settled[at] = true;
        if (targets && target_of[at] != no_node) {
            reached_target[target_of[at]] = true;
            if (--left == 0) break;
            while (reached_target[by_bound[top]]) ++top;
            bound = given[by_bound[top]].bound;
        }
        // The boundary may end a path but not carry one onward, unless the search began there.
        if (at == boundary && at != source) continue;
        for (const GraphEdge& e : graph.adjacency[at]) {
            if (targets && e.neighbour == boundary) continue;
            if (settled[e.neighbour]) continue;
            const std::int64_t d = distance + e.weight;
            PathRecord& record = out.records[e.neighbour];
            if (!record.reached || d < record.distance) {
                record = {true, d, observables ^ e.observables};
                out.predecessors[e.neighbour] = at;
                queue.emplace(d, e.neighbour, record.observables);
            }
        }
    }
    return out;
}

void boundary_distances(MatchingGraph& graph) {
    ShortestPaths paths = shortest_paths(graph, graph.detector_count);
    // The boundary is the last node, so this leaves one distance per detector. The predecessors
    // keep their entry for it, and each reached detector's entry is the next step towards the
    // boundary.
    paths.records.pop_back();
    graph.boundary_distance = std::move(paths.records);
    graph.boundary_predecessor = std::move(paths.predecessors);
}

}  // namespace vop::qec
