/*
 * Checks the fit of taste weights against a separately written minimiser, then the helpers for
 * scores, orders and distances, and last the summary built from a profile. The fit learns from
 * differences, chosen side minus other side, which choice_of sets directly. Weights come in two
 * forms: standardised ones belong to differences divided by a scale per feature, and raw ones are
 * the same weights divided by that scale. Features are addressed by their place in a fixed table,
 * where gates is 0 and comments is 9.
 */
#include "taste/model.hpp"

#include <cmath>
#include <limits>

#include "taste/summary.hpp"
#include "taste_support.hpp"

namespace vop::taste {
namespace {

// A choice whose chosen side differs from the other by `delta` in the named features.
Choice choice_of(const std::map<std::string, double>& delta, std::optional<std::string> part = std::nullopt) {
    Choice c;
    for (const auto& [name, d] : delta) {
        // Both sides hold the feature, at 1 + d and 1, so a delta of 0 still leaves it present on
        // each side with no difference.
        c.chosen.features[name] = 1.0 + d;
        c.other.features[name] = 1.0;
    }
    c.part = std::move(part);
    c.task = "equivalent";
    c.how = "exact";
    return c;
}

// Each branch passes exp a value that is not positive. With z = -1000 the first form would
// overflow to infinity, while the second gives -1000.
double log_sigmoid(double z) { return z >= 0 ? -std::log1p(std::exp(-z)) : z - std::log1p(std::exp(z)); }

// Gradient descent on Σ -log σ(w·x) + ½|w|², a step below the inverse of the Lipschitz bound.
FeatureVector descend(const std::vector<FeatureVector>& x) {
    // The slope of σ is at most 1/4, so 1 + Σ|x|²/4 is no less than the largest curvature of the
    // loss, and a step of its inverse cannot overshoot into divergence.
    double bound = 1.0;
    for (const auto& xi : x) {
        for (double v : xi) bound += v * v / 4.0;
    }
    const double step = 1.0 / bound;
    FeatureVector w{};
    for (int it = 0; it < 200000; ++it) {
        // The gradient of ½|w|² is w itself; the loop then takes away (1 - σ(w·x))·x for each
        // choice.
        FeatureVector g = w;
        for (const auto& xi : x) {
            double z = 0.0;
            for (std::size_t f = 0; f < feature_count; ++f) z += w[f] * xi[f];
            const double back = 1.0 - 1.0 / (1.0 + std::exp(-z));
            for (std::size_t f = 0; f < feature_count; ++f) g[f] -= back * xi[f];
        }
        double largest = 0.0;
        for (std::size_t f = 0; f < feature_count; ++f) {
            w[f] -= step * g[f];
            largest = std::max(largest, std::fabs(g[f]));
        }
        // The ½|w|² term makes the minimum unique and keeps w no further from it than the length
        // of the gradient, so this stop is far finer than the 1e-6 the test allows.
        if (largest < 1e-11) break;
    }
    return w;
}

TEST(TasteFit, MatchesAnIndependentMinimiserOnRandomChoices) {
    support::Rng rng{99};
    for (int trial = 0; trial < 12; ++trial) {
        const std::size_t n = 1 + rng.below(25);
        std::vector<FeatureVector> d(n);
        for (auto& v : d) {
            for (std::size_t f = 0; f < feature_count; ++f) {
                // Some features never differ, to exercise the scale floor.
                v[f] = f % 4 == 3 ? 0.0 : static_cast<double>(static_cast<int>(rng.below(2001)) - 1000) / 400.0;
            }
        }
        FeatureVector scale{};
        std::vector<FeatureVector> x = d;
        for (std::size_t f = 0; f < feature_count; ++f) {
            double s = 0.0;
            for (const auto& v : d) s += v[f] * v[f];
            // The root mean square is taken about zero, not about the mean, so a steady preference
            // is not subtracted away. Without the floor of 0.1, a feature that never differs would
            // give 0/0.
            scale[f] = std::max(0.1, std::sqrt(s / static_cast<double>(n)));
            for (auto& v : x) v[f] /= scale[f];
        }
        const FeatureVector expected = descend(x);
        double loss_fit = 0.0;
        const TasteWeights fit = fit_weights(d);
        for (std::size_t f = 0; f < feature_count; ++f) {
            EXPECT_NEAR(fit.standardised[f], expected[f], 1e-6) << "trial " << trial << " feature " << f;
            EXPECT_NEAR(fit.raw[f], fit.standardised[f] / scale[f], 1e-12);
            loss_fit += 0.5 * fit.standardised[f] * fit.standardised[f];
        }
        for (const auto& xi : x) {
            double z = 0.0;
            for (std::size_t f = 0; f < feature_count; ++f) z += fit.standardised[f] * xi[f];
            loss_fit -= log_sigmoid(z);
        }
        EXPECT_TRUE(std::isfinite(loss_fit));
    }
}

TEST(TasteFit, OneChoiceOfFiveMoreGates) {
    // A single difference of 5 has the scale 5, so the standardised difference is 1 and the weight
    // solves w = 1 - σ(w), about 0.401. The raw weight is a fifth of that, and the summary shows
    // the standardised one.
    const std::vector<Choice> choices{choice_of({{"gates", 5.0}})};
    const TasteWeights w = fit_choices(choices, std::nullopt);
    EXPECT_EQ(w.used, 1u);
    // w = 1 - σ(w), solved by bisection.
    double lo = 0.0;
    double hi = 1.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (mid - (1.0 - logistic(mid)) > 0 ? hi : lo) = mid;
    }
    EXPECT_NEAR(w.standardised[0], lo, 1e-12);
    EXPECT_NEAR(w.raw[0], lo / 5.0, 1e-12);
    for (std::size_t f = 1; f < feature_count; ++f) EXPECT_EQ(w.standardised[f], 0.0);
    Profile p;
    p.choices = choices;
    const Json summary = taste_summary(p);
    EXPECT_EQ(summary["leanings"].dump(), R"([{"feature":"gates","words":"more gates","weight":0.401}])");
}

TEST(TasteFit, NothingToFit) {
    const std::vector<Choice> choices{choice_of({{"gates", 1.0}}, "clarity")};
    // Both ways to have no data, no choices at all and none for the part asked for, give zero
    // weights and not an error.
    for (const TasteWeights& w : {fit_choices({}, std::nullopt), fit_choices(choices, std::string("economy"))}) {
        EXPECT_EQ(w.used, 0u);
        for (std::size_t f = 0; f < feature_count; ++f) EXPECT_EQ(w.raw[f], 0.0);
    }
    EXPECT_EQ(fit_choices(choices, std::string("clarity")).used, 1u);
    // The same features on both sides: a zero difference adds nothing.
    const TasteWeights zero = fit_choices({choice_of({{"gates", 0.0}})}, std::nullopt);
    for (std::size_t f = 0; f < feature_count; ++f) EXPECT_EQ(zero.standardised[f], 0.0);
}

TEST(TasteFit, FeatureVectorsAndScores) {
    FeatureMap m{{"gates", 2.0}, {"comments", 3.0}, {"unknown", 9.0}};
    const FeatureVector v = feature_vector(m);
    EXPECT_EQ(v[0], 2.0);
    EXPECT_EQ(v[9], 3.0);
    EXPECT_EQ(v[1], 0.0);
    FeatureVector raw{};
    raw[0] = 1.0;
    // The scores are 2 and 0 with the mean 1, so centring gives 1 and -1.
    EXPECT_EQ(centred_scores({v, FeatureVector{}}, raw), (std::vector<double>{1.0, -1.0}));
    EXPECT_TRUE(centred_scores({}, raw).empty());
}

TEST(TasteFit, OrdersUseTheTotalOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> keys{1.0, nan, inf, 1.0, -0.0, 0.0};
    // NaN sorts above infinity and -0.0 below 0.0. Equal keys keep their index order in both
    // directions, 0 before 3, so the descending order is not the ascending one reversed.
    EXPECT_EQ(order_ascending(keys), (std::vector<std::size_t>{4, 5, 0, 3, 2, 1}));
    EXPECT_EQ(order_descending(keys), (std::vector<std::size_t>{1, 2, 0, 3, 5, 4}));
}

TEST(TasteFit, MeanDesignDistance) {
    const std::vector<qasm::Program> programs{support::read_program(support::qasm_text(2, "h q[0];\ncx q[0], q[1];\n")),
                                              support::read_program(support::qasm_text(2, "cx q[0], q[1];\nh q[0];\n"))};
    EXPECT_FALSE(mean_design_distance(programs, {0, 1}, 0));
    EXPECT_FALSE(mean_design_distance(programs, {0, 1}, 1));
    // Both programs have the same two gates but opposite links, so 2 of 4 distinct shapes are
    // shared: 1 - 2/4. With fewer than two programs there is no pair and no value.
    EXPECT_EQ(mean_design_distance(programs, {1, 0}, 2), 0.5);
}

TEST(TasteSummary, EmptyAndOneChoice) {
    Profile empty;
    EXPECT_EQ(taste_summary(empty).dump(),
              R"({"name":"mine","choices":0,"parts":{},"leanings":[],"as_made":{"right":0,"of":0},)"
              R"("held_out":{"right":0,"of":0},"unmeasured":0})");
    Profile one;
    one.choices = {choice_of({{"gates", 1.0}})};
    const Json s = taste_summary(one);
    // The first choice has none before it, so as_made has nothing to predict. Held out, it is
    // predicted from no choices, and the resulting tie is not counted as right.
    EXPECT_EQ(s["as_made"]["of"], 0);
    EXPECT_EQ(s["held_out"]["of"], 1);
    EXPECT_EQ(s["held_out"]["right"], 0);
}

TEST(TasteSummary, FewerGatesAndPartsAndUnmeasured) {
    Profile p;
    p.name = "joe";
    p.choices = {choice_of({{"gates", -5.0}}, "economy"), choice_of({{"gates", 0.0}}, "clarity"),
                 choice_of({{"gates", -5.0}}, "elegance"), choice_of({{"gates", -5.0}}, "economy")};
    const Json s = taste_summary(p);
    EXPECT_EQ(s["name"], "joe");
    EXPECT_EQ(s["choices"], 4);
    // The part elegance does not appear among the counts, though its choice is still one of the
    // four.
    EXPECT_EQ(s["parts"].dump(), R"({"clarity":1,"economy":2})");
    EXPECT_EQ(s["leanings"][0]["feature"], "gates");
    EXPECT_EQ(s["leanings"][0]["words"], "fewer gates");
    EXPECT_LT(s["leanings"][0]["weight"].get<double>(), -0.3);
    EXPECT_EQ(s["unmeasured"], 1);
    // Choices 2 to 4 predicted from those before: the second differs in nothing (not right).
    EXPECT_EQ(s["as_made"]["of"], 3);
    EXPECT_EQ(s["as_made"]["right"], 2);
    // Each choice is predicted from the other three, so the first one takes part here, unlike in
    // as_made.
    EXPECT_EQ(s["held_out"]["of"], 4);
    EXPECT_EQ(s["held_out"]["right"], 3);
}

TEST(TasteSummary, AtMostThreeLeaningsInTableOrderOnTies) {
    Profile p;
    const Choice c = choice_of({{"comments", 2.0}, {"depth", 2.0}, {"kinds", 2.0}, {"gates", 2.0}});
    p.choices = {c, c, c};
    const Json s = taste_summary(p);
    // All four weights tie. Table order decides, not the alphabetical order of the feature map, so
    // comments is the one dropped.
    ASSERT_EQ(s["leanings"].size(), 3u);
    EXPECT_EQ(s["leanings"][0]["feature"], "gates");
    EXPECT_EQ(s["leanings"][1]["feature"], "depth");
    EXPECT_EQ(s["leanings"][2]["feature"], "kinds");
}

TEST(TasteSummary, LongProfilesPredictTheLastHundred) {
    Profile p;
    for (int i = 0; i < 150; ++i) p.choices.push_back(choice_of({{"gates", i % 3 ? 1.0 : -1.0}}));
    const Json s = taste_summary(p);
    // Uncapped, the counts would be 149 and 150.
    EXPECT_EQ(s["as_made"]["of"], 100);
    EXPECT_EQ(s["held_out"]["of"], 100);
}

}  // namespace
}  // namespace vop::taste
