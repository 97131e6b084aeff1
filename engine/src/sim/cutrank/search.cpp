// The search: the base record from the split and the tableau, one quick annealing run, and in
// the thorough mode four runs on scoped threads compared in seed order on the calling thread.
#include "sim/cutrank/search.hpp"

#include <array>
#include <deque>
#include <mutex>

#include "forms/cutrank_split.hpp"
#include "sim/cutrank/anneal.hpp"
#include "sim/statevector/drivers.hpp"

namespace vop {
namespace {

// This one figure plays two parts: an order that costs more is returned unsearched, and the quick
// run gets this figure divided by the cost as its steps, so cost times steps stays within it. At
// the bound itself one step is left.
constexpr std::uint64_t no_search_above = 8000000000ull;

// The quick run's answer depends only on the graph, the start order and ranks, and the step
// count: planners price the same program again and again, so recent answers are kept, compared
// whole (never by a hash). Large graphs are not kept.
struct QuickAnneal {
    std::size_t qubits = 0;
    std::uint64_t steps = 0;
    std::vector<std::vector<std::uint64_t>> rows;
    std::vector<std::size_t> order;
    std::vector<std::size_t> ranks;
    std::vector<std::size_t> answer;

    bool same_start(const CutOrder& base, std::uint64_t step_count) const {
        return qubits == base.qubits && steps == step_count && order == base.order && ranks == base.ranks &&
               rows == base.rows;
    }
};

constexpr std::size_t quick_kept = 16;
constexpr std::size_t quick_kept_words = 65536;

// The lock is let go while the annealing runs, so callers with other programs do not wait for it.
// Two callers with the same start may then both compute and both store an equal answer, and a
// lookup takes the first. A hit does not renew its entry: when sixteen are held, the oldest one
// stored leaves.
std::vector<std::size_t> quick_anneal(const CutOrder& base, std::uint64_t steps) {
    static std::mutex lock;
    static std::deque<QuickAnneal> kept;
    std::size_t words = 0;
    for (const auto& row : base.rows) words += row.size();
    const bool keepable = words <= quick_kept_words;
    if (keepable) {
        std::lock_guard<std::mutex> guard(lock);
        for (const QuickAnneal& entry : kept) {
            if (entry.same_start(base, steps)) return entry.answer;
        }
    }
    std::vector<std::size_t> answer = anneal_qubit_order(base, steps, 1);
    if (keepable) {
        std::lock_guard<std::mutex> guard(lock);
        if (kept.size() == quick_kept) kept.pop_front();
        kept.push_back(QuickAnneal{base.qubits, steps, base.rows, base.order, base.ranks, answer});
    }
    return answer;
}

}  // namespace

// Both conditions count: with best ranks 3, 3, 3 (sum 24), a candidate of 4, 1, 1 (sum 20) is
// refused because its widest cut grew from 3 to 4.
bool cut_order_replaces(const CutOrder& candidate, const CutOrder& best) {
    return widest_cut(candidate) <= widest_cut(best) && order_cost(candidate.ranks) < order_cost(best.ranks);
}

// For 100 qubits W is 2, so rank 0 at the first position adds 2 * 1 * 1 = 2 and rank 1 at the
// second adds 2 * 2 * 2 = 8. Saturation returns the largest value, which the search takes as too
// costly to anneal.
std::uint64_t cut_order_cost(const CutOrder& cut) {
    const std::uint64_t w = static_cast<std::uint32_t>((cut.qubits + 63) / 64);
    std::uint64_t cost = 0;
    for (std::size_t i = 0; i < cut.ranks.size(); ++i) {
        std::uint64_t term;
        if (__builtin_mul_overflow(w * (i + 1), std::uint64_t{cut.ranks[i]} + 1, &term) ||
            __builtin_add_overflow(cost, term, &cost)) {
            return ~std::uint64_t{0};
        }
    }
    return cost;
}

Result<CutOrder> search_cut_order(const qasm::Program& program, bool thorough) {
    const std::uint32_t n = program.num_qubits;
    if (n > cutrank_max_qubits) return fail("cutrank holds at most " + std::to_string(cutrank_max_qubits) + " qubits");
    auto split = qasm::cutrank_split(program);
    if (!split) return std::move(split).take_error();
    auto tableau = tableau_of_gates(n, split->clifford);
    if (!tableau) return fail(fmt_tableau_error(tableau.error()));
    if (split->layer.size() != n) return fail(fmt_cutrank_error(cutrank_final_gate_count(n, split->layer.size())));
    const CutOrder base = cut_order_new(tableau.value(), split->layer);
    const std::uint64_t cost = cut_order_cost(base);
    // A record without ranks costs 0, and both step budgets divide by this value.
    const std::uint64_t c = cost == 0 ? 1 : cost;
    if (cost > no_search_above) return base;
    auto first = set_qubit_order(base, quick_anneal(base, std::min<std::uint64_t>(no_search_above / c, 100000)));
    if (!first) return fail(fmt_cutrank_error(first.error()));
    CutOrder best = std::move(first.value());
    if (!thorough) return best;
    // A cost up to 213333 gets the full 300000 steps; at the search bound of 8000000000 only 8 are
    // left.
    const std::uint64_t steps = std::min<std::uint64_t>(64000000000ull / c, 300000);
    std::array<std::vector<std::size_t>, 4> answers;
    // Each thread writes its own slot and only reads the shared base, so no lock is needed.
    Status ran = sv_scoped_threads(4, [&](std::uint64_t k) {
        answers[k] = anneal_qubit_order_run(AnnealRun{&base, steps, k + 1});
    });
    if (!ran) return std::move(ran).take_error();
    // Walking the slots by seed, not by finishing time, keeps the result repeatable. The quick
    // answer is the first best, so the thorough mode never ends with a wider cut or a larger sum
    // than the quick one.
    for (const auto& answer : answers) {
        auto candidate = set_qubit_order(base, answer);
        if (!candidate) return fail(fmt_cutrank_error(candidate.error()));
        if (cut_order_replaces(*candidate, best)) best = std::move(candidate.value());
    }
    return best;
}

}  // namespace vop
