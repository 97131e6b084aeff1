/*
 * Turns a group of live slots into joins by repeatedly cutting its bond graph in two. A cut builds
 * the graph, coarsens it, tries partitions on the coarsest level and carries the best one back
 * down, refining at each level; two more rounds then coarsen within the sides found. A stack of
 * frames drives the halves: side 1 is built, then side 0, then the two are joined. One random
 * state runs through all of it, so the order of the draws is part of the result.
 */
#include "sim/tn/bisect.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

#include "core/portable_math.hpp"
#include "sim/tn/graph.hpp"
#include "sim/tn/greedy.hpp"

namespace vop::tn {

namespace {

// Levels below this many nodes are partitioned directly.
constexpr std::uint64_t coarsest_nodes = 24;

// Node p is group position p; edges are bonds held by exactly two members, weighted log2.
TnGraph group_graph(std::span<const std::uint64_t> group, const TnSlots& slots, std::span<const std::uint64_t> dims) {
    // The map is ordered by index, so edges are added in ascending index order and the weights
    // summed in the merge round the same way on each run.
    std::map<std::uint32_t, std::vector<std::uint64_t>> holders;
    for (std::uint64_t p = 0; p < group.size(); ++p) {
        if (group[p] >= slots.size() || !slots[group[p]]) throw std::logic_error("a live slot");
        for (std::uint32_t i : *slots[group[p]]) {
            if (i >= dims.size()) throw std::logic_error("an index with a dimension");
            holders[i].push_back(p);
        }
    }
    TnGraph graph;
    graph.weights.assign(group.size(), 1.0);
    graph.adjacency.resize(group.size());
    for (const auto& [index, members] : holders) {
        // An index held by one member, or by three or more, gives no edge and so never counts in a
        // cut.
        if (members.size() != 2) continue;
        // Dividing by ln 2 turns the natural log into log2: dimension 8 weighs 3, dimension 1
        // weighs 0. Members sharing bonds of 4 and 8 end up with a single edge of 5 after the
        // merge.
        const double w = portable_log(static_cast<double>(dims[index])) / 0.6931471805599453;
        graph.adjacency[members[0]].push_back({members[1], w});
        graph.adjacency[members[1]].push_back({members[0], w});
    }
    tn_merge_adjacency(graph.adjacency);
    return graph;
}

// Coarser levels while a level shrinks by 5 % at least; with a partition, within its sides.
void coarsen_levels(std::vector<TnGraph>& levels, std::vector<std::vector<std::uint64_t>>& maps,
                    std::vector<TnPartition>* parts, std::uint64_t& state) {
    while (levels.back().weights.size() > coarsest_nodes) {
        auto [coarse, map] = tn_coarsen(levels.back(), parts ? &parts->back() : nullptr, state);
        // From 100 nodes, a level of 90 is kept and one of 96 ends the loop. The rejected level is
        // dropped, but its draws have already advanced `state`.
        if (!(0.95 * static_cast<double>(levels.back().weights.size()) >= static_cast<double>(coarse.weights.size())))
            return;
        if (parts) {
            TnPartition up(coarse.weights.size(), 0);
            // Nodes merged into one coarse node lie on the same side, because tn_coarsen was given
            // this partition, so repeated writes to an entry agree.
            for (std::size_t p = 0; p < map.size(); ++p) up[map[p]] = parts->back()[p];
            parts->push_back(std::move(up));
        }
        // There is one map fewer than levels: maps[i] takes the nodes of levels[i] to those of
        // levels[i + 1], which the walks back down rely on.
        levels.push_back(std::move(coarse));
        maps.push_back(std::move(map));
    }
}

TnPartition project_down(const TnPartition& coarse, const std::vector<std::uint64_t>& map) {
    TnPartition fine(map.size());
    for (std::size_t p = 0; p < map.size(); ++p) fine[p] = coarse.at(map[p]);
    return fine;
}

// Side 1 grown breadth-first from `start` until it weighs `target`; a new seed is the next
// unvisited node cyclically from the last one.
TnPartition grow(const TnGraph& graph, double target, std::uint64_t start) {
    const std::uint64_t c = graph.weights.size();
    // The visited marks are also the answer: what has been reached is side 1.
    TnPartition visited(c, 0);
    std::deque<std::uint64_t> queue;
    double sum = 0.0;
    std::uint64_t seen = 0;
    while (sum < target) {
        if (queue.empty()) {
            // Stops when the target exceeds the total weight, and guarantees that the seed search
            // below has an unvisited node to find.
            if (seen == c) break;
            while (visited[start] != 0) start = (start + 1) % c;
            visited[start] = 1;
            ++seen;
            queue.push_back(start);
            sum += graph.weights[start];
        }
        const std::uint64_t v = queue.front();
        queue.pop_front();
        for (const TnEdge& e : graph.adjacency[v]) {
            // The sum is tested again per neighbour, so growth stops mid-list and overshoots by
            // less than the last node added: unit weights and target 5.3 give six nodes.
            if (visited[e.neighbour] != 0 || !(sum < target)) continue;
            visited[e.neighbour] = 1;
            ++seen;
            queue.push_back(e.neighbour);
            sum += graph.weights[e.neighbour];
        }
    }
    return visited;
}

struct Split {
    std::vector<std::uint64_t> left, right;  // side 1, side 0, in group order
};

Split split_group(std::span<const std::uint64_t> group, const TnSlots& slots, std::span<const std::uint64_t> dims,
                  const BisectParams& params, std::uint64_t& state) {
    const std::uint64_t n = group.size();
    std::vector<TnGraph> levels{group_graph(group, slots, dims)};
    std::vector<std::vector<std::uint64_t>> maps;
    coarsen_levels(levels, maps, nullptr, state);
    const double whole = static_cast<double>(n);
    // Coarsening adds node weights up, so the total is n on each level and one pair of bounds
    // serves them all. For n = 40 and imbalance 0.1 they are about 18 and 22; the clamps to 1 and
    // n - 1 rule out an empty side.
    const double lo = std::max((0.5 - 0.5 * params.imbalance) * whole, 1.0);
    const double hi = std::min((0.5 + 0.5 * params.imbalance) * whole, whole - 1);

    const TnGraph& coarsest = levels.back();
    const std::uint64_t c = coarsest.weights.size();
    std::optional<TnPartition> best;
    // Stays infinite until a balanced attempt is stored, so an unbalanced placeholder cannot win
    // on its cut.
    double best_cut = std::numeric_limits<double>::infinity();
    for (int attempt = 0; attempt < 6; ++attempt) {
        const double target = tn_rng_uniform(state) * (hi - lo) + lo;
        const std::uint64_t start = tn_rng_below(state, c);
        TnPartition part = grow(coarsest, target, start);
        tn_refine(coarsest, part, lo, hi, params.fm_passes);
        const double side = tn_side_weight(coarsest, part), cut = tn_cut_weight(coarsest, part);
        if (lo <= side && side <= hi && cut < best_cut) {
            best = std::move(part);
            best_cut = cut;
        } else if (!best) {
            best = std::move(part);  // unbalanced: any later balanced attempt replaces it
        }
    }
    TnPartition part = std::move(*best);
    // The coarsest partition is already refined. Each finer level splits merged nodes again, which
    // opens moves that were impossible one level up.
    for (std::size_t level = levels.size() - 1; level > 0; --level) {
        part = project_down(part, maps[level - 1]);
        tn_refine(levels[level - 1], part, lo, hi, params.fm_passes);
    }
    // Coarsening within the sides lets each level represent the current partition with the same
    // cut, and refinement keeps only lower cuts, so a cycle does not worsen the result beyond
    // rounding.
    for (int cycle = 0; cycle < 2; ++cycle) {
        std::vector<TnGraph> cycle_levels{levels.front()};
        std::vector<std::vector<std::uint64_t>> cycle_maps;
        std::vector<TnPartition> parts{part};
        coarsen_levels(cycle_levels, cycle_maps, &parts, state);
        tn_refine(cycle_levels.back(), parts.back(), lo, hi, params.fm_passes);
        for (std::size_t level = cycle_levels.size() - 1; level > 0; --level) {
            parts[level - 1] = project_down(parts[level], cycle_maps[level - 1]);
            tn_refine(cycle_levels[level - 1], parts[level - 1], lo, hi, params.fm_passes);
        }
        part = std::move(parts.front());
    }
    // A half equal to its parent would be split again without end, so an empty side is replaced by
    // a cut at n / 2: nine members give four and five.
    const bool both = std::count(part.begin(), part.end(), std::uint8_t{1}) > 0 &&
                      std::count(part.begin(), part.end(), std::uint8_t{0}) > 0;
    if (!both)
        for (std::uint64_t p = 0; p < n; ++p) part[p] = p < n / 2 ? 1 : 0;
    Split split;
    for (std::uint64_t p = 0; p < n; ++p) (part[p] == 1 ? split.left : split.right).push_back(group[p]);
    return split;
}

// One pending subtree; `left` holds the slot of its side-1 half while side 0 is being built.
struct Frame {
    std::vector<std::uint64_t> group;  // until split; then the side-0 half waiting its turn
    int phase = 0;                     // 0 fresh, 1 side 1 built, 2 side 0 built
    std::uint64_t left = 0;
};

}  // namespace

std::uint64_t tn_bisect_group(std::span<const std::uint64_t> group, TnSlots& slots, std::vector<Step>& steps,
                              std::span<const std::uint64_t> dims, std::span<const std::uint32_t> open,
                              const BisectParams& params, std::uint64_t& state) {
    // The floor of 2 means a split group has at least three members, so both halves can be
    // non-empty.
    const std::uint64_t leaf = std::max<std::uint64_t>(params.leaf_size, 2);
    std::vector<Frame> stack;
    stack.push_back({std::vector<std::uint64_t>(group.begin(), group.end())});
    std::uint64_t built = 0;  // the slot the last finished frame answered
    while (!stack.empty()) {
        // Frames are reached by index because a push may move the stack's storage.
        const std::size_t top = stack.size() - 1;
        switch (stack[top].phase) {
            case 0: {
                if (stack[top].group.size() <= leaf) {
                    built = tn_greedy_group(stack[top].group, slots, steps, dims, open, params.alpha,
                                            params.temperature, state);
                    stack.pop_back();
                    break;
                }
                Split split = split_group(stack[top].group, slots, dims, params, state);
                stack[top].group = std::move(split.right);
                stack[top].phase = 1;
                stack.push_back({std::move(split.left)});
                break;
            }
            case 1: {
                // Building side 0 overwrites `built`, so the answer of side 1 is saved first.
                stack[top].left = built;
                stack[top].phase = 2;
                std::vector<std::uint64_t> right = std::move(stack[top].group);
                stack[top].group.clear();
                stack.push_back({std::move(right)});
                break;
            }
            default:
                // Here `built` is the slot of side 0. Twenty tensors cut 10/10 and then 5/5 take
                // four greedy runs of 4 joins, two joins and a last one: 19 in all.
                built = tn_join_slots(slots, steps, stack[top].left, built, open);
                stack.pop_back();
        }
    }
    return built;
}

}  // namespace vop::tn
