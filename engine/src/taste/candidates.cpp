/*
 * Reads named programs from JSON, runs the sameness check a task names, and searches the pairs of
 * candidates for one to ask about. next_pair guards the count and memory; the search then ranks
 * pairs by feature differences, fitted weights and design distances, and runs the engine's check
 * only on the few ranked best, in order. DesignTable turns design keys into numbers once, so
 * comparing two candidates touches no strings. Finding no pair is a successful answer, not a
 * failure.
 */
#include "taste/candidates.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>

#include "core/bits.hpp"
#include "equiv/ladder/ladder.hpp"
#include "equiv/ladder/same_state.hpp"
#include "taste/converge/cohort.hpp"
#include "taste/converge/design_distance.hpp"
#include "taste/model.hpp"

namespace vop::taste {
namespace {

struct CandidatePair {
    // Signed: positive leans towards `first`, negative towards `second`.
    double margin = 0.0;
    double distance = 0.0;
    std::size_t first = 0;
    std::size_t second = 0;
};

// Callers tell this answer from a found pair by the null "a"; there is no "b".
Json no_pair(const char* why) {
    Json out = Json::object();
    out["a"] = nullptr;
    out["why"] = why;
    return out;
}

// Every candidate's design counts, keys numbered, for the distance of any two: 1 − Σmin /
// (Σa + Σb − Σmin), the value counts_distance gives. A key that only one candidate has adds
// nothing to Σmin, so only shared keys are kept, beside each candidate's sum of all its counts.
// When the shared keys' counts fit a table of 16-bit counts within a budget, two rows are
// compared lane by lane, which the compiler vectorises; otherwise sorted rows are merged.
class DesignTable {
public:
    // Numbers keys by first sight, counts the rows holding each, then renumbers those with two or
    // more holders from 0 and drops the rest. Totals are summed before the drop, because distance
    // needs the full counts. For two candidates with {x: 2, y: 1} and {x: 1, z: 3}, only x stays,
    // the totals are 3 and 4, Σmin is 1 and the distance is 1 − 1/6.
    explicit DesignTable(const std::vector<qasm::Program>& programs) {
        std::unordered_map<std::string, std::uint32_t> numbers;
        std::vector<std::uint32_t> holders;  // how many candidates have each key
        std::vector<std::vector<std::pair<std::uint32_t, std::uint64_t>>> rows;
        rows.reserve(programs.size());
        totals_.reserve(programs.size());
        for (const qasm::Program& program : programs) {
            std::vector<std::pair<std::uint32_t, std::uint64_t>> row;
            std::uint64_t total = 0;
            for (auto& [key, count] : design_counts(program.ops)) {
                // The size is read before the key goes in, so a new key's number is its index in
                // `holders`.
                const auto [at, added] = numbers.try_emplace(std::move(key), static_cast<std::uint32_t>(numbers.size()));
                if (added) holders.push_back(0);
                ++holders[at->second];
                row.emplace_back(at->second, count);
                total += count;
            }
            rows.push_back(std::move(row));
            totals_.push_back(total);
        }
        constexpr std::uint32_t none = 0xFFFFFFFFu;
        std::vector<std::uint32_t> shared(holders.size(), none);
        std::uint32_t width = 0;
        for (std::size_t k = 0; k < holders.size(); ++k) {
            if (holders[k] > 1) shared[k] = width++;
        }
        std::uint64_t largest = 0;
        for (auto& row : rows) {
            std::erase_if(row, [&](const auto& entry) { return shared[entry.first] == none; });
            for (auto& entry : row) {
                entry.first = shared[entry.first];
                largest = std::max(largest, entry.second);
            }
            // sparse_low merges rows by key number, so the numbers must ascend.
            std::sort(row.begin(), row.end());
        }
        constexpr std::size_t budget = std::size_t{32} << 20;  // 16-bit counts: 64 MiB
        // The limits on width and count also bound dense_low's 32-bit sum: 65,536 × 65,535 is
        // 4,294,901,760, just under 2^32. With 12,000 candidates the budget allows 2,796 shared
        // keys. Without any shared key the rows go to the sparse side, since a width of 0 marks
        // that form.
        if (width > 0 && width <= 65536 && largest <= 0xFFFF && static_cast<std::size_t>(width) * rows.size() <= budget) {
            width_ = width;
            dense_.assign(width_ * rows.size(), 0);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                for (const auto& [k, count] : rows[i]) dense_[i * width_ + k] = static_cast<std::uint16_t>(count);
            }
        } else {
            sparse_ = std::move(rows);
        }
    }

