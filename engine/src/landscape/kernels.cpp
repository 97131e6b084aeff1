/*
 * Computes settles and sampled chains with integer fields and a fixed order of floating-point
 * steps, so that other answers can be compared with them for equality. A settle repeats
 * settle_sweep until the state rests, alternates or the sweeps run out. A chain walks its
 * schedule, turning each cell's field into cut points and comparing them with a numbered draw. No
 * state is kept between calls, so equal inputs give equal answers.
 */
#include "landscape/kernels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/portable_math.hpp"

namespace vop::landscape {

namespace kernel_detail {

void require_length(const LandscapeProblem& problem, const State& state) {
    if (state.size() != problem.variables) throw std::logic_error("one state a cell");
}

std::uint64_t to_u64(double v) {
    if (!(v >= 0)) return 0;  // negative or NaN
    if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

constexpr double kScale = 9007199254740992.0;  // 2^53

struct CacheEntry {
    CutPoints cuts;
    std::uint32_t stamp = 0;
};

}  // namespace kernel_detail

bool rests(const LandscapeProblem& problem, const State& state) {
    if (state.size() != problem.variables) return false;
    for (std::uint64_t i = 0; i < problem.variables; ++i)
        if (state[i] != settle_rule(problem.local_field(i, state), problem.cost)) return false;
    return true;
}

State settle_sweep(const LandscapeProblem& problem, const State& state) {
    kernel_detail::require_length(problem, state);
    State next(state.size());
    // Each field is read from the old state, so the cells change together; writing into that state
    // would let earlier cells sway later ones.
    for (std::uint64_t i = 0; i < problem.variables; ++i)
        next[i] = settle_rule(problem.local_field(i, state), problem.cost);
    return next;
}

std::int64_t field_bound(const LandscapeProblem& problem) {
    std::uint64_t most = 0;
    for (std::uint64_t i = 0; i < problem.variables; ++i) {
        const std::int64_t h = problem.fields[i];
        // Negating through unsigned gives the right magnitude even for the smallest int64. A cell
        // with field -5 and 3 entries contributes 8.
        const std::uint64_t magnitude = h < 0 ? 0 - static_cast<std::uint64_t>(h) : static_cast<std::uint64_t>(h);
        const std::uint64_t row = problem.row_starts[i + 1] - problem.row_starts[i];
        const std::uint64_t sum = magnitude > UINT64_MAX - row ? UINT64_MAX : magnitude + row;
        most = std::max(most, sum);
    }
    return static_cast<std::int64_t>(std::min<std::uint64_t>(most, INT64_MAX));
}

// The exponents for the values -1, 0 and 1 are a, 0 and b. Subtracting the largest leaves none
// above 0, so no weight overflows. With f = 0 and cost = 0 the weights are equal, so low is about
// a third of 2^53 and high two thirds. The order of the additions can affect the last bit and must
// stay as it is.
CutPoints cut_points(std::int64_t f, std::int64_t cost, double inverse_t) {
    using kernel_detail::to_u64;
    const double a = static_cast<double>(-(f + cost));
    const double b = static_cast<double>(f - cost);
    const double m = std::max({a, b, 0.0});
    const double p_minus = portable_exp((a - m) * inverse_t);
    const double p_zero = portable_exp((0.0 - m) * inverse_t);
    const double p_plus = portable_exp((b - m) * inverse_t);
    const double z = p_plus + (p_zero + p_minus);
    return {to_u64((p_minus / z) * kernel_detail::kScale), to_u64(((p_zero + p_minus) / z) * kernel_detail::kScale)};
}

// The seed and counter alone fix the draw, so one can be computed without those before it; the
// last shift drops 11 of 64 bits to match the 2^53 scale of the cut points.
std::uint64_t chain_draw(std::uint64_t seed, std::uint64_t k) {
    std::uint64_t z = seed + k * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (z ^ (z >> 31)) >> 11;
}

KernelAnswer settle_reference(const LandscapeProblem& problem, const State& start, std::uint32_t sweeps) {
    kernel_detail::require_length(problem, start);
    const std::uint64_t k = problem.entries();
    if (sweeps == 0) return {start, 0, 0, 0, 2};
    State current = start;
    State previous;
    bool has_previous = false;
    std::uint32_t done = 0;
    for (;;) {
        State next = settle_sweep(problem, current);
        ++done;
        // Rest is tested before the two-cycle and the limit, so a rest found on the last permitted
        // sweep still ends with 0. A return to the state two sweeps back would repeat for ever,
        // hence the early stop.
        if (next == current) return {std::move(current), k * done, 0, done, 0};
        if (has_previous && next == previous) return {std::move(next), k * done, 0, done, 1};
        if (done == sweeps) return {std::move(next), k * done, 0, done, 2};
        previous = std::move(current);
        has_previous = true;
        current = std::move(next);
    }
}

KernelAnswer sample_reference(const LandscapeProblem& problem, const State& start, const std::vector<double>& schedule,
                              std::uint64_t seed) {
    using kernel_detail::CacheEntry;
    kernel_detail::require_length(problem, start);
    const std::uint64_t n = problem.variables;
    const std::uint64_t k = problem.entries();
    const std::int64_t cost = problem.cost;
    const std::int64_t reach = std::min<std::int64_t>(field_bound(problem), 1024);
    std::vector<CacheEntry> cache;
    KernelAnswer answer;
    answer.state = start;
    State& s = answer.state;
    bool at_rest = false;
    std::uint32_t sampled_steps = 0;
    for (std::size_t t = 0; t < schedule.size(); ++t) {
        const double temperature = schedule[t];
        answer.accumulates += k;
        if (!(temperature > 0)) {
            // A resting state would come out of another settle unchanged, so the work is skipped,
            // though its accumulates are still counted.
            if (!at_rest) {
                State next = settle_sweep(problem, s);
                at_rest = next == s;
                s = std::move(next);
            }
            continue;
        }
        if (cache.empty()) cache.assign(static_cast<std::size_t>(2 * reach + 1), CacheEntry{});
        ++sampled_steps;
        const double inverse_t = 1.0 / temperature;
        // Indexes depend on the step's place in the schedule, so steps without sampling leave
        // gaps. With n = 10 and t = 2 the cells use draws 21 to 30.
        const std::uint64_t first_draw = static_cast<std::uint64_t>(t) * n + 1;
        for (std::uint64_t i = 0; i < n; ++i) {
            std::int64_t f = problem.fields[i];
            for (std::uint64_t e = problem.row_starts[i]; e < problem.row_starts[i + 1]; ++e)
                f += problem.values[e] * s[problem.neighbours[e]];
            CutPoints cuts;
            if (f >= -reach && f <= reach) {
                CacheEntry& entry = cache[static_cast<std::size_t>(f + reach)];
                // Cuts depend on the temperature, so an entry serves only the step in its stamp; a
                // new step number outdates the table without clearing it. With reach 8, field -8
                // is index 0 and field 8 is index 16.
                if (entry.stamp != sampled_steps) {
                    entry.cuts = cut_points(f, cost, inverse_t);
                    entry.stamp = sampled_steps;
                }
                cuts = entry.cuts;
            } else {
                cuts = cut_points(f, cost, inverse_t);
            }
            const std::uint64_t r = chain_draw(seed, first_draw + i);
            // The cell is updated in place, so later cells of the same step see its new value,
            // unlike in settle_sweep.
            s[i] = r < cuts.low ? -1 : r >= cuts.high ? 1 : 0;
        }
        at_rest = false;
        answer.draws += n;
    }
    answer.sweeps = static_cast<std::uint32_t>(schedule.size());
    answer.ending = rests(problem, s) ? 0 : 2;
    return answer;
}

std::optional<std::size_t> first_differing_chain(const LandscapeProblem& problem, const std::vector<ChainStart>& chains,
                                                 const std::vector<double>& schedule,
                                                 const std::vector<KernelAnswer>& answers,
                                                 const std::vector<std::size_t>& picks) {
    for (std::size_t pick : picks) {
        const auto reference = sample_reference(problem, chains[pick].state, schedule, chains[pick].seed);
        // Equality covers the work counts and the ending as well as the state. Each pick must be a
        // valid index into both chains and answers.
        if (!(reference == answers[pick])) return pick;
    }
    return std::nullopt;
}

}  // namespace vop::landscape
