/*
 * Keeps a chain of site tensors in which one site, `centre`, carries the state's norm while the
 * sites on either side are orthonormal towards it. Moving the centre splits a site with
 * gram_schmidt_qr and multiplies the leftover factor into the neighbour, one site at a time. A
 * two-site update moves the centre to its left site, merges the pair, applies the matrix and
 * splits the result over a truncated bond. Each step writes tensors, bond dimensions and `centre`
 * together at its end, because the index arithmetic relies on their agreement.
 */
#include "sim/mps/mps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "core/linalg.hpp"

namespace vop::mps {

namespace {

constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

double norm2(Cd x) { return x.real() * x.real() + x.imag() * x.imag(); }

bool is_zero(Cd x) { return x.real() == 0.0 && x.imag() == 0.0; }

}  // namespace

Mps mps_new(std::uint64_t qubits, std::uint64_t max_bond, double cutoff) {
    Mps mps;
    mps.qubits = qubits;
    mps.tensors.assign(qubits, std::vector<Cd>{Cd(1.0, 0.0), Cd(0.0, 0.0)});
    // The two outer bonds stay 1, since later steps write only bonds between two sites; a
    // contraction can therefore start from one entry and end in one.
    mps.left_dims.assign(qubits, 1);
    mps.right_dims.assign(qubits, 1);
    mps.max_bond = max_bond == 0 ? 1 : max_bond;
    mps.cutoff = cutoff > 0.0 ? cutoff : 0.0;
    return mps;
}

// Takes the columns in order: the part of a column along the vectors already kept goes into r, and
// the rest becomes a new vector if it is large enough. For columns (3, 4) and (6, 8) the first
// gives q = (0.6, 0.8) with r = 5, the second has coefficient 10 and no residual, so k is 1 and r
// is the single row (5, 10).
QrFactors gram_schmidt_qr(const std::vector<std::vector<Cd>>& columns, std::size_t length) {
    double t = 0.0;
    for (const auto& column : columns)
        for (const Cd& x : column) t += norm2(x);
    // The residual l is a squared length as well, so 1e-28 of the total means a relative length of
    // about 1e-14.
    const double threshold = std::max(t, 1e-300) * 1e-28;
    const std::size_t c = columns.size();
    QrFactors out;
    for (std::size_t j = 0; j < c; ++j) {
        std::vector<Cd> x = columns[j];
        std::vector<Cd> coefficients(out.q.size(), Cd(0.0, 0.0));
        // The second pass removes what rounding left along the kept vectors; its dots add to the
        // same coefficients, so q times r still gives the column back.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t s = 0; s < out.q.size(); ++s) {
                const std::vector<Cd>& q = out.q[s];
                Cd dot(0.0, 0.0);
                for (std::size_t e = 0; e < length; ++e) dot += std::conj(q[e]) * x[e];
                coefficients[s] += dot;
                for (std::size_t e = 0; e < length; ++e) x[e] -= dot * q[e];
            }
        }
        for (std::size_t s = 0; s < coefficients.size(); ++s) out.r[s][j] = coefficients[s];
        double l = 0.0;
        for (const Cd& v : x) l += norm2(v);
        // The strict comparison drops a zero residual even when the threshold is 0, and the count
        // test stops rounding noise from adding more vectors than the space can hold.
        if (l > threshold && out.q.size() < length) {
            const double root = std::sqrt(l);
            for (Cd& v : x) v /= root;
            out.q.push_back(std::move(x));
            std::vector<Cd> row(c, Cd(0.0, 0.0));
            row[j] = Cd(root, 0.0);
            out.r.push_back(std::move(row));
        }
    }
    // The callers use k as a bond dimension and need at least 1, even for an all-zero block.
    if (out.q.empty()) {
        std::vector<Cd> first(length, Cd(0.0, 0.0));
        if (length > 0) first[0] = Cd(1.0, 0.0);
        out.q.push_back(std::move(first));
        out.r.push_back(std::vector<Cd>(c, Cd(0.0, 0.0)));
    }
    return out;
}

