/*
 * Builds t as a product of Z[ω] elements, one group per prime in the integer norm of ξ, then
 * corrects the leftover unit. Powers of √2 come out first, so the factored norm is odd; each odd
 * prime is handled by its residue mod 8, which decides how it splits and whether its exponent must
 * be even. An empty result does not tell a missing solution from exhausted factoring.
 */
#include "synth/rz/norm_equation.hpp"

#include "synth/rz/fixed_trig.hpp"
#include "synth/rz/number_theory.hpp"

namespace vop::synth {

namespace {

bool negative(const ZRoot2& x) { return !zroot2_le(ZRoot2{}, x); }

// A greatest common divisor in Z[√2] by Euclid with rounded quotients.
ZRoot2 zroot2_gcd(ZRoot2 f, ZRoot2 g) {
    // f·g•/N(g) equals f/g; rounding both coordinates leaves a remainder of smaller absolute norm,
    // so the loop ends.
    while (!(g.a.is_zero() && g.b.is_zero())) {
        const BigInt n = zroot2_norm(g);
        const ZRoot2 h = zroot2_mul(f, zroot2_conj(g));
        const ZRoot2 q{div_round(h.a, n), div_round(h.b, n)};
        ZRoot2 r = zroot2_sub(f, zroot2_mul(q, g));
        f = std::move(g);
        g = std::move(r);
    }
    return f;
}

// How often d divides x; x is left with what remains.
std::uint32_t divide_out(ZRoot2& x, const ZRoot2& d) {
    std::uint32_t count = 0;
    for (;;) {
        auto q = zroot2_div_exact(x, d);
        if (!q) return count;
        x = std::move(*q);
        ++count;
    }
}

}  // namespace

std::optional<ZOmega> solve_norm_equation(const ZRoot2& xi, std::uint64_t& budget) {
    // |t|² and its conjugate |t•|² are both squared moduli, so neither may be negative.
    if (negative(xi) || negative(zroot2_conj(xi))) return std::nullopt;
    if (xi.a.is_zero() && xi.b.is_zero()) return ZOmega{};
    const ZOmega i = zomega_omega_pow(2);
    const ZOmega one_plus_omega = zomega_from_ints(1, 1, 0);
    ZRoot2 r = xi;
    ZOmega t = zomega_from_ints(1, 0, 0);
    // √2 divides a + b√2 exactly when a is even. |1 + ω|² = 2 + √2 = √2·λ, so each factor √2 costs
    // one 1 + ω, up to a unit.
    while (!is_odd(r.a)) {
        r = zroot2_div_sqrt2(r);
        t = zomega_mul(t, one_plus_omega);
    }
    const auto factors = factor_integer(abs(zroot2_norm(r)), budget);
    if (!factors) return std::nullopt;
    for (const PrimeFactor& factor : *factors) {
        const BigInt& p = factor.prime;
        const std::uint32_t e = factor.exponent;
        const std::uint32_t m = low_residue(p, 3);
        if (m == 1 || m == 7) {
            const auto x = sqrt_mod_prime(BigInt(2), p);
            if (!x) return std::nullopt;
            // 2 is a square mod p here, so p splits as ±η·η•, and the gcd with x + √2 isolates one
            // half.
            const ZRoot2 eta = zroot2_gcd(ZRoot2{p, BigInt{}}, ZRoot2{*x, BigInt(1)});
            if (!(abs(zroot2_norm(eta)) == p)) return std::nullopt;
            ZRoot2 left = r;
            const std::uint32_t u = divide_out(left, eta);
            const std::uint32_t v = divide_out(left, zroot2_conj(eta));
            if (u + v != e) return std::nullopt;
            if (m == 7) {
                // For p ≡ 7 mod 8, η stays prime in Z[ω] and enters |t|² only in even powers.
                if (u % 2 != 0 || v % 2 != 0) return std::nullopt;
                t = zomega_mul(zomega_mul(t, zomega_from_zroot2(zroot2_pow(eta, u / 2))),
                               zomega_from_zroot2(zroot2_pow(zroot2_conj(eta), v / 2)));
            } else {
                const auto h = sqrt_mod_prime(sub(p, BigInt(1)), p);
                if (!h) return std::nullopt;
                const ZOmega s =
                    zomega_gcd(zomega_from_zroot2(eta), zomega_add(zomega_from_zroot2(ZRoot2{*h, BigInt{}}), i));
                t = zomega_mul(zomega_mul(t, zomega_pow(s, u)), zomega_pow(zomega_bullet(s), v));
            }
        } else if (m == 3 || m == 5) {
            if (e % 2 != 0) return std::nullopt;
            ZRoot2 z;
            if (m == 5) {
                const auto h = sqrt_mod_prime(sub(p, BigInt(1)), p);
                if (!h) return std::nullopt;
                z = ZRoot2{*h, BigInt{}};
            } else {
                // (p − 1)/2 is −1/2 mod p, so z = x√2 has z² ≡ −1. For p = 3, x = 1 and z² + 1 =
                // 3.
                const auto x = sqrt_mod_prime(shr(sub(p, BigInt(1)), 1), p);
                if (!x) return std::nullopt;
                z = ZRoot2{BigInt{}, *x};
            }
            const ZOmega s = zomega_gcd(zomega_from_zroot2(ZRoot2{p, BigInt{}}), zomega_add(zomega_from_zroot2(z), i));
            t = zomega_mul(t, zomega_pow(s, e / 2));
        } else {
            return std::nullopt;
        }
    }
    // What remains should be a unit λ^(2k), which t absorbs as λ^k. For 3 + 2√2 = λ², one step
    // down reaches 1 with k = 1.
    auto w = zroot2_div_exact(xi, zomega_norm_sq(t));
    if (!w) return std::nullopt;
    const ZRoot2 unit{BigInt(1), BigInt{}};
    const ZRoot2 down = lambda_pow(-2), up = lambda_pow(2);
    std::int64_t k = 0;
    for (int round = 0; round < 4096; ++round) {
        if (*w == unit) break;
        if (!zroot2_le(*w, unit)) {
            *w = zroot2_mul(*w, down);
            ++k;
        } else {
            *w = zroot2_mul(*w, up);
            --k;
        }
    }
    if (!(*w == unit)) return std::nullopt;
    t = zomega_mul(t, zomega_from_zroot2(lambda_pow(k)));
    // This exact comparison turns any wrong product, such as one built on a composite that passed
    // the primality test, into an empty result.
    if (!zroot2_eq(zomega_norm_sq(t), xi)) return std::nullopt;
    return t;
}

}  // namespace vop::synth
