/*
 * Learns which features a person prefers from pairs of chosen and rejected programs, then scores
 * and orders programs by the result. Each choice becomes a difference of two feature vectors,
 * fit_weights turns the differences into weights, and dot_weights or centred_scores applies the
 * raw weights to unscaled vectors. The order functions then return positions, which the mean
 * distance functions read to tell how varied the first k designs are. An index into a
 * FeatureVector means the same feature everywhere, as set by the feature table.
 */
#include "taste/model.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/bits.hpp"
#include "receipt/digest.hpp"
#include "receipt/receipt.hpp"
#include "taste/converge/design_distance.hpp"

namespace vop::taste {

// Row order fixes what each FeatureVector index means. program_feature_vector writes the same
// order by hand, so moving or adding a row here means changing its list as well.
const std::array<TasteFeature, feature_count> feature_table{{
    {"gates", "fewer gates", "more gates"},
    {"two_qubit", "fewer two-qubit gates", "more two-qubit gates"},
    {"depth", "less depth", "more depth"},
    {"two_qubit_depth", "less two-qubit depth", "more two-qubit depth"},
    {"t_count", "fewer T gates", "more T gates"},
    {"error", "less modelled error", "more modelled error"},
    {"statements", "shorter text", "longer text"},
    {"kinds", "fewer kinds of gate", "more kinds of gate"},
    {"repetition", "less repetition", "more repetition"},
    {"comments", "fewer comments", "more comments"},
}};

const std::array<TasteAxis, 5> axis_table{{
    {"economy", "what it spends: gates, depth, T gates"},
    {"clarity", "how readily it is read"},
    {"insight", "what it shows about the problem"},
    {"precision", "how exactly it does its job, under noise too"},
    {"utility", "how readily it is used elsewhere"},
}};

namespace {

using Matrix10 = std::array<FeatureVector, feature_count>;

// H Δ = g by elimination with partial pivoting (earliest largest row), then back substitution.
FeatureVector solve_system(Matrix10 h, FeatureVector g) {
    // Both arguments are copies, so they can be reduced in place. Pivots are divided by without a
    // zero test: H must be nonsingular, which fit_weights arranges by starting it from the
    // identity and adding only terms with q >= 0.
    const std::size_t n = feature_count;
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r) {
            if (std::fabs(h[r][col]) > std::fabs(h[pivot][col])) pivot = r;
        }
        std::swap(h[col], h[pivot]);
        std::swap(g[col], g[pivot]);
        for (std::size_t r = col + 1; r < n; ++r) {
            const double f = h[r][col] / h[col][col];
            for (std::size_t c = col; c < n; ++c) h[r][c] -= f * h[col][c];
            g[r] -= f * g[col];
        }
    }
    FeatureVector x{};
    // The index is tested before it is decremented, so the body sees n - 1 down to 0 without an
    // unsigned wrap. Each x[i] needs the later ones already solved.
    for (std::size_t i = n; i-- > 0;) {
        double s = g[i];
        for (std::size_t c = i + 1; c < n; ++c) s -= h[i][c] * x[c];
        x[i] = s / h[i][i];
    }
    return x;
}

// Sorts positions and leaves the keys alone. Comparing total order keys instead of doubles keeps
// the sort's ordering consistent even with NaN among them. Descending flips the comparison rather
// than reversing the result, so ties keep their order: keys 1, 2, 1 give 1, 0, 2.
std::vector<std::size_t> order_by(const std::vector<double>& keys, bool descending) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::uint64_t ka = total_order_key(keys[a]);
        const std::uint64_t kb = total_order_key(keys[b]);
        return descending ? ka > kb : ka < kb;
    });
    return order;
}

}  // namespace

// The branch keeps the argument of exp at or below zero. With z = 800 the second form would be
// infinity over infinity; the first gives 1.
double logistic(double z) {
    if (z >= 0) return 1.0 / (1.0 + std::exp(-z));
    const double e = std::exp(z);
    return e / (1.0 + e);
}

// The digest covers the exact text, so two layouts of the same program get different digests.
Side make_side(std::string_view text, const qasm::Program& program) {
    return Side{hex_digest(blake3(text)), std::string(text), program_features(text, program)};
}

