/*
 * Three searches for a low-energy assignment of cells to -1, 0 or 1 share one Walk, which holds
 * the current state, its local fields, the best state so far, the random stream and the operation
 * counts. Each search prices a move with delta, applies it with flip, and calls restart for a new
 * random state when its schedule ends or it stops improving. The budget is tested between moves,
 * steps or sweeps, so a run can end somewhat above it.
 */
#include "landscape/classical.hpp"

#include <cmath>

#include "core/portable_math.hpp"

namespace vop::landscape {

namespace classical_detail {

class Walk {
public:
    Walk(const LandscapeProblem& problem, const LandscapeModel& model, std::uint64_t seed)
        : p_(problem), m_(model), seed_(seed), state(problem.variables), fields(problem.variables) {
        draw_state();
        best = state;
        best_energy = energy;
        accumulates = p_.entries();
    }

    // The output depends only on the seed and the counter, so a run repeats as long as the order
    // of draws is kept; one draw more or less shifts those after it.
    std::uint64_t draw() {
        ++counter_;
        std::uint64_t z = seed_ + counter_ * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // The counter runs on, so the new state comes from fresh draws; best survives, and rebuilding
    // the fields is charged as one pass over the entries.
    void restart() {
        draw_state();
        accumulates += p_.entries();
        if (energy < best_energy) {
            best = state;
            best_energy = energy;
        }
    }

    // low and high give the two values a cell does not hold, smaller and larger: from 1 they are
    // -1 and 0, from -1 they are 0 and 1.
    static std::int8_t low(std::int8_t v) { return v == 0 ? -1 : v == -1 ? 0 : -1; }
    static std::int8_t high(std::int8_t v) { return v == 0 ? 1 : v == -1 ? 1 : 0; }

    // Prices a move from the cell's field alone, without visiting neighbours: with cost 2 and
    // field 3, going from 0 to 1 gives 2 - 3 = -1.
    std::int64_t delta(std::uint64_t i, std::int8_t x) const {
        const std::int8_t v = state[i];
        return p_.cost * (std::int64_t{x != 0} - std::int64_t{v != 0}) - fields[i] * (x - v);
    }

    // `de` must be delta(i, x) taken on the present state, because energy is adjusted by it and
    // not recomputed.
    void flip(std::uint64_t i, std::int8_t x, std::int64_t de) {
        const int change = x - state[i];
        state[i] = x;
        energy += de;
        for (std::uint64_t e = p_.row_starts[i]; e < p_.row_starts[i + 1]; ++e)
            fields[p_.neighbours[e]] += p_.values[e] * change;
        accumulates += p_.row_starts[i + 1] - p_.row_starts[i];
        if (energy < best_energy) {
            best = state;
            best_energy = energy;
        }
    }

    bool spent(std::uint64_t budget) const { return accumulates + evaluations >= budget; }

    BaselineResult result() const { return {best, energy_of_state(m_, best), accumulates, evaluations}; }

    std::uint64_t n() const { return p_.variables; }

    const LandscapeProblem& p_;
    const LandscapeModel& m_;
    std::uint64_t seed_;
    std::uint64_t counter_ = 0;
    State state;
    // Matches `state` between calls: flip updates the neighbours' entries, draw_state rebuilds
    // them all.
    std::vector<std::int64_t> fields;
    State best;
    std::int64_t best_energy = 0;
    std::int64_t energy = 0;
    std::uint64_t accumulates = 0;
    std::uint64_t evaluations = 0;

private:
    void draw_state() {
        const std::uint64_t first = counter_;
        for (std::uint64_t i = 0; i < p_.variables; ++i) {
            counter_ = first + i;
            state[i] = static_cast<std::int8_t>(static_cast<int>(draw() % 3) - 1);
        }
        counter_ = first + p_.variables;
        for (std::uint64_t i = 0; i < p_.variables; ++i) fields[i] = p_.local_field(i, state);
        energy = p_.energy(state);
    }
};

}  // namespace classical_detail

BaselineResult simulated_annealing(const LandscapeProblem& problem, const LandscapeModel& model, std::uint64_t budget,
                                   std::uint64_t seed) {
    classical_detail::Walk w(problem, model, seed);
    std::uint64_t widest = 0;
    for (std::uint64_t i = 0; i < problem.variables; ++i)
        widest = std::max(widest, problem.row_starts[i + 1] - problem.row_starts[i]);
    // With a widest row of 16 and a cost of 3, the start temperature is max(6, 3, 1) = 6.
    const double t0 = std::max({1.5 * std::sqrt(static_cast<double>(widest)), static_cast<double>(problem.cost), 1.0});
    std::uint64_t p = problem.entries() / 4 + problem.variables;
    if (p == 0) p = 1;
    // Sizes one schedule so that steps times p is about a quarter of the budget: 400 entries and
    // 100 variables give p = 200, and a budget of 40000 gives 50 steps. The floor of 4 steps also
    // keeps steps - 1 above zero below.
    const std::uint64_t q = (budget / 4) / p;
    const std::uint64_t steps = q < 5 ? 4 : std::min<std::uint64_t>(q, 16777216);
    // Chosen so that t0 * alpha^(steps - 1) is 0.15, the temperature of the last sweep.
    const double alpha = portable_exp(portable_log(0.15 / t0) / static_cast<double>(steps - 1));
    for (;;) {
        double t = t0;
        for (std::uint64_t step = 0; step < steps; ++step) {
            const double m = -1.0 / t;
            for (std::uint64_t i = 0; i < w.n(); ++i) {
                if (w.spent(budget)) return w.result();
                ++w.evaluations;
                const std::int8_t x = (w.draw() & 1) == 0 ? w.low(w.state[i]) : w.high(w.state[i]);
                const std::int64_t de = w.delta(i, x);
                if (de <= 0) {
                    w.flip(i, x, de);
                } else {
                    const std::uint64_t r = w.draw();
                    // The top 53 bits of r become a fraction in [0, 1); a rise of 3 at temperature
                    // 1.5 is accepted with probability exp(-2), about 0.135.
                    if (portable_exp(static_cast<double>(de) * m) > static_cast<double>(r >> 11) * 0x1p-53)
                        w.flip(i, x, de);
                }
            }
            t *= alpha;
        }
        if (w.spent(budget)) return w.result();
        w.restart();
    }
}

BaselineResult greedy_descent(const LandscapeProblem& problem, const LandscapeModel& model, std::uint64_t budget,
                              std::uint64_t seed) {
    classical_detail::Walk w(problem, model, seed);
    while (!w.spent(budget)) {
        bool moved = false;
        for (std::uint64_t i = 0; i < w.n(); ++i) {
            w.evaluations += 2;
            const std::int8_t lo = w.low(w.state[i]);
            const std::int8_t hi = w.high(w.state[i]);
            const std::int64_t dl = w.delta(i, lo);
            const std::int64_t dh = w.delta(i, hi);
            // High wins only when strictly better than both low and staying put, so equal gains go
            // to low. Moves that leave the energy unchanged are refused, so each flip lowers it
            // and a descent must end.
            if (dh < std::min<std::int64_t>(dl, 0)) {
                w.flip(i, hi, dh);
                moved = true;
            } else if (dl < 0) {
                w.flip(i, lo, dl);
                moved = true;
            }
        }
        // A full sweep without a flip means no single-cell change lowers the energy.
        if (!moved) {
            if (w.spent(budget)) break;
            w.restart();
        }
    }
    return w.result();
}

BaselineResult tabu_search(const LandscapeProblem& problem, const LandscapeModel& model, std::uint64_t budget,
                           std::uint64_t seed) {
    classical_detail::Walk w(problem, model, seed);
    const std::uint64_t n = w.n();
    // The first step at which each cell may change again, unless the move would beat the best
    // energy of the whole run.
    std::vector<std::uint64_t> tabu(n, 0);
    const std::uint64_t tenure = n / 4 + 2;
    const std::uint64_t stall = n >= 5 ? 20 * n : 80;
    std::int64_t run_best = w.energy;
    std::uint64_t improved = 0;
    for (std::uint64_t v = 1; !w.spent(budget); ++v) {
        bool chosen = false;
        std::uint64_t cell = 0;
        std::int8_t to = 0;
        std::int64_t best_de = 0;
        std::uint64_t ties = 0;
        for (std::uint64_t i = 0; i < n; ++i) {
            w.evaluations += 2;
            for (const std::int8_t x : {w.low(w.state[i]), w.high(w.state[i])}) {
                const std::int64_t de = w.delta(i, x);
                const bool admissible = v >= tabu[i] || w.energy + de < w.best_energy;
                if (!admissible) continue;
                if (!chosen || de < best_de) {
                    chosen = true;
                    cell = i;
                    to = x;
                    best_de = de;
                    ties = 0;
                } else if (de == best_de) {
                    // The second tied move replaces the first with chance 1/2, the third with 1/3,
                    // so the tied moves are about equally likely.
                    if (w.draw() % (ties + 2) == 0) {
                        cell = i;
                        to = x;
                    }
                    ++ties;
                }
            }
        }
        // The best admissible move is taken even when it raises the energy, which lets the search
        // leave a local minimum. If every move is barred, the step passes and the bars run down.
        if (chosen) {
            w.flip(cell, to, best_de);
            // With n = 20 the tenure is 7, so a cell changed at step 10 is free again at a step
            // from 16 to 23.
            tabu[cell] = (v - 1) + tenure + (w.draw() % (tenure + 1));
        }
        if (w.energy < run_best) {
            run_best = w.energy;
            improved = v;
        }
        // Progress is measured against this run's own best, since a fresh start may never reach
        // the overall one; v keeps counting, so the stall window restarts at v.
        if (v - improved > stall) {
            w.restart();
            std::fill(tabu.begin(), tabu.end(), 0);
            run_best = w.energy;
            improved = v;
        }
    }
    return w.result();
}

const std::vector<Baseline>& baselines() {
    static const std::vector<Baseline> table = {{"simulated annealing", simulated_annealing},
                                                {"tabu search", tabu_search},
                                                {"greedy descent", greedy_descent}};
    return table;
}

}  // namespace vop::landscape
