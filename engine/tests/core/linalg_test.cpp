/*
 * Checks the Hermitian eigensolver, whose answer comes in parts: real eigenvalues, a complex
 * matrix q and a real matrix z that together give the eigenvectors. The helpers multiply q and z
 * out to measure how well the vectors rebuild the input and how orthonormal they are. Small fixed
 * matrices pin the output itself, including the split between q and z, while random and degenerate
 * ones are held to error bounds. Matrices are flat arrays stored row by row.
 */
#include "core/linalg.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using Complex = std::complex<double>;

// Component i of eigenvector k is row i of q times row k of z. z keeps one vector per row while q
// is indexed by component first, so the two index orders must not be swapped.
Complex eigenvector_component(const vop::HermitianEigensystem& es, std::size_t k, std::size_t i) {
    Complex sum;
    for (std::size_t j = 0; j < es.n; ++j) sum += es.q[i * es.n + j] * es.z[k * es.n + j];
    return sum;
}

// A random Hermitian matrix with entries in [-1, 1] from a SplitMix64 stream.
std::vector<Complex> random_hermitian(std::size_t n, std::uint64_t seed) {
    // Each call advances the captured seed, so the order of the draws decides the matrix.
    auto next = [&seed]() {
        seed += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits fit a double exactly. Scaling by 2^-53 gives [0, 1), and doubling less 1
        // gives [-1, 1).
        return static_cast<double>(z >> 11) * 0x1p-53 * 2.0 - 1.0;
    };
    std::vector<Complex> a(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        a[i * n + i] = Complex(next(), 0.0);
        for (std::size_t j = i + 1; j < n; ++j) {
            // Two statements fix the order of the draws; as arguments of one call their order
            // would be up to the compiler.
            const double re = next();
            const double im = next();
            a[i * n + j] = Complex(re, im);
            a[j * n + i] = Complex(re, -im);
        }
    }
    return a;
}

double max_abs(const std::vector<Complex>& a) {
    double m = 0.0;
    for (const Complex& x : a) m = std::max(m, std::abs(x));
    return m;
}

// The largest entry of A - sum_k values[k] u_k u_k^H, relative to the largest entry of A.
double reconstruction_error(const std::vector<Complex>& a, const vop::HermitianEigensystem& es) {
    const std::size_t n = es.n;
    std::vector<Complex> u(n * n);
    // Formed once here, since the loops below use each component many times.
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t i = 0; i < n; ++i) u[k * n + i] = eigenvector_component(es, k, i);
    double worst = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            Complex sum;
            for (std::size_t k = 0; k < n; ++k) sum += es.values[k] * u[k * n + i] * std::conj(u[k * n + j]);
            worst = std::max(worst, std::abs(sum - a[i * n + j]));
        }
    }
    // Dividing by the largest entry lets one bound serve matrices of different scale; the input
    // needs a nonzero entry.
    return worst / max_abs(a);
}

// The largest entry of U^H U - I over the eigenvectors.
double orthonormality_error(const vop::HermitianEigensystem& es) {
    const std::size_t n = es.n;
    double worst = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t l = 0; l < n; ++l) {
            Complex dot;
            for (std::size_t i = 0; i < n; ++i) dot += std::conj(eigenvector_component(es, k, i)) * eigenvector_component(es, l, i);
            worst = std::max(worst, std::abs(dot - Complex(k == l ? 1.0 : 0.0, 0.0)));
        }
    }
    return worst;
}

TEST(HermitianEigensystem, EmptyMatrix) {
    const auto es = vop::hermitian_eigensystem({}, 0);
    EXPECT_EQ(es.n, 0u);
    EXPECT_TRUE(es.values.empty());
    EXPECT_TRUE(es.q.empty());
    EXPECT_TRUE(es.z.empty());
}

TEST(HermitianEigensystem, OneByOneTakesTheRealPart) {
    const auto es = vop::hermitian_eigensystem({Complex(-2.5, 0.125)}, 1);
    EXPECT_EQ(es.n, 1u);
    EXPECT_EQ(es.values, std::vector<double>{-2.5});
    EXPECT_EQ(es.q, std::vector<Complex>{Complex(1.0, 0.0)});
    EXPECT_EQ(es.z, std::vector<double>{1.0});
}