// Merges two sorted sequences in one pass. A feature missing from the map stays 0, and map keys
// the table does not know are stepped over.
FeatureVector feature_vector(const FeatureMap& features) {
    // The table's rows in the byte order of their names, walked beside the map's own order.
    static const std::array<std::size_t, feature_count> by_name = [] {
        std::array<std::size_t, feature_count> rows{};
        std::iota(rows.begin(), rows.end(), std::size_t{0});
        std::sort(rows.begin(), rows.end(), [](std::size_t a, std::size_t b) { return feature_table[a].name < feature_table[b].name; });
        return rows;
    }();
    FeatureVector v{};
    auto it = features.begin();
    for (std::size_t row : by_name) {
        const std::string_view name = feature_table[row].name;
        // A full map holds each name next: one comparison a row.
        if (it != features.end() && it->first == name) {
            v[row] = (it++)->second;
            continue;
        }
        while (it != features.end() && std::string_view(it->first) < name) ++it;
        // The iterator is left on the match; the next row's name is greater, so its walk moves
        // past it.
        if (it != features.end() && it->first == name) v[row] = it->second;
    }
    return v;
}

FeatureVector program_feature_vector(std::string_view text, const qasm::Program& program) {
    const FeatureValues v = program_feature_values(text, program);
    // In the feature table's order.
    return {v.gates, v.two_qubit, v.depth, v.two_qubit_depth, v.t_count, v.error, v.statements, v.kinds, v.repetition, v.comments};
}

// A positive entry means the chosen side had more of that feature: 3 gates chosen over 5 gives -2.
// A pair with equal features still adds a zero row, and so still counts in fit_choices.
std::vector<FeatureVector> choice_differences(const std::vector<Choice>& choices, const std::optional<std::string>& part) {
    std::vector<FeatureVector> out;
    for (const Choice& c : choices) {
        if (part && (!c.part || *c.part != *part)) continue;
        const FeatureVector a = feature_vector(c.chosen.features);
        const FeatureVector b = feature_vector(c.other.features);
        FeatureVector d{};
        for (std::size_t f = 0; f < feature_count; ++f) d[f] = a[f] - b[f];
        out.push_back(d);
    }
    return out;
}

// Minimises the sum of -ln σ(w·x) over the choices plus half the squared length of w. Every row is
// a win for the chosen side, so there are no labels and no intercept. No differences give zero
// weights.
TasteWeights fit_weights(const std::vector<FeatureVector>& differences) {
    TasteWeights out;
    const std::size_t n = differences.size();
    if (n == 0) return out;
    FeatureVector scale{};
    for (std::size_t f = 0; f < feature_count; ++f) {
        double s = 0.0;
        for (const FeatureVector& d : differences) s += d[f] * d[f];
        // The root mean square about zero, not about the mean, because the sign of a difference
        // carries the preference. Differences 3 and 4 give √12.5, about 3.54. The 0.1 floor avoids
        // dividing by zero for a feature that never differs and stops tiny differences from being
        // blown up.
        scale[f] = std::max(0.1, std::sqrt(s / static_cast<double>(n)));
    }
    std::vector<FeatureVector> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t f = 0; f < feature_count; ++f) x[i][f] = differences[i][f] / scale[f];
    }
    FeatureVector w{};
    // Each step's chances first, apart from the sums they feed: the choices' dot products are
    // then independent of one another and overlap, in the same operations and order.
    std::vector<double> chance(n);
    for (int step = 0; step < 50; ++step) {
        for (std::size_t i = 0; i < n; ++i) {
            double z = 0.0;
            for (std::size_t f = 0; f < feature_count; ++f) z += w[f] * x[i][f];
            chance[i] = logistic(z);
        }
        // The penalty contributes w to the gradient and the identity to H. That identity keeps H
        // invertible even with fewer choices than features.
        FeatureVector g = w;
        Matrix10 h{};
        for (std::size_t f = 0; f < feature_count; ++f) h[f][f] = 1.0;
        for (std::size_t i = 0; i < n; ++i) {
            const FeatureVector& xi = x[i];
            const double p = chance[i];
            const double q = p * (1.0 - p);
            for (std::size_t f = 0; f < feature_count; ++f) {
                // A choice the weights already predict well has p near 1 and hardly pulls; at w =
                // 0 every choice has p = 0.5.
                g[f] -= (1.0 - p) * xi[f];
                const double qf = q * xi[f];
                // Whole rows, quicker than the triangle's rows of every length; the lower
                // triangle is written over below.
                for (std::size_t e = 0; e < feature_count; ++e) h[f][e] += qf * xi[e];
            }
        }
        // The lower triangle mirrors the upper: H stays exactly symmetric.
        for (std::size_t f = 0; f < feature_count; ++f) {
            for (std::size_t e = 0; e < f; ++e) h[f][e] = h[e][f];
        }
        const FeatureVector delta = solve_system(h, g);
        double largest = 0.0;
        for (std::size_t f = 0; f < feature_count; ++f) {
            w[f] -= delta[f];
            // NaN entries are left out of the step size, which decides whether to stop before the
            // limit of 50 steps.
            if (!std::isnan(delta[f])) largest = std::max(largest, std::fabs(delta[f]));
        }
        if (largest < 1e-12) break;
    }
    out.standardised = w;
    // Undoes the scaling, so raw · v on a plain vector equals standardised · (v / scale).
    for (std::size_t f = 0; f < feature_count; ++f) out.raw[f] = w[f] / scale[f];
    return out;
}

