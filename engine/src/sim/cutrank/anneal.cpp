// One annealing run: moves drawn from one SplitMix64 stream, only the cuts between the two moved
// positions recomputed, acceptance by the portable exponential of the cost change in bits.
#include "sim/cutrank/anneal.hpp"

#include <algorithm>
#include <cmath>

#include "core/portable_math.hpp"
#include "core/splitmix.hpp"
#include "sim/cutrank/cut_steps.hpp"

namespace vop {

namespace {
// Moves the entry at `from` to position `to`, the entries between shifting by one.
void move_entry(std::vector<std::size_t>& order, std::size_t from, std::size_t to) {
    if (from < to) {
        std::rotate(order.begin() + static_cast<std::ptrdiff_t>(from), order.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                    order.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    } else {
        std::rotate(order.begin() + static_cast<std::ptrdiff_t>(to), order.begin() + static_cast<std::ptrdiff_t>(from),
                    order.begin() + static_cast<std::ptrdiff_t>(from) + 1);
    }
}

// 2^r read from a table made at compile time (doubling is exact): the same doubles as ldexp,
// without its call in the annealing loop.
struct PowersOfTwo {
    double values[1024] = {};
    constexpr PowersOfTwo() {
        double value = 1.0;
        for (int r = 0; r < 1024; ++r) {
            values[r] = value;
            if (r < 1023) value *= 2.0;
        }
    }
};
constexpr PowersOfTwo powers_of_two{};

double anneal_power_of_two(std::size_t r) { return r >= 1024 ? HUGE_VAL : powers_of_two.values[r]; }

// The order's cost as an exact integer over its ranks below 53, with a count of the others.
// While no rank is 53 or more and the sum is at most 2^53, every partial sum of the plain double
// loop is an integer that a double holds exactly, so the integer gives that loop's very double,
// and a move's cost comes from its window alone.
struct ExactCost {
    unsigned __int128 small = 0;
    std::size_t large = 0;

    void add(std::size_t r) {
        if (r < 53) {
            small += static_cast<unsigned __int128>(1) << r;
        } else {
            ++large;
        }
    }
    void remove(std::size_t r) {
        if (r < 53) {
            small -= static_cast<unsigned __int128>(1) << r;
        } else {
            --large;
        }
    }
    bool exact() const { return large == 0 && small <= (static_cast<unsigned __int128>(1) << 53); }
};
}  // namespace

double order_cost(std::span<const std::size_t> ranks) {
    double cost = 0.0;
    for (const std::size_t r : ranks) cost = cost + anneal_power_of_two(r);
    return cost;
}

std::vector<std::size_t> anneal_qubit_order(const CutOrder& cut, std::uint64_t steps, std::uint64_t seed) {
    const std::size_t n = cut.qubits;
    if (n < 2) return cut.order;
    // The candidate is the current order moved in place (and moved back when refused), with the
    // recomputed ranks of its window held apart.
    std::vector<std::size_t> order = cut.order;
    std::vector<std::size_t> ranks = cut.ranks;
    double cost = order_cost(ranks);
    ExactCost held;
    for (const std::size_t r : ranks) held.add(r);
    std::vector<std::size_t> best = order;
    double best_cost = cost;
    std::uint64_t stream = seed;
    std::vector<std::size_t> window(n);
    CutRankSweep sweep(cut.rows, n);
    for (std::uint64_t i = 0; i < steps; ++i) {
        const std::size_t l = splitmix64_next(stream) % n;
        const std::size_t reach = splitmix64_next(stream) % 8 != 0 ? std::min<std::size_t>(n - 1, 4) : n - 1;
        const std::size_t d = splitmix64_next(stream) % reach + 1;
        const std::size_t k = (splitmix64_next(stream) & 1) ? std::min(l + d, n - 1) : (d > l ? 0 : l - d);
        if (k == l) continue;
        const std::size_t lo = std::min(l, k);
        const std::size_t hi = std::max(l, k);
        move_entry(order, l, k);
        order_cut_ranks_between(sweep, order, lo, hi, window);
        ExactCost moved = held;
        for (std::size_t j = lo; j < hi; ++j) {
            moved.remove(ranks[j]);
            moved.add(window[j - lo]);
        }
        double c_new = 0.0;
        if (moved.exact()) {
            c_new = static_cast<double>(static_cast<std::uint64_t>(moved.small));
        } else {
            for (std::size_t j = 0; j < n; ++j) c_new = c_new + anneal_power_of_two(j >= lo && j < hi ? window[j - lo] : ranks[j]);
        }
        bool accept = c_new <= cost;
        if (!accept) {
            const double temperature = (1.0 - static_cast<double>(i) / static_cast<double>(steps)) * 0.3 + 0.001;
            const double p = portable_exp((portable_log(cost) - portable_log(c_new)) / 0.6931471805599453 / temperature);
            const double u = static_cast<double>(splitmix64_next(stream) >> 11) * 0x1p-53;
            accept = u < p;
        }
        if (!accept) {
            move_entry(order, k, l);
            continue;
        }
        std::copy(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(hi - lo), ranks.begin() + static_cast<std::ptrdiff_t>(lo));
        held = moved;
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
