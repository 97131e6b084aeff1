/*
 * Turns the fired detectors of one shot into a minimum-cost perfect matching problem and reads the
 * correction back from the answer. Node i is fired[i] and node k + i is its twin, its own copy of
 * the boundary. One bounded search per fired detector prices the pairs with later ones, and the
 * predecessors it leaves are kept so that chosen pairs can be walked back into graph edges.
 */
#include "qec/match/decode.hpp"

#include <algorithm>
#include <set>

#include "qec/match/blossom.hpp"

namespace vop::qec {

namespace {

enum class Kind { Pair, Boundary, Twin };

struct ProblemEdge {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::int64_t cost = 0;
    Kind kind = Kind::Twin;
    std::uint64_t observables = 0;
};

using Edge = std::pair<std::uint32_t, std::uint32_t>;

void match_decode_toggle(std::set<Edge>& set, std::uint32_t u, std::uint32_t v) {
    const Edge e{std::min(u, v), std::max(u, v)};
    // Keeps the edges modulo two: one that two paths share goes in with the first and out with the
    // second.
    if (!set.erase(e)) set.insert(e);
}

}  // namespace

GraphResult<MatchingCorrection> decode_matching(const MatchingGraph& graph, const std::vector<std::uint32_t>& fired) {
    const std::size_t k = fired.size();
    if (k == 0) return MatchingCorrection{};
    const std::vector<PathRecord>& bd = graph.boundary_distance;
    std::vector<ProblemEdge> edges;
    std::vector<std::vector<std::uint32_t>> predecessors(k);
    for (std::size_t i = 0; i < k; ++i) {
        const PathRecord& from = bd[fired[i]];
        if (i + 1 < k) {
            std::vector<PathTarget> targets;
            for (std::size_t j = i + 1; j < k; ++j) {
                const PathRecord& to = bd[fired[j]];
                targets.push_back({fired[j], from.reached && to.reached ? from.distance + to.distance : INT64_MAX});
            }
            ShortestPaths paths = shortest_paths(graph, fired[i], targets);
            for (std::size_t j = i + 1; j < k; ++j) {
                const PathRecord& r = paths.records[fired[j]];
                const PathRecord& to = bd[fired[j]];
                if (!r.reached) continue;
                // Sending both ends to the boundary costs no more, and the free edge between their
                // twins completes that matching. With boundary distances 4 and 5, a path of 9 is
                // dropped and one of 8 kept. The test also discards distances that the bounded
                // search left unfinished.
                if (from.reached && to.reached && r.distance >= from.distance + to.distance) continue;
                edges.push_back({i, j, r.distance, Kind::Pair, r.observables});
            }
            predecessors[i] = std::move(paths.predecessors);
        }
        if (from.reached) edges.push_back({i, k + i, from.distance, Kind::Boundary, from.observables});
        for (std::size_t j = i + 1; j < k; ++j) edges.push_back({k + i, k + j, 0, Kind::Twin, 0});
    }
    std::int64_t largest = 0;
    for (const ProblemEdge& e : edges) largest = std::max(largest, e.cost);
    std::vector<WeightedEdge> weighted;
    weighted.reserve(edges.size());
    // The matcher maximizes, so costs are turned over: 0, 3 and 10 become 11, 8 and 1. A perfect
    // matching has k edges, so the largest weight means the least cost.
    for (const ProblemEdge& e : edges) weighted.push_back({e.a, e.b, largest + 1 - e.cost});
    const auto partners = min_weight_perfect_matching(2 * k, weighted);
    for (const auto& p : partners) {
        if (!p) return GraphError{GraphError::Kind::Unmatchable, 0};
    }
    MatchingCorrection out;
    std::set<Edge> used;
    const std::uint32_t boundary = graph.detector_count;
    for (const ProblemEdge& e : edges) {
        if (*partners[e.a] != e.b) continue;
        out.observables ^= e.observables;
        if (e.kind == Kind::Pair) {
            const std::uint32_t start = fired[e.a];
            // The search started at fired[e.a], so its predecessors lead back there from the other
            // end.
            for (std::uint32_t at = fired[e.b]; at != start;) {
                const std::uint32_t before = predecessors[e.a][at];
                match_decode_toggle(used, before, at);
                at = before;
            }
        } else if (e.kind == Kind::Boundary) {
            for (std::uint32_t at = fired[e.a]; at != boundary;) {
                const std::uint32_t before = graph.boundary_predecessor[at];
                match_decode_toggle(used, before, at);
                at = before;
            }
        }
    }
    out.edges.assign(used.begin(), used.end());
    return out;
}

}  // namespace vop::qec
