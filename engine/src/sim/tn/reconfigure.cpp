/*
 * Improves a finished plan by rebuilding small subtrees, and keeps a short ranked pool of plans.
 * tn_reconfigure turns the steps into a tree, passes its internal nodes to improve_at from the
 * root downwards, then writes the tree back as steps and prices them with tn_evaluate_plan. Slices
 * stay fixed while a tree is being improved but are chosen again at pricing, so a round is
 * accepted on the new total and not on the local gains.
 */
#include "sim/tn/reconfigure.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <stdexcept>

namespace vop::tn {

namespace {

// Marks a tensor node's missing children, and in `renamed` a node that has no new id yet.
constexpr std::uint64_t leaf = std::numeric_limits<std::uint64_t>::max();

struct Node {
    std::uint64_t left = leaf, right = leaf;
    IndexList list;

    bool internal() const { return left != leaf; }
};

struct Round {
    const PlanContext& c;
    std::vector<std::uint64_t> dims;  // sliced indices at 1
    std::vector<Node> tree;

    // Valid only for internal nodes, since it reads both children.
    double own_cost(const Node& node) const {
        return tn_index_size(tn_index_union(tree[node.left].list, tree[node.right].list), dims);
    }
};

// Indexed by bit mask over the frontier. Single-bit masks keep cost 0, because the work below a
// frontier node is the same in any order.
struct Tables {
    std::vector<IndexList> lists;
    std::vector<double> costs;
    std::vector<std::uint64_t> splits;
};

// Turns the chosen splits into tree nodes, children first. The top node is overwritten in place so
// that its parent's link stays valid; the others are appended. Replaced nodes remain in the tree
// but can no longer be reached from the root.
std::uint64_t rebuild(Round& r, std::uint64_t mask, bool at_root, std::uint64_t s, const std::vector<std::uint64_t>& frontier,
                      const Tables& t) {
    // Recursion depth is at most the frontier's size, a handful of leaves.
    if ((mask & (mask - 1)) == 0) return frontier[static_cast<std::size_t>(std::countr_zero(mask))];
    const std::uint64_t left = rebuild(r, t.splits[mask], false, s, frontier, t);
    const std::uint64_t right = rebuild(r, mask ^ t.splits[mask], false, s, frontier, t);
    if (at_root) {
        r.tree[s] = {left, right, t.lists[mask]};
        return s;
    }
    r.tree.push_back({left, right, t.lists[mask]});
    return r.tree.size() - 1;
}

void improve_at(Round& r, std::uint64_t s, std::uint64_t most_leaves) {
    std::vector<std::uint64_t> frontier{s};
    while (frontier.size() < most_leaves) {
        std::size_t pick = frontier.size();
        double worst = 0.0;
        // Opens the most expensive internal node next, so the few leaves allowed cover the
        // costliest part of the subtree.
        for (std::size_t i = 0; i < frontier.size(); ++i) {
            const Node& node = r.tree[frontier[i]];
            if (!node.internal()) continue;
            const double cost = r.own_cost(node);
            if (pick == frontier.size() || cost > worst) {
                pick = i;
                worst = cost;
            }
        }
        if (pick == frontier.size()) break;
        const Node node = r.tree[frontier[pick]];
        frontier[pick] = frontier.back();
        frontier.pop_back();
        frontier.push_back(node.left);
        frontier.push_back(node.right);
    }
    // Two leaves can be joined in only one way.
    if (frontier.size() < 3) return;
    double current = 0.0;
    std::vector<std::uint64_t> stack{s};
    while (!stack.empty()) {
        const std::uint64_t id = stack.back();
        stack.pop_back();
        if (id != s && std::find(frontier.begin(), frontier.end(), id) != frontier.end()) continue;
        const Node& node = r.tree[id];
        if (!node.internal()) continue;
        current += r.own_cost(node);
        stack.push_back(node.left);
        stack.push_back(node.right);
    }
    const std::size_t k = frontier.size();
    // The tables hold 2^k entries and the subset loops take about 3^k steps, so most_leaves has to
    // stay small; 8 leaves give 256 entries.
    const std::uint64_t full = (std::uint64_t{1} << k) - 1;
    Tables t{std::vector<IndexList>(full + 1), std::vector<double>(full + 1, 0.0), std::vector<std::uint64_t>(full + 1, 0)};
    for (std::size_t i = 0; i < k; ++i) t.lists[std::uint64_t{1} << i] = r.tree[frontier[i]].list;
    // A proper subset is a smaller number than its mask, so counting upwards has its entries
    // ready.
    for (std::uint64_t j = 1; j <= full; ++j) {
        if ((j & (j - 1)) == 0) continue;
        // While no index is held by more than two tensors, any split leaves the same set of legs,
        // so peeling off the lowest leaf is enough.
        const std::uint64_t low = j & (~j + 1);
        t.lists[j] = tn_pair_indices(t.lists[low], t.lists[j - low], r.c.open);
        t.costs[j] = INFINITY;
        // Walks the proper subsets downwards. Requiring the low bit takes each split once: for j =
        // 6, b is 4 and then 2, and only 2 is tried.
        for (std::uint64_t b = (j - 1) & j; b != 0; b = (b - 1) & j) {
            if ((b & low) == 0) continue;
            const double cost = t.costs[b] + t.costs[j ^ b] + tn_index_size(tn_index_union(t.lists[b], t.lists[j ^ b]), r.dims);
            if (cost < t.costs[j]) {
                t.costs[j] = cost;
                t.splits[j] = b;
            }
        }
    }
    // The margin keeps rounding noise from causing a rebuild. If no split had a finite cost, the
    // entry is still INFINITY and this test fails, so rebuild never meets a missing split.
    if (t.costs[full] < 0.999999999999 * current) rebuild(r, full, true, s, frontier, t);
}

}  // namespace

ContractionPlan tn_reconfigure(const PlanContext& context, const ContractionPlan& plan) {
    ContractionPlan current = plan;
    const std::size_t n = context.tensors.size();
    for (int round = 0; round < 8; ++round) {
        // With no steps there is nothing to reorder, and with no tensors the root id below would
        // wrap around.
        if (current.steps.empty()) return current;
        Round r{context, std::vector<std::uint64_t>(context.dims.begin(), context.dims.end()), {}};
        for (std::uint32_t i : current.sliced) r.dims.at(i) = 1;
        for (const IndexList& list : context.tensors) r.tree.push_back({leaf, leaf, list});
        for (const Step& step : current.steps) {
            if (step.first >= r.tree.size() || step.second >= r.tree.size()) throw std::logic_error("a step on made nodes");
            r.tree.push_back({step.first, step.second, tn_pair_indices(r.tree[step.first].list, r.tree[step.second].list, context.open)});
        }
        const std::uint64_t root = r.tree.size() - 1;
        // The order is fixed before any change. Ids in it stay valid because improve_at never
        // removes nodes.
        std::vector<std::uint64_t> visit;
        std::deque<std::uint64_t> queue{root};
        while (!queue.empty()) {
            const std::uint64_t id = queue.front();
            queue.pop_front();
            visit.push_back(id);
            if (r.tree[id].internal()) {
                queue.push_back(r.tree[id].left);
                queue.push_back(r.tree[id].right);
            }
        }
        for (std::uint64_t s : visit)
            if (r.tree[s].internal()) improve_at(r, s, context.settings.reconfigure_leaves);
        // Post-order, left first, on an explicit stack: sweep plans are trees of depth n - 1.
        std::vector<Step> steps;
        // Steps must name nodes by the order they are made: with n = 4 the first step written
        // becomes node 4 and the second node 5.
        std::vector<std::uint64_t> renamed(r.tree.size(), leaf);
        for (std::uint64_t i = 0; i < n; ++i) renamed[i] = i;
        std::vector<std::pair<std::uint64_t, bool>> stack{{root, false}};
        while (!stack.empty()) {
            const auto [id, expanded] = stack.back();
            stack.pop_back();
            const Node& node = r.tree[id];
            if (!node.internal()) continue;
            if (expanded) {
                steps.emplace_back(renamed[node.left], renamed[node.right]);
                renamed[id] = n + steps.size() - 1;
                continue;
            }
            // The node returns with the flag set after both children are done; pushing right
            // before left brings left out first.
            stack.push_back({id, true});
            stack.push_back({node.right, false});
            stack.push_back({node.left, false});
        }
        ContractionPlan next = tn_evaluate_plan(context, steps);
        // Asks for a drop of about one part in 10^9, and written this way it also stops on a NaN
        // total.
        if (!(current.total() * 0.999999999 > next.total())) return current;
        current = std::move(next);
    }
    return current;
}

// The pool stays sorted if plans enter only here. With totals 1, 2, 2, 5 a new 2 goes in at
// position 3 and the 5 falls out.
void tn_keep_best(std::vector<ContractionPlan>& pool, ContractionPlan plan) {
    std::size_t at = 0;
    // A NaN total compares false and so goes to the end.
    while (at < pool.size() && !(pool[at].total() > plan.total())) ++at;
    if (at >= 4) return;
    pool.insert(pool.begin() + static_cast<std::ptrdiff_t>(at), std::move(plan));
    if (pool.size() > 4) pool.pop_back();
}

}  // namespace vop::tn
