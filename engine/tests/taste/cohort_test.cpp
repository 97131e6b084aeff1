/*
 * Pins the diversity figures of a cohort of programs to values worked out by hand and to two
 * separate eigenvalue calculations. The matrix K = (1 - distance) / n has trace 1, so its
 * eigenvalues act as probabilities and the Vendi score is the exponential of their entropy: 1 when
 * the programs are alike, n when no two share anything. converge_cohort is checked through its
 * JSON answer, which carries three decimals, while vendi_score is checked directly on a distance
 * matrix. The remaining tests cover refusals, cancellation and the time windows behind the
 * narrowing flag.
 */
#include "taste/converge/cohort.hpp"

#include <cmath>
#include <complex>
#include <limits>

#include "core/linalg.hpp"
#include "taste/converge/design_distance.hpp"
#include "taste_support.hpp"

namespace vop::taste {
namespace {

using support::qasm_text;

// h_cx and cx_h hold the same gates in opposite order. They share both single shapes but not the
// adjacent pair, so the smaller counts sum to 2 and the larger to 4, a distance of 1 - 2/4 = 0.5.
// xx shares no shape with either and lies at distance 1.
const std::string h_cx = qasm_text(2, "h q[0];\ncx q[0], q[1];\n");
const std::string cx_h = qasm_text(2, "cx q[0], q[1];\nh q[0];\n");
const std::string xx = qasm_text(1, "x q[0];\nx q[0];\n");
const std::string empty = qasm_text(1, "");

// Leaving out the stamp gives a program without a time, and one such program is enough to keep
// windows out of the answer.
CohortProgram item(std::string name, std::string text, std::optional<std::uint64_t> at = std::nullopt) {
    return CohortProgram{std::move(name), std::move(text), at};
}

TEST(TasteCohort, TwoProgramsSharingNothing) {
    auto answer = converge_cohort({item("a", h_cx), item("b", xx)}, {}, 3);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["programs"], 2);
    // At distance 1, K is diagonal with 1/2 twice; the entropy is ln 2 and the score 2. The share
    // is the score over the number of programs, 2 / 2.
    EXPECT_EQ((*answer)["vendi"], 2.0);
    EXPECT_EQ((*answer)["share"], 1.0);
    EXPECT_EQ((*answer)["mean_distance"], 1.0);
    // Two programs are equally far from each other, and a tie goes to the first listed, so one
    // name is both medoid and outlier.
    EXPECT_EQ((*answer)["medoid"], "a");
    EXPECT_EQ((*answer)["outlier"], "a");
    EXPECT_FALSE(answer->contains("windows"));
    EXPECT_FALSE(answer->contains("narrowing"));
}

TEST(TasteCohort, VendiOfTwoAtHalfDistanceIsTheClosedForm) {
    // K = [[1/2, 1/4], [1/4, 1/2]]: eigenvalues 3/4 and 1/4.
    const double h = -(0.75 * std::log(0.75) + 0.25 * std::log(0.25));
    EXPECT_NEAR(vendi_score({{0.0, 0.5}, {0.5, 0.0}}, 2), std::exp(h), 1e-9);
    auto answer = converge_cohort({item("a", h_cx), item("b", cx_h)}, {}, 0);
    ASSERT_TRUE(answer);
    // The full value is exp(0.5623) = 1.7548, which the answer gives as 1.755.
    EXPECT_EQ((*answer)["vendi"], 1.755);
    EXPECT_EQ((*answer)["mean_distance"], 0.5);
    // No programs score 0, not the exp(0) = 1 that an empty entropy sum would give.
    EXPECT_EQ(vendi_score({}, 0), 0.0);
}

TEST(TasteCohort, VendiAgreesWithTheHermitianEigensystemOnRandomCohorts) {
    support::Rng rng{7};
    for (int trial = 0; trial < 30; ++trial) {
        const std::size_t n = 2 + rng.below(9);
        std::vector<std::vector<qasm::Op>> ops;
        for (std::size_t i = 0; i < n; ++i) ops.push_back(support::random_ops(rng, 1 + rng.below(10)));
        std::vector<std::vector<double>> d(n, std::vector<double>(n, 0.0));
        std::vector<std::complex<double>> k(n * n);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                if (i != j) d[i][j] = design_distance(ops[i], ops[j]);
                k[i * n + j] = (1.0 - d[i][j]) / static_cast<double>(n);
            }
        }
        const HermitianEigensystem eig = hermitian_eigensystem(k, n);
        double h = 0.0;
        for (double lambda : eig.values) {
            // x log x tends to 0, so a vanishing eigenvalue adds nothing. Skipping it also keeps
            // the logarithm away from a zero that rounding has turned slightly negative.
            if (lambda > 1e-12) h -= lambda * std::log(lambda);
        }
        EXPECT_NEAR(vendi_score(d, n), std::exp(h), 1e-9) << "trial " << trial;
    }
}

