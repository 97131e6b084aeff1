/*
 * Approximates rz(θ) by a Clifford+T word, with a distance bound checked before a word is
 * returned. synthesize_rz first tries the table word of a multiple of π/4, then search_rz, which
 * walks the exponent k upward and, for two global phases, lists ring points in a thin region,
 * completes them to unitaries and stops at the first k that yields a word within ε. When θ sits
 * beside a multiple of π/4, or the direct search fails, split_near_grid runs search_rz on two
 * safer-placed angles at half the tolerance and joins the results. The geometry runs on BigInt
 * fixed-point numbers with 320 fractional bits, and rz_word_distance has the last say on each
 * path.
 */
#include "synth/rz/synthesize.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "core/angle_reduction.hpp"
#include "core/double_text.hpp"
#include "core/figure_text.hpp"
#include "synth/ring/exact_synthesis.hpp"
#include "synth/rz/fixed_trig.hpp"
#include "synth/rz/grid.hpp"
#include "synth/rz/norm_equation.hpp"
#include "synth/rz/skew.hpp"
#include "synth/steps.hpp"

namespace vop::synth {

namespace {

// Turns a fixed-point integer, once read as a double, back into its value. It must change together
// with fixed_bits, as must the shift in distance_margin.
constexpr double synthesize_two_to_minus_320 = 4.6816763546921983e-97;
constexpr double smallest_normal = 2.2250738585072014e-308;

// 2^-272 in fixed point.
BigInt distance_margin() { return shl(BigInt(1), 48); }

// What the search needs for one of the two global phases, worked out once at scale 1 and rescaled
// by search_rz for each exponent.
struct RzPhase {
    // The unit direction e^(iα) that u/√2^k has to approach, with α = −θ/2 + index·π/8.
    BigInt cos, sin;
    // The ellipse around the allowed cap for u, and the unit disk for its conjugate u•, both
    // before scaling by √2^k.
    FixedEllipse region, disk;
    // Applied to both ellipses before their bounding boxes are taken, and by map_point to each
    // grid point found in those boxes.
    GridOperator g;
    // Also the power of ω that complete() gives the determinant, so the angle offset and the
    // determinant have to stay in step.
    std::uint64_t index = 0;
    GridOperator g_inv;
    // The fixed-point entries of G, G⁻¹ and their bullets, read at every exponent.
    std::array<BigInt, 4> g_fixed, g_inv_fixed, g_bullet_fixed, g_inv_bullet_fixed;
};

// Builds the phase for h = θ/2, e = ε and e2 = ε². Two phases are enough: a unitary over the ring
// has determinant ω^j, and a global factor ω changes j by 2, so only determinants 1 and ω remain.
// Determinant ω goes with a global phase of half its angle, π/8, hence the step of π/8 in α.
RzPhase make_phase(std::uint64_t i, const BigInt& h, const BigInt& e, const BigInt& e2) {
    const BigInt one = fixed_from_u64(1);
    RzPhase p;
    p.index = i;
    const BigInt alpha = add(neg(h), mul(shr(PI_FIXED(), 3), BigInt::from_u64(i)));
    auto [s, c] = fixed_sin_cos(alpha);
    // The allowed cap lies between radius 1 − ε²/2 along the direction and the unit circle, so its
    // middle is 1 − ε²/4, its half height ε²/4 and its half width ε·√(1 − ε²/4). Semi-axes of
    // 0.375·ε² and 1.5 times the half width make the ellipse contain it: a corner gives
    // (0.25/0.375)² + (1/1.5)² = 8/9, below 1. Smaller factors could cut off valid points.
    const BigInt r1 = fixed_mul(fixed_from_f64(RADIAL_FACTOR), e2);
    const BigInt q = sub(one, shr(e2, 2));
    const BigInt w = q.sign() > 0 ? isqrt(shl(q, fixed_bits)) : BigInt{};
    const BigInt r2 = fixed_mul(fixed_from_f64(TANGENTIAL_FACTOR), fixed_mul(e, w));
    // The ellipse is held by its matrix, whose eigenvalues are 1/r². The numerator is shifted a
    // second time because dividing two fixed-point numbers cancels the scale. Even for ε = 5e-16,
    // r1² is about 2^-206, far above the last fixed-point bit.
    const BigInt a = div_floor(shl(one, fixed_bits), fixed_mul(r1, r1));
    const BigInt b = div_floor(shl(one, fixed_bits), fixed_mul(r2, r2));
    const BigInt c2 = fixed_mul(c, c);
    const BigInt s2 = fixed_mul(s, s);
    // Centre at distance q along (c, s), and the matrix diag(a, b) rotated by α, so the thin axis
    // points along the direction and the long one across it.
    p.region = FixedEllipse{fixed_mul(c, q), fixed_mul(s, q), add(fixed_mul(c2, a), fixed_mul(s2, b)),
                            fixed_mul(fixed_mul(s, c), sub(a, b)), add(fixed_mul(s2, a), fixed_mul(c2, b))};
    p.disk = FixedEllipse{BigInt{}, BigInt{}, one, BigInt{}, one};
    // The operator is found once and serves every exponent, since scaling by √2^k multiplies both
    // matrices by the same 2^-k and leaves their shapes alone.
    auto [g, g_inv] = reduce_skew({p.region.a, p.region.b, p.region.d}, {p.disk.a, p.disk.b, p.disk.d});
    p.g = std::move(g);
    p.g_inv = std::move(g_inv);
    p.g_fixed = grid_op_to_fixed(p.g);
    p.g_inv_fixed = grid_op_to_fixed(p.g_inv);
    // Mapping u by G maps the conjugate u• by G•, so the disk needs the conjugated entries while
    // the region uses the plain ones.
    p.g_bullet_fixed = grid_op_to_fixed(grid_op_bullet(p.g));
    p.g_inv_bullet_fixed = grid_op_to_fixed(grid_op_bullet(p.g_inv));
    p.cos = std::move(c);
    p.sin = std::move(s);
    return p;
}

// The upright point x + i·y (+ ω for the offset 1/√2) mapped back by G into Z[ω].
Result<ZOmega> map_point(const ZRoot2& x, const ZRoot2& y, bool offset, const GridOperator& g) {
    // Coefficients of 1, ω, ω², ω³, using √2 = ω − ω³, i = ω² and i·√2 = ω + ω³. For x = 1 + √2
    // and y = 0 this gives (1, 1, 0, −1).
    ZOmega v{x.a, add(x.b, y.b), y.a, sub(y.b, x.b)};
    if (offset) v.c1 = add(v.c1, BigInt(1));
    // p and q are √2 times the real and imaginary parts, which keeps them in Z[√2] although the
    // parts themselves may hold a 1/√2. The example (1, 1, 0, −1) gives p = 2 + √2 and q = 0.
    const ZRoot2 p{sub(v.c1, v.c3), v.c0};
    const ZRoot2 q{add(v.c1, v.c3), v.c2};
    const auto& n = g.entries;
    ZRoot2 big_x = zroot2_add(zroot2_mul(n[0], p), zroot2_mul(n[1], q));
    ZRoot2 big_y = zroot2_add(zroot2_mul(n[2], p), zroot2_mul(n[3], q));
    for (std::int32_t i = 0; i < g.k; ++i) {
        // The entries of G carry a common denominator √2^k, taken out one factor at a time. (a +
        // b√2)/√2 = b + (a/2)√2 stays in the ring only for even a, so the parity is tested before
        // each division.
        if (is_odd(big_x.a) || is_odd(big_y.a)) return fail("the image is not in Z[ω]");
        big_x = zroot2_div_sqrt2(big_x);
        big_y = zroot2_div_sqrt2(big_y);
    }
    // Undoes the p, q form: big_x.a is c1 − c3 and big_y.a is c1 + c3, so c1 and c3 are half their
    // sum and half their difference. Those two have the same parity, so one test covers both
    // shifts. With G the identity, 2 + √2 and 0 give back (1, 1, 0, −1).
    const BigInt sum = add(big_x.a, big_y.a);
    if (is_odd(sum)) return fail("the image is not in Z[ω]");
    return ZOmega{big_x.b, shr(sum, 1), big_y.b, shr(sub(big_y.a, big_x.a), 1)};
}

// Takes u unscaled, so the bounds are |u|² ≤ 2^k, |u•|² ≤ 2^k and a projection of at least (1 −
// ε²/2)·√2^k. The two norm tests are exact in Z[√2] and also ensure that 2^k − |u|² and its
// conjugate are not negative, without which the norm equation in complete() has no solution. The
// projection test is what puts the finished word within ε.
bool passes_region(const ZOmega& u, const RzPhase& p, const ZRoot2& n_k, const BigInt& t_k) {
    if (!zroot2_le(zomega_norm_sq(u), n_k)) return false;
    if (!zroot2_le(zomega_norm_sq(zomega_bullet(u)), n_k)) return false;
    const BigInt projection = add(fixed_mul(zomega_re_fixed(u), p.cos), fixed_mul(zomega_im_fixed(u), p.sin));
    return cmp(projection, t_k) >= 0;
}

// The word of the fewest T among the four completions of u at exponent k, or nothing when the
// norm equation has no answer in budget.
Result<std::optional<ExactWord>> complete(const ZOmega& u, const RzPhase& p, std::uint32_t k, const ZRoot2& n_k) {
    const ZRoot2 n = zomega_norm_sq(u);
    // The equation is |t|² = 2^k − |u|², which makes the first column (u, t)/√2^k a unit vector.
    // n_k has no √2 part, so that part is just −n.b.
    const ZRoot2 xi{sub(n_k.a, n.a), neg(n.b)};
    // Set afresh for each candidate, so a costly one takes nothing from the next.
    std::uint64_t budget = NORM_BUDGET;
    auto t = solve_norm_equation(xi, budget);
    if (!t) return std::optional<ExactWord>{};
    const ZOmega w = zomega_omega_pow(p.index);
    const ZOmega u_bar_w = zomega_mul(zomega_conj(u), w);
    std::optional<ExactWord> kept;
    ZOmega tj = *t;
    // t, ωt, ω²t and ω³t have the same norm, so each completes u, and since the distance to rz(θ)
    // depends on the diagonal alone, they differ only in T count. Going on to ω⁴t = −t would
    // merely conjugate the matrix by Z.
    for (int j = 0; j < 4; ++j) {
        if (j > 0) tj = zomega_times_omega(tj);
        // The determinant is (|u|² + |t|²)·w/2^k = w, with w = ω^index. The last entry, conj(u)·w,
        // then lands near e^(iθ/2) times the same global phase as u.
        const RingMatrix m = ring_reduce(
            RingMatrix{{u, zomega_neg(zomega_mul(zomega_conj(tj), w)), tj, u_bar_w}, static_cast<std::int32_t>(k)});
        auto r = exact_synthesis(m);
        if (!r) return fail(r.error());
        // The strict comparison keeps the earliest completion on a tie, so the choice is
        // reproducible.
        if (!kept || r->t_count < kept->t_count) kept = std::move(*r);
    }
    return kept;
}

}  // namespace

// Reads the exponent from the bits of ε, so no logarithm can round differently between builds. ε =
// 0.001 is 1.024·2^-10, which gives 2·10 + 42 = 62; ε = 0.5 gives 2·1 + 42 = 44. It expects a
// positive normal ε of moderate size, as the range check in synthesize_rz ensures.
std::uint32_t exponent_limit(double epsilon) {
    const std::uint64_t e = (std::bit_cast<std::uint64_t>(epsilon) >> 52) & 0x7FF;
    return static_cast<std::uint32_t>(2 * (1023 - static_cast<std::int64_t>(e)) + EXPONENT_SLACK);
}

// For two unitaries the smallest distance over global phases, when both have determinant 1 up to
// that phase, is √(2 − |tr(rz(θ)†·W)|). As rz is diagonal, only the diagonal entries 0 and 3 of
// the word's matrix enter the trace.
double rz_word_distance(const GateWord& word, double theta) {
    const RingMatrix m = word_matrix_exact(word);
    BigInt sc = fixed_from_u64(1);
    // Builds 1/√2^k, the denominator the ring matrix carries beside its entries.
    for (std::int32_t i = 0; i < m.k; ++i) sc = fixed_mul(sc, INV_SQRT2_FIXED());
    const auto [s, c] = fixed_sin_cos(shr(fixed_from_f64(theta), 1));
    const BigInt r0 = zomega_re_fixed(m.entries[0]), i0 = zomega_im_fixed(m.entries[0]);
    const BigInt r1 = zomega_re_fixed(m.entries[3]), i1 = zomega_im_fixed(m.entries[3]);
    // Real part of e^(iθ/2)·m00 + e^(−iθ/2)·m11, with c and s the cosine and sine of θ/2.
    const BigInt re =
        fixed_mul(add(add(sub(fixed_mul(r0, c), fixed_mul(i0, s)), fixed_mul(r1, c)), fixed_mul(i1, s)), sc);
    // The imaginary part with its sign flipped, which the square below makes harmless.
    const BigInt im =
        fixed_mul(sub(sub(sub(fixed_mul(r1, s), fixed_mul(i1, c)), fixed_mul(r0, s)), fixed_mul(i0, c)), sc);
    const BigInt n = add(fixed_mul(re, re), fixed_mul(im, im));
    const BigInt modulus = n.sign() > 0 ? isqrt(shl(n, fixed_bits)) : BigInt{};
    // The margin is added before the root and again after it, to outweigh the truncation of the
    // fixed-point steps and keep the result an upper bound. For an exact word, v is about 2^-272
    // and its root 2^-136, so the distance comes out near 1e-41 rather than 0.
    const BigInt v = add(sub(fixed_from_u64(2), modulus), distance_margin());
    BigInt r = v.sign() > 0 ? isqrt(shl(v, fixed_bits)) : BigInt{};
    r = add(r, distance_margin());
    const double x = to_f64(r) * synthesize_two_to_minus_320;
    // The relative 1e-15 covers the few roundings of the conversion to double, each about 1e-16,
    // and the last term keeps the result above 0.
    return ((1e-15 * x) + x) + smallest_normal;
}

namespace {

// The grid search proper, for a finite θ and an ε the caller checked.
Result<RzWord> search_rz(double theta, double epsilon) {
    const BigInt one = fixed_from_u64(1);
    const BigInt e = fixed_from_f64(epsilon);
    const BigInt e2 = fixed_mul(e, e);
    // A projection of at least 1 − ε²/2 makes the trace at least 2 − ε², hence the distance at
    // most ε.
    const BigInt threshold = sub(one, shr(e2, 1));
    const BigInt h = shr(fixed_from_f64(theta), 1);
    const RzPhase phases[2] = {make_phase(0, h, e, e2), make_phase(1, h, e, e2)};

    const std::uint32_t k_max = exponent_limit(epsilon);
    RzWord out;
    out.epsilon = epsilon;
    const BigInt offset = INV_SQRT2_FIXED();
    for (std::uint32_t k = 0; k <= k_max; ++k) {
        // s = √2^k, from whole doublings and one factor √2 for odd k: k = 5 gives 4·√2, about
        // 5.657.
        BigInt s = shl(one, k / 2);
        if (k % 2 != 0) s = fixed_mul(s, SQRT2_FIXED());
        const ZRoot2 n_k{shl(BigInt(1), k), BigInt{}};
        const BigInt t_k = fixed_mul(threshold, s);
        // Gathers the words of both phases at this exponent, so they compete before the search
        // stops.
        std::vector<CompletedWord> found;
        for (const RzPhase& p : phases) {
            // Lengths grow by √2^k, so the centre is multiplied by s while the matrix, holding
            // 1/r², is divided by 2^k.
            const FixedEllipse region_k{fixed_mul(p.region.cx, s), fixed_mul(p.region.cy, s), shr(p.region.a, k),
                                        shr(p.region.b, k), shr(p.region.d, k)};
            const FixedEllipse disk_k{BigInt{}, BigInt{}, shr(p.disk.a, k), BigInt{}, shr(p.disk.d, k)};
            // The bounds come as x low, x high, y low, y high. The box is wider than the ellipse,
            // which is why each point is tested again by passes_region.
            const auto box = ellipse_bounds(ellipse_image(region_k, p.g_fixed, p.g_inv_fixed));
            const auto box_bullet = ellipse_bounds(ellipse_image(disk_k, p.g_bullet_fixed, p.g_inv_bullet_fixed));
            std::vector<ZOmega> points;
            // Z[ω] splits into points whose real and imaginary parts both lie in Z[√2] and the
            // same points moved by ω = (1 + i)/√2. The two passes cover these halves.
            for (int pass = 0; pass < 2; ++pass) {
                const BigInt delta = pass == 0 ? BigInt{} : offset;
                // For a point x + 1/√2 the bounds on x move down by 1/√2, but conjugation turns
                // 1/√2 into −1/√2, so the conjugate bounds move up by it.
                auto xs = grid_problem_1d(sub(box[0], delta), sub(box[1], delta), add(box_bullet[0], delta),
                                          add(box_bullet[1], delta), GRID_LIMIT);
                if (!xs) return fail(xs.error());
                if (xs->empty()) continue;
                auto ys = grid_problem_1d(sub(box[2], delta), sub(box[3], delta), add(box_bullet[2], delta),
                                          add(box_bullet[3], delta), GRID_LIMIT);
                if (!ys) return fail(ys.error());
                // Each list may be within the limit while the product is not: 3000 × 2000 =
                // 6,000,000 exceeds 4,194,304. The wide type keeps the product itself from
                // wrapping.
                const unsigned __int128 pairs = static_cast<unsigned __int128>(xs->size()) * ys->size();
                if (pairs > GRID_LIMIT) {
                    return fail(std::to_string(xs->size()) + " × " + std::to_string(ys->size()) +
                                " candidates, more than " + std::to_string(GRID_LIMIT));
                }
                for (const ZRoot2& x : *xs) {
                    for (const ZRoot2& y : *ys) {
                        auto u = map_point(x, y, pass == 1, p.g);
                        if (!u) return fail(u.error());
                        if (passes_region(*u, p, n_k, t_k)) points.push_back(std::move(*u));
                    }
                }
            }
            out.candidates += points.size();
            // Bounds the work per phase and exponent; points past the first TRIES_PER_PHASE still
            // count as candidates but are not attempted.
            for (std::size_t i = 0; i < points.size() && i < TRIES_PER_PHASE; ++i) {
                ++out.tried;
                auto word = complete(points[i], p, k, n_k);
                if (!word) return fail(word.error());
                // No solution within the budget is an ordinary outcome, not an error; the next
                // point is tried.
                if (!word->has_value()) continue;
                const double d = rz_word_distance((*word)->word, theta);
                // The region test works on u with rounded fixed-point values; this measures the
                // finished word by its upper bound.
                if (d <= epsilon) found.push_back(CompletedWord{std::move((*word)->word), (*word)->t_count, d});
            }
        }
        // The smallest exponent with an accepted word ends the search; larger exponents are not
        // examined for a lower T count.
        if (auto best = best_word(std::move(found))) {
            out.word = std::move(best->word);
            out.t_count = best->t_count;
            out.distance = best->distance;
            out.k = k;
            return out;
        }
    }
    return fail("no Clifford+T word within ε = " + double_shortest_exponent_text(epsilon) + " of rz(" +
                figure_text(theta) + ") up to denominator exponent " + std::to_string(k_max));
}

// θ − kπ/4 for the quarter count k nearest θ, with π/4 held as two doubles and the product
// k·π/4 split exactly by a fused multiply-add, so the residual of a θ near the grid keeps its
// digits: in plain doubles, θ + π/8 at θ = 785.4 loses 1e-13, more than a small ε.
double quarter_residual(double theta, std::int64_t k) {
    constexpr double quarter_hi = 0.78539816339744828;     // the double nearest π/4
    constexpr double quarter_lo = 3.0616169978683830e-17;  // π/4 less it
    const double kd = static_cast<double>(k);
    const double p = kd * quarter_hi;
    // The fused multiply-add yields the rounding error of p, so p + e is the exact product.
    const double e = std::fma(kd, quarter_hi, -p);
    // With k nearest θ, θ and p are either within a factor of two of each other or p is 0, so the
    // first subtraction is exact. The small corrections follow it; adding them to p first would
    // round them away.
    return ((theta - p) - e) - kd * quarter_lo;
}

// Within about 1e-11 of a multiple kπ/4 the grid problems at small ε outgrow their limit, so
// such a θ is written as rz(kπ/4)·rz(r + π/8)·rz(−π/8), r its residual, the last two searched
// within ε/2, and the product put in normal form.
Result<RzWord> split_near_grid(double theta, double epsilon) {
    // π/8 lies halfway between two multiples of π/4, so both searched angles stay far from the
    // grid.
    const double eighth_turn = QUARTER_PI / 2;
    const double reduced = reduce_gate_angle(theta);
    const qasm::AngleCount quarter = qasm::angle_count(reduced, QUARTER_PI);
    const double residual = quarter_residual(reduced, quarter.count);
    // The errors of the two searched factors add at most, so ε/2 for each leaves the product
    // within ε; the rz(kπ/4) factor adds none.
    auto first = search_rz(residual + eighth_turn, epsilon / 2);
    if (!first) return first;
    auto second = search_rz(-eighth_turn, epsilon / 2);
    if (!second) return second;
    // Rotations about one axis commute, so the order of the three factors does not affect the
    // rotation they approximate.
    GateWord product = rz_exact_code_word(quarter.low_bits(3));
    product.insert(product.end(), first->word.begin(), first->word.end());
    product.insert(product.end(), second->word.begin(), second->word.end());
    // Multiplies the joined word out exactly and synthesizes it anew, so gates that combine where
    // the pieces meet are not counted separately.
    auto normal = exact_synthesis(word_matrix_exact(product));
    if (!normal) return fail(normal.error());
    RzWord out;
    out.word = std::move(normal->word);
    out.t_count = normal->t_count;
    out.distance = rz_word_distance(out.word, theta);
    out.epsilon = epsilon;
    out.candidates = first->candidates + second->candidates;
    out.tried = first->tried + second->tried;
    // The larger exponent of the two searches, not the denominator exponent of the joined product.
    out.k = std::max(first->k, second->k);
    // Measured against the original θ rather than the reduced one; the negated form would also
    // refuse a NaN.
    if (!(out.distance <= epsilon)) {
        return fail("no Clifford+T word within ε = " + double_shortest_exponent_text(epsilon) + " of rz(" +
                    figure_text(theta) + ") from two rotations either side of it");
    }
    return out;
}

}  // namespace

// Tries the cheapest route first: the table word, then the direct search, then the split. An ε
// that is NaN fails the range test, because the test is written as a negated conjunction.
Result<RzWord> synthesize_rz(double theta, double epsilon) {
    if (!std::isfinite(theta)) return fail("the angle " + double_plain_text(theta) + " is not a number");
    if (!(epsilon >= EPSILON_MIN && epsilon <= EPSILON_MAX)) {
        return fail("ε = " + double_shortest_exponent_text(epsilon) +
                    ": a rotation is approximated to an ε between 1e-15 and 0.5");
    }
    // The test runs on θ reduced exactly modulo 4π: a far angle's double quotient says nothing of
    // the gate. The word is taken only when it is within ε; a near miss is searched like any angle.
    const qasm::AngleCount quarter = qasm::angle_count(theta, QUARTER_PI);
    // On this path candidates, tried and k keep their zeros, as nothing is searched.
    if (quarter.whole) {
        RzWord out;
        out.word = rz_exact_code_word(quarter.low_bits(3));
        out.t_count = word_t_count(out.word);
        out.distance = rz_word_distance(out.word, theta);
        out.epsilon = epsilon;
        out.exact = true;
        if (out.distance <= epsilon) return out;
    }

    // Near the grid the direct search fails or crawls; elsewhere it is tried first.
    if (quarter.whole) return split_near_grid(theta, epsilon);
    auto searched = search_rz(theta, epsilon);
    if (searched) return searched;
    auto split = split_near_grid(theta, epsilon);
    // When both routes fail, the caller gets the error of the direct search, not that of the
    // split.
    return split ? split : searched;
}

}  // namespace vop::synth
