/*
 * Decodes a shot by matching, lowering the weights of edges that the first correction makes more
 * likely, and matching again. The new weights go into a copy of the graph, so the decoder stays
 * unchanged between shots. The result starts out as the first correction, which is returned as it
 * stands when no weight would drop.
 */
#include "qec/decoders/correlated.hpp"

#include <algorithm>
#include <cmath>

#include "qec/decoders/cost.hpp"
#include "qec/match/decode.hpp"

namespace vop::qec {

namespace {

const GraphEdge* entry(const MatchingGraph& graph, std::uint32_t u, std::uint32_t v) {
    if (u >= graph.adjacency.size()) return nullptr;
    for (const GraphEdge& e : graph.adjacency[u]) {
        if (e.neighbour == v) return &e;
    }
    return nullptr;
}

}  // namespace

GraphResult<CorrelatedShot> decode_correlated(const CorrelatedDecoder& decoder, const std::vector<std::uint32_t>& fired) {
    auto first = decode_matching(decoder.graph, fired);
    if (!first) return std::move(first).take_error();
    CorrelatedShot out;
    out.predicted = out.first_pass = first->observables;
    std::map<Edge, std::int64_t> reweight;
    for (const Edge& e : first->edges) {
        const auto partners = decoder.edge_partners.find(e);
        const auto probability = decoder.edge_probability.find(e);
        if (partners == decoder.edge_partners.end() || probability == decoder.edge_probability.end()) continue;
        const double pe = probability->second;
        if (!(pe > 0.0)) continue;
        for (const EdgePartner& partner : partners->second) {
            // The chance that the mechanism occurred, given that the edge flipped: 0.01 out of
            // 0.02 gives 0.5. The cap is needed because two mechanisms of 0.6 combine to 0.48, and
            // 0.6 / 0.48 exceeds 1.
            double r = std::min(partner.probability / pe, 1.0);
            if (std::isnan(r)) r = 1.0;
            const std::int64_t w = edge_weight(r);
            for (const Edge& k : partner.others) {
                // Starting at the maximum lets the first weight in; when several partners name the
                // same edge, the smallest weight wins.
                const auto [at, fresh] = reweight.try_emplace(k, INT64_MAX);
                at->second = std::min(at->second, w);
            }
        }
    }
    for (auto it = reweight.begin(); it != reweight.end();) {
        const GraphEdge* current = entry(decoder.graph, it->first.first, it->first.second);
        // Only strict reductions of edges present in the graph survive, so `reweighted` counts
        // real changes.
        if (current == nullptr || !(it->second < current->weight)) {
            it = reweight.erase(it);
        } else {
            ++it;
        }
    }
    if (reweight.empty()) return out;
    MatchingGraph second = decoder.graph;
    for (std::uint32_t u = 0; u < second.adjacency.size(); ++u) {
        for (GraphEdge& e : second.adjacency[u]) {
            // The ordered key gives an edge the same new weight in either end's list.
            const auto found = reweight.find(Edge{std::min(u, e.neighbour), std::max(u, e.neighbour)});
            if (found != reweight.end()) e.weight = std::min(e.weight, found->second);
        }
    }
    // Has to follow the weight changes and precede the matching, or the copy would keep boundary
    // distances from the old weights.
    boundary_distances(second);
    auto again = decode_matching(second, fired);
    if (!again) return std::move(again).take_error();
    const std::int64_t cost1 = correction_cost(decoder, first->edges);
    const std::int64_t cost2 = correction_cost(decoder, again->edges);
    out.reweighted = reweight.size();
    out.cost = std::make_pair(cost1, cost2);
    if (cost2 < cost1) {
        out.predicted = again->observables;
        out.second_taken = true;
    }
    return out;
}

}  // namespace vop::qec