    double distance(std::size_t i, std::size_t j) const {
        const std::uint64_t low = width_ > 0 ? dense_low(i, j) : sparse_low(i, j);
        const std::uint64_t high = totals_[i] + totals_[j] - low;
        // Two programs without any counts are at distance 0, not 0/0.
        if (high == 0) return 0.0;
        return 1.0 - static_cast<double>(low) / static_cast<double>(high);
    }

private:
    std::uint64_t dense_low(std::size_t i, std::size_t j) const {
        const std::uint16_t* a = dense_.data() + i * width_;
        const std::uint16_t* b = dense_.data() + j * width_;
        std::uint32_t low = 0;  // at most 65,536 counts of 65,535
        for (std::size_t k = 0; k < width_; ++k) low += std::min(a[k], b[k]);
        return low;
    }

    // Walks both sorted rows together; a key in only one of them has a minimum of 0 and is stepped
    // over.
    std::uint64_t sparse_low(std::size_t i, std::size_t j) const {
        const auto& a = sparse_[i];
        const auto& b = sparse_[j];
        std::uint64_t low = 0;
        std::size_t x = 0, y = 0;
        while (x < a.size() && y < b.size()) {
            if (a[x].first < b[y].first) {
                ++x;
            } else if (b[y].first < a[x].first) {
                ++y;
            } else {
                low += std::min(a[x++].second, b[y++].second);
            }
        }
        return low;
    }

    std::vector<std::uint64_t> totals_;
    std::vector<std::vector<std::pair<std::uint32_t, std::uint64_t>>> sparse_;
    std::size_t width_ = 0;  // the dense rows' width; 0 when the rows are sparse
    std::vector<std::uint16_t> dense_;
};

// The order of the pairs worth asking about: the least certain first, then the most different,
// then by position.
struct RankedPair {
    // Integer keys for |margin| and distance. Integers keep a strict order even where the doubles
    // would be NaN, and the sorted insertion relies on one.
    std::uint64_t margin_key = 0;
    std::uint64_t distance_key = 0;
    CandidatePair pair;
};

// Distance compares the other way round, larger first. No two pairs share both positions, so the
// order has no ties.
bool ranks_before(const RankedPair& a, const RankedPair& b) {
    if (a.margin_key != b.margin_key) return a.margin_key < b.margin_key;
    if (a.distance_key != b.distance_key) return a.distance_key > b.distance_key;
    if (a.pair.first != b.pair.first) return a.pair.first < b.pair.first;
    return a.pair.second < b.pair.second;
}

// Only the pairs that can still be checked are kept, so memory grows with the candidates, not
// with their pairs; pairs come in position order, so a later pair that ties a kept one on
// margin and distance never displaces it.
Result<Json> next_pair_search(const std::vector<Choice>& choices, const std::vector<Candidate>& candidates,
                              const qasm::ProgramInputs& inputs, const std::string& task, const StopAsked& stop_asked) {
    auto programs = read_candidate_programs(candidates, inputs);
    if (!programs) return fail(programs.error());
    std::vector<FeatureVector> v;
    v.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) v.push_back(program_feature_vector(candidates[i].qasm, (*programs)[i]));
    const DesignTable designs(*programs);
    const TasteWeights w = fit_choices(choices, std::nullopt);
    const std::uint64_t widest = total_order_key(1.0);  // no distance is larger
    std::vector<RankedPair> kept;  // in rank order, at most next_pair_checks
    kept.reserve(next_pair_checks + 1);
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Asked once per first candidate rather than per pair, which keeps the inner loop free of
        // it.
        if (stop_now(stop_asked)) return fail(stopped_message);
        for (std::size_t j = i + 1; j < v.size(); ++j) {
            FeatureVector d{};
            bool differs = false;
            for (std::size_t f = 0; f < feature_count; ++f) {
                d[f] = v[i][f] - v[j][f];
                // Negated so that a NaN difference counts as a difference.
                if (!(std::fabs(d[f]) < 1e-12)) differs = true;
            }
            if (!differs) continue;
            RankedPair ranked;
            // The weights times the feature difference i − j, so swapping the programs flips the
            // sign. Ranking uses only its size, where near 0 means least certain.
            ranked.pair.margin = dot_weights(w.raw, d);
            ranked.margin_key = total_order_key(std::fabs(ranked.pair.margin));
            const bool full = kept.size() == next_pair_checks;
            // Saves computing the distance when the pair cannot get in: its margin is larger than
            // the last kept one's, or equal while that one already has the greatest distance and
            // an earlier position. If the list is full and ends at 0.2, a pair at 0.3 stops here.
            if (full && (ranked.margin_key > kept.back().margin_key ||
                         (ranked.margin_key == kept.back().margin_key && kept.back().distance_key == widest))) {
                continue;
            }
            ranked.pair.distance = designs.distance(i, j);
            ranked.distance_key = total_order_key(ranked.pair.distance);
            ranked.pair.first = i;
            ranked.pair.second = j;
            if (full && !ranks_before(ranked, kept.back())) continue;
            // Inserts in rank order first and trims afterwards, so the pair that falls off is the
            // lowest ranked; this is why one extra place was reserved.
            kept.insert(std::upper_bound(kept.begin(), kept.end(), ranked, ranks_before), ranked);
            if (kept.size() > next_pair_checks) kept.pop_back();
        }
    }
    if (kept.empty()) return no_pair("no two of them differ in anything the engine measures");
    // The first proof wins. A failed check ends the whole search, while an outcome that proves
    // nothing only moves on to the next pair.
    for (const RankedPair& ranked : kept) {
        const CandidatePair& p = ranked.pair;
        auto outcome = check_task(task, (*programs)[p.first], (*programs)[p.second], stop_asked);
        if (!outcome) return fail(outcome.error());
        if (stop_now(stop_asked)) return fail(stopped_message);
        if (!proves_same(*outcome)) continue;
        Json out = Json::object();
        out["a"] = candidates[p.first].name;
        out["b"] = candidates[p.second].name;
        const auto how = outcome->find("how");
        out["how"] = how != outcome->end() ? *how : Json(nullptr);
        // The modelled chance that `a` is preferred: a margin of 0 gives 0.5, a positive one more.
        out["p_a"] = round3(logistic(p.margin));
        return out;
    }
    return no_pair("the engine proves none of the least certain pairs equal");
}


}  // namespace

