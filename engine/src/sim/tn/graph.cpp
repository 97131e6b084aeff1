/*
 * Supplies the steps of multilevel partitioning on a weighted graph. Coarsening pairs nodes and
 * sums their weights and edges, so a partition of the coarse graph has the same side weight and
 * cut when carried back to the fine one. Refinement then moves single nodes between the sides,
 * using running gains instead of recounting the cut. Both rely on each edge being listed at both
 * of its ends.
 */
#include "sim/tn/graph.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "sim/tn/index_lists.hpp"

namespace vop::tn {

namespace {

// Marks a node without a partner or coarse id, and in tn_refine the absence of a possible move.
constexpr std::uint64_t unmatched = std::numeric_limits<std::uint64_t>::max();

void check_node(const TnGraph& graph, std::uint64_t u) {
    if (u >= graph.weights.size()) throw std::logic_error("a graph node");
}

}  // namespace

void tn_merge_adjacency(std::vector<std::vector<TnEdge>>& lists) {
    for (std::vector<TnEdge>& list : lists) {
        // Stability fixes the order in which parallel edges are summed, and so their rounding.
        // Entries (3, 1.0), (1, 2.0), (3, 0.5) become (1, 2.0), (3, 1.5).
        std::stable_sort(list.begin(), list.end(),
                         [](const TnEdge& a, const TnEdge& b) { return a.neighbour < b.neighbour; });
        std::vector<TnEdge> merged;
        for (const TnEdge& e : list) {
            if (!merged.empty() && merged.back().neighbour == e.neighbour)
                merged.back().weight += e.weight;
            else
                merged.push_back(e);
        }
        list = std::move(merged);
    }
}

std::pair<TnGraph, std::vector<std::uint64_t>> tn_coarsen(const TnGraph& graph, const TnPartition* partition,
                                                          std::uint64_t& state) {
    const std::uint64_t n = graph.weights.size();
    if (graph.adjacency.size() != n || (partition && partition->size() != n)) throw std::logic_error("a whole graph");
    std::vector<std::uint64_t> order(n);
    for (std::uint64_t i = 0; i < n; ++i) order[i] = i;
    // A Fisher-Yates shuffle from the last position down to 1; with zero or one node it draws
    // nothing.
    for (std::uint64_t i = n; i-- > 1;) std::swap(order[i], order[tn_rng_below(state, i + 1)]);
    std::vector<std::uint64_t> partner(n, unmatched);
    for (std::uint64_t v : order) {
        if (partner[v] != unmatched) continue;
        bool found = false;
        TnEdge pick;
        for (const TnEdge& e : graph.adjacency[v]) {
            check_node(graph, e.neighbour);
            if (e.neighbour == v || partner[e.neighbour] != unmatched) continue;
            if (partition && (*partition)[e.neighbour] != (*partition)[v]) continue;
            // Strictly greater, so among equal weights the first entry wins, which is the lowest
            // neighbour in a merged list.
            if (!found || e.weight > pick.weight) {
                found = true;
                pick = e;
            }
        }
        // A node with no free neighbour becomes its own partner and passes to the coarse graph
        // alone.
        partner[v] = found ? pick.neighbour : v;
        if (found) partner[pick.neighbour] = v;
    }
    std::vector<std::uint64_t> map(n, unmatched);
    TnGraph coarse;
    for (std::uint64_t v = 0; v < n; ++v) {
        if (map[v] != unmatched) continue;
        // Ids follow the smallest fine node of each pair, not the shuffled order. If 0 pairs with
        // 2 while 1 and 3 stay alone, the map is 0, 1, 0, 2.
        map[v] = map[partner[v]] = coarse.weights.size();
        coarse.weights.push_back(partner[v] == v ? graph.weights[v] : graph.weights[v] + graph.weights[partner[v]]);
    }
    coarse.adjacency.resize(coarse.weights.size());
    // An edge inside a pair disappears, which keeps self entries out. Edges from a pair to the
    // same coarse node become parallel and are summed by the merge.
    for (std::uint64_t v = 0; v < n; ++v)
        for (const TnEdge& e : graph.adjacency[v])
            if (map[v] != map[e.neighbour]) coarse.adjacency[map[v]].push_back({map[e.neighbour], e.weight});
    tn_merge_adjacency(coarse.adjacency);
    return {std::move(coarse), std::move(map)};
}

double tn_side_weight(const TnGraph& graph, const TnPartition& partition) {
    double w = 0.0;
    for (std::size_t v = 0; v < partition.size(); ++v)
        if (partition[v] == 1) w += graph.weights.at(v);
    return w;
}

double tn_cut_weight(const TnGraph& graph, const TnPartition& partition) {
    double cut = 0.0;
    // Each edge is listed at both ends; the test v < neighbour counts it once.
    for (std::uint64_t v = 0; v < graph.adjacency.size(); ++v)
        for (const TnEdge& e : graph.adjacency[v])
            if (v < e.neighbour && partition.at(v) != partition.at(e.neighbour)) cut += e.weight;
    return cut;
}

void tn_refine(const TnGraph& graph, TnPartition& partition, double lo, double hi, std::uint64_t passes) {
    const std::uint64_t n = graph.weights.size();
    if (graph.adjacency.size() != n || partition.size() != n) throw std::logic_error("a whole graph");
    for (std::uint64_t pass = 0; pass < passes; ++pass) {
        std::vector<bool> locked(n, false);
        // Moves are tried on a copy, so `partition` changes only when the pass ends with something
        // better.
        TnPartition current = partition;
        double side_weight = tn_side_weight(graph, current);
        double cut = tn_cut_weight(graph, current);
        TnPartition best = current;
        double best_cut = cut;
        // A node's gain is the drop in the cut if it changes sides: edges across count plus, edges
        // within count minus. With 3 across and 1 within, the gain is 2.
        std::vector<double> gain(n, 0.0);
        for (std::uint64_t v = 0; v < n; ++v)
            for (const TnEdge& e : graph.adjacency[v]) {
                check_node(graph, e.neighbour);
                gain[v] += current[e.neighbour] != current[v] ? e.weight : -e.weight;
            }
        // Each node moves at most once per pass. The best move is made even when its gain is
        // negative, so a pass can climb out of a local minimum; `best` remembers the lowest cut on
        // the way.
        for (std::uint64_t move = 0; move < n; ++move) {
            std::uint64_t pick = unmatched;
            double pick_weight = 0.0;
            for (std::uint64_t v = 0; v < n; ++v) {
                if (locked[v]) continue;
                const double moved = current[v] == 1 ? side_weight - graph.weights[v] : side_weight + graph.weights[v];
                // `moved` is the side-1 weight after the move. A node skipped here stays unlocked
                // and may fit after later moves. A partition that starts outside the bounds can
                // only change by a move that lands inside them.
                if (!(lo <= moved && moved <= hi)) continue;
                if (pick == unmatched || gain[v] > gain[pick]) {
                    pick = v;
                    pick_weight = moved;
                }
            }
            if (pick == unmatched) break;
            locked[pick] = true;
            current[pick] = current[pick] == 1 ? 0 : 1;
            side_weight = pick_weight;
            cut -= gain[pick];
            // All of the node's edges swap between across and within, so its gain changes sign.
            gain[pick] = -gain[pick];
            // An edge that now crosses goes from -w to +w in the neighbour's gain, a change of 2w;
            // one that no longer crosses changes by the same amount downwards.
            for (const TnEdge& e : graph.adjacency[pick])
                gain[e.neighbour] += current[e.neighbour] != current[pick] ? 2.0 * e.weight : -(2.0 * e.weight);
            // The margin keeps rounding drift in the running cut from passing as an improvement.
            if (best_cut - 1e-9 > cut) {
                best = current;
                best_cut = cut;
            }
        }
        if (best == partition) return;
        partition = std::move(best);
    }
}

}  // namespace vop::tn