// The cyclic Jacobi as first written, every rotation turning whole columns then whole rows.
double vendi_by_whole_columns(const std::vector<std::vector<double>>& d, std::size_t n) {
    std::vector<double> k(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) k[i * n + j] = (1.0 - d[i][j]) / static_cast<double>(n);
    const auto at = [&](std::size_t r, std::size_t c) -> double& { return k[r * n + c]; };
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0;
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = 0; b < n; ++b)
                if (a != b) off += at(a, b) * at(a, b);
        // The sum takes both triangles, so this stops once the off-diagonal norm is below 1e-11.
        // The cap of 100 sweeps ends the loop even if that is not reached.
        if (off < 1e-22) break;
        for (std::size_t l = 0; l < n; ++l) {
            for (std::size_t m = l + 1; m < n; ++m) {
                const double a = at(l, m);
                // theta divides by this entry, so an entry that is already zero has to be passed
                // over.
                if (std::fabs(a) < 1e-300) continue;
                const double theta = (at(m, m) - at(l, l)) / (2.0 * a);
                // This is the tangent of the smaller angle that clears the entry, at most 45
                // degrees. For K = [[1/2, 1/4], [1/4, 1/2]] theta is 0 and t is 1, and the
                // rotation leaves 1/4 and 3/4 on the diagonal.
                const double t =
                    theta == 0.0 ? 1.0 : std::copysign(1.0, theta) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                for (std::size_t f = 0; f < n; ++f) {
                    // Both old values are read before either is written, since each new value
                    // needs both.
                    const double x = at(f, l), y = at(f, m);
                    at(f, l) = c * x - s * y;
                    at(f, m) = s * x + c * y;
                }
                // The row pass completes the transform begun on the columns. Only the two together
                // keep the matrix symmetric and its eigenvalues unchanged.
                for (std::size_t u = 0; u < n; ++u) {
                    const double x = at(l, u), y = at(m, u);
                    at(l, u) = c * x - s * y;
                    at(m, u) = s * x + c * y;
                }
            }
        }
    }
    double h = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        if (at(i, i) > 1e-12) h -= at(i, i) * std::log(at(i, i));
    return std::exp(h);
}

TEST(TasteCohort, RowByRowJacobiGivesTheSameBitsAsWholeColumns) {
    support::Rng rng{11};
    for (int trial = 0; trial < 24; ++trial) {
        // The first four trials fix n at 2, 3, 4 and 5, so the smallest sizes are covered whatever
        // the generator yields.
        const std::size_t n = trial < 4 ? 2 + static_cast<std::size_t>(trial) : 2 + rng.below(70);
        std::vector<std::vector<double>> d(n, std::vector<double>(n, 0.0));
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                // Some pairs equal (no rotation to make), some at the far end.
                const std::uint64_t kind = rng.below(8);
                const double v = kind == 0 ? 0.0 : kind == 1 ? 1.0 : static_cast<double>(rng.below(1000000)) / 1e6;
                // The distance is mirrored because the Jacobi method needs a symmetric K.
                d[i][j] = d[j][i] = v;
            }
        }
        const double plain = vendi_by_whole_columns(d, n);
        // Equality is exact here, with no tolerance: a change to the order of arithmetic in
        // vendi_score that alters the rounding can fail this test even when the result is
        // mathematically the same.
        EXPECT_EQ(vendi_score(d, n), plain) << "trial " << trial << " n " << n;
    }
    // A cohort of identical programs: nothing to rotate.
    const std::vector<std::vector<double>> same(5, std::vector<double>(5, 0.0));
    EXPECT_EQ(vendi_score(same, 5), vendi_by_whole_columns(same, 5));
}