TEST(HermitianEigensystem, DiagonalNeedsNoReflectionOrRotation) {
    const std::vector<double> diagonal = {3.0, -1.0, 7.5, 0.0};
    const std::size_t n = diagonal.size();
    std::vector<Complex> a(n * n);
    for (std::size_t i = 0; i < n; ++i) a[i * n + i] = diagonal[i];
    const auto es = vop::hermitian_eigensystem(a, n);
    // Exact equality, since no arithmetic should round these values. They also keep the order of
    // the diagonal rather than being sorted.
    EXPECT_EQ(es.values, diagonal);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            EXPECT_EQ(es.q[i * n + j], Complex(i == j ? 1.0 : 0.0, 0.0)) << i << "," << j;
            EXPECT_EQ(es.z[i * n + j], i == j ? 1.0 : 0.0) << i << "," << j;
        }
    }
}

TEST(HermitianEigensystem, PauliYTakesThePhaseChange) {
    // The input is [[0, -i], [i, 0]]. With q = diag(1, i), q^H A q becomes the real matrix [[0,
    // 1], [1, 0]], whose eigenvalues are -1 and 1.
    const auto es = vop::hermitian_eigensystem({Complex(0, 0), Complex(0, -1), Complex(0, 1), Complex(0, 0)}, 2);
    ASSERT_EQ(es.n, 2u);
    EXPECT_EQ(es.q, (std::vector<Complex>{Complex(1, 0), Complex(0, 0), Complex(0, 0), Complex(0, 1)}));
    const double eps = std::numeric_limits<double>::epsilon();
    EXPECT_NEAR(es.values[0], -1.0, 4 * eps);
    EXPECT_NEAR(es.values[1], 1.0, 4 * eps);
    const double h = std::sqrt(0.5);
    // Signs are pinned as well: a negated eigenvector is equally correct mathematically but would
    // fail here.
    EXPECT_NEAR(es.z[0], h, 4 * eps);
    EXPECT_NEAR(es.z[1], -h, 4 * eps);
    EXPECT_NEAR(es.z[2], h, 4 * eps);
    EXPECT_NEAR(es.z[3], h, 4 * eps);
}

TEST(HermitianEigensystem, RandomFiveByFiveIsReconstructedAndUnsorted) {
    const auto a = random_hermitian(5, 7);
    const auto es = vop::hermitian_eigensystem(a, 5);
    ASSERT_EQ(es.values.size(), 5u);
    ASSERT_EQ(es.q.size(), 25u);
    ASSERT_EQ(es.z.size(), 25u);
    EXPECT_LT(reconstruction_error(a, es), 2e-15);
    EXPECT_LT(orthonormality_error(es), 2e-15);
    // The values are neither ascending nor descending. Code that needs an order must move the rows
    // of z along with the values.
    EXPECT_FALSE(std::is_sorted(es.values.begin(), es.values.end()));
    EXPECT_FALSE(std::is_sorted(es.values.rbegin(), es.values.rend()));
}

TEST(HermitianEigensystem, LargerAndDegenerateMatrices) {
    // A larger random matrix, and one with a repeated eigenvalue (identity plus a rank-one term).
    const std::size_t n = 16;
    const auto a = random_hermitian(n, 11);
    const auto es = vop::hermitian_eigensystem(a, n);
    EXPECT_LT(reconstruction_error(a, es), 1e-14);
    EXPECT_LT(orthonormality_error(es), 1e-14);

    const std::size_t m = 6;
    std::vector<Complex> v(m);
    for (std::size_t i = 0; i < m; ++i) v[i] = Complex(1.0 + i, 0.5 * i);
    std::vector<Complex> b(m * m);
    // b = v v^H + 2I. Vectors orthogonal to v keep the eigenvalue 2, which makes m - 1 = 5 of
    // them, and v itself gets 2 + |v|^2 = 106.75.
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < m; ++j) b[i * m + j] = v[i] * std::conj(v[j]) + (i == j ? 2.0 : 0.0);
    const auto eb = vop::hermitian_eigensystem(b, m);
    EXPECT_LT(reconstruction_error(b, eb), 1e-14);
    EXPECT_LT(orthonormality_error(eb), 1e-14);
    const auto twos = std::count_if(eb.values.begin(), eb.values.end(), [](double x) { return std::fabs(x - 2.0) < 1e-12; });
    EXPECT_EQ(twos, static_cast<long>(m - 1));
}

TEST(HermitianEigensystem, NotANumberEntryStillEnds) {
    auto a = random_hermitian(4, 3);
    // Row 1, column 2 becomes NaN while its mirror entry stays finite. The test asks that the
    // solver returns with arrays of full size and does not look at the values.
    a[1 * 4 + 2] = Complex(std::numeric_limits<double>::quiet_NaN(), 0.0);
    const auto es = vop::hermitian_eigensystem(a, 4);
    EXPECT_EQ(es.values.size(), 4u);
    EXPECT_EQ(es.z.size(), 16u);
}

}  // namespace
