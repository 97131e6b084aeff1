/*
 * Supplies the geometric steps of a grid search in 320-bit fixed point: moving an ellipse through
 * a linear change of coordinates, boxing it, listing the Z[√2] numbers whose two real embeddings
 * fall in given intervals, and picking a winner among finished words. The functions share no state
 * and do not call one another.
 */
#include "synth/rz/grid.hpp"

#include <limits>
#include <string>

#include "synth/rz/skew.hpp"

namespace vop::synth {

// With v = N·v′ the form becomes Nᵀ·D·N while the centre moves by M, so an m that is not the
// inverse of n would pull shape and centre apart.
FixedEllipse ellipse_image(const FixedEllipse& e, const std::array<BigInt, 4>& n, const std::array<BigInt, 4>& m) {
    FixedEllipse out;
    out.cx = add(fixed_mul(m[0], e.cx), fixed_mul(m[1], e.cy));
    out.cy = add(fixed_mul(m[2], e.cx), fixed_mul(m[3], e.cy));
    FixedForm f = transform_form({e.a, e.b, e.d}, n);
    out.a = std::move(f[0]);
    out.b = std::move(f[1]);
    out.d = std::move(f[2]);
    return out;
}

// The half-widths are √(d/det) along x and √(a/det) along y, so det must not be zero. D =
// diag(1/4, 1) has det 1/4 and gives 2 and 1.
std::array<BigInt, 4> ellipse_bounds(const FixedEllipse& e) {
    const BigInt tiny = shl(BigInt(1), 64);
    const BigInt det = sub(fixed_mul(e.a, e.d), fixed_mul(e.b, e.b));
    auto half_width = [&](const BigInt& numerator) {
        const BigInt r = div_floor(shl(numerator, fixed_bits), det);
        BigInt h = r.sign() > 0 ? isqrt(shl(r, fixed_bits)) : BigInt{};
        return add(h, tiny);
    };
    const BigInt hx = half_width(e.d);
    const BigInt hy = half_width(e.a);
    return {sub(e.cx, hx), add(e.cx, hx), sub(e.cy, hy), add(e.cy, hy)};
}

Result<std::vector<ZRoot2>> grid_problem_1d(const BigInt& x0, const BigInt& x1, const BigInt& y0, const BigInt& y1,
                                            std::uint64_t limit) {
    std::vector<ZRoot2> out;
    if (cmp(x1, x0) < 0 || cmp(y1, y0) < 0) return out;
    const BigInt one = fixed_from_u64(1);
    const BigInt lambda = add(one, SQRT2_FIXED());
    const BigInt lambda_inv = sub(SQRT2_FIXED(), one);
    const BigInt two_sqrt2 = shl(SQRT2_FIXED(), 1);
    const BigInt tiny = shl(BigInt(1), 64);

    BigInt w = sub(x1, x0);
    // A width of zero would stay zero under multiplication and never leave the second loop below.
    if (cmp(w, tiny) < 0) w = tiny;
    std::int64_t k = 0;
    // Scaling by λ^k brings the width to roughly [1/λ, 1), where one b admits at most one a. A
    // width of 5 shrinks to 2.07, then 0.86, so k = −2.
    while (cmp(w, one) >= 0) {
        w = fixed_mul(w, lambda_inv);
        --k;
    }
    while (cmp(w, lambda_inv) < 0) {
        w = fixed_mul(w, lambda);
        ++k;
    }
    const ZRoot2 s = lambda_pow(k);
    const BigInt scale = zroot2_to_fixed(s);
    const BigInt scale_bullet = zroot2_to_fixed(zroot2_conj(s));
    const BigInt xs0 = fixed_mul(x0, scale), xs1 = fixed_mul(x1, scale);
    BigInt ys0, ys1;
    // λ• = 1 − √2 is negative, so an odd k reverses the second interval and its ends must swap.
    if (scale_bullet.negative) {
        ys0 = fixed_mul(y1, scale_bullet);
        ys1 = fixed_mul(y0, scale_bullet);
    } else {
        ys0 = fixed_mul(y0, scale_bullet);
        ys1 = fixed_mul(y1, scale_bullet);
    }
    // Since α − α• = 2√2·b, the two intervals bound b: α in [0, 0.5] and α• in [0, 10] leave b
    // from −3 to 0.
    const BigInt bmin = fixed_ceil(div_floor(shl(sub(xs0, ys1), fixed_bits), two_sqrt2));
    const BigInt bmax = shr(div_floor(shl(sub(xs1, ys0), fixed_bits), two_sqrt2), fixed_bits);
    if (cmp(bmax, bmin) < 0) return out;
    const BigInt span = sub(bmax, bmin);
    std::uint64_t n = std::numeric_limits<std::uint64_t>::max();
    // A span beyond 63 bits keeps n at its maximum; below that, adding 1 cannot overflow.
    if (cmp(span, BigInt::from_i64(std::numeric_limits<std::int64_t>::max())) <= 0) {
        n = (span.is_zero() ? 0 : (std::uint64_t{span.magnitude[0]} |
                                   (span.magnitude.size() > 1 ? std::uint64_t{span.magnitude[1]} << 32 : 0))) +
            1;
    }
    if (n > limit) {
        return fail("a one-dimensional grid problem with " + std::to_string(n) + " candidates, more than " +
                    std::to_string(limit));
    }
    const ZRoot2 inv = lambda_pow(-k);
    for (BigInt b = bmin; cmp(b, bmax) <= 0; b = add(b, BigInt(1))) {
        const BigInt big_b = mul(SQRT2_FIXED(), b);
        // The smallest a that reaches the lower end is the one candidate for this b; the two tests
        // below check it against the remaining three ends.
        BigInt a = fixed_ceil(sub(xs0, big_b));
        const BigInt big_a = shl(a, fixed_bits);
        if (cmp(big_a, sub(xs1, big_b)) > 0) continue;
        const BigInt c = sub(big_a, big_b);
        if (cmp(c, ys0) < 0 || cmp(c, ys1) > 0) continue;
        out.push_back(zroot2_mul(ZRoot2{std::move(a), b}, inv));
    }
    return out;
}

std::optional<CompletedWord> best_word(std::vector<CompletedWord> list) {
    if (list.empty()) return std::nullopt;
    std::size_t best = 0;
    for (std::size_t i = 1; i < list.size(); ++i) {
        const CompletedWord& current = list[best];
        if (list[i].t_count < current.t_count ||
            (list[i].t_count == current.t_count && current.distance > list[i].distance)) {
            best = i;
        }
    }
    return std::move(list[best]);
}

}  // namespace vop::synth