TEST(TasteCohort, IdenticalAndEmptyPrograms) {
    auto same = converge_cohort({item("a", h_cx), item("b", h_cx), item("c", h_cx)}, {}, 3);
    ASSERT_TRUE(same);
    // Every entry of K is 1/3, so the only nonzero eigenvalue is 1, the entropy 0 and the score 1;
    // the share is then 1/3.
    EXPECT_EQ((*same)["vendi"], 1.0);
    EXPECT_EQ((*same)["share"], 0.333);
    EXPECT_EQ((*same)["mean_distance"], 0.0);
    for (const auto& c : (*same)["centroid"]) EXPECT_EQ(c["distance"], 0.0);
    EXPECT_EQ((*same)["medoid"], "a");
    EXPECT_EQ((*same)["outlier"], "a");

    auto blank = converge_cohort({item("a", empty), item("b", empty)}, {}, 3);
    ASSERT_TRUE(blank);
    // Two programs without gates have no counts at all. That is defined as distance 0 instead of
    // dividing 0 by 0.
    EXPECT_EQ((*blank)["mean_distance"], 0.0);
    for (const auto& c : (*blank)["centroid"]) EXPECT_EQ(c["distance"], 0.0);
    auto one_blank = converge_cohort({item("a", empty), item("b", xx)}, {}, 3);
    ASSERT_TRUE(one_blank);
    EXPECT_EQ((*one_blank)["mean_distance"], 1.0);
    // Against the centroid, "a" is at distance 1 and "b" at 0.5, yet "a" is the medoid: the choice
    // rests on the distances between programs, which tie here.
    EXPECT_EQ((*one_blank)["medoid"], "a");
}

TEST(TasteCohort, CentroidDistanceIsWeightedJaccardAgainstTheMeanCounts) {
    // Centroid: x:0 1.5, "x:0 x:0" 0.5. "xx" has 2 and 1: Σmin 2, Σmax 3. "x" has 1 and 0: 1 of 2.
    auto answer = converge_cohort({item("xx", xx), item("x", qasm_text(1, "x q[0];\n"))}, {}, 0);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["centroid"][0]["name"], "xx");
    // 1 - 2/3 gives 0.333 and 1 - 1/2 gives 0.5. The centroid entries keep the order of the list.
    EXPECT_EQ((*answer)["centroid"][0]["distance"], 0.333);
    EXPECT_EQ((*answer)["centroid"][1]["distance"], 0.5);
}

TEST(TasteCohort, Refusals) {
    auto none = converge_cohort({}, {}, 3);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "a cohort is two programs or more");
    // A single unreadable program is reported as unreadable, not as too small a cohort.
    auto bad = converge_cohort({item("broken", "OPENQASM 3.0;\nqubit q\n")}, {}, 3);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().rfind("broken does not read: ", 0), 0u) << bad.error();
    auto second = converge_cohort({item("a", h_cx), item("b", "nonsense"), item("c", "also nonsense")}, {}, 3);
    // "c" does not read either; the error names the first failure in list order.
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().rfind("b does not read: ", 0), 0u);
}

