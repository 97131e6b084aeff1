/*
 * Searches for a cheap contraction plan by filling a small pool from seed plans and randomised
 * trials, then refining each pooled plan. One random state runs through the trials and on into the
 * annealing seeds, so the number and order of draws decide the result: an added, dropped or moved
 * draw changes everything after it. The best parameters of each builder are remembered and feed
 * back into the choice of builder and into later draws. Annealing works on the plan as a binary
 * tree and turns the best tree found back into steps.
 */
#include "sim/tn/trials.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "core/portable_math.hpp"
#include "core/splitmix.hpp"
#include "sim/tn/bisect.hpp"
#include "sim/tn/greedy.hpp"
#include "sim/tn/reconfigure.hpp"

namespace vop::tn {

namespace {

constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();

// The cheapest greedy trial so far with its parameters; the other fields mean nothing until ran is
// true.
struct GreedyMemory {
    bool ran = false;
    double total = 0.0, alpha = 1.0, temperature = 0.0;
};

struct BisectMemory {
    bool ran = false;
    double total = 0.0;
    BisectParams params;  // fm_passes unused: each trial draws its own
};

// Which builder trial t uses; draws only in the default mode from trial 8 on.
bool greedy_turn(std::uint8_t builder, std::uint64_t t, const GreedyMemory& greedy, const BisectMemory& bisect,
                 std::uint64_t& state) {
    // A fixed builder returns before any draw, and a value other than 0 and 1 means bisection.
    if (builder == 1) return true;
    if (builder != 0) return false;
    if (t < 8) return t % 2 == 0;
    // A tie goes to greedy. A builder that has not run cannot be preferred to one that has.
    const bool prefer_greedy = greedy.ran && (!bisect.ran || bisect.total >= greedy.total);
    // The preferred builder gets about three trials in four, and the other still gets its chance.
    return tn_rng_uniform(state) >= 0.75 ? !prefer_greedy : prefer_greedy;
}

std::vector<Step> greedy_trial(const PlanContext& context, std::span<const std::uint64_t> group, std::uint64_t t,
                               bool exploit, const GreedyMemory& memory, std::uint64_t& state,
                               std::uint64_t builder_state, double& alpha, double& temperature) {
    alpha = tn_rng_uniform(state) * 3.9 + 0.1;
    // The factor is ln 0.001, so temperatures spread evenly in logarithm between 0.001 and 1.
    // Trial 0 uses 0 and makes no draw here.
    temperature = t == 0 ? 0.0 : portable_exp(-6.907755278982137 * tn_rng_uniform(state));
    // Replaces the values just drawn, whose draws have been spent all the same. alpha moves by at
    // most 0.3 within 0.1 to 4, and the temperature is scaled by a factor between 1/e and e. The
    // floor of 0.001 lets a remembered temperature of 0 grow again.
    if (exploit && memory.ran) {
        alpha = std::min(std::max(memory.alpha + (tn_rng_uniform(state) - 0.5) * 0.6, 0.1), 4.0);
        temperature = std::min(portable_exp(2.0 * tn_rng_uniform(state) - 1.0) * std::max(memory.temperature, 0.001), 1.0);
    }
    TnSlots slots(context.tensors.begin(), context.tensors.end());
    std::vector<Step> steps;
    if (!group.empty()) tn_greedy_group(group, slots, steps, context.dims, context.open, alpha, temperature, builder_state);
    return steps;
}

std::vector<Step> bisect_trial(const PlanContext& context, std::span<const std::uint64_t> group, bool exploit,
                               const BisectMemory& memory, std::uint64_t& state, std::uint64_t builder_state,
                               BisectParams& params) {
    // Fresh ranges: imbalance 0.02 to 0.62, leaf size 4 to 15, passes 2 to 5.
    params.imbalance = tn_rng_uniform(state) * 0.6 + 0.02;
    params.leaf_size = tn_rng_below(state, 12) + 4;
    params.fm_passes = tn_rng_below(state, 4) + 2;
    params.alpha = tn_rng_uniform(state) * 3.9 + 0.1;
    params.temperature = portable_exp(-6.907755278982137 * tn_rng_uniform(state));
    if (exploit && memory.ran) {
        const BisectParams& b = memory.params;
        params.imbalance = std::min(std::max(b.imbalance + (tn_rng_uniform(state) - 0.5) * 0.2, 0.01), 0.9);
        // Moves the leaf size by -2 to +2 in signed arithmetic, so a small size cannot wrap before
        // the clamp to 3 to 20.
        const std::int64_t leaf = static_cast<std::int64_t>(b.leaf_size) + static_cast<std::int64_t>(tn_rng_below(state, 5)) - 2;
        params.leaf_size = static_cast<std::uint64_t>(std::clamp<std::int64_t>(leaf, 3, 20));
        params.alpha = std::min(std::max(b.alpha + (tn_rng_uniform(state) - 0.5) * 0.6, 0.1), 4.0);
        // The temperature is reused unchanged, while fm_passes keeps the fresh draw from above.
        params.temperature = b.temperature;
    }
    TnSlots slots(context.tensors.begin(), context.tensors.end());
    std::vector<Step> steps;
    if (!group.empty()) tn_bisect_group(group, slots, steps, context.dims, context.open, params, builder_state);
    return steps;
}

}  // namespace

std::vector<Step> tn_anneal_tree(const PlanContext& context, std::span<const std::uint64_t> dims,
                                 std::span<const Step> steps, std::uint64_t seed) {
    // Nodes 0 to n - 1 are the tensors, and node n + k is the result of step k.
    const std::uint64_t n = context.tensors.size(), z = steps.size(), total_nodes = n + z;
    std::vector<std::uint64_t> left(total_nodes, none), right(total_nodes, none), parent(total_nodes, none);
    std::vector<IndexList> list(context.tensors.begin(), context.tensors.end());
    list.resize(total_nodes);
    std::vector<double> cost(total_nodes, 0.0);
    for (std::uint64_t k = 0; k < z; ++k) {
        const std::uint64_t v = n + k, a = steps[k].first, b = steps[k].second;
        if (a >= v || b >= v) throw std::logic_error("a step on made nodes");
        left[v] = a;
        right[v] = b;
        parent[a] = parent[b] = v;
        // A node costs the size of all legs its two operands touch, while its list holds just the
        // legs that remain after the join.
        cost[v] = tn_index_size(tn_index_union(list[a], list[b]), dims);
        list[v] = tn_pair_indices(list[a], list[b], context.open);
    }
    std::uint64_t root = total_nodes - 1;
    // The root is the made node that nothing consumes. Rotations keep its number, so it is looked
    // up once.
    for (std::uint64_t v = n; v < total_nodes; ++v)
        if (parent[v] == none) {
            root = v;
            break;
        }
    double u = 0.0;
    for (std::uint64_t v = n; v < total_nodes; ++v) u += cost[v];
    double best_u = u;
    std::vector<std::uint64_t> best_left = left, best_right = right;
    // Fifty attempts per step. The cooling factor is chosen so that all attempts together multiply
    // the temperature by 0.02, from 0.05 down to 0.001.
    const std::uint64_t attempts = 50 * z;
    const double cool = portable_exp(-3.912023005428146 / static_cast<double>(attempts));
    double t = 0.05;
    std::uint64_t state = seed, j = 0;
    for (;;) {
        // Depends on the current total alone, so it is renewed after an accepted move and shared
        // by the proposals in between.
        const double ln_u = portable_log(std::max(u, 1.0));
        bool moved = false;
        while (!moved) {
            std::uint64_t x = 0, o = 0, s = 0, g = 0;
            bool picked = false;
            while (j < attempts) {
                x = n + tn_rng_below(state, z);
                const std::uint64_t side = tn_rng_below(state, 2);
                o = side == 1 ? right[x] : left[x];
                s = side == 1 ? left[x] : right[x];
                // An attempt that hits a leaf also counts, cools and uses its three draws, so the
                // search ends even when few nodes can be rotated.
                ++j;
                t *= cool;
                g = tn_rng_below(state, 2);
                if (o >= n) {
                    picked = true;
                    break;
                }
            }
            if (!picked) {
                // Rebuild from the best tree, post-order on an explicit stack.
                std::vector<Step> out;
                // Rotations reuse node numbers in place, so a child may carry a higher number than
                // its parent. Steps must name only earlier results, hence the renumbering; the
                // tensors keep their own numbers.
                std::vector<std::uint64_t> renamed(total_nodes, none);
                for (std::uint64_t i = 0; i < n; ++i) renamed[i] = i;
                std::vector<std::pair<std::uint64_t, bool>> stack{{root, false}};
                while (!stack.empty()) {
                    const auto [v, expanded] = stack.back();
                    stack.pop_back();
                    if (v < n) continue;
                    if (expanded) {
                        out.emplace_back(renamed[best_left[v]], renamed[best_right[v]]);
                        renamed[v] = n + out.size() - 1;
                        continue;
                    }
                    stack.push_back({v, true});
                    // The right child is pushed first so that the left one is handled first. Both
                    // have their new numbers before the node is popped again as expanded.
                    stack.push_back({best_right[v], false});
                    stack.push_back({best_left[v], false});
                }
                return out;
            }
            // The move turns ((d, e), s) into (e, (d, s)), and g decides which child of o plays d.
            const std::uint64_t d = g == 1 ? left[o] : right[o];
            const std::uint64_t e = g == 1 ? right[o] : left[o];
            IndexList p = tn_pair_indices(list[d], list[s], context.open);
            const double cost_o = tn_index_size(tn_index_union(list[d], list[s]), dims);
            const double cost_x = tn_index_size(tn_index_union(list[e], p), dims);
            // Node x still covers the same tensors, so its legs and the costs above it stay as
            // they are. Only the costs of o and x change, and the total is adjusted by those two.
            const double next = (((cost_o + cost_x) - cost[o]) - cost[x]) + u;
            bool accept = next < u;
            if (!accept) {
                // The chance is (u / next) to the power 1 / t. A plan 10% dearer passes with about
                // 0.15 at t = 0.05 and practically never at 0.001. A cheaper plan is accepted
                // without a draw.
                const double prob = portable_exp(-(portable_log(std::max(next, 1.0)) - ln_u) / t);
                accept = prob > tn_rng_uniform(state);
            }
            if (!accept) continue;
            left[o] = d;
            right[o] = s;
            parent[d] = parent[s] = o;
            list[o] = std::move(p);
            cost[o] = cost_o;
            left[x] = e;
            right[x] = o;
            parent[e] = parent[o] = x;
            cost[x] = cost_x;
            // The small margin keeps rounding in the running total from passing as a gain and
            // causing a copy of the tree.
            if (best_u * 0.999999999999 > next) {
                best_u = next;
                best_left = left;
                best_right = right;
            }
            u = next;
            moved = true;
        }
    }
}

ContractionPlan tn_search_trials(const PlanContext& context, std::span<const std::vector<Step>> seed_plans) {
    const std::size_t n = context.tensors.size();
    std::vector<ContractionPlan> pool;
    for (const std::vector<Step>& seed : seed_plans)
        if (seed.size() + 1 == n) tn_keep_best(pool, tn_evaluate_plan(context, seed));
    std::uint64_t state = context.settings.seed;
    const std::uint64_t trials = std::max<std::uint64_t>(context.settings.trials, 1);
    const std::uint64_t half = trials / 2;
    GreedyMemory greedy;
    BisectMemory bisect;
    std::vector<std::uint64_t> group(n);
    std::iota(group.begin(), group.end(), 0);
    for (std::uint64_t trial = 0; trial < trials; ++trial) {
        // The builder gets a state of its own by value, so however much it draws, the search's
        // stream stays the same.
        const std::uint64_t builder_state = splitmix64_next(state);
        const bool use_greedy = greedy_turn(context.settings.builder, trial, greedy, bisect, state);
        // The coin is tossed only from the halfway trial on; earlier trials make no draw here.
        const bool exploit = trial >= half && tn_rng_uniform(state) < 0.5;
        if (use_greedy) {
            double alpha = 0.0, temperature = 0.0;
            ContractionPlan plan = tn_evaluate_plan(
                context, greedy_trial(context, group, trial, exploit, greedy, state, builder_state, alpha, temperature));
            // The total is read before the plan is moved into the pool.
            if (!greedy.ran || plan.total() < greedy.total) greedy = {true, plan.total(), alpha, temperature};
            greedy.ran = true;
            tn_keep_best(pool, std::move(plan));
        } else {
            BisectParams params;
            ContractionPlan plan =
                tn_evaluate_plan(context, bisect_trial(context, group, exploit, bisect, state, builder_state, params));
            if (!bisect.ran || plan.total() < bisect.total) bisect = {true, plan.total(), params};
            bisect.ran = true;
            tn_keep_best(pool, std::move(plan));
        }
    }
    if (pool.empty()) throw std::logic_error("a plan in the pool");
    if (context.settings.reconfigure_leaves < 3) return pool.front();
    // Starts from the unrefined front plan, so refinement can replace it only with a cheaper one.
    ContractionPlan best = pool.front();
    for (const ContractionPlan& p : pool) {
        const ContractionPlan r1 = tn_reconfigure(context, p);
        std::vector<std::uint64_t> cut(context.dims.begin(), context.dims.end());
        // A sliced leg has a single value within a slice, so it counts as size 1 while the tree is
        // annealed.
        for (std::uint32_t i : r1.sliced) cut.at(i) = 1;
        // Drawn even when the plan is too short to anneal, so the seeds of later plans do not
        // depend on this one's length.
        const std::uint64_t anneal_seed = splitmix64_next(state);
        const std::vector<Step> steps = r1.steps.size() > 2 ? tn_anneal_tree(context, cut, r1.steps, anneal_seed) : r1.steps;
        const ContractionPlan r3 = tn_reconfigure(context, tn_evaluate_plan(context, steps));
        // The annealed plan wins only when strictly cheaper; a tie keeps the plan from before
        // annealing.
        const ContractionPlan& pick = r1.total() > r3.total() ? r3 : r1;
        if (best.total() > pick.total()) best = pick;
    }
    return best;
}

}  // namespace vop::tn
