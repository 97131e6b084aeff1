/*
 * Pairs a person's version with its first parent by id, reads both programs with the same inputs,
 * and keeps the pair only when the equivalence check proves them equal. A kept pair gives four
 * savings, which edit_outcome folds into one outcome of 1, -1 or 0. The counts, share and trend
 * come from the outcomes, the mean savings from the per-measure lists. Outcomes stay in the order
 * of the versions given, which the trend depends on.
 */
#include "study/measures/quality.hpp"

#include <array>
#include <cmath>
#include <map>
#include <string>

#include "equiv/critique/figures.hpp"
#include "equiv/ladder/ladder.hpp"
#include "qasm/elab.hpp"
#include "taste/converge/round3.hpp"

namespace vop::study {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<const char*, 4> cost_measures{"two_qubit", "depth", "t_count", "gates"};

// A missing or non-numeric figure counts as 0, so one absent on both sides saves nothing.
double critique_number(const Json& critique, const char* name) {
    if (!critique.is_object()) return 0.0;
    const auto it = critique.find(name);
    return it != critique.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Savings of {2, 0, -1, 3} pull both ways and give 0, as four zeros do; {1, 0, 0, 2} gives 1.
double edit_outcome(const std::array<double, 4>& savings) {
    bool up = false, down = false;
    for (double s : savings) {
        up = up || s > 0.0;
        down = down || s < 0.0;
    }
    if (up && !down) return 1.0;
    if (down && !up) return -1.0;
    return 0.0;
}

// Covers the half-open range [from, to); an empty range divides by zero and gives NaN.
double mean_of(const std::vector<double>& xs, std::size_t from, std::size_t to) {
    double sum = -0.0;
    for (std::size_t i = from; i < to; ++i) sum += xs[i];
    return sum / static_cast<double>(to - from);
}

}  // namespace

double outcome_trend(const std::vector<double>& outcomes) {
    const std::size_t n = outcomes.size();
    if (n < 4) return std::nan("");
    // An odd count puts the middle outcome in the later half: {-1, 0, 1, 1, 0} splits after two
    // and gives 2/3 + 1/2, about 1.167.
    const std::size_t h = n / 2;
    return mean_of(outcomes, h, n) - mean_of(outcomes, 0, h);
}

Json edit_quality(const std::vector<versions::Version>& versions, const qasm::ProgramInputs& inputs) {
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < versions.size(); ++i) index[versions[i].id] = i;

    std::vector<double> outcomes;
    std::map<std::string, std::vector<double>> savings_by_measure;
    for (const versions::Version& v : versions) {
        if (v.by.kind != versions::AuthorKind::person || v.parents.empty()) continue;
        const auto parent = index.find(v.parents.front());
        if (parent == index.end()) continue;
        auto before = qasm::qasm_read_with_inputs(versions[parent->second].source, inputs);
        if (!before) continue;
        auto after = qasm::qasm_read_with_inputs(v.source, inputs);
        if (!after) continue;
        // An unproved edit enters no figure, not even the "edits" count.
        if (!equiv::outcome_proves_equal(equiv::check_equivalence(*before, *after))) continue;
        const Json critique_before = equiv::critique_analyse(*before);
        const Json critique_after = equiv::critique_analyse(*after);
        std::array<double, 4> savings{};
        for (std::size_t m = 0; m < cost_measures.size(); ++m) {
            // Before less after, so a positive saving means cheaper.
            savings[m] = critique_number(critique_before, cost_measures[m]) - critique_number(critique_after, cost_measures[m]);
            savings_by_measure[cost_measures[m]].push_back(savings[m]);
        }
        outcomes.push_back(edit_outcome(savings));
    }

    std::uint64_t improved = 0, worsened = 0;
    for (double o : outcomes) {
        improved += o > 0.0 ? 1 : 0;
        worsened += o < 0.0 ? 1 : 0;
    }
    Json out = Json::object();
    out["edits"] = static_cast<std::uint64_t>(outcomes.size());
    out["improved"] = improved;
    out["worsened"] = worsened;
    out["share"] = outcomes.empty() ? Json(nullptr) : taste::round3(static_cast<double>(improved) / static_cast<double>(outcomes.size()));
    // The same bound as in outcome_trend, so its NaN never reaches the rounding.
    out["trend"] = outcomes.size() < 4 ? Json(nullptr) : taste::round3(outcome_trend(outcomes));
    Json mean_saving = Json::object();
    // A list exists only once an edit was kept, so no mean here is over nothing.
    for (const auto& [name, list] : savings_by_measure) mean_saving[name] = taste::round3(mean_of(list, 0, list.size()));
    out["mean_saving"] = std::move(mean_saving);
    return out;
}

}  // namespace vop::study