TEST(TasteCohort, BoundedAndStoppable) {
    std::vector<CohortProgram> many(max_cohort_programs + 1, item("p", h_cx));
    auto refused = converge_cohort(many, {}, 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the cohort holds 2001 programs; at most 2000 are compared in one call");
    // A stop asked at any point of the work ends it with "cancelled"; never asked, the same
    // cohort answers.
    std::vector<CohortProgram> four{item("a", h_cx), item("b", cx_h), item("c", xx), item("d", empty)};
    // The callback says no this many times and then yes. With 0 the first question already stops
    // the work, and with 6 the work on four programs must ask at least seven times to be stopped.
    for (int after : {0, 2, 5, 6}) {
        int asked = 0;
        auto stopped = converge_cohort(four, {}, 0, [&] { return asked++ >= after; });
        ASSERT_FALSE(stopped) << after;
        EXPECT_EQ(stopped.error(), "cancelled");
    }
    EXPECT_TRUE(converge_cohort(four, {}, 0, [] { return false; }));
}

TEST(TasteCohort, WindowsSplitByTimeWithTheRemainderLast) {
    std::vector<CohortProgram> seven;
    // Stamps run from 100 down to 94 while the list runs forward, so the windows come out right
    // only if the programs are sorted by time: 94-95, 96-97 and 98-100.
    for (std::uint64_t i = 0; i < 7; ++i) seven.push_back(item("p" + std::to_string(i), i % 2 ? h_cx : xx, 100 - i));
    auto answer = converge_cohort(seven, {}, 3);
    ASSERT_TRUE(answer);
    const auto& w = (*answer)["windows"];
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0]["programs"], 2);
    EXPECT_EQ(w[1]["programs"], 2);
    EXPECT_EQ(w[2]["programs"], 3);
    EXPECT_EQ(w[0]["from"], 94);
    EXPECT_EQ(w[0]["to"], 95);
    EXPECT_EQ(w[2]["to"], 100);
    EXPECT_TRUE((*answer)["narrowing"].is_boolean());

    // Each case lacks one condition for windows: at least two windows, at least two programs for
    // each of them, and a stamp on every program. The largest 64-bit count checks that the size
    // test holds up where a doubled count would wrap.
    struct NoWindows {
        std::uint64_t windows;
        std::size_t programs;
        bool all_stamped;
    } cases[] = {{0, 6, true}, {1, 6, true}, {3, 5, true}, {3, 6, false},
                 {std::numeric_limits<std::uint64_t>::max(), 6, true}};
    for (const NoWindows& c : cases) {
        std::vector<CohortProgram> list;
        for (std::size_t i = 0; i < c.programs; ++i) {
            const bool stamp = c.all_stamped || i != 2;
            list.push_back(item("p", xx, stamp ? std::optional<std::uint64_t>(i) : std::nullopt));
        }
        auto r = converge_cohort(list, {}, c.windows);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->contains("windows")) << c.windows << " " << c.programs;
        EXPECT_FALSE(r->contains("narrowing"));
    }
}

TEST(TasteCohort, NarrowingComparesTheFirstWindowWithTheLast) {
    // Equal stamps keep list order: the first two differ (share 1), the last two are alike (0.5).
    const std::vector<CohortProgram> falling{item("a", h_cx, 1), item("b", xx, 1), item("c", xx, 2), item("d", xx, 2)};
    auto answer = converge_cohort(falling, {}, 2);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["windows"][0]["share"], 1.0);
    EXPECT_EQ((*answer)["windows"][1]["share"], 0.5);
    // The share falls from 1 to 0.5, so the cohort narrows; the second list has the same shares
    // the other way round.
    EXPECT_EQ((*answer)["narrowing"], true);
    const std::vector<CohortProgram> rising{item("c", xx, 1), item("d", xx, 1), item("a", h_cx, 2), item("b", xx, 2)};
    auto other = converge_cohort(rising, {}, 2);
    ASSERT_TRUE(other);
    EXPECT_EQ((*other)["narrowing"], false);
    // Keys are compared by position, so the order of members in the answer is part of what callers
    // get.
    const auto keys = std::vector<std::string>{"programs", "vendi", "share", "mean_distance", "centroid",
                                               "medoid",   "outlier", "narrowing", "windows"};
    std::size_t i = 0;
    for (const auto& [k, v] : answer->items()) EXPECT_EQ(k, keys[i++]);
}

}  // namespace
}  // namespace vop::taste
