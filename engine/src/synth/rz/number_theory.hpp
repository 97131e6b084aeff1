// The number theory under the norm equations: integer factoring within a caller's budget of
// Pollard–Brent steps, square roots modulo a prime, a greatest common divisor in Z[ω], and two
// small conversions. Factoring and square roots answer nothing when they cannot finish; the
// table of the 168 primes below 1000 is built once per process.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "synth/ring/number_rings.hpp"

namespace vop::synth {

struct PrimeFactor {
    BigInt prime;
    std::uint32_t exponent = 0;

    friend bool operator==(const PrimeFactor&, const PrimeFactor&) = default;
};

// 2, 3, 5, …, 997; the first 20 are the Miller–Rabin bases.
const std::vector<std::uint32_t>& SMALL_PRIMES();

// Passes all 20 Miller–Rabin bases (m ≥ 2).
bool is_probable_prime(const BigInt& m);
// A divisor g with 1 < g < m of a composite m that is no perfect square, or nothing when the
// budget runs short of a batch or all eight constants fail. Lowers the budget by the batched steps.
std::optional<BigInt> find_factor(const BigInt& m, std::uint64_t& budget);
// The factors of n ≥ 1 in ascending order of the prime, or nothing (never a partial list).
std::optional<std::vector<PrimeFactor>> factor_integer(const BigInt& n, std::uint64_t& budget);
// x in [0, p) with x² ≡ a (mod p), p prime; nothing when a is no square or the search fails.
std::optional<BigInt> sqrt_mod_prime(const BigInt& a, const BigInt& p);

// A greatest common divisor in Z[ω]; the answer depends on the order of the arguments.
ZOmega zomega_gcd(const ZOmega& a, const ZOmega& b);
ZOmega zomega_pow(const ZOmega& x, std::uint32_t n);
// a + b·√2 as (a, b, 0, −b).
ZOmega zomega_from_zroot2(const ZRoot2& x);
inline bool zroot2_eq(const ZRoot2& x, const ZRoot2& y) { return x == y; }

}  // namespace vop::synth