namespace {

// Reads site c as a matrix of 2 * dl rows and dr columns, A = QR. Q becomes the site and R is
// multiplied into site c + 1, so the product of the two is unchanged up to the dropped residuals.
// The bond can only shrink or stay: dl = 1 and dr = 4 leave at most 2.
void right_step(Mps& mps) {
    const std::uint64_t c = mps.centre;
    const std::uint64_t dl = mps.left_dims[c], dr = mps.right_dims[c], dr_next = mps.right_dims[c + 1];
    const std::vector<Cd>& a = mps.tensors[c];
    std::vector<std::vector<Cd>> columns(dr, std::vector<Cd>(2 * dl));
    for (std::uint64_t row = 0; row < 2 * dl; ++row)
        for (std::uint64_t r = 0; r < dr; ++r) columns[r][row] = a[row * dr + r];
    QrFactors qr = gram_schmidt_qr(columns, 2 * dl);
    const std::uint64_t k = qr.q.size();
    mps.work = sat_add(mps.work, 2 * k * dr * (dl + dr_next));
    std::vector<Cd> site(2 * dl * k);
    for (std::uint64_t row = 0; row < 2 * dl; ++row)
        for (std::uint64_t s = 0; s < k; ++s) site[row * k + s] = qr.q[s][row];
    const std::vector<Cd>& b = mps.tensors[c + 1];
    const std::uint64_t width = 2 * dr_next;
    std::vector<Cd> next(k * width, Cd(0.0, 0.0));
    for (std::uint64_t s = 0; s < k; ++s)
        for (std::uint64_t l = 0; l < dr; ++l) {
            const Cd f = qr.r[s][l];
            if (is_zero(f)) continue;
            for (std::uint64_t e = 0; e < width; ++e) next[s * width + e] += f * b[l * width + e];
        }
    // Both old tensors are read through references up to here, so neither may be replaced before
    // both new ones are complete.
    mps.tensors[c] = std::move(site);
    mps.tensors[c + 1] = std::move(next);
    mps.right_dims[c] = k;
    mps.left_dims[c + 1] = k;
    mps.centre = c + 1;
}

// Mirror of right_step. The factorisation works on columns, so the rows of A are passed
// conjugated: A† = QR gives A = R† Q†. The conjugated q vectors become the rows of the site, and
// R† is multiplied into site c - 1 from the right.
void left_step(Mps& mps) {
    const std::uint64_t c = mps.centre;
    const std::uint64_t dl = mps.left_dims[c], dr = mps.right_dims[c], dl_prev = mps.left_dims[c - 1];
    const std::vector<Cd>& a = mps.tensors[c];
    const std::uint64_t width = 2 * dr;
    std::vector<std::vector<Cd>> columns(dl, std::vector<Cd>(width));
    for (std::uint64_t l = 0; l < dl; ++l)
        for (std::uint64_t e = 0; e < width; ++e) columns[l][e] = std::conj(a[l * width + e]);
    QrFactors qr = gram_schmidt_qr(columns, width);
    const std::uint64_t k = qr.q.size();
    mps.work = sat_add(mps.work, 2 * k * dl * (dr + dl_prev));
    std::vector<Cd> site(k * width);
    for (std::uint64_t s = 0; s < k; ++s)
        for (std::uint64_t e = 0; e < width; ++e) site[s * width + e] = std::conj(qr.q[s][e]);
    const std::vector<Cd>& prev = mps.tensors[c - 1];
    const std::uint64_t rows = 2 * dl_prev;
    std::vector<Cd> updated(rows * k, Cd(0.0, 0.0));
    for (std::uint64_t row = 0; row < rows; ++row)
        for (std::uint64_t l = 0; l < dl; ++l) {
            const Cd x = prev[row * dl + l];
            if (is_zero(x)) continue;
            for (std::uint64_t s = 0; s < k; ++s) updated[row * k + s] += x * std::conj(qr.r[s][l]);
        }
    mps.tensors[c] = std::move(site);
    mps.tensors[c - 1] = std::move(updated);
    mps.right_dims[c - 1] = k;
    mps.left_dims[c] = k;
    mps.centre = c - 1;
}

}  // namespace

void mps_move_centre(Mps& mps, std::uint64_t target) {
    if (target >= mps.qubits) throw std::logic_error("a centre on the chain");
    while (mps.centre < target) right_step(mps);
    while (mps.centre > target) left_step(mps);
}

