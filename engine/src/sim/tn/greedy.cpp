/*
 * Builds a contraction order by scoring pairs of slots that share an index and joining the lowest
 * score each time. A join retires both slots, drops the candidates naming them and scores the new
 * slot against the holders of its indices. When no candidate is left, the remaining pieces are
 * joined smallest first. Slots are only appended, so ids stay valid and a later result has a
 * higher id.
 */
#include "sim/tn/greedy.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "core/portable_math.hpp"

namespace vop::tn {

namespace {

// A possible join of slots lo and hi, with lo < hi.
struct Candidate {
    double score;
    std::uint64_t lo, hi;
};

const IndexList& slot_list(const TnSlots& slots, std::uint64_t id) {
    if (id >= slots.size() || !slots[id]) throw std::logic_error("a live slot");
    return *slots[id];
}

// Strictly better: a NaN never displaces the current choice.
bool better(const Candidate& x, const Candidate& best) {
    if (x.score < best.score) return true;
    if (x.score > best.score || x.score != best.score) return false;
    // Equal scores fall back to the slot ids, so the choice does not depend on the list order,
    // which removals disturb.
    if (x.lo != best.lo) return x.lo < best.lo;
    return x.hi < best.hi;
}

}  // namespace

double tn_greedy_score(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                       std::span<const std::uint32_t> open, std::span<const std::uint64_t> dims, double alpha,
                       double temperature, std::uint64_t& state) {
    const IndexList r = tn_pair_indices(a, b, open);
    const double sr = tn_index_size(r, dims), sa = tn_index_size(a, dims), sb = tn_index_size(b, dims);
    const double x = sr / alpha - (sa + sb) * alpha;
    // A signed log: it keeps the order of x and its sign but compresses large sizes. With alpha 1,
    // operands of size 8 and 8 and a result of 4 give x = -12 and a score of -log 13, about -2.56.
    double s = x >= 0.0 ? portable_log(1.0 + x) : -portable_log(1.0 - x);
    if (temperature > 0.0) {
        const double u = tn_rng_uniform(state);
        // The term is a negated Gumbel sample, fitting a score that is minimised; u = 0.5 adds
        // about -0.37 times the temperature. At temperature 0 the state is left untouched.
        s = s + temperature * portable_log(-portable_log(u));
    }
    return s;
}

std::uint64_t tn_greedy_group(std::span<const std::uint64_t> group, TnSlots& slots, std::vector<Step>& steps,
                              std::span<const std::uint64_t> dims, std::span<const std::uint32_t> open, double alpha,
                              double temperature, std::uint64_t& state) {
    if (group.empty()) throw std::logic_error("a group");
    // A single slot is its own answer, with no step recorded.
    if (group.size() == 1) return group[0];
    std::map<std::uint32_t, std::vector<std::uint64_t>> map;
    for (std::uint64_t s : group)
        for (std::uint32_t i : slot_list(slots, s)) map[i].push_back(s);
    std::vector<Candidate> candidates;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    for (const auto& [index, holders] : map)
        for (std::size_t i = 0; i < holders.size(); ++i)
            for (std::size_t j = i + 1; j < holders.size(); ++j) {
                const std::uint64_t lo = std::min(holders[i], holders[j]), hi = std::max(holders[i], holders[j]);
                // A pair sharing several indices is scored once here, so it also draws once. The
                // ordered map fixes the sequence of those draws.
                if (!seen.insert({lo, hi}).second) continue;
                candidates.push_back(
                    {tn_greedy_score(slot_list(slots, lo), slot_list(slots, hi), open, dims, alpha, temperature, state), lo, hi});
            }
    std::vector<std::uint64_t> remaining(group.begin(), group.end());
    while (!candidates.empty()) {
        std::size_t chosen = 0;
        for (std::size_t c = 1; c < candidates.size(); ++c)
            if (better(candidates[c], candidates[chosen])) chosen = c;
        const std::uint64_t lo = candidates[chosen].lo, hi = candidates[chosen].hi;
        candidates[chosen] = candidates.back();
        candidates.pop_back();
        // Both slots are about to be emptied, and a candidate still naming one would make
        // slot_list throw.
        std::erase_if(candidates, [&](const Candidate& c) { return c.lo == lo || c.hi == lo || c.lo == hi || c.hi == hi; });
        // Copied before the resets below, which discard the lists the slots hold.
        IndexList a = slot_list(slots, lo);
        IndexList b = slot_list(slots, hi);
        slots[lo].reset();
        slots[hi].reset();
        steps.emplace_back(lo, hi);
        IndexList joined = tn_pair_indices(a, b, open);
        // The id the result will get when it is appended below; nothing may be added to `slots` in
        // between.
        const std::uint64_t id = slots.size();
        std::erase_if(remaining, [&](std::uint64_t s) { return s == lo || s == hi; });
        for (std::uint32_t i : joined) {
            std::vector<std::uint64_t>& entry = map[i];
            std::erase_if(entry, [&](std::uint64_t s) { return s == lo || s == hi; });
            // Holders are older slots, so q < id and the pair is already in order. A slot sharing
            // two indices with the result is entered twice, each with its own draw; the erase
            // above removes both together.
            for (std::uint64_t q : entry)
                candidates.push_back({tn_greedy_score(slot_list(slots, q), joined, open, dims, alpha, temperature, state), q, id});
            entry.push_back(id);
        }
        slots.emplace_back(std::move(joined));
        remaining.push_back(id);
    }
    // Sorted anew each round, since a result may outgrow others: sizes 2, 3, 5 join 2 with 3
    // first, and if that gives 6, then 5 with 6. Ties go to the lower id.
    while (remaining.size() > 1) {
        std::sort(remaining.begin(), remaining.end(), [&](std::uint64_t x, std::uint64_t y) {
            const double sx = tn_index_size(slot_list(slots, x), dims), sy = tn_index_size(slot_list(slots, y), dims);
            if (sx != sy) return sx < sy;
            return x < y;
        });
        const std::uint64_t id = tn_join_slots(slots, steps, remaining[0], remaining[1], open);
        remaining.erase(remaining.begin(), remaining.begin() + 2);
        remaining.push_back(id);
    }
    return remaining[0];
}

}  // namespace vop::tn
