// The taste model's vocabulary and arithmetic: the ten features and five axes, a program's side
// in a choice, the difference vectors of a profile's choices, the penalised logistic fit of the
// weights (Newton's method from zero), centred scores, total-order sorts and the mean design
// distance of the first k of an order. Pure functions; nothing here fails.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/elab/program.hpp"
#include "taste/converge/design_distance.hpp"
#include "taste/profile.hpp"

namespace vop::taste {

inline constexpr std::size_t feature_count = 10;
using FeatureVector = std::array<double, feature_count>;

struct TasteFeature {
    std::string_view name;
    std::string_view fewer;
    std::string_view more;
};

struct TasteAxis {
    std::string_view name;
    std::string_view meaning;
};

extern const std::array<TasteFeature, feature_count> feature_table;
extern const std::array<TasteAxis, 5> axis_table;

struct TasteWeights {
    FeatureVector raw{};
    FeatureVector standardised{};
    std::size_t used = 0;
};

// σ(z) without overflow on either side.
double logistic(double z);

Side make_side(std::string_view text, const qasm::Program& program);
FeatureVector feature_vector(const FeatureMap& features);
// feature_vector(program_features(text, program)), without the map.
FeatureVector program_feature_vector(std::string_view text, const qasm::Program& program);
// Chosen less other, for every choice (no part) or those naming exactly `part`.
std::vector<FeatureVector> choice_differences(const std::vector<Choice>& choices, const std::optional<std::string>& part);
TasteWeights fit_weights(const std::vector<FeatureVector>& differences);
TasteWeights fit_choices(const std::vector<Choice>& choices, const std::optional<std::string>& part);
double dot_weights(const FeatureVector& raw, const FeatureVector& v);
std::vector<double> centred_scores(const std::vector<FeatureVector>& vectors, const FeatureVector& raw);
// Positions by their keys in the IEEE-754 total order; equal keys keep the smaller position first.
std::vector<std::size_t> order_descending(const std::vector<double>& keys);
std::vector<std::size_t> order_ascending(const std::vector<double>& keys);
// The mean distance of the pairs among the first k of `order`; none below two.
std::optional<double> mean_design_distance(const std::vector<qasm::Program>& programs,
                                           const std::vector<std::size_t>& order, std::size_t k);
// The same over the designs' counts already made (`design_counts` of each program).
std::optional<double> mean_counts_distance(const std::vector<DesignCounts>& counts,
                                           const std::vector<std::size_t>& order, std::size_t k);

}  // namespace vop::taste
