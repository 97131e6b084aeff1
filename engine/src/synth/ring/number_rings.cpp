/*
 * Does ring arithmetic on integer coefficients, folding √2·√2 = 2 and ω⁴ = −1 back into the
 * coefficients so that each result keeps its fixed shape. Division by √2 is a reshuffle and a
 * halving, exact only when a parity condition holds, so callers test that first. The fixed-point
 * part maps these values and doubles to integers scaled by 2^320, where rounding enters through
 * the floored constants and the shifts.
 */
#include "synth/ring/number_rings.hpp"

#include <bit>
#include <cmath>

namespace vop::synth {

namespace {

// The magnitude shifted right one bit, the sign kept (exact for even values).
BigInt halve_toward_zero(const BigInt& x) {
    BigInt out = shr(abs(x), 1);
    // The sign is set after the shift and dropped when the result is zero, so −1 gives a plain 0
    // and not a negative one.
    out.negative = x.negative && !out.is_zero();
    return out;
}

}  // namespace

const BigInt& SQRT2_FIXED() {
    // (√2·2^320)² = 2^641, so the integer root is the floored constant; in the same way
    // (2^320/√2)² = 2^639 below.
    static const BigInt value = isqrt(shl(BigInt(1), 641));
    return value;
}

const BigInt& INV_SQRT2_FIXED() {
    static const BigInt value = isqrt(shl(BigInt(1), 639));
    return value;
}

// ---- Z[√2] ----

ZRoot2 zroot2_add(const ZRoot2& x, const ZRoot2& y) { return {add(x.a, y.a), add(x.b, y.b)}; }

ZRoot2 zroot2_sub(const ZRoot2& x, const ZRoot2& y) { return {sub(x.a, y.a), sub(x.b, y.b)}; }

ZRoot2 zroot2_mul(const ZRoot2& x, const ZRoot2& y) {
    // (a + b√2)(c + d√2) = (ac + 2bd) + (ad + bc)√2, the shift by one being the factor 2.
    return {add(mul(x.a, y.a), shl(mul(x.b, y.b), 1)), add(mul(x.a, y.b), mul(x.b, y.a))};
}

ZRoot2 zroot2_conj(const ZRoot2& x) { return {x.a, neg(x.b)}; }

ZRoot2 zroot2_neg(const ZRoot2& x) { return {neg(x.a), neg(x.b)}; }

// x times its conjugate, a² − 2b². It can be negative (1 + √2 gives −1) and is zero only for x =
// 0, because √2 is irrational.
BigInt zroot2_norm(const ZRoot2& x) { return sub(mul(x.a, x.a), shl(mul(x.b, x.b), 1)); }

bool zroot2_le(const ZRoot2& x, const ZRoot2& y) {
    const BigInt p = sub(y.a, x.a);
    const BigInt q = sub(y.b, x.b);
    const int sp = p.sign(), sq = q.sign();
    if (sp >= 0 && sq >= 0) return true;
    if (sp <= 0 && sq <= 0) return false;
    // Here p and q have strictly opposite signs, so the sign of p + q√2 depends on whether p² or
    // 2q² is larger. For x = 3 and y = 2√2, p = −3 and q = 2 give the norm 9 − 8 = 1, so the
    // answer is false: 3 exceeds 2.83.
    const int s = zroot2_norm({p, q}).sign();
    return sp <= 0 ? s <= 0 : s >= 0;
}

ZRoot2 zroot2_pow(const ZRoot2& x, std::uint32_t n) {
    // Repeated squaring gives the same value as n plain products.
    ZRoot2 result{BigInt(1), BigInt(0)};
    ZRoot2 base = x;
    while (n != 0) {
        if (n & 1u) result = zroot2_mul(result, base);
        n >>= 1;
        // Squaring after the last bit would cost a large product that nothing uses.
        if (n != 0) base = zroot2_mul(base, base);
    }
    return result;
}

ZRoot2 lambda_pow(std::int64_t n) {
    // (1 + √2)(−1 + √2) = 1, so negative powers of λ are positive powers of −1 + √2 and stay in
    // the ring.
    const ZRoot2 base = n >= 0 ? ZRoot2{BigInt(1), BigInt(1)} : ZRoot2{BigInt(-1), BigInt(1)};
    // Negating in unsigned arithmetic gives the right count even for the smallest int64, whose
    // signed negation would overflow.
    const std::uint64_t count = n >= 0 ? static_cast<std::uint64_t>(n) : ~static_cast<std::uint64_t>(n) + 1;
    ZRoot2 result{BigInt(1), BigInt(0)};
    ZRoot2 power = base;
    std::uint64_t left = count;
    while (left != 0) {
        if (left & 1u) result = zroot2_mul(result, power);
        left >>= 1;
        if (left != 0) power = zroot2_mul(power, power);
    }
    return result;
}

// (a + b√2)/√2 = b + (a/2)√2; for example 4 + 3√2 becomes 3 + 2√2.
ZRoot2 zroot2_div_sqrt2(const ZRoot2& x) { return {x.b, halve_toward_zero(x.a)}; }

void zroot2_reduce_entries(std::span<ZRoot2> entries, std::int32_t& k) {
    while (k != 0) {
        for (const ZRoot2& e : entries) {
            if (is_odd(e.a)) return;
        }
        for (ZRoot2& e : entries) e = zroot2_div_sqrt2(e);
        --k;
    }
}

std::optional<ZRoot2> zroot2_div_exact(const ZRoot2& x, const ZRoot2& y) {
    const BigInt n = zroot2_norm(y);
    if (n.is_zero()) return std::nullopt;
    // x/y = x·conj(y)/norm(y), so y divides x exactly when the norm divides both parts. For 2/√2
    // the product is −2√2 and the norm −2, giving √2.
    const ZRoot2 z = zroot2_mul(x, zroot2_conj(y));
    auto [qa, ra] = div_rem(z.a, n);
    if (!ra.is_zero()) return std::nullopt;
    auto [qb, rb] = div_rem(z.b, n);
    if (!rb.is_zero()) return std::nullopt;
    return ZRoot2{std::move(qa), std::move(qb)};
}

BigInt zroot2_to_fixed(const ZRoot2& x) { return add(shl(x.a, fixed_bits), mul(x.b, SQRT2_FIXED())); }

// ---- Z[ω] ----

ZOmega zomega_from_ints(std::int64_t c0, std::int64_t c1, std::int64_t c3) {
    return {BigInt::from_i64(c0), BigInt::from_i64(c1), BigInt{}, BigInt::from_i64(c3)};
}

ZOmega zomega_add(const ZOmega& x, const ZOmega& y) {
    return {add(x.c0, y.c0), add(x.c1, y.c1), add(x.c2, y.c2), add(x.c3, y.c3)};
}

ZOmega zomega_sub(const ZOmega& x, const ZOmega& y) {
    return {sub(x.c0, y.c0), sub(x.c1, y.c1), sub(x.c2, y.c2), sub(x.c3, y.c3)};
}

ZOmega zomega_mul(const ZOmega& x, const ZOmega& y) {
    const BigInt* xs[4] = {&x.c0, &x.c1, &x.c2, &x.c3};
    const BigInt* ys[4] = {&y.c0, &y.c1, &y.c2, &y.c3};
    BigInt r[4];
    for (int i = 0; i < 4; ++i) {
        if (xs[i]->is_zero()) continue;
        for (int j = 0; j < 4; ++j) {
            if (ys[j]->is_zero()) continue;
            BigInt t = mul(*xs[i], *ys[j]);
            if (i + j <= 3) {
                r[i + j] = add(r[i + j], t);
            } else {
                // Degrees 4 to 6 wrap to 0 to 2 with the sign flipped, as ω⁴ = −1.
                r[i + j - 4] = sub(r[i + j - 4], t);
            }
        }
    }
    return {std::move(r[0]), std::move(r[1]), std::move(r[2]), std::move(r[3])};
}

ZOmega zomega_neg(const ZOmega& x) { return {neg(x.c0), neg(x.c1), neg(x.c2), neg(x.c3)}; }

// Conjugation sends ω to ω⁻¹ = −ω³ and ω³ to −ω, so c1 and c3 trade places with their signs
// changed, while ω² = i just changes sign.
ZOmega zomega_conj(const ZOmega& x) { return {x.c0, neg(x.c3), neg(x.c2), neg(x.c1)}; }

ZOmega zomega_times_omega(const ZOmega& x) { return {neg(x.c3), x.c0, x.c1, x.c2}; }

ZOmega zomega_omega_pow(std::uint64_t k) {
    ZOmega out = zomega_from_ints(1, 0, 0);
    for (std::uint64_t i = 0; i < k % 8; ++i) out = zomega_times_omega(out);
    return out;
}

bool zomega_divisible_by_sqrt2(const ZOmega& x) {
    // Division by √2 halves c0 ± c2 and c1 ± c3; a sum and a difference have the same parity, so
    // two tests cover all four halves.
    return !is_odd(add(x.c0, x.c2)) && !is_odd(add(x.c1, x.c3));
}

ZOmega zomega_div_sqrt2(const ZOmega& x) {
    // x·√2 = (c1 − c3, c0 + c2, c1 + c3, c2 − c0), then halved.
    return {halve_toward_zero(sub(x.c1, x.c3)), halve_toward_zero(add(x.c0, x.c2)),
            halve_toward_zero(add(x.c1, x.c3)), halve_toward_zero(sub(x.c2, x.c0))};
}

// ---- fixed point ----

BigInt fixed_from_u64(std::uint64_t v) { return shl(BigInt::from_u64(v), fixed_bits); }

BigInt fixed_from_f64(double x) {
    if (x == 0 || !std::isfinite(x)) return BigInt{};
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t f = bits & ((std::uint64_t{1} << 52) - 1);
    const std::int64_t e = static_cast<std::int64_t>((bits >> 52) & 0x7FF);
    std::uint64_t m = f;
    // A double is m·2^(e − 1075), so scaling by 2^320 shifts by e − 755. Subnormals have no
    // implicit leading bit and use the exponent of e = 1, hence −754. For x = 1, e = 1023 and m =
    // 2^52, so the shift is 268 and the result 2^320.
    std::int64_t s = -754;
    if (e >= 1) {
        m = f | (std::uint64_t{1} << 52);
        s = e - 755;
    }
    BigInt out = s >= 0 ? shl(BigInt::from_u64(m), static_cast<std::uint64_t>(s))
                        : shr(BigInt::from_u64(m), static_cast<std::uint64_t>(-s));
    out.negative = x < 0 && !out.is_zero();
    return out;
}

// The right shift rounds down, so negating before and after rounds up: 1.5 becomes −1.5, then −2,
// then 2.
BigInt fixed_ceil(const BigInt& x) { return neg(shr(neg(x), fixed_bits)); }

}  // namespace vop::synth
