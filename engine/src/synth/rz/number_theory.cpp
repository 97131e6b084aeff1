/*
 * Provides the integer and Z[ω] arithmetic that splitting primes in a norm equation rests on.
 * Factoring strips small primes by trial division, then takes a stack of cofactors through a
 * primality test, a square test and Pollard–Brent cycle finding, which charges the caller's
 * budget. Square roots use Euler's criterion and Tonelli–Shanks, and the Z[ω] gcd runs Euclid on
 * rounded quotients. The shared state is the prime table, filled on first use and constant
 * afterwards.
 */
#include "synth/rz/number_theory.hpp"

#include <algorithm>

#include "synth/rz/fixed_trig.hpp"

namespace vop::synth {

// Ascending order matters to the callers: factor_integer emits small primes in table order, and
// is_probable_prime takes its bases from the front.
const std::vector<std::uint32_t>& SMALL_PRIMES() {
    static const std::vector<std::uint32_t> primes = [] {
        std::vector<std::uint32_t> out{2};
        for (std::uint32_t j = 3; j <= 999; ++j) {
            bool prime = true;
            for (std::uint32_t k = 2; k < j && k * k <= j; ++k) {
                if (j % k == 0) {
                    prime = false;
                    break;
                }
            }
            if (prime) out.push_back(j);
        }
        return out;
    }();
    return primes;
}

bool is_probable_prime(const BigInt& m) {
    for (std::uint32_t p : SMALL_PRIMES()) {
        // Equality comes before divisibility, or each small prime would be rejected as a multiple
        // of itself.
        if (m == BigInt::from_u64(p)) return true;
        if (magnitude_mod_u32(m, p) == 0) return false;
    }
    // m is now odd and above 997, so m − 1 is even and every base is smaller than m. It is split
    // as d·2^s with d odd: 1008 = 63·2^4. An m of 1 would make d zero and never end the halving.
    const BigInt m1 = sub(m, BigInt(1));
    BigInt d = m1;
    std::uint64_t s = 0;
    while (!is_odd(d)) {
        d = shr(d, 1);
        ++s;
    }
    const auto& primes = SMALL_PRIMES();
    for (std::size_t i = 0; i < 20; ++i) {
        BigInt x = pow_mod(BigInt::from_u64(primes[i]), d, m);
        if (x == BigInt(1) || x == m1) continue;
        bool witness = true;
        // A prime m must show 1 at the start or m − 1 somewhere in the s − 1 squarings; a base
        // that sees neither proves m composite.
        for (std::uint64_t r = 1; r < s; ++r) {
            x = mod_floor(mul(x, x), m);
            if (x == m1) {
                witness = false;
                break;
            }
        }
        if (witness) return false;
    }
    return true;
}

// Iterates y → y² + c mod m and looks for a difference x − y sharing a factor with m. x stays
// fixed for a stretch of r steps, r doubling each time, and differences are multiplied into q so
// that one gcd serves up to 64 of them. Only these batched steps are charged, not the r steps that
// advance y first nor the replay.
std::optional<BigInt> find_factor(const BigInt& m, std::uint64_t& budget) {
    for (std::int64_t c_value = 1; c_value <= 8; ++c_value) {
        const BigInt c = BigInt::from_i64(c_value);
        auto f = [&](const BigInt& y) { return mod_floor(add(mul(y, y), c), m); };
        BigInt y = BigInt(2), x = BigInt(2), ys = BigInt(2), q = BigInt(1), g = BigInt(1);
        std::uint64_t r = 1;
        const BigInt unit = BigInt(1);
        while (g == unit) {
            x = y;
            for (std::uint64_t i = 0; i < r; ++i) y = f(y);
            std::uint64_t k = 0;
            while (k < r && g == unit) {
                // The start of the batch is kept so that it can be replayed if its product
                // swallows too much.
                ys = y;
                const std::uint64_t b = std::min<std::uint64_t>(64, r - k);
                for (std::uint64_t i = 0; i < b; ++i) {
                    y = f(y);
                    q = mod_floor(mul(q, abs(sub(x, y))), m);
                }
                if (budget < b) return std::nullopt;
                budget -= b;
                g = gcd(q, m);
                k += b;
            }
            r *= 2;
        }
        if (g == m) {
            // g = m means the batch gathered all factors of m together. Replaying from ys against
            // the same x with a gcd per step may separate them; if m comes up again, the next c is
            // tried.
            do {
                ys = f(ys);
                g = gcd(abs(sub(x, ys)), m);
            } while (g == unit);
        }
        if (!(g == m)) return g;
    }
    return std::nullopt;
}

std::optional<std::vector<PrimeFactor>> factor_integer(const BigInt& n, std::uint64_t& budget) {
    std::vector<PrimeFactor> result;
    BigInt rest = n;
    for (std::uint32_t p : SMALL_PRIMES()) {
        std::uint32_t e = 0;
        const BigInt bp = BigInt::from_u64(p);
        while (!rest.is_zero() && magnitude_mod_u32(rest, p) == 0) {
            rest = div_rem(rest, bp).first;
            ++e;
        }
        if (e > 0) result.push_back({bp, e});
    }
    // From here the product of the result, stack and large equals n, and everything on the stack
    // is free of primes below 1000. For n = 12·1009² the small primes give 2² and 3, the square
    // test pushes 1009 twice, and the merge at the end yields exponent 2.
    std::vector<BigInt> stack{rest};
    std::vector<BigInt> large;
    while (!stack.empty()) {
        BigInt m = stack.back();
        if (m == BigInt(1)) {
            stack.pop_back();
            continue;
        }
        if (is_probable_prime(m)) {
            stack.pop_back();
            large.push_back(std::move(m));
            continue;
        }
        BigInt root = isqrt(m);
        // find_factor expects no perfect square, so squares are split here by their root.
        if (mul(root, root) == m) {
            stack.back() = root;
            stack.push_back(std::move(root));
            continue;
        }
        auto g = find_factor(m, budget);
        if (!g) return std::nullopt;
        stack.back() = div_floor(m, *g);
        stack.push_back(std::move(*g));
    }
    // All of these primes exceed the small ones, so sorting and appending keeps the whole list
    // ascending and brings equal primes together for merging.
    std::sort(large.begin(), large.end(), [](const BigInt& a, const BigInt& b) { return cmp(a, b) < 0; });
    for (BigInt& p : large) {
        if (!result.empty() && result.back().prime == p) {
            ++result.back().exponent;
        } else {
            result.push_back({std::move(p), 1});
        }
    }
    return result;
}

std::optional<BigInt> sqrt_mod_prime(const BigInt& a, const BigInt& p) {
    const BigInt a1 = mod_floor(a, p);
    if (a1.is_zero()) return BigInt{};
    const BigInt p1 = sub(p, BigInt(1));
    // Euler's criterion: a nonzero a is a square mod p exactly when a^((p−1)/2) is 1.
    if (!(pow_mod(a1, shr(p1, 1), p) == BigInt(1))) return std::nullopt;
    // For p ≡ 3 mod 4 the root is a^((p+1)/4): with p = 7 and a = 2 it is 2² = 4, and 16 ≡ 2.
    if (low_residue(p, 2) == 3) return pow_mod(a1, shr(add(p, BigInt(1)), 2), p);
    BigInt q = p1;
    std::uint64_t s = 0;
    while (!q.is_zero() && !is_odd(q)) {
        q = shr(q, 1);
        ++s;
    }
    std::optional<BigInt> z;
    for (std::int64_t candidate = 2; candidate <= 99999; ++candidate) {
        if (pow_mod(BigInt::from_i64(candidate), shr(p1, 1), p) == p1) {
            z = BigInt::from_i64(candidate);
            break;
        }
    }
    if (!z) return std::nullopt;
    BigInt c = pow_mod(*z, q, p);
    BigInt t = pow_mod(a1, q, p);
    BigInt r = pow_mod(a1, shr(add(q, BigInt(1)), 1), p);
    std::uint64_t m = s;
    // Each pass keeps r² ≡ a·t and lowers m until t is 1. For p = 17 and a = 2: q = 1, s = 4, z =
    // 3, so c = 3, t = 2, r = 2; i is 3, b = 3, t becomes 18 ≡ 1 and r = 6, with 36 ≡ 2.
    for (;;) {
        if (t == BigInt(1)) return r;
        std::uint64_t i = 1;
        BigInt tt = mod_floor(mul(t, t), p);
        while (!(tt == BigInt(1))) {
            ++i;
            // For a prime p, i stays below m; the bound ends the search when p is not prime and t
            // never squares to 1.
            if (i >= m) return std::nullopt;
            tt = mod_floor(mul(tt, tt), p);
        }
        if (i >= m) return std::nullopt;
        BigInt b = c;
        for (std::uint64_t j = 0; j + i + 1 < m; ++j) b = mod_floor(mul(b, b), p);
        c = mod_floor(mul(b, b), p);
        t = mod_floor(mul(t, c), p);
        r = mod_floor(mul(r, b), p);
        m = i;
    }
}

namespace {

// N(x) = |x|²·|x•|², a non-negative integer.
BigInt omega_norm(const ZOmega& x) { return zroot2_norm(zomega_norm_sq(x)); }

ZOmega quotient_remainder(const ZOmega& a, const ZOmega& b, const BigInt (&q)[4]) {
    return zomega_sub(a, zomega_mul(ZOmega{q[0], q[1], q[2], q[3]}, b));
}

}  // namespace

ZOmega zomega_gcd(const ZOmega& a_in, const ZOmega& b_in) {
    ZOmega a = a_in, b = b_in;
    while (!b.is_zero()) {
        const BigInt k = omega_norm(b);
        // w is the product of the other three conjugates of b, so b·w = k and a/b = a·w/k, which
        // leaves four integer divisions.
        const ZOmega w = zomega_mul(zomega_mul(zomega_conj(b), zomega_bullet(b)), zomega_conj(zomega_bullet(b)));
        const ZOmega n = zomega_mul(a, w);
        const BigInt* ns[4] = {&n.c0, &n.c1, &n.c2, &n.c3};
        BigInt q[4];
        for (int i = 0; i < 4; ++i) q[i] = div_round(*ns[i], k);
        ZOmega r = quotient_remainder(a, b, q);
        if (cmp(omega_norm(r), k) < 0) {
            a = std::move(b);
            b = std::move(r);
            continue;
        }
        // When plain rounding does not lower the norm, the 16 floor-or-ceiling corners around the
        // quotient are tried and the smallest remainder wins, an earlier one on ties.
        ZOmega best = r;
        BigInt best_norm = omega_norm(best);
        BigInt floors[4];
        for (int i = 0; i < 4; ++i) floors[i] = div_floor(*ns[i], k);
        for (int mask = 0; mask < 16; ++mask) {
            BigInt qm[4];
            for (int i = 0; i < 4; ++i) qm[i] = add(floors[i], BigInt((mask >> i) & 1));
            ZOmega candidate = quotient_remainder(a, b, qm);
            BigInt norm = omega_norm(candidate);
            if (cmp(norm, best_norm) < 0) {
                best = std::move(candidate);
                best_norm = std::move(norm);
            }
        }
        a = std::move(b);
        b = std::move(best);
    }
    return a;
}

ZOmega zomega_pow(const ZOmega& x, std::uint32_t n) {
    ZOmega out = zomega_from_ints(1, 0, 0);
    for (std::uint32_t i = 0; i < n; ++i) out = zomega_mul(out, x);
    return out;
}

// Rests on √2 = ω − ω³.
ZOmega zomega_from_zroot2(const ZRoot2& x) { return {x.a, x.b, BigInt{}, neg(x.b)}; }

}  // namespace vop::synth
