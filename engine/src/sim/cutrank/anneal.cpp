// One annealing run: moves drawn from one SplitMix64 stream, only the cuts between the two moved
// positions recomputed, acceptance by the portable exponential of the cost change in bits.
#include "sim/cutrank/anneal.hpp"

#include <algorithm>
#include <cmath>

#include "core/portable_math.hpp"
#include "core/splitmix.hpp"
#include "sim/cutrank/cut_steps.hpp"

namespace vop {

double order_cost(std::span<const std::size_t> ranks) {
    double cost = 0.0;
    for (const std::size_t r : ranks) cost = cost + (r >= 1024 ? HUGE_VAL : std::ldexp(1.0, static_cast<int>(r)));
    return cost;
}

std::vector<std::size_t> anneal_qubit_order(const CutOrder& cut, std::uint64_t steps, std::uint64_t seed) {
    const std::size_t n = cut.qubits;
    if (n < 2) return cut.order;
    std::vector<std::size_t> order = cut.order;
    std::vector<std::size_t> ranks = cut.ranks;
    double cost = order_cost(ranks);
    std::vector<std::size_t> best = order;
    double best_cost = cost;
    std::uint64_t stream = seed;
    std::vector<std::size_t> cand;
    std::vector<std::size_t> cand_ranks;
    for (std::uint64_t i = 0; i < steps; ++i) {
        const std::size_t l = splitmix64_next(stream) % n;
        const std::size_t window = splitmix64_next(stream) % 8 != 0 ? std::min<std::size_t>(n - 1, 4) : n - 1;
        const std::size_t d = splitmix64_next(stream) % window + 1;
        const std::size_t k = (splitmix64_next(stream) & 1) ? std::min(l + d, n - 1) : (d > l ? 0 : l - d);
        if (k == l) continue;
        cand = order;
        const std::size_t moved = cand[l];
        cand.erase(cand.begin() + static_cast<std::ptrdiff_t>(l));
        cand.insert(cand.begin() + static_cast<std::ptrdiff_t>(k), moved);
        cand_ranks = ranks;
        order_cut_ranks_between(cut.rows, n, cand, std::min(l, k), std::max(l, k), cand_ranks);
        const double c_new = order_cost(cand_ranks);
        bool accept = c_new <= cost;
        if (!accept) {
            const double temperature = (1.0 - static_cast<double>(i) / static_cast<double>(steps)) * 0.3 + 0.001;
            const double p = portable_exp((portable_log(cost) - portable_log(c_new)) / 0.6931471805599453 / temperature);
            const double u = static_cast<double>(splitmix64_next(stream) >> 11) * 0x1p-53;
            accept = u < p;
        }
        if (!accept) continue;
        order.swap(cand);
        ranks.swap(cand_ranks);
        cost = c_new;
        if (cost < best_cost) {
            best = order;
            best_cost = cost;
        }
    }
    return best;
}

std::vector<std::size_t> anneal_qubit_order_run(const AnnealRun& run) {
    return anneal_qubit_order(*run.cut, run.steps, run.seed);
}

}  // namespace vop
