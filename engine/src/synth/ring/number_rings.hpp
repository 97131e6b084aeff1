// The exact rings of Clifford+T synthesis and the fixed-point format that joins them to doubles:
// Z[√2] (`ZRoot2`, a + b·√2), Z[ω] (`ZOmega`, c0 + c1·ω + c2·ω² + c3·ω³, ω = e^(iπ/4)), and
// fixed-point reals, a BigInt X standing for X / 2^320. Every operation is exact and pure.
// `SQRT2_FIXED` and `INV_SQRT2_FIXED` are built once per process, on first use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "synth/int/bigint.hpp"

namespace vop::synth {

inline constexpr std::uint64_t fixed_bits = 320;

struct ZRoot2 {
    BigInt a;
    BigInt b;

    friend bool operator==(const ZRoot2&, const ZRoot2&) = default;
};

struct ZOmega {
    BigInt c0;
    BigInt c1;
    BigInt c2;
    BigInt c3;

    bool is_zero() const { return c0.is_zero() && c1.is_zero() && c2.is_zero() && c3.is_zero(); }
    friend bool operator==(const ZOmega&, const ZOmega&) = default;
};

// ⌊√2·2^320⌋ and ⌊2^320/√2⌋.
const BigInt& SQRT2_FIXED();
const BigInt& INV_SQRT2_FIXED();

// ---- Z[√2] ----

ZRoot2 zroot2_add(const ZRoot2& x, const ZRoot2& y);
ZRoot2 zroot2_sub(const ZRoot2& x, const ZRoot2& y);
ZRoot2 zroot2_mul(const ZRoot2& x, const ZRoot2& y);
ZRoot2 zroot2_conj(const ZRoot2& x);
ZRoot2 zroot2_neg(const ZRoot2& x);
BigInt zroot2_norm(const ZRoot2& x);
// x ≤ y as real numbers, decided exactly.
bool zroot2_le(const ZRoot2& x, const ZRoot2& y);
ZRoot2 zroot2_pow(const ZRoot2& x, std::uint32_t n);
// λ^n, λ = 1 + √2.
ZRoot2 lambda_pow(std::int64_t n);
// x/√2 for x with an even integer part.
ZRoot2 zroot2_div_sqrt2(const ZRoot2& x);
// Entries over √2^k divided by √2, k lowered by one each time, while k is not 0 and every
// integer part is even: the least k of a matrix over Z[√2].
void zroot2_reduce_entries(std::span<ZRoot2> entries, std::int32_t& k);
// x/y when y divides x; nothing for y = 0 or when it does not divide.
std::optional<ZRoot2> zroot2_div_exact(const ZRoot2& x, const ZRoot2& y);
// a·2^320 + b·SQRT2_FIXED.
BigInt zroot2_to_fixed(const ZRoot2& x);

// ---- Z[ω] ----

ZOmega zomega_from_ints(std::int64_t c0, std::int64_t c1, std::int64_t c3);
ZOmega zomega_add(const ZOmega& x, const ZOmega& y);
ZOmega zomega_sub(const ZOmega& x, const ZOmega& y);
ZOmega zomega_mul(const ZOmega& x, const ZOmega& y);
ZOmega zomega_neg(const ZOmega& x);
ZOmega zomega_conj(const ZOmega& x);
// ω^(k mod 8).
ZOmega zomega_omega_pow(std::uint64_t k);
// x·ω: (−c3, c0, c1, c2).
ZOmega zomega_times_omega(const ZOmega& x);
// Whether x/√2 lies in Z[ω]: c0 + c2 and c1 + c3 both even.
bool zomega_divisible_by_sqrt2(const ZOmega& x);
// x/√2 for x divisible by √2.
ZOmega zomega_div_sqrt2(const ZOmega& x);

// ---- fixed point ----

BigInt fixed_from_u64(std::uint64_t v);
// x·2^320 truncated toward zero; 0 for ±0, NaN and the infinities.
BigInt fixed_from_f64(double x);
// ⌈X / 2^320⌉.
BigInt fixed_ceil(const BigInt& x);
// ⌊x·y⌋: the product brought back to 320 fractional bits, rounded toward minus infinity.
inline BigInt fixed_mul(const BigInt& x, const BigInt& y) { return shr(mul(x, y), fixed_bits); }

}  // namespace vop::synth
