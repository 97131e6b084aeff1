/*
 * Condenses a profile into a JSON summary by turning its choices into feature differences and
 * fitting weights to them. One fit over all the differences gives the leanings, while the two
 * accuracy figures refit for every prediction, so that the choice being predicted is never part of
 * its own fit.
 */
#include "taste/summary.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "taste/converge/round3.hpp"
#include "taste/model.hpp"

namespace vop::taste {
namespace {

// Features with |w| ≥ 0.3, strongest first, equal magnitudes in table order.
std::vector<std::size_t> leaning_order(const FeatureVector& w) {
    std::vector<std::size_t> out;
    for (std::size_t f = 0; f < feature_count; ++f) {
        if (std::fabs(w[f]) >= 0.3) out.push_back(f);
    }
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) { return std::fabs(w[a]) > std::fabs(w[b]); });
    return out;
}

// A prediction is right only when the score is strictly above zero, so a choice with no measured
// difference scores 0 and counts as a miss.
bool predicted_right(const std::vector<FeatureVector>& fitted, const FeatureVector& next) {
    return dot_weights(fit_weights(fitted).raw, next) > 0.0;
}

Json right_of(std::size_t right, std::size_t of) {
    Json out = Json::object();
    out["right"] = right;
    out["of"] = of;
    return out;
}

}  // namespace

Json taste_summary(const Profile& profile) {
    const std::vector<FeatureVector> d = choice_differences(profile.choices, std::nullopt);
    const std::size_t n = d.size();
    const TasteWeights full = fit_weights(d);

    Json out = Json::object();
    out["name"] = profile.name;
    out["choices"] = n;
    std::map<std::string, std::size_t> parts;
    for (const Choice& c : profile.choices) {
        if (!c.part) continue;
        for (const TasteAxis& axis : axis_table) {
            // A part that matches no axis in the table is not counted here, though its choice
            // still counts in the total.
            if (axis.name == *c.part) ++parts[std::string(axis.name)];
        }
    }
    Json parts_json = Json::object();
    for (const auto& [name, count] : parts) parts_json[name] = count;
    out["parts"] = std::move(parts_json);

    Json leanings = Json::array();
    // Leanings are read from the standardised weights, whereas predictions apply the raw ones to
    // the differences.
    const std::vector<std::size_t> lean = leaning_order(full.standardised);
    for (std::size_t k = 0; k < lean.size() && k < 3; ++k) {
        const std::size_t f = lean[k];
        const double w = full.standardised[f];
        Json entry = Json::object();
        entry["feature"] = std::string(feature_table[f].name);
        entry["words"] = std::string(w >= 0 ? feature_table[f].more : feature_table[f].fewer);
        entry["weight"] = round3(w);
        leanings.push_back(std::move(entry));
    }
    out["leanings"] = std::move(leanings);

    std::size_t right = 0;
    std::size_t made = 0;
    // Starts at 1 because the first choice has nothing before it to learn from. With 250 choices
    // it predicts 150 to 249, each from all the earlier ones and not just the last hundred; with 3
    // it makes two predictions.
    for (std::size_t k = std::max<std::size_t>(1, n > 100 ? n - 100 : 0); k < n; ++k) {
        const std::vector<FeatureVector> before(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(k));
        if (predicted_right(before, d[k])) ++right;
        ++made;
    }
    out["as_made"] = right_of(right, made);

    right = 0;
    made = 0;
    // Starts at 0, unlike the loop above, since the others include later choices too; only the
    // predictions are limited to the last hundred, not the choices fitted.
    for (std::size_t k = n > 100 ? n - 100 : 0; k < n; ++k) {
        std::vector<FeatureVector> others;
        others.reserve(n - 1);
        for (std::size_t i = 0; i < n; ++i) {
            if (i != k) others.push_back(d[i]);
        }
        if (predicted_right(others, d[k])) ++right;
        ++made;
    }
    out["held_out"] = right_of(right, made);

    std::size_t unmeasured = 0;
    for (const FeatureVector& v : d) {
        // Counts a choice only if every feature difference is zero to within 1e-12.
        if (std::all_of(v.begin(), v.end(), [](double x) { return std::fabs(x) < 1e-12; })) ++unmeasured;
    }
    out["unmeasured"] = unmeasured;
    return out;
}

}  // namespace vop::taste
