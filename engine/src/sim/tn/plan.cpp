/*
 * Prices a list of pairwise contractions and, given a size limit, chooses indices to slice until
 * every node fits or no candidate is left. tn_evaluate_plan runs slice_greedily first, sets the
 * chosen dimensions to 1, then replays the steps to add up costs and find the largest tensor. Both
 * replays number the input tensors first and then one node per step, so a step may name only nodes
 * made before it.
 */
#include "sim/tn/plan.hpp"

#include <algorithm>
#include <stdexcept>

namespace vop::tn {

namespace {

bool is_open(std::span<const std::uint32_t> open, std::uint32_t id) {
    return std::find(open.begin(), open.end(), id) != open.end();
}

std::vector<IndexList> node_lists(const PlanContext& c, std::span<const Step> steps, std::vector<IndexList>* touched) {
    std::vector<IndexList> nodes(c.tensors.begin(), c.tensors.end());
    for (const Step& s : steps) {
        if (s.first >= nodes.size() || s.second >= nodes.size()) throw std::logic_error("a step on made nodes");
        // One entry per step, so positions in `touched` are step numbers.
        if (touched) touched->push_back(tn_index_union(nodes[s.first], nodes[s.second]));
        nodes.push_back(tn_pair_indices(nodes[s.first], nodes[s.second], c.open));
    }
    return nodes;
}

std::vector<std::uint32_t> slice_greedily(const PlanContext& c, std::span<const Step> steps, double limit) {
    std::vector<IndexList> touched;
    const std::vector<IndexList> nodes = node_lists(c, steps, &touched);
    const std::size_t ids = c.dims.size();
    std::vector<std::vector<std::size_t>> steps_of(ids), nodes_of(ids);
    // j holds the cost of each step and k the size of each node, both for one slice under the
    // choices made so far.
    std::vector<double> j(touched.size()), k(nodes.size());
    for (std::size_t s = 0; s < touched.size(); ++s) {
        j[s] = tn_index_size(touched[s], c.dims);
        for (std::uint32_t i : touched[s]) steps_of.at(i).push_back(s);
    }
    for (std::size_t v = 0; v < nodes.size(); ++v) {
        k[v] = tn_index_size(nodes[v], c.dims);
        for (std::uint32_t i : nodes[v]) nodes_of.at(i).push_back(v);
    }
    std::vector<bool> marked(ids, false);
    std::vector<std::uint32_t> sliced;
    double m = 1.0;
    for (;;) {
        double largest = 0.0;
        for (double size : k)
            if (size > largest) largest = size;
        if (limit >= largest) break;
        double w = 0.0;
        for (double cost : j) w += cost;
        std::vector<std::uint32_t> candidates;
        for (std::size_t v = 0; v < nodes.size(); ++v) {
            if (!(k[v] > limit)) continue;
            // Only indices on oversized nodes can help. A dimension below 2 would shrink nothing,
            // and an open index must stay.
            for (std::uint32_t i : nodes[v])
                if (!marked[i] && !is_open(c.open, i) && c.dims[i] >= 2) candidates.push_back(i);
        }
        // Sorting makes the strict comparison below settle ties in favour of the lowest id.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        // Gives up with the limit still exceeded; largest_tensor then shows it.
        if (candidates.empty()) break;
        std::uint32_t best = candidates[0];
        double best_score = 0.0;
        for (std::size_t n = 0; n < candidates.size(); ++n) {
            const std::uint32_t cand = candidates[n];
            const double d = static_cast<double>(c.dims[cand]);
            double e = 0.0;
            for (std::size_t s : steps_of[cand]) e += j[s];
            // The total over all slices if this index were cut. With w = 100, e = 80, d = 2 and m
            // = 1, one slice falls to 60 and the total becomes 120.
            const double score = ((w - (1.0 - 1.0 / d) * e) * m) * d;
            if (n == 0 || score < best_score) {
                best = cand;
                best_score = score;
            }
        }
        const double d = static_cast<double>(c.dims[best]);
        for (std::size_t s : steps_of[best]) j[s] /= d;
        for (std::size_t v : nodes_of[best]) k[v] /= d;
        marked[best] = true;
        sliced.push_back(best);
        m *= d;
    }
    return sliced;
}

}  // namespace

ContractionPlan tn_evaluate_plan(const PlanContext& context, std::span<const Step> steps) {
    ContractionPlan plan;
    plan.steps.assign(steps.begin(), steps.end());
    if (context.settings.size_limit) plan.sliced = slice_greedily(context, steps, *context.settings.size_limit);
    std::vector<std::uint64_t> cut(context.dims.begin(), context.dims.end());
    for (std::uint32_t i : plan.sliced) cut.at(i) = 1;
    std::vector<IndexList> nodes(context.tensors.begin(), context.tensors.end());
    for (const IndexList& t : nodes) plan.largest_tensor = std::max(plan.largest_tensor, tn_index_size(t, cut));
    for (const Step& s : steps) {
        if (s.first >= nodes.size() || s.second >= nodes.size()) throw std::logic_error("a step on made nodes");
        plan.multiply_adds += tn_index_size(tn_index_union(nodes[s.first], nodes[s.second]), cut);
        nodes.push_back(tn_pair_indices(nodes[s.first], nodes[s.second], context.open));
        plan.largest_tensor = std::max(plan.largest_tensor, tn_index_size(nodes.back(), cut));
    }
    // Uses the uncut dimensions, since `cut` holds 1 for these indices.
    for (std::uint32_t i : plan.sliced) plan.slices *= static_cast<double>(context.dims[i]);
    return plan;
}

}  // namespace vop::tn
