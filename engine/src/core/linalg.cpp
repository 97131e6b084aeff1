/*
 * Diagonalises a Hermitian matrix in stages that hand their results on through shared arrays. The
 * reduction overwrites the matrix, leaves the diagonal in it, returns the complex subdiagonal and
 * gathers its reflections in q. The phases of that subdiagonal are then multiplied into the
 * columns of q, so that only moduli remain, and QL turns the real pair d and e into eigenvalues
 * while rotating the rows of z. Both q and z must start as identities, and the diagonal can be
 * read only after the reduction.
 */
#include "core/linalg.hpp"

#include <cmath>
#include <utility>

namespace vop {
namespace {

using StdComplex = std::complex<double>;

// Complex arithmetic written out, so that every product has one fixed order of operations
// whatever the standard library does.
StdComplex mul(StdComplex a, StdComplex b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
StdComplex conj_of(StdComplex a) { return {a.real(), -a.imag()}; }
StdComplex add(StdComplex a, StdComplex b) { return {a.real() + b.real(), a.imag() + b.imag()}; }
StdComplex sub(StdComplex a, StdComplex b) { return {a.real() - b.real(), a.imag() - b.imag()}; }
StdComplex scale(StdComplex a, double s) { return {a.real() * s, a.imag() * s}; }
StdComplex divide(StdComplex a, double s) { return {a.real() / s, a.imag() / s}; }
double norm2(StdComplex a) { return a.real() * a.real() + a.imag() * a.imag(); }
double modulus(StdComplex a) { return std::sqrt(norm2(a)); }

// sqrt(x^2 + y^2) without overflow; the callers never pass two zeros.
double pythag(double x, double y) {
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const double big = ax > ay ? ax : ay;
    const double small = ax > ay ? ay : ax;
    // Dividing by the larger magnitude keeps the squared ratio at most 1: pythag(3, 4) is 4 *
    // sqrt(0.5625 + 1) = 5.
    const double ratio = small / big;
    return big * std::sqrt(ratio * ratio + 1.0);
}

// Sweeps allowed for each index l before the QL loop gives up on it.
constexpr int kMaxIterations = 64;

// Householder reduction of a to tridiagonal form; q collects the reflections. Returns the
// subdiagonal entries beta_0 .. beta_{n-2}.
std::vector<StdComplex> householder_tridiagonal(std::vector<StdComplex>& a, std::vector<StdComplex>& q, std::size_t n) {
    std::vector<StdComplex> beta(n >= 2 ? n - 1 : 0);
    std::vector<StdComplex> v;
    std::vector<StdComplex> p;
    std::vector<StdComplex> w;
    // The last two rows are tridiagonal already, so c stops at n - 3; writing the test as c + 2 <
    // n also keeps small n from wrapping.
    for (std::size_t c = 0; c + 2 < n; ++c) {
        const std::size_t first = c + 1;
        const std::size_t len = n - first;
        auto at = [&](std::size_t i, std::size_t j) -> StdComplex& { return a[(first + i) * n + first + j]; };

        const StdComplex x0 = a[first * n + c];
        double sigma = 0.0;
        for (std::size_t i = 1; i < len; ++i) sigma = sigma + norm2(a[(first + i) * n + c]);
        // The column has nothing below its subdiagonal entry, so no reflection is needed and q
        // stays as it is.
        if (sigma == 0.0) {
            beta[c] = x0;
            continue;
        }

        const double abs_x0 = modulus(x0);
        // A zero x0 has no phase, and dividing by its modulus would give NaN, so 1 is used.
        const StdComplex phase = abs_x0 == 0.0 ? StdComplex(1.0, 0.0) : divide(x0, abs_x0);
        const double norm = std::sqrt(sigma + norm2(x0));
        // alpha takes the phase opposite to x0, so x0 - alpha adds magnitudes and cannot cancel:
        // x0 = 3 and sigma = 16 give norm 5, alpha -5 and v[0] = 8.
        const StdComplex alpha = scale(phase, -norm);

        v.assign(len, StdComplex());
        v[0] = sub(x0, alpha);
        for (std::size_t i = 1; i < len; ++i) v[i] = a[(first + i) * n + c];
        double vnorm2 = 0.0;
        for (std::size_t i = 0; i < len; ++i) vnorm2 = vnorm2 + norm2(v[i]);
        const double inv = 1.0 / std::sqrt(vnorm2);
        for (std::size_t i = 0; i < len; ++i) v[i] = scale(v[i], inv);

        // B <- H B H with H = I - 2 v v^H, as B - v w^H - w v^H.
        p.assign(len, StdComplex());
        for (std::size_t i = 0; i < len; ++i) {
            StdComplex sum;
            for (std::size_t j = 0; j < len; ++j) sum = add(sum, mul(at(i, j), v[j]));
            p[i] = sum;
        }
        double re_vp = 0.0;
        for (std::size_t i = 0; i < len; ++i) re_vp = re_vp + (v[i].real() * p[i].real() + v[i].imag() * p[i].imag());
        // For a Hermitian B, v^H B v is real, so its real part is enough. With p = B v, w = 2p - k
        // v folds the v v^H term of the two-sided product into the rank-two update.
        const double k = 2.0 * re_vp;
        w.assign(len, StdComplex());
        for (std::size_t i = 0; i < len; ++i) w[i] = sub(scale(p[i], 2.0), scale(v[i], k));
        for (std::size_t i = 0; i < len; ++i) {
            for (std::size_t j = 0; j < len; ++j) {
                at(i, j) = sub(sub(at(i, j), mul(v[i], conj_of(w[j]))), mul(w[i], conj_of(v[j])));
            }
        }
        // The update covers only the trailing block; column c of a keeps its old entries, and beta
        // alone carries the new subdiagonal value.
        beta[c] = alpha;

        // q <- q H.
        for (std::size_t r = 0; r < n; ++r) {
            // Reflections touch columns from first on, so column 0 of q stays a column of the
            // identity.
            StdComplex* row = &q[r * n + first];
            StdComplex t;
            for (std::size_t j = 0; j < len; ++j) t = add(t, mul(row[j], v[j]));
            const StdComplex t2 = scale(t, 2.0);
            for (std::size_t j = 0; j < len; ++j) row[j] = sub(row[j], mul(t2, conj_of(v[j])));
        }
    }
    if (n >= 2) beta[n - 2] = a[(n - 1) * n + (n - 2)];
    return beta;
}

// QL with implicit shifts on the real symmetric tridiagonal (d, e); e[j] couples d[j] and
// d[j + 1] and e[n - 1] is a spare slot. The rotations act on the rows of z.
void tridiagonal_ql(std::vector<double>& d, std::vector<double>& e, std::vector<double>& z, std::size_t n) {
    auto rotate_rows = [&](std::size_t i, double s, double c) {
        double* lower = &z[i * n];
        double* upper = &z[(i + 1) * n];
        for (std::size_t k = 0; k < n; ++k) {
            const double f = upper[k];
            upper[k] = c * f + s * lower[k];
            lower[k] = c * lower[k] - s * f;
        }
    };

    for (std::size_t l = 0; l < n; ++l) {
        int iterations = 0;
        for (;;) {
            std::size_t m = l;
            for (; m + 1 < n; ++m) {
                const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                // e[m] counts as zero once adding it to its neighbours' magnitudes changes nothing
                // in double precision. The block to work on is then l to m, with m = n - 1 if no
                // entry is that small.
                if (std::fabs(e[m]) + dd == dd) break;
            }
            if (m == l || iterations == kMaxIterations) break;
            ++iterations;

            double g = (d[l + 1] - d[l]) / (e[l] + e[l]);
            double r = pythag(g, 1.0);
            // Adding r with the sign of g avoids cancellation in the shift. For d = (2, 2) and
            // e[0] = 1, g becomes 1 here and the sweep leaves d = (1, 3), up to rounding.
            g = e[l] / (g + (g >= 0.0 ? r : -r)) + (d[m] - d[l]);
            double s = 1.0;
            double c = 1.0;
            double p = 0.0;
            bool restart = false;
            for (std::size_t i = m; i-- > l;) {
                const double f = s * e[i];
                const double b = c * e[i];
                if (f == 0.0 && g == 0.0) {
                    // The rotation would be undefined: the matrix has split here.
                    d[i + 1] = d[i + 1] - p;
                    e[m] = 0.0;
                    restart = true;
                    break;
                }
                r = pythag(f, g);
                // At i = m - 1 this writes e[m], possibly e[n - 1]: hence the spare slot. It is
                // cleared after the sweep.
                e[i + 1] = r;
                s = f / r;
                c = g / r;
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0 * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                rotate_rows(i, s, c);
            }
            if (restart) continue;
            d[l] = d[l] - p;
            e[l] = g;
            e[m] = 0.0;
        }
    }
}

}  // namespace

HermitianEigensystem hermitian_eigensystem(std::vector<std::complex<double>> a, std::size_t n) {
    HermitianEigensystem out;
    out.n = n;
    if (n == 0) return out;

    out.q.assign(n * n, StdComplex());
    for (std::size_t i = 0; i < n; ++i) out.q[i * n + i] = StdComplex(1.0, 0.0);
    const std::vector<StdComplex> beta = householder_tridiagonal(a, out.q, n);

    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = a[i * n + i].real();

    // diag(1, F_1, F_2, ...) turns every subdiagonal entry into its modulus.
    std::vector<double> e(n, 0.0);
    StdComplex f(1.0, 0.0);
    for (std::size_t j = 0; j + 1 < n; ++j) {
        e[j] = modulus(beta[j]);
        // f is the running product of the phases: beta[0] = 3i gives e[0] = 3 and f = i, which
        // multiplies column 1 of q. A zero entry has no phase and leaves f unchanged.
        if (norm2(beta[j]) != 0.0) f = mul(f, divide(beta[j], e[j]));
        for (std::size_t r = 0; r < n; ++r) out.q[r * n + j + 1] = mul(out.q[r * n + j + 1], f);
    }

    out.z.assign(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) out.z[i * n + i] = 1.0;
    tridiagonal_ql(d, e, out.z, n);
    out.values = std::move(d);
    return out;
}

}  // namespace vop
