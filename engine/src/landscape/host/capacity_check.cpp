/*
 * Works out what a job needs from its problem and schedule and answers with the first declared
 * limit it exceeds, or nothing. Undeclared limits are skipped. Plain counts come first, then the
 * limits for temperature 0 and those above it. Only a schedule with a hot step goes on to the last
 * two tests, which need the reachable field values. Sums saturate instead of wrapping, so an
 * enormous need cannot pass for a small one.
 */
#include "landscape/host/capacity_check.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

#include "core/double_text.hpp"
#include "landscape/kernels.hpp"

namespace vop::landscape {

namespace capacity_check_detail {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t kTop = std::uint64_t{1} << 53;

std::int64_t add_sat(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? kMax : kMin;
    return out;
}

std::uint64_t uadd_sat(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// high - low + 1 for low <= high, saturating.
std::uint64_t width(std::int64_t low, std::int64_t high) {
    // Unsigned subtraction gives the right distance even where the signed one would overflow.
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    return uadd_sat(span, 1);
}

// Negating after the cast keeps the lowest int64 defined: it becomes 2^63, which no int64 can
// hold.
std::uint64_t magnitude(std::int64_t v) { return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v); }

std::optional<std::string> check_group(const LimitGroup& group, const LandscapeProblem& problem, const char* label) {
    if (group.field) {
        std::uint64_t largest = 0;
        for (std::int64_t h : problem.fields) largest = std::max(largest, magnitude(h));
        if (largest > magnitude(*group.field))
            return "a field of " + std::to_string(largest) + " " + label + ", and it holds fields to ±" +
                   std::to_string(magnitude(*group.field));
    }
    if (group.field_bound) {
        const std::int64_t bound = field_bound(problem);
        if (bound > *group.field_bound)
            return "its field bound is " + std::to_string(bound) + " " + label + ", and it holds " +
                   std::to_string(*group.field_bound);
    }
    if (group.cost && problem.cost > *group.cost)
        return "a cost of " + std::to_string(problem.cost) + " " + label + ", and it holds " + std::to_string(*group.cost);
    return std::nullopt;
}

// Compares the cut points at a temperature with those at 0. With cost 2, a field of -3 has both
// cold cuts at 2^53, fields from -2 to 2 have low 0 and high 2^53, and a field of 3 has both at 0.
bool uncertain(std::int64_t f, std::int64_t cost, double inverse_t) {
    const CutPoints hot = cut_points(f, cost, inverse_t);
    const std::uint64_t cold_low = f < -cost ? kTop : 0;
    const std::uint64_t cold_high = f <= cost ? kTop : 0;
    return hot.low != cold_low || hot.high != cold_high;
}

}  // namespace capacity_check_detail

// Lets each field move by its row's length either way, sorts these intervals and merges them into
// disjoint ranges laid end to end in one table. Fields 0 and 5 with rows of 2 and 1 entries give
// [-2, 2] and [4, 6]: 8 entries, offsets 2 and 1, so field 4 of the second cell is entry 5.
FieldReach field_reach(const LandscapeProblem& problem) {
    using namespace capacity_check_detail;
    const std::uint64_t n = problem.variables;
    std::vector<std::tuple<std::int64_t, std::int64_t, std::uint64_t>> triples;
    triples.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t row = problem.row_starts[i + 1] - problem.row_starts[i];
        const std::int64_t b = static_cast<std::int64_t>(std::min<std::uint64_t>(row, kMax));
        triples.emplace_back(add_sat(problem.fields[i], -b), add_sat(problem.fields[i], b), i);
    }
    std::sort(triples.begin(), triples.end());
    FieldReach reach;
    reach.offsets.assign(n, 0);
    std::vector<std::uint64_t> first_entry;
    for (const auto& [low, high, cell] : triples) {
        // Sorted by low, an interval can only join the last range. Ranges that merely touch are
        // joined too: [-2, 2] and [3, 5] become [-2, 5].
        if (!reach.ranges.empty() && low <= add_sat(reach.ranges.back().second, 1)) {
            auto& last = reach.ranges.back();
            // Only values beyond the old end are new, and width counts that end too, hence the -1:
            // going from 2 to 5 adds 3 entries.
            if (high > last.second) reach.entries = uadd_sat(reach.entries, width(last.second, high) - 1);
            last.second = std::max(last.second, high);
        } else {
            reach.ranges.emplace_back(low, high);
            first_entry.push_back(reach.entries);
            reach.entries = uadd_sat(reach.entries, width(low, high));
        }
        // A merge never changes a range's low end or first entry, so offsets given to earlier
        // cells stay valid as it grows.
        reach.offsets[cell] = static_cast<std::int64_t>(first_entry.back()) - reach.ranges.back().first;
    }
    return reach;
}

