/*
 * Checks integer factoring, primality, square roots modulo a prime, gcds and powers in a ring of
 * integers, and solving the norm equation ξ = t†t. Answers are either compared with hand-written
 * values or multiplied back to the input, which suits problems with several right answers.
 * Factoring and solving take a step budget by reference and lower it as they work, so each loop
 * gives its cases a fresh one. The random inputs come from fixed seeds and repeat from run to run.
 */
#include "synth/rz/number_theory.hpp"

#include <gtest/gtest.h>

#include <map>

#include "core/splitmix.hpp"
#include "synth/rz/fixed_trig.hpp"
#include "synth/rz/norm_equation.hpp"

namespace vop::synth {
namespace {

// The arguments are the coefficients of 1, ω, ω² and ω³ in that order, with ω⁸ = 1. √2 is ω − ω³,
// so 3 + 2√2 becomes (3, 2, 0, −2), as the conversion test below expects.
ZOmega number_theory_zw(std::int64_t c0, std::int64_t c1, std::int64_t c2, std::int64_t c3) {
    return {BigInt::from_i64(c0), BigInt::from_i64(c1), BigInt::from_i64(c2), BigInt::from_i64(c3)};
}
// Stands for a + b√2.
ZRoot2 number_theory_r2(std::int64_t a, std::int64_t b) { return {BigInt::from_i64(a), BigInt::from_i64(b)}; }
BigInt u(std::uint64_t v) { return BigInt::from_u64(v); }

TEST(SmallPrimes, TheTableBelowAThousand) {
    const auto& primes = SMALL_PRIMES();
    ASSERT_EQ(primes.size(), 168u);
    EXPECT_EQ(primes.front(), 2u);
    EXPECT_EQ(primes[19], 71u);
    EXPECT_EQ(primes.back(), 997u);
    // Compares addresses, not contents: both calls must hand out the same table, so a reference
    // kept by a caller stays good.
    EXPECT_EQ(&SMALL_PRIMES(), &primes);
}

TEST(Factoring, ExamplesAndTheBudget) {
    struct Case {
        std::uint64_t n;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> factors;
        // Steps expected to be taken from the budget. 1009·1013 has no factor in the prime table
        // and costs 31, while the square 1009² and the prime 1013 must cost nothing.
        std::uint64_t charged;
    };
    const Case cases[] = {
        {1, {}, 0},
        {32 * 9 * 997, {{2, 5}, {3, 2}, {997, 1}}, 0},
        {1009 * 1009, {{1009, 2}}, 0},
        {1013, {{1013, 1}}, 0},
        {1009 * 1013, {{1009, 1}, {1013, 1}}, 31},
        {std::uint64_t{1000003} * 1000003 * 999983, {{999983, 1}, {1000003, 2}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::uint64_t budget = 100000;
        auto f = factor_integer(u(c.n), budget);
        ASSERT_TRUE(f);
        std::vector<PrimeFactor> expect;
        for (auto [p, e] : c.factors) expect.push_back({u(p), e});
        EXPECT_EQ(*f, expect);
        // The largest product is checked for its factors only; its cost is not pinned, and the 0
        // in its row is not compared.
        if (c.n != std::uint64_t{1000003} * 1000003 * 999983) { EXPECT_EQ(100000 - budget, c.charged); }
    }
    // With nothing to spend, the call must refuse and leave 0. The counter is unsigned, so one
    // step too many would wrap it to a huge budget.
    std::uint64_t none = 0;
    EXPECT_FALSE(factor_integer(u(1009 * 1013), none));
    EXPECT_EQ(none, 0u);
    // Two 40-bit primes need far more than 16384 steps: given up, the budget left lowered.
    std::uint64_t small = 16384;
    EXPECT_FALSE(factor_integer(mul(u(1099511627791ull), u(1099511627803ull)), small));
    EXPECT_LT(small, 16384u);
}

// Random products of primes up to 2^24 come back factored in ascending order.
TEST(Factoring, RandomProductsOfPrimes) {
    std::uint64_t state = 5;
    std::vector<std::uint64_t> primes;
    // Walks down the odd numbers from 2^24 − 1. As every candidate is odd, dividing by odd d up to
    // the square root is enough to prove it prime.
    for (std::uint64_t c = (1u << 24) - 1; primes.size() < 40; c -= 2) {
        bool prime = true;
        for (std::uint64_t d = 3; d * d <= c; d += 2) prime = prime && c % d != 0;
        if (prime) primes.push_back(c);
    }
    for (int round = 0; round < 30; ++round) {
        // The map sorts its keys, which gives the ascending order factor_integer must return. The
        // drawn primes lie just below 2^24, so the 3 keeps exponent 1, while a prime drawn twice
        // gets exponent 2.
        std::map<std::uint64_t, std::uint32_t> expect{{3, 1}};
        BigInt n = u(3);
        for (int j = 0; j < 3; ++j) {
            const std::uint64_t p = primes[splitmix64_next(state) % primes.size()];
            n = mul(n, u(p));
            ++expect[p];
        }
        std::uint64_t budget = 1000000;
        auto f = factor_integer(n, budget);
        ASSERT_TRUE(f);
        std::vector<PrimeFactor> want;
        for (auto [p, e] : expect) want.push_back({u(p), e});
        EXPECT_EQ(*f, want);
    }
}

TEST(Primality, MillerRabin) {
    EXPECT_TRUE(is_probable_prime(u(2)));
    EXPECT_TRUE(is_probable_prime(u(997)));
    EXPECT_FALSE(is_probable_prime(u(1001)));
    EXPECT_TRUE(is_probable_prime(u(1000003)));
    // Carmichael numbers and a strong pseudoprime to base 2.
    EXPECT_FALSE(is_probable_prime(u(561)));
    EXPECT_FALSE(is_probable_prime(u(2047)));
    // This composite passes the strong test to bases 2, 3, 5 and 7, so a check with only those
    // four bases would call it prime.
    EXPECT_FALSE(is_probable_prime(u(3215031751ull)));
    // 2^127 − 1 is a Mersenne prime, while 2^128 − 1 on the next line is divisible by 3. Both are
    // past 64 bits.
    EXPECT_TRUE(is_probable_prime(sub(shl(BigInt(1), 127), BigInt(1))));
    EXPECT_FALSE(is_probable_prime(sub(shl(BigInt(1), 128), BigInt(1))));
}

TEST(SqrtModPrime, Examples) {
    struct Case {
        std::int64_t a, p;
        std::optional<std::int64_t> root;
    };
    // The rows pin which of the two roots comes back, and it is not simply the smaller or the
    // larger: 2 mod 7 has 3 and 4 and gives 4, while 2 mod 17 has 6 and 11 and gives 6. A multiple
    // of p has root 0. −1 has no root modulo 1000000007, which is 3 mod 4.
    const Case cases[] = {{2, 7, 4},    {3, 7, std::nullopt}, {-1, 13, 8}, {2, 17, 6},
                          {13, 13, 0},  {1, 2, 1},            {-1, 1000000007, std::nullopt}};
    for (const Case& c : cases) {
        auto r = sqrt_mod_prime(BigInt::from_i64(c.a), BigInt::from_i64(c.p));
        if (c.root) {
            ASSERT_TRUE(r) << c.a << " mod " << c.p;
            EXPECT_EQ(*r, BigInt::from_i64(*c.root)) << c.a << " mod " << c.p;
        } else {
            EXPECT_FALSE(r) << c.a << " mod " << c.p;
        }
    }
    // Tonelli–Shanks on primes ≡ 1 (mod 8): every answer squares back.
    for (std::int64_t p : {17, 41, 73, 97, 113, 257, 65537, 998244353}) {
        for (std::int64_t a : {2, 3, 5, 10, 12345}) {
            auto r = sqrt_mod_prime(BigInt::from_i64(a), BigInt::from_i64(p));
            // Values without a root are passed over. Both sides are reduced because a can exceed
            // p: 12345 mod 17 is 3.
            if (r) { EXPECT_EQ(mod_floor(mul(*r, *r), BigInt::from_i64(p)), mod_floor(BigInt::from_i64(a), BigInt::from_i64(p))); }
        }
    }
}

TEST(ZOmegaGcd, ExamplesAndOrder) {
    const ZOmega x = number_theory_zw(3, -1, 2, 5);
    EXPECT_EQ(zomega_gcd(x, ZOmega{}), x);
    EXPECT_EQ(zomega_gcd(ZOmega{}, ZOmega{}), ZOmega{});
    // A gcd is fixed only up to a unit, and the order of the arguments decides which one appears:
    // here 1 + ω, with the arguments swapped −1 − ω.
    EXPECT_EQ(zomega_gcd(number_theory_zw(2, 0, 0, 0), number_theory_zw(1, 1, 0, 0)), number_theory_zw(1, 1, 0, 0));
    EXPECT_EQ(zomega_gcd(number_theory_zw(1, 1, 0, 0), number_theory_zw(2, 0, 0, 0)), number_theory_zw(-1, -1, 0, 0));
    EXPECT_EQ(zomega_pow(x, 0), number_theory_zw(1, 0, 0, 0));
    EXPECT_EQ(zomega_pow(number_theory_zw(0, 1, 0, 0), 8), number_theory_zw(1, 0, 0, 0));
    EXPECT_EQ(zomega_from_zroot2(number_theory_r2(3, 2)), number_theory_zw(3, 2, 0, -2));
    EXPECT_TRUE(zroot2_eq(number_theory_r2(1, 2), number_theory_r2(1, 2)));
    EXPECT_FALSE(zroot2_eq(number_theory_r2(1, 2), number_theory_r2(1, -2)));
}

TEST(NormEquation, Examples) {
    struct Case {
        ZRoot2 xi;
        std::optional<ZOmega> t;
    };
    // Solvable rows name the exact t, e.g. |1 + ω|² = 2 + √2. A right side must be non-negative
    // and so must its conjugate: 1 + √2 is positive, but 1 − √2 is not, so it is refused. 7, 23
    // and 3 + √2 pass that test and still have no solution; 3 + √2 has norm 9 − 2 = 7.
    const Case cases[] = {
        {number_theory_r2(0, 0), ZOmega{}},     {number_theory_r2(1, 0), number_theory_zw(1, 0, 0, 0)}, {number_theory_r2(2, 0), number_theory_zw(1, 0, 1, 0)},
        {number_theory_r2(4, 0), number_theory_zw(0, 0, 2, 0)}, {number_theory_r2(2, 1), number_theory_zw(1, 1, 0, 0)}, {number_theory_r2(3, 2), number_theory_zw(1, 1, 0, -1)},
        {number_theory_r2(-1, 0), std::nullopt}, {number_theory_r2(1, -1), std::nullopt},  {number_theory_r2(1, 1), std::nullopt},
        {number_theory_r2(7, 0), std::nullopt},  {number_theory_r2(23, 0), std::nullopt},  {number_theory_r2(3, 1), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(to_decimal(c.xi.a) + " + " + to_decimal(c.xi.b) + "√2");
        std::uint64_t budget = 16384;
        auto t = solve_norm_equation(c.xi, budget);
        EXPECT_EQ(t, c.t);
    }
    // Several t fit each of these, so the answer is multiplied back and not compared. 49 is
    // solvable, by t = 7 for one, although 7 alone is not.
    for (std::int64_t xi : {3, 5, 6, 9, 10, 11, 13, 15, 17, 41, 49}) {
        std::uint64_t budget = 16384;
        auto t = solve_norm_equation(number_theory_r2(xi, 0), budget);
        ASSERT_TRUE(t) << xi;
        EXPECT_EQ(zomega_norm_sq(*t), number_theory_r2(xi, 0)) << xi;
    }
}

TEST(NormEquation, UnitsUpToTheLoopLimit) {
    std::uint64_t budget = 16384;
    auto t = solve_norm_equation(lambda_pow(8192), budget);
    ASSERT_TRUE(t);
    // λ^8192 is the square of the real number λ^4096, so that power is itself a valid t.
    EXPECT_EQ(*t, zomega_from_zroot2(lambda_pow(4096)));
    EXPECT_FALSE(solve_norm_equation(lambda_pow(8194), budget));
    EXPECT_FALSE(solve_norm_equation(lambda_pow(-8194), budget));
    auto back = solve_norm_equation(lambda_pow(-8192), budget);
    ASSERT_TRUE(back);
    EXPECT_EQ(zomega_norm_sq(*back), lambda_pow(-8192));
    // The four calls share one budget and must leave it untouched: units need no factoring steps.
    EXPECT_EQ(budget, 16384u);
}

TEST(NormEquation, ABudgetTooSmallGivesNothingAndStaysLowered) {
    // t with |t|² of norm 1009·1013·…: factoring it needs Pollard steps.
    const ZRoot2 xi = number_theory_r2(1009 * 1013, 0);
    std::uint64_t budget = 5;
    EXPECT_FALSE(solve_norm_equation(xi, budget));
    // The steps may be used up, but the unsigned counter must not wrap to a value above the 5 it
    // began with.
    EXPECT_LE(budget, 5u);
}

// ξ = t†t for random t: solved whenever its factoring stays within the budget.
TEST(NormEquation, RandomSquaredModuliAreSolved) {
    std::uint64_t state = 99;
    int solved = 0;
    for (int round = 0; round < 300; ++round) {
        const std::uint64_t bits = 4 + splitmix64_next(state) % 20;
        auto coefficient = [&] {
            // Keeps the top bits of the draw. As bits runs from 4 to 23, the shift stays below 64
            // and the magnitude below 2^bits.
            const std::int64_t mag = static_cast<std::int64_t>(splitmix64_next(state) >> (64 - bits));
            return (splitmix64_next(state) & 1) ? -mag : mag;
        };
        const ZOmega t = number_theory_zw(coefficient(), coefficient(), coefficient(), coefficient());
        if (t.is_zero()) continue;
        const ZRoot2 xi = zomega_norm_sq(t);
        // a + b√2 is divisible by √2 exactly when a is even, the quotient being b + (a/2)√2: 2 +
        // √2 becomes 1 + √2 and stops. Zero would never stop, which is why a zero t is skipped
        // above.
        ZRoot2 odd = xi;
        while (!is_odd(odd.a)) odd = zroot2_div_sqrt2(odd);
        std::uint64_t probe = 16384;
        // Factors the norm separately under an equal budget to predict whether the solver can
        // succeed. The norm a² − 2b² may be negative, −1 for 1 + √2, hence abs.
        const bool factors = factor_integer(abs(zroot2_norm(odd)), probe).has_value();
        std::uint64_t budget = 16384;
        auto found = solve_norm_equation(xi, budget);
        EXPECT_EQ(found.has_value(), factors) << round;
        if (found) {
            EXPECT_EQ(zomega_norm_sq(*found), xi) << round;
            ++solved;
        }
    }
    // The loop would also pass if hardly anything could be factored, so a minimum number of real
    // solutions is required.
    EXPECT_GT(solved, 200);
}

}  // namespace
}  // namespace vop::synth
