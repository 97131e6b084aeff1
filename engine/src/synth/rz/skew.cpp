/*
 * Searches greedily for a grid operator G that shrinks the off-diagonal entries of two quadratic
 * forms at once, D under G and Δ under its bullet G•. Each round normalises both forms to doubles,
 * balances them with a power of λ, scores candidate operators cheaply, then confirms the winner by
 * recomputing the skew from the original forms in fixed point. Rounding in the doubles can thus
 * pick a poorer step but does not enter G, which is multiplied up exactly together with its
 * inverse.
 */
#include "synth/rz/skew.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

#include "core/portable_math.hpp"

namespace vop::synth {

namespace {

constexpr double sqrt2_double = 1.4142135623730951;
constexpr double inv_sqrt2_double = 0.7071067811865476;
constexpr double two_to_minus_320 = 4.6816763546921983e-97;
constexpr double two_log_lambda = 1.7627471740390859;

// The ten fixed pairs: R, R⁻¹, K, K⁻¹, their bullets and the X-conjugates.
std::vector<CandidatePair> fixed_pairs() {
    auto r2 = [](std::int64_t a, std::int64_t b) { return ZRoot2{BigInt::from_i64(a), BigInt::from_i64(b)}; };
    const GridOperator r = grid_op_from_ints(1, -1, 1, 1, 1);
    const GridOperator r_inv = grid_op_from_ints(1, 1, -1, 1, 1);
    const GridOperator k = grid_op_reduce(GridOperator{{r2(1, -1), r2(-1, 0), r2(1, 1), r2(1, 0)}, 1});
    const GridOperator k_inv = grid_op_reduce(GridOperator{{r2(1, 0), r2(1, 0), r2(-1, -1), r2(1, -1)}, 1});
    const GridOperator kb = grid_op_bullet(k);
    const GridOperator kb_inv = grid_op_bullet(k_inv);
    const GridOperator x = grid_op_from_ints(0, 1, 1, 0, 0);
    // X swaps the coordinates and is its own inverse, so conjugating both members of a pair leaves
    // them inverse to each other.
    auto conj_x = [&](const GridOperator& m) { return grid_op_mul(grid_op_mul(x, m), x); };
    return {{r, r_inv},
            {r_inv, r},
            {k, k_inv},
            {k_inv, k},
            {kb, kb_inv},
            {kb_inv, kb},
            {conj_x(k), conj_x(k_inv)},
            {conj_x(k_inv), conj_x(k)},
            {conj_x(kb), conj_x(kb_inv)},
            {conj_x(kb_inv), conj_x(kb)}};
}

std::vector<CandidatePair> candidates_after(std::vector<CandidatePair> out, const DoubleForm& d,
                                            const DoubleForm& delta) {
    const double a = d[0], b = d[1], dd = d[2];
    const double alpha = delta[0], beta = delta[1], ddelta = delta[2];
    struct Family {
        ShearFamily make;
        double estimate;
    };
    // Each estimate is the real power at which the sum of the two squared off-diagonals is least.
    // The b families subtract the second product because their √2 changes sign under the bullet.
    // With a = α = 1, b = 5 and β = 7 the first estimate is 12/4 = 3, so powers 2, 3 and 4 are
    // tried.
    const Family families[] = {
        {grid_op_a_pow, (a * b + alpha * beta) / (2 * (a * a + alpha * alpha))},
        {grid_op_at_pow, (b * dd + beta * ddelta) / (2 * (dd * dd + ddelta * ddelta))},
        {grid_op_b_pow, (a * b - alpha * beta) / (-sqrt2_double * (a * a + alpha * alpha))},
        {grid_op_bt_pow, (b * dd - beta * ddelta) / (-sqrt2_double * (dd * dd + ddelta * ddelta))},
    };
    for (const Family& f : families) {
        // A vanishing denominator or an overflow gives a non-finite estimate, and that family is
        // left out.
        if (!std::isfinite(f.estimate) || std::fabs(f.estimate) > 1e30) continue;
        const double r = std::round(f.estimate);
        for (double m : {r - 1, r, r + 1}) {
            // Power zero is the identity and cannot improve anything.
            if (m == 0) continue;
            const auto n = BigInt::from_f64(m);
            if (!n) continue;
            out.push_back({f.make(*n), f.make(neg(*n))});
        }
    }
    return out;
}

// (s00²·a + 2·s00·s10·b + s10²·d, s00·s01·a + (s00·s11 + s01·s10)·b + s10·s11·d,
//  s01²·a + 2·s01·s11·b + s11²·d) / |s00·s11|.
DoubleForm shift_form(const std::array<double, 4>& s, const DoubleForm& f) {
    const double s00 = s[0], s01 = s[1], s10 = s[2], s11 = s[3];
    const double a = f[0], b = f[1], d = f[2];
    // For a diagonal S this is |det S|, so a form of determinant 1 keeps determinant 1 and scores
    // stay comparable between shifts.
    const double scale = std::fabs(s00 * s11);
    return {(s00 * s00 * a + 2 * s00 * s10 * b + s10 * s10 * d) / scale,
            (s00 * s01 * a + (s00 * s11 + s01 * s10) * b + s10 * s11 * d) / scale,
            (s01 * s01 * a + 2 * s01 * s11 * b + s11 * s11 * d) / scale};
}

// The off-diagonal entry c00·c01·a + (c00·c11 + c01·c10)·b + c10·c11·d of Cᵀ·F·C.
double off_diagonal(const std::array<double, 4>& c, const DoubleForm& f) {
    return c[0] * c[1] * f[0] + (c[0] * c[3] + c[1] * c[2]) * f[1] + c[2] * c[3] * f[2];
}

}  // namespace

BigInt fixed_bilinear(const FixedForm& m, const std::array<BigInt, 2>& x, const std::array<BigInt, 2>& y) {
    const BigInt p = fixed_mul(fixed_mul(x[0], y[0]), m[0]);
    const BigInt q = fixed_mul(add(fixed_mul(x[0], y[1]), fixed_mul(x[1], y[0])), m[1]);
    const BigInt r = fixed_mul(fixed_mul(x[1], y[1]), m[2]);
    return add(add(p, q), r);
}

FixedForm transform_form(const FixedForm& m, const std::array<BigInt, 4>& f) {
    // The columns of F; entry (i, j) of the result is cᵢᵀ·M·cⱼ, and symmetry leaves three to
    // compute.
    const std::array<BigInt, 2> c0{f[0], f[2]};
    const std::array<BigInt, 2> c1{f[1], f[3]};
    return {fixed_bilinear(m, c0, c0), fixed_bilinear(m, c0, c1), fixed_bilinear(m, c1, c1)};
}

DoubleForm normalise_form(const FixedForm& m) {
    // The determinant is taken in fixed point because for a thin ellipse a·d and b² nearly cancel,
    // which doubles would lose. The form (4, 0, 1) has root 2 and becomes (2, 0, 0.5).
    const BigInt det = sub(fixed_mul(m[0], m[2]), fixed_mul(m[1], m[1]));
    const BigInt root = isqrt(shl(det, fixed_bits));
    DoubleForm out;
    for (int i = 0; i < 3; ++i) out[i] = to_f64(div_floor(shl(m[i], fixed_bits), root)) * two_to_minus_320;
    return out;
}

// Zero means both ellipses are upright. Normalising divides out the determinant, so a G that also
// rescales the forms, as a λ shift does, is judged by shape alone.
double state_skew(const FixedForm& d, const FixedForm& delta, const GridOperator& g) {
    const DoubleForm n1 = normalise_form(transform_form(d, grid_op_to_fixed(g)));
    const DoubleForm n2 = normalise_form(transform_form(delta, grid_op_to_fixed(grid_op_bullet(g))));
    return n2[1] * n2[1] + n1[1] * n1[1];
}

std::array<double, 4> grid_op_doubles(const GridOperator& g) {
    // The entries are stored over √2^k, and t is that denominator's inverse.
    double t = 1.0;
    for (std::int32_t i = 0; i < g.k; ++i) t *= inv_sqrt2_double;
    std::array<double, 4> out;
    for (int i = 0; i < 4; ++i) out[i] = (to_f64(g.entries[i].a) + to_f64(g.entries[i].b) * sqrt2_double) * t;
    return out;
}

std::vector<CandidatePair> step_candidates(const DoubleForm& d, const DoubleForm& delta) {
    return candidates_after(fixed_pairs(), d, delta);
}

std::pair<GridOperator, GridOperator> reduce_skew(const FixedForm& d, const FixedForm& delta) {
    // Built once and copied into each candidate list, as the fixed pairs do not depend on the
    // forms.
    const std::vector<CandidatePair> fixed = fixed_pairs();
    GridOperator g = grid_op_from_ints(1, 0, 0, 1, 0);
    GridOperator g_inv = g;
    double s = state_skew(d, delta, g);
    for (std::uint32_t steps = 0; steps <= 1999 && !(s < 1.0);) {
        const DoubleForm n1 = normalise_form(transform_form(d, grid_op_to_fixed(g)));
        const DoubleForm n2 = normalise_form(transform_form(delta, grid_op_to_fixed(grid_op_bullet(g))));
        // z and ζ measure how lopsided each diagonal is: d/a = λ^(2z) for the first form, and
        // likewise ζ for the second.
        const double z = portable_log(n1[2] / n1[0]) / two_log_lambda;
        const double zeta = portable_log(n2[2] / n2[0]) / two_log_lambda;
        ++steps;
        // A shift by λ^j lowers z by j and raises ζ by j, since |λ•| = 1/λ, so they meet at j = (z
        // − ζ)/2. With z = 3 and ζ = −1, j0 is 2 and both become 1.
        const double j0 = std::round((zeta + (-z)) * (-0.5));
        // The candidates of all three shifts compete; the first examined wins ties.
        std::optional<double> best_score;
        GridOperator best_shift, best_shift_inv;
        CandidatePair best_pair;
        for (double jd : {j0 - 1, j0, j0 + 1}) {
            // Also keeps the cast to an integer in range; if all three shifts are skipped, no
            // score exists and the search stops.
            if (!std::isfinite(jd) || std::fabs(jd) > 10000) continue;
            const std::int64_t j = static_cast<std::int64_t>(jd);
            const GridOperator shift{{lambda_pow(j), ZRoot2{}, ZRoot2{}, ZRoot2{BigInt(1), BigInt{}}}, 0};
            const DoubleForm d1 = shift_form(grid_op_doubles(shift), n1);
            const DoubleForm d2 = shift_form(grid_op_doubles(grid_op_bullet(shift)), n2);
            const std::vector<CandidatePair> list = candidates_after(fixed, d1, d2);
            // Set only when this shift beats all earlier ones. It points into list, which dies
            // with this pass, so the pair is copied out below.
            const CandidatePair* chosen = nullptr;
            for (const CandidatePair& pair : list) {
                const double bc = off_diagonal(grid_op_doubles(pair.op), d1);
                const double betac = off_diagonal(grid_op_doubles(grid_op_bullet(pair.op)), d2);
                const double score = betac * betac + bc * bc;
                if (!best_score || score < *best_score) {
                    best_score = score;
                    chosen = &pair;
                }
            }
            if (chosen != nullptr) {
                best_shift = shift;
                best_shift_inv = GridOperator{{lambda_pow(-j), ZRoot2{}, ZRoot2{}, ZRoot2{BigInt(1), BigInt{}}}, 0};
                best_pair = *chosen;
            }
        }
        if (!best_score) break;
        const GridOperator step = grid_op_mul(best_shift, best_pair.op);
        // The inverse of a product reverses its order; for the same reason step_inv goes on the
        // left of g_inv.
        const GridOperator step_inv = grid_op_mul(best_pair.inverse, best_shift_inv);
        GridOperator g2 = grid_op_mul(g, step);
        const double s2 = state_skew(d, delta, g2);
        // The step is dropped before g or g_inv changes, so the two remain a matching pair. From s
        // = 10, a new skew of 9.95 is above 9.9 and ends the search.
        if (s2 > 0.99 * s) break;
        g = std::move(g2);
        g_inv = grid_op_mul(step_inv, g_inv);
        s = s2;
    }
    return {std::move(g), std::move(g_inv)};
}

}  // namespace vop::synth