// Sets the number of choices that matched the part; fit_weights alone leaves it at 0.
TasteWeights fit_choices(const std::vector<Choice>& choices, const std::optional<std::string>& part) {
    const std::vector<FeatureVector> d = choice_differences(choices, part);
    TasteWeights w = fit_weights(d);
    w.used = d.size();
    return w;
}

double dot_weights(const FeatureVector& raw, const FeatureVector& v) {
    double s = 0.0;
    for (std::size_t f = 0; f < feature_count; ++f) s += raw[f] * v[f];
    return s;
}

// Subtracts the mean, so 1, 2, 6 become -2, -1, 3 and a score reads as better or worse than this
// group's average. An empty list returns before the division.
std::vector<double> centred_scores(const std::vector<FeatureVector>& vectors, const FeatureVector& raw) {
    std::vector<double> scores;
    scores.reserve(vectors.size());
    for (const FeatureVector& v : vectors) scores.push_back(dot_weights(raw, v));
    if (scores.empty()) return scores;
    double sum = 0.0;
    for (double s : scores) sum += s;
    const double mean = sum / static_cast<double>(scores.size());
    for (double& s : scores) s -= mean;
    return scores;
}

std::vector<std::size_t> order_descending(const std::vector<double>& keys) { return order_by(keys, true); }
std::vector<std::size_t> order_ascending(const std::vector<double>& keys) { return order_by(keys, false); }

// Needs k no larger than the order, and positions that are valid for programs. Counts are made
// only for the first k positions; the others stay default and are not read by
// mean_counts_distance.
std::optional<double> mean_design_distance(const std::vector<qasm::Program>& programs,
                                           const std::vector<std::size_t>& order, std::size_t k) {
    if (k < 2) return std::nullopt;
    // Each member's counts once: the same distances as design_distance of every pair.
    std::vector<DesignCounts> counts(programs.size());
    for (std::size_t i = 0; i < k; ++i) counts[order[i]] = design_counts(programs[order[i]].ops);
    return mean_counts_distance(counts, order, k);
}

std::optional<double> mean_counts_distance(const std::vector<DesignCounts>& counts,
                                           const std::vector<std::size_t>& order, std::size_t k) {
    if (k < 2) return std::nullopt;
    double sum = 0.0;
    for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = i + 1; j < k; ++j) sum += counts_distance(counts[order[i]], counts[order[j]]);
    }
    // The divisor is the number of pairs: k = 4 gives 4 · 3 / 2 = 6.
    return sum / (static_cast<double>(k) * static_cast<double>(k - 1) / 2.0);
}

}  // namespace vop::taste
