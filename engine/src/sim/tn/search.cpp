/*
 * Searches for a cheap contraction order by running seeded restarts and taking the lowest total.
 * tn_search_order derives a seed per restart, spreads the restarts over threads and compares the
 * results in restart order, so the thread count affects neither the seeds nor how ties are
 * settled. A restart whose plan is sliced runs the trials again with some of those slices fixed
 * beforehand. The remaining functions produce seed plans from a network: they place the tensors,
 * sweep over the positions, and turn each sweep into steps.
 */
#include "sim/tn/search.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "core/bits.hpp"
#include "core/splitmix.hpp"
#include "sim/statevector/drivers.hpp"
#include "sim/tn/trials.hpp"

namespace vop::tn {

namespace {

// IEEE total order on doubles as a signed integer key.
std::int64_t total_order_key(double x) {
    const std::uint64_t bits = double_bits(x);
    // Negative values are inverted so that a larger magnitude sorts lower: -0.0 maps to -1 and
    // +0.0 to 0. Even a NaN gets a fixed place, which std::sort needs for a consistent order.
    return (bits >> 63) != 0 ? static_cast<std::int64_t>(~bits | (std::uint64_t{1} << 63))
                             : static_cast<std::int64_t>(bits);
}

double coordinate(const Position& p, int which) { return which == 0 ? p.first : p.second; }

struct SearchInputs {
    std::span<const IndexList> tensors;
    std::span<const std::uint64_t> dims;
    std::span<const std::uint32_t> open;
    SearchSettings settings;
    std::span<const std::vector<Step>> seed_plans;
};

ContractionPlan search_trials(const SearchInputs& in, std::span<const std::uint64_t> dims,
                              const SearchSettings& settings) {
    return tn_search_trials(PlanContext{settings, in.tensors, dims, in.open}, in.seed_plans);
}

ContractionPlan search_restart(const SearchInputs& in, std::uint64_t seed) {
    SearchSettings settings = in.settings;
    settings.seed = seed;
    ContractionPlan plan = search_trials(in, in.dims, settings);
    if (!settings.size_limit || !(plan.slices > 1.0)) return plan;
    // The sets are copies, so replacing `plan` in the loop does not disturb the second one.
    std::vector<std::vector<std::uint32_t>> sets{plan.sliced};
    if (plan.sliced.size() >= 2) {
        // Keeps the first half in the order chosen, rounded up: 3 of 5 indices.
        const std::size_t half = plan.sliced.size() - plan.sliced.size() / 2;
        sets.emplace_back(plan.sliced.begin(), plan.sliced.begin() + static_cast<std::ptrdiff_t>(half));
    }
    for (std::uint64_t k = 0; k < sets.size(); ++k) {
        std::vector<std::uint64_t> fixed(in.dims.begin(), in.dims.end());
        double d = 1.0;
        for (std::uint32_t i : sets[k]) {
            d *= static_cast<double>(in.dims[i]);
            // With dimension 1 the index adds nothing to sizes, and slice_greedily passes over it,
            // so it is not sliced twice.
            fixed[i] = 1;
        }
        SearchSettings again = settings;
        // Half the trials, rounded up, so 7 becomes 4 and 1 stays 1.
        again.trials = settings.trials - settings.trials / 2;
        again.seed = seed ^ (k + 0x5EED0F511CEull);
        ContractionPlan r = search_trials(in, fixed, again);
        std::vector<std::uint32_t> sliced = sets[k];
        sliced.insert(sliced.end(), r.sliced.begin(), r.sliced.end());
        r.sliced = std::move(sliced);
        // The second search saw the fixed indices at 1 and counted only its own slices. With d = 4
        // and 8 slices found, the plan has 32, and only then can the totals be compared.
        r.slices = d * r.slices;
        if (plan.total() > r.total()) plan = std::move(r);
    }
    return plan;
}

}  // namespace

std::vector<IndexList> tn_index_lists(const TensorNetwork& network) {
    std::vector<IndexList> lists;
    lists.reserve(network.tensors.size());
    for (const Tensor& t : network.tensors) lists.push_back(t.indices);
    return lists;
}

// A tensor sits at the mean of its indices' coordinates. One without indices has no place of its
// own and gets the centre of the others.
std::vector<Position> tn_tensor_positions(std::span<const Tensor> tensors, std::span<const Position> coords) {
    std::vector<Position> positions(tensors.size());
    Position centre{0.0, 0.0};
    std::uint64_t placed = 0;
    for (std::size_t t = 0; t < tensors.size(); ++t) {
        if (tensors[t].indices.empty()) continue;
        Position sum{0.0, 0.0};
        for (std::uint32_t i : tensors[t].indices) {
            sum.first += coords[i].first;
            sum.second += coords[i].second;
        }
        const double count = static_cast<double>(tensors[t].indices.size());
        positions[t] = {sum.first / count, sum.second / count};
        centre.first += positions[t].first;
        centre.second += positions[t].second;
        ++placed;
    }
    // The floor of 1 avoids dividing zero by zero when no tensor has indices.
    const double count = static_cast<double>(std::max<std::uint64_t>(placed, 1));
    centre = {centre.first / count, centre.second / count};
    for (std::size_t t = 0; t < tensors.size(); ++t)
        if (tensors[t].indices.empty()) positions[t] = centre;
    return positions;
}

std::vector<std::uint64_t> tn_sweep_order(std::span<const Position> positions, int primary, int secondary) {
    std::vector<std::uint64_t> order(positions.size());
    std::iota(order.begin(), order.end(), 0);
    const auto key = [&](std::uint64_t t) {
        const Position& p = positions[t];
        return std::tuple{total_order_key(std::round(coordinate(p, primary))), total_order_key(coordinate(p, secondary)),
                          total_order_key(coordinate(p, primary)), t};
    };
    std::sort(order.begin(), order.end(), [&](std::uint64_t a, std::uint64_t b) { return key(a) < key(b); });
    return order;
}

std::pair<std::vector<std::uint64_t>, std::vector<std::uint64_t>> tn_sweep_orders(std::span<const Position> positions) {
    return {tn_sweep_order(positions, 0, 1), tn_sweep_order(positions, 1, 0)};
}

// `order` must hold each id from 0 to m - 1 once, because m is taken as the first new node. The
// order 2, 0, 3, 1 gives (2, 0), (4, 3), (5, 1).
std::vector<Step> tn_plan_from_order(std::span<const std::uint64_t> order) {
    std::vector<Step> steps;
    const std::uint64_t m = order.size();
    if (m < 2) return steps;
    steps.emplace_back(order[0], order[1]);
    for (std::uint64_t k = 2; k < m; ++k) steps.emplace_back(m + k - 2, order[k]);
    return steps;
}

std::vector<std::vector<Step>> tn_sweep_seed_plans(const TensorNetwork& network) {
    const auto [order0, order1] = tn_sweep_orders(tn_tensor_positions(network.tensors, network.coords));
    return {tn_plan_from_order(order0), tn_plan_from_order(order1)};
}

Result<ContractionPlan> tn_search_order(std::span<const IndexList> tensors, std::span<const std::uint64_t> dims,
                                        std::span<const std::uint32_t> open, const SearchSettings& settings,
                                        std::uint64_t restarts, std::span<const std::vector<Step>> seed_plans) {
    const SearchInputs in{tensors, dims, open, settings, seed_plans};
    // Zero restarts count as one.
    const std::uint64_t p = std::max<std::uint64_t>(restarts, 1);
    // The first restart uses the caller's seed unchanged, and asking for more restarts only adds
    // seeds at the end.
    std::vector<std::uint64_t> seeds{settings.seed};
    std::uint64_t state = settings.seed ^ 0xD1B54A32D192ED03ull;
    while (seeds.size() < p) seeds.push_back(splitmix64_next(state));
    // Sized before any thread starts, so no slot moves while others are written.
    std::vector<std::optional<ContractionPlan>> results(p);
    const std::uint64_t threads = std::min(p, sv_processor_count());
    if (threads < 2) {
        for (std::uint64_t r = 0; r < p; ++r) results[r] = search_restart(in, seeds[r]);
    } else {
        // Restarts are dealt out by stride: with p = 5 and two threads, first = 0 takes 0, 2, 4
        // and first = 1 takes 1, 3.
        auto done = sv_scoped_threads(
            threads,
            [&](std::uint64_t first) {
                // Each thread writes only the slots of its own restarts.
                for (std::uint64_t r = first; r < p; r += threads) results[r] = search_restart(in, seeds[r]);
            },
            "a search");
        if (!done) return std::move(done).take_error();
    }
    std::optional<ContractionPlan> best;
    for (auto& result : results) {
        if (!result) return fail("every restart ran");
        // The strict comparison leaves equal totals with the earlier restart.
        if (!best || result->total() < best->total()) best = std::move(*result);
    }
    return std::move(*best);
}

}  // namespace vop::tn
