/*
 * Scores candidate programs with weights fitted to past choices, mixes that score with measured
 * novelty, and reports the ranking as JSON. Features, design counts, novelty and scores are all
 * held in lists indexed like the candidates, and only the output loop goes through the sorted
 * order. The choices are fitted once as a whole for the ranking and once more for each axis they
 * name, which feeds the per-part scores and the disagreements. Costs never enter the final score;
 * they serve for comparison only.
 */
#include "taste/rank.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/bits.hpp"
#include "taste/converge/cohort.hpp"
#include "taste/converge/round3.hpp"
#include "taste/model.hpp"
#include "taste/novelty/measure.hpp"

namespace vop::taste {
namespace {

// Shifts the values to mean 0 and divides by the population standard deviation, so taste and
// novelty can be added on one scale. For {1, 2, 3} the mean is 2 and the deviation about 0.816,
// giving about -1.225, 0 and 1.225.
std::vector<double> standardised(const std::vector<double>& x) {
    std::vector<double> z(x.size(), 0.0);
    if (x.empty()) return z;
    const double n = static_cast<double>(x.size());
    double sum = 0.0;
    for (double v : x) sum += v;
    const double mean = sum / n;
    double sq = 0.0;
    for (double v : x) sq += (v - mean) * (v - mean);
    const double s = std::sqrt(sq / n);
    // Written as a negated test so that a NaN deviation also ends here. Values that are all alike
    // come out as zeros instead of being divided by nearly nothing.
    if (!(s > 1e-12)) return z;
    for (std::size_t i = 0; i < x.size(); ++i) z[i] = (x[i] - mean) / s;
    return z;
}

// An axis that at least one choice names, with the weights fitted to those choices alone. The
// scores start empty and are filled later, one per candidate.
struct KeptAxis {
    std::string_view name;
    FeatureVector raw{};
    std::vector<double> scores;
};

Json optional_number(const std::optional<double>& v) { return v ? round3(*v) : Json(nullptr); }

}  // namespace

Result<Json> rank_candidates(const std::vector<Choice>& choices, const std::vector<Candidate>& candidates,
                             const qasm::ProgramInputs& inputs, double dial) {
    auto programs = read_candidate_programs(candidates, inputs);
    if (!programs) return fail(programs.error());
    const std::size_t n = candidates.size();
    std::vector<FeatureVector> v;
    v.reserve(n);
    for (std::size_t i = 0; i < n; ++i) v.push_back(program_feature_vector(candidates[i].qasm, (*programs)[i]));
    // Each design counted once, for its novelty and for the narrowing.
    std::vector<DesignCounts> counts;
    counts.reserve(n);
    for (const qasm::Program& program : *programs) counts.push_back(design_counts(program.ops));

    // The differences once; each axis fits its own of them, as fit_choices with that part would.
    const std::vector<FeatureVector> differences = choice_differences(choices, std::nullopt);
    TasteWeights w = fit_weights(differences);
    w.used = differences.size();
    std::vector<KeptAxis> axes;
    for (const TasteAxis& axis : axis_table) {
        std::vector<FeatureVector> mine;
        for (std::size_t i = 0; i < choices.size(); ++i) {
            // The same index must mean the same choice in both lists, which is why the differences
            // were taken without a part filter.
            if (choices[i].part && *choices[i].part == axis.name) mine.push_back(differences[i]);
        }
        // An axis no choice names is dropped, so it appears neither in the parts nor among the
        // disagreements.
        if (!mine.empty()) axes.push_back({axis.name, fit_weights(mine).raw, {}});
    }

    std::vector<std::optional<double>> novelty(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Json answer = measure_novelty_counted((*programs)[i], counts[i], inputs, {}, std::nullopt, {});
        // An answer without a numeric novelty leaves this empty. It then counts as 0 in the mix,
        // but the entry shows null for both novelty and typicality.
        if (const auto it = answer.find("novelty"); it != answer.end() && it->is_number()) novelty[i] = it->get<double>();
    }

    const std::vector<double> taste = centred_scores(v, w.raw);
    for (KeptAxis& axis : axes) axis.scores = centred_scores(v, axis.raw);
    std::vector<double> novelty_or_zero(n);
    for (std::size_t i = 0; i < n; ++i) novelty_or_zero[i] = novelty[i].value_or(0.0);
    const std::vector<double> zt = standardised(taste);
    const std::vector<double> zn = standardised(novelty_or_zero);

    // Infinities are clamped to the ends, but a NaN passes both comparisons; it makes the final
    // scores NaN and is the one case where the reported dial is null.
    double d = dial;
    if (d < -1.0) d = -1.0;
    if (d > 1.0) d = 1.0;
    std::vector<double> final_score(n);
    // With novelty at 1.0 and taste at 0.4, a dial of 0.25 gives 0.25 + 0.75 * 0.4 = 0.55, and a
    // dial of -0.5 gives -0.5 + 0.5 * 0.4 = -0.3.
    for (std::size_t i = 0; i < n; ++i) final_score[i] = d * zn[i] + (1.0 - std::fabs(d)) * zt[i];
    const std::vector<std::size_t> order = order_descending(final_score);

    // The parts in the byte order of their names, the same for every entry.
    std::vector<const KeptAxis*> by_name;
    // These point into `axes`, which must not grow or be reordered from here on.
    for (const KeptAxis& axis : axes) by_name.push_back(&axis);
    std::sort(by_name.begin(), by_name.end(), [](const KeptAxis* a, const KeptAxis* b) { return a->name < b->name; });
    Json ranked = Json::array();
    for (std::size_t i : order) {
        Json entry = Json::object();
        entry["name"] = candidates[i].name;
        entry["score"] = round3(taste[i]);
        entry["final"] = round3(final_score[i]);
        entry["novelty"] = optional_number(novelty[i]);
        entry["typicality"] = novelty[i] ? round3(1.0 - *novelty[i]) : Json(nullptr);
        const auto& cost = candidates[i].cost;
        entry["cost"] = cost && std::isfinite(*cost) ? Json(*cost) : Json(nullptr);
        Json parts = Json::object();
        for (const KeptAxis* axis : by_name) parts[std::string(axis->name)] = round3(axis->scores[i]);
        entry["parts"] = std::move(parts);
        ranked.push_back(std::move(entry));
    }

    Json disagree = Json::array();
    if (n > 0) {
        const std::string& winner = candidates[order[0]].name;
        // Goes through the axes in table order, unlike the sorted parts above; a cost entry, if
        // there is one, comes last.
        for (const KeptAxis& axis : axes) {
            std::size_t leader = 0;
            for (std::size_t i = 1; i < n; ++i) {
                // The strict comparison leaves a tie with the earlier candidate.
                if (total_order_key(dot_weights(axis.raw, v[i])) > total_order_key(dot_weights(axis.raw, v[leader]))) leader = i;
            }
            if (candidates[leader].name != winner) {
                Json entry = Json::object();
                entry["part"] = std::string(axis.name);
                entry["first"] = candidates[leader].name;
                disagree.push_back(std::move(entry));
            }
        }
    }
    const bool all_costed =
        std::all_of(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.cost.has_value(); });
    std::vector<double> costs;
    if (all_costed) {
        for (const Candidate& c : candidates) costs.push_back(*c.cost);
    }
    // all_of is true for an empty list, so the count has to be checked before the first element is
    // used.
    if (n > 0 && all_costed) {
        const std::size_t cheapest = order_ascending(costs)[0];
        if (candidates[cheapest].name != candidates[order[0]].name) {
            Json entry = Json::object();
            entry["part"] = "cost";
            entry["first"] = candidates[cheapest].name;
            disagree.push_back(std::move(entry));
        }
    }