// Splits the transformed block M into left * right, where left holds the leading eigenvectors of M
// M† and right is left† M. Nothing is divided by a singular value, so small ones do not magnify
// rounding errors.
void mps_apply_two_site(Mps& mps, std::uint64_t i, std::span<const Cd> g) {
    if (i + 1 >= mps.qubits || g.size() != 16) throw std::logic_error("a two-site update on the chain");
    const std::uint64_t a = mps.left_dims[i], b = mps.right_dims[i + 1];
    const std::uint64_t side = 2 * std::max(a, b);
    mps.work = sat_add(mps.work, sat_mul(sat_mul(side, side), side));
    mps_move_centre(mps, i);

    const std::vector<Cd>& ta = mps.tensors[i];
    const std::vector<Cd>& tb = mps.tensors[i + 1];
    const std::uint64_t bond = mps.right_dims[i];
    // theta[((l * 2 + p) * 2 + q) * b + r]
    std::vector<Cd> theta(a * 4 * b, Cd(0.0, 0.0));
    for (std::uint64_t l = 0; l < a; ++l)
        for (std::uint64_t p = 0; p < 2; ++p)
            for (std::uint64_t s = 0; s < bond; ++s) {
                const Cd x = ta[(l * 2 + p) * bond + s];
                if (is_zero(x)) continue;
                for (std::uint64_t q = 0; q < 2; ++q) {
                    Cd* out = &theta[((l * 2 + p) * 2 + q) * b];
                    const Cd* in = &tb[(s * 2 + q) * b];
                    for (std::uint64_t r = 0; r < b; ++r) out[r] += x * in[r];
                }
            }
    // M as 2b columns of length 2a: column q' * b + r, row l * 2 + p'.
    const std::uint64_t rows = 2 * a, cols = 2 * b;
    std::vector<std::vector<Cd>> m(cols, std::vector<Cd>(rows, Cd(0.0, 0.0)));
    for (std::uint64_t l = 0; l < a; ++l)
        for (std::uint64_t pp = 0; pp < 2; ++pp)
            for (std::uint64_t qq = 0; qq < 2; ++qq)
                for (std::uint64_t pq = 0; pq < 4; ++pq) {
                    // The row of g is the new pair and the column pq the old one: pq = 2 means p =
                    // 1 on site i and q = 0 on site i + 1.
                    const Cd f = g[(2 * pp + qq) * 4 + pq];
                    if (is_zero(f)) continue;
                    const Cd* in = &theta[((l * 2 + pq / 2) * 2 + pq % 2) * b];
                    for (std::uint64_t r = 0; r < b; ++r) m[qq * b + r][l * 2 + pp] += f * in[r];
                }
    double total = 0.0;
    for (const auto& column : m)
        for (const Cd& x : column) total += norm2(x);

    // W: P rows by 2b columns, row-major.
    const bool reduced = rows > cols;
    QrFactors qr;
    std::uint64_t p_dim = rows;
    std::vector<Cd> w;
    // A tall M is first reduced to its R factor, which has the same singular values. With a = 8
    // and b = 2, M is 16 by 4 and the eigenproblem is at most 4 by 4 instead of 16 by 16.
    if (reduced) {
        qr = gram_schmidt_qr(m, rows);
        p_dim = qr.r.size();
        w.resize(p_dim * cols);
        for (std::uint64_t x = 0; x < p_dim; ++x)
            for (std::uint64_t col = 0; col < cols; ++col) w[x * cols + col] = qr.r[x][col];
    } else {
        w.resize(rows * cols);
        for (std::uint64_t col = 0; col < cols; ++col)
            for (std::uint64_t x = 0; x < rows; ++x) w[x * cols + col] = m[col][x];
    }
    // W W†, whose eigenvalues are the squared singular values of M and so the weight of each bond
    // direction.
    std::vector<Cd> gram(p_dim * p_dim, Cd(0.0, 0.0));
    for (std::uint64_t x = 0; x < p_dim; ++x)
        for (std::uint64_t col = 0; col < cols; ++col) {
            const Cd wx = w[x * cols + col];
            if (is_zero(wx)) continue;
            for (std::uint64_t y = 0; y < p_dim; ++y) gram[x * p_dim + y] += wx * std::conj(w[y * cols + col]);
        }
    const HermitianEigensystem eig = hermitian_eigensystem(std::move(gram), p_dim);

    // Largest first, ties by lower index; a NaN sorts last so the order stays strict.
    std::vector<std::uint64_t> order(p_dim);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::uint64_t x, std::uint64_t y) {
        const double vx = eig.values[x], vy = eig.values[y];
        if (std::isnan(vy)) return !std::isnan(vx);
        if (std::isnan(vx)) return false;
        return vx > vy;
    });
    const double floor = std::max(mps.cutoff, 1e-12);
    // The heaviest direction is kept whatever its weight, so the bond never falls to 0.
    std::vector<std::uint64_t> kept{order[0]};
    for (std::uint64_t j = 1; j < p_dim; ++j) {
        if (kept.size() >= mps.max_bond) break;
        const double weight = std::max(eig.values[order[j]], 0.0);
        const double ratio = total > 0.0 ? weight / total : 0.0;
        // Written as a negation so that a NaN ratio also stops the loop; the values are sorted, so
        // nothing after the first failure could pass.
        if (!(ratio > floor) || weight == 0.0) break;
        kept.push_back(order[j]);
    }
    const std::uint64_t k = kept.size();
    std::vector<std::vector<Cd>> u(k, std::vector<Cd>(p_dim, Cd(0.0, 0.0)));
    for (std::uint64_t s = 0; s < k; ++s)
        for (std::uint64_t x = 0; x < p_dim; ++x) {
            Cd sum(0.0, 0.0);
            for (std::uint64_t y = 0; y < p_dim; ++y) sum += eig.q[x * p_dim + y] * eig.z[kept[s] * p_dim + y];
            u[s][x] = sum;
        }
    std::vector<Cd> right(k * cols, Cd(0.0, 0.0));
    double kept_weight = 0.0;
    for (std::uint64_t s = 0; s < k; ++s)
        for (std::uint64_t x = 0; x < p_dim; ++x) {
            const Cd f = std::conj(u[s][x]);
            if (is_zero(f)) continue;
            for (std::uint64_t col = 0; col < cols; ++col) right[s * cols + col] += f * w[x * cols + col];
        }
    for (const Cd& x : right) kept_weight += norm2(x);

    mps.splits = sat_add(mps.splits, 1);
    // With a total of 1, weights 0.7, 0.2 and 0.1 and max_bond 2, dropped is 0.1, the fidelity
    // estimate is multiplied by 0.9 and the right factor is scaled by sqrt(1 / 0.9), which
    // restores the total. Losses up to 1e-13 count as rounding, not as a truncation.
    const double dropped = total > 0.0 ? std::max(1.0 - kept_weight / total, 0.0) : 0.0;
    if (dropped > 1e-13) {
        mps.truncations = sat_add(mps.truncations, 1);
        mps.discarded_weight += dropped;
        mps.fidelity_estimate *= 1.0 - dropped;
    }
    mps.max_bond_used = std::max(mps.max_bond_used, k);
    if (kept_weight > 0.0) {
        const double scale = std::sqrt(total / kept_weight);
        for (Cd& x : right) x *= scale;
    }
    std::vector<Cd> left(rows * k, Cd(0.0, 0.0));
    for (std::uint64_t s = 0; s < k; ++s) {
        if (!reduced) {
            for (std::uint64_t x = 0; x < rows; ++x) left[x * k + s] = u[s][x];
            continue;
        }
        for (std::uint64_t j = 0; j < p_dim; ++j) {
            const Cd f = u[s][j];
            if (is_zero(f)) continue;
            for (std::uint64_t x = 0; x < rows; ++x) left[x * k + s] += qr.q[j][x] * f;
        }
    }
    // Column q' * b + r is already the site's own entry order, so no reshuffle is needed.
    std::vector<Cd> site_b(k * cols);
    for (std::uint64_t s = 0; s < k; ++s)
        for (std::uint64_t col = 0; col < cols; ++col) site_b[s * cols + col] = right[s * cols + col];
    mps.tensors[i] = std::move(left);
    mps.tensors[i + 1] = std::move(site_b);
    mps.right_dims[i] = k;
    mps.left_dims[i + 1] = k;
    // The left factor has orthonormal columns and the right one carries the weights, so the centre
    // is now the right site.
    mps.centre = i + 1;
}

}  // namespace vop::mps