std::uint64_t uncertain_span(const LandscapeProblem& problem, double temperature) {
    using capacity_check_detail::uncertain;
    const FieldReach reach = field_reach(problem);
    const double inverse_t = 1.0 / temperature;
    std::optional<std::int64_t> first, last;
    for (const auto& [low, high] : reach.ranges) {
        // The end is tested before stepping, since a range may reach the highest int64, where ++f
        // would overflow.
        for (std::int64_t f = low;; ++f) {
            if (uncertain(f, problem.cost, inverse_t)) {
                first = f;
                break;
            }
            if (f == high) break;
        }
        if (first) break;
    }
    if (!first) return 0;
    // An uncertain field is known to exist here, so the downward walk finds one and last is set
    // when read. The width counts everything between the two, gaps included.
    for (auto range = reach.ranges.rbegin(); range != reach.ranges.rend() && !last; ++range) {
        for (std::int64_t f = range->second;; --f) {
            if (uncertain(f, problem.cost, inverse_t)) {
                last = f;
                break;
            }
            if (f == range->first) break;
        }
    }
    return capacity_check_detail::width(*first, *last);
}

std::optional<std::string> check_capacity(const DeclaredCapacity& capacity, const LandscapeProblem& problem,
                                          const std::vector<double>& schedule) {
    using capacity_check_detail::check_group;
    const auto past = [](std::string sentence) { return "past its declared capacity: " + sentence; };
    if (capacity.sweeps && schedule.size() > *capacity.sweeps)
        return past(std::to_string(schedule.size()) + " sweeps, and it holds " + std::to_string(*capacity.sweeps));
    if (capacity.cells && problem.variables > *capacity.cells)
        return past(std::to_string(problem.variables) + " cells, and it holds " + std::to_string(*capacity.cells));
    if (capacity.couplings && problem.entries() > *capacity.couplings)
        return past(std::to_string(problem.entries()) + " couplings, and it holds " + std::to_string(*capacity.couplings));
    std::uint64_t hot = 0;
    double hottest = 0;
    for (double t : schedule)
        if (t > 0) {
            ++hot;
            hottest = std::max(hottest, t);
        }
    // An empty schedule counts as temperature 0, as does a step that is not above it: {2, 0} must
    // meet both groups, {2} only the second.
    if (schedule.empty() || hot < schedule.size()) {
        if (auto sentence = check_group(capacity.at_zero, problem, "at temperature 0")) return past(*sentence);
    }
    // Leaving here keeps hottest above 0 for the division in uncertain_span.
    if (hot == 0) return std::nullopt;
    if (auto sentence = check_group(capacity.above_zero, problem, "above temperature 0")) return past(*sentence);
    if (capacity.table_entries) {
        const auto entries = field_reach(problem).entries;
        if (entries > *capacity.table_entries)
            return past("a sweep's cut points are " + std::to_string(entries) + " entries, and it holds " +
                        std::to_string(*capacity.table_entries));
    }
    if (capacity.uncertain_span) {
        const auto span = uncertain_span(problem, hottest);
        if (span > *capacity.uncertain_span)
            return past("its uncertain fields at temperature " + double_plain_text(hottest) + " span " +
                        std::to_string(span) + ", and it holds a span of " + std::to_string(*capacity.uncertain_span));
    }
    return std::nullopt;
}

}  // namespace vop::landscape