// Name and qasm must be strings, but a cost that is not a number is dropped without a message and
// leaves `cost` empty.
Result<Candidate> read_candidate(const Json& element) {
    if (!element.is_object()) return fail("a candidate needs a name");
    const auto name = element.find("name");
    if (name == element.end() || !name->is_string()) return fail("a candidate needs a name");
    const auto qasm = element.find("qasm");
    if (qasm == element.end() || !qasm->is_string()) return fail("a candidate needs its qasm");
    Candidate c{name->get<std::string>(), qasm->get<std::string>(), std::nullopt};
    if (const auto cost = element.find("cost"); cost != element.end() && cost->is_number()) c.cost = cost->get<double>();
    return c;
}

// One bad element fails the whole list with that element's message. An empty array passes and
// gives no candidates.
Result<std::vector<Candidate>> read_candidates(const Json& args) {
    const Json* list = nullptr;
    if (args.is_object()) {
        if (const auto it = args.find("candidates"); it != args.end() && it->is_array()) list = &*it;
    }
    if (list == nullptr) return fail("give \"candidates\": [{name, qasm, cost?}]");
    std::vector<Candidate> out;
    out.reserve(list->size());
    for (const Json& element : *list) {
        auto c = read_candidate(element);
        if (!c) return fail(c.error());
        out.push_back(std::move(c).value());
    }
    return out;
}

// An unknown task is a failed Result; programs checked but not proved equal come back as an
// outcome, for proves_same to judge.
Result<Json> check_task(const std::string& task, const qasm::Program& first, const qasm::Program& second,
                        const StopAsked& stop_asked) {
    if (task == "equivalent") return equiv::check_equivalence(first, second, stop_asked);
    if (task == "prepares") return equiv::check_same_state(first, second, stop_asked);
    return fail(task + ": a task is equivalent (the same circuit) or prepares (the same state)");
}

bool proves_same(const Json& outcome) { return equiv::outcome_proves_equal(outcome); }

// The count is tested before any program is read; the 12,000 allowed already make 71,994,000
// pairs. bad_alloc from the search becomes a message instead of reaching the caller.
Result<Json> next_pair(const std::vector<Choice>& choices, const std::vector<Candidate>& candidates,
                       const qasm::ProgramInputs& inputs, const std::string& task, const StopAsked& stop_asked) {
    if (candidates.size() > next_pair_candidates) {
        return fail("next: at most " + std::to_string(next_pair_candidates) + " candidates, and " +
                    std::to_string(candidates.size()) + " were given");
    }
    try {
        return next_pair_search(choices, candidates, inputs, task, stop_asked);
    } catch (const std::bad_alloc&) {
        return fail("next: not enough memory for " + std::to_string(candidates.size()) + " candidates");
    }
}

}  // namespace vop::taste
