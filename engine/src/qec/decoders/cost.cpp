/*
 * Prices a correction as the weight of its distinct edges less the credit for correlated
 * mechanisms lying wholly inside it. correction_cost gathers the mechanisms that would save
 * something, sorts them by gain and passes a short list to the exact search, a longer one to a
 * greedy pass. In both, no edge may be credited twice.
 */
#include "qec/decoders/cost.hpp"

#include <algorithm>
#include <set>

namespace vop::qec {

namespace {

std::int64_t cost_weight_of(const MatchingGraph& graph, const Edge& e) {
    if (e.first >= graph.adjacency.size()) return 0;
    for (const GraphEdge& g : graph.adjacency[e.first]) {
        if (g.neighbour == e.second) return g.weight;
    }
    return 0;
}

bool shares_edge(const std::vector<Edge>& edges, const std::set<Edge>& taken) {
    for (const Edge& e : edges) {
        if (taken.count(e) != 0) return true;
    }
    return false;
}

// Depth-first search that takes or skips each candidate in turn. `taken` holds the edges of the
// current branch and is restored on the way back.
struct CreditSearch {
    const std::vector<CreditCandidate>& candidates;
    std::vector<std::int64_t> rest;  // the gains from each position on
    std::set<Edge> taken;
    std::int64_t best = 0;

    void from(std::size_t i, std::int64_t gained) {
        if (gained > best) best = gained;
        // Stops when even all remaining gains could not beat the best, which holds only for
        // non-negative gains. For gains 5, 4, 3 with the first two overlapping, `rest` is 12, 7,
        // 3, 0; once 5 + 3 = 8 is found, skipping the 5 leaves at most 7 and is cut.
        if (i == candidates.size() || best >= gained + rest[i]) return;
        const CreditCandidate& c = candidates[i];
        if (!shares_edge(c.edges, taken)) {
            for (const Edge& e : c.edges) taken.insert(e);
            from(i + 1, gained + c.gain);
            // Erasing undoes exactly the insertion, because the candidate shared no edge with
            // `taken`.
            for (const Edge& e : c.edges) taken.erase(e);
        }
        from(i + 1, gained);
    }
};

}  // namespace

std::int64_t best_disjoint_credit(const std::vector<CreditCandidate>& candidates) {
    CreditSearch search{candidates, std::vector<std::int64_t>(candidates.size() + 1, 0), {}, 0};
    for (std::size_t i = candidates.size(); i-- > 0;) search.rest[i] = search.rest[i + 1] + candidates[i].gain;
    search.from(0, 0);
    return search.best;
}

std::int64_t correction_cost(const CorrelatedDecoder& decoder, const std::vector<Edge>& edges) {
    const std::set<Edge> distinct(edges.begin(), edges.end());
    std::int64_t base = 0;
    for (const Edge& e : distinct) base += cost_weight_of(decoder.graph, e);
    std::vector<CreditCandidate> candidates;
    std::set<std::uint64_t> met;
    for (const Edge& e : distinct) {
        const auto listed = decoder.edge_mechanisms.find(e);
        if (listed == decoder.edge_mechanisms.end()) continue;
        for (std::uint64_t index : listed->second) {
            // A mechanism is listed under each of its edges, so without this it would become a
            // candidate several times.
            if (!met.insert(index).second) continue;
            const CorrelatedMechanism& m = decoder.mechanisms[index];
            std::int64_t sum = 0;
            bool inside = true;
            for (const Edge& f : m.edges) {
                if (distinct.count(f) == 0) {
                    inside = false;
                    break;
                }
                sum += cost_weight_of(decoder.graph, f);
            }
            if (!inside) continue;
            // Edges weighing 40 and 50 under a mechanism of 60 gain 30, which brings their price
            // from 90 down to 60.
            const std::int64_t gain = sum - m.weight;
            if (gain >= 1) candidates.push_back({gain, m.edges});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const CreditCandidate& a, const CreditCandidate& b) {
        if (a.gain != b.gain) return a.gain > b.gain;
        return a.edges > b.edges;
    });
    std::int64_t credit = 0;
    // Greedy can fall short: gains of 5 on {a, b}, 4 on {a, c} and 4 on {b, d} give 5 where the
    // best is 8. The exact search can double its branches with each candidate, hence the limit.
    if (candidates.size() > exact_credit_limit) {
        std::set<Edge> taken;
        for (const CreditCandidate& c : candidates) {
            if (shares_edge(c.edges, taken)) continue;
            taken.insert(c.edges.begin(), c.edges.end());
            credit += c.gain;
        }
    } else {
        credit = best_disjoint_credit(candidates);
    }
    return base - credit;
}

}  // namespace vop::qec