    Json narrowing = nullptr;
    if (n >= 4) {
        std::vector<std::size_t> baseline_order(n);
        std::iota(baseline_order.begin(), baseline_order.end(), std::size_t{0});
        // Without a cost for every candidate, the baseline is the order in which the candidates
        // were given.
        if (all_costed) baseline_order = order_ascending(costs);
        const auto ranked_distance = mean_counts_distance(counts, order, 3);
        const auto baseline_distance = mean_counts_distance(counts, baseline_order, 3);
        narrowing = Json::object();
        narrowing["first"] = 3;
        narrowing["ranked"] = optional_number(ranked_distance);
        narrowing["baseline"] = optional_number(baseline_distance);
        narrowing["by"] = all_costed ? "cost" : "order";
        // Compares the unrounded distances and asks for a margin above 0.05: against a baseline of
        // 0.50, a ranked 0.40 narrows and 0.46 does not. If either distance is absent the answer
        // is false.
        narrowing["narrows"] =
            ranked_distance && baseline_distance && *ranked_distance < *baseline_distance - 0.05;
    }

    Json out = Json::object();
    out["choices"] = w.used;
    out["dial"] = std::isfinite(d) ? Json(d) : Json(nullptr);
    out["ranked"] = std::move(ranked);
    out["disagree"] = std::move(disagree);
    out["narrowing"] = std::move(narrowing);
    return out;
}

}  // namespace vop::taste
