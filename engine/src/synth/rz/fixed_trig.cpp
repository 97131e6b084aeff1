/*
 * Computes π, sine and cosine with integers alone. π comes from Machin's arctangent formula with
 * spare low bits, the angle is brought to within about π/4 of zero by removing quarter turns, and
 * both Taylor series run until their terms vanish. The number of turns removed then decides which
 * series is the sine and which the cosine, and their signs. The last functions read Z[ω] elements
 * as real and imaginary parts, an exact squared modulus and a conjugate.
 */
#include "synth/rz/fixed_trig.hpp"

#include <stdexcept>
#include <tuple>

namespace vop::synth {

namespace {

// Extra low bits that absorb the floor errors of the arctangent sums; pi_to_bits shifts them out
// at the end.
constexpr std::uint64_t guard_bits = 32;

// Sums (−1)^c / ((2c + 1)·v^(2c + 1)), with term holding 2^bits / v^(2c + 1). Needs v ≥ 2: at v =
// 1 the term never shrinks and the loop would not end.
BigInt atan_inv_to_bits(std::uint32_t v, std::uint64_t bits) {
    const BigInt vv = BigInt::from_u64(std::uint64_t{v} * v);
    BigInt term = div_floor(shl(BigInt(1), bits), BigInt::from_u64(v));
    BigInt sum;
    for (std::uint64_t c = 0; !term.is_zero(); ++c) {
        const BigInt q = div_floor(term, BigInt::from_u64(2 * c + 1));
        sum = (c % 2 == 0) ? add(sum, q) : sub(sum, q);
        term = div_floor(term, vv);
    }
    return sum;
}

// Σ of the series whose first term is `first`, each next term −⌊⌊term·x2⌋ / ((f+1)(f+2))⌋.
BigInt series(BigInt term, std::uint64_t f, const BigInt& x2) {
    BigInt sum;
    while (!term.is_zero()) {
        sum = add(sum, term);
        // f is the degree of the current term, so the sine starting at 1 divides by 2·3, then 4·5,
        // and the cosine starting at 0 by 1·2, then 3·4.
        term = neg(div_floor(fixed_mul(term, x2), BigInt::from_u64((f + 1) * (f + 2))));
        f += 2;
    }
    return sum;
}

// angle − (π/2)·n for the nearest n, both at `bits` fractional bits, and n.
std::pair<BigInt, BigInt> reduce_quarter_turns(const BigInt& angle, const BigInt& half_pi, std::uint64_t bits) {
    const BigInt q = div_floor(shl(angle, bits), half_pi);
    // Adding a half before the flooring shift rounds to the nearest turn, for negative angles too.
    BigInt n = shr(add(q, shl(BigInt(1), bits - 1)), bits);
    BigInt x = sub(angle, mul(half_pi, n));
    return {std::move(x), std::move(n)};
}

}  // namespace

// The guard bits are kept, so the result has 352 fractional bits, not 320.
BigInt fixed_atan_inv(std::uint32_t v) { return atan_inv_to_bits(v, fixed_bits + guard_bits); }

BigInt pi_to_bits(std::uint64_t fraction_bits) {
    const std::uint64_t bits = fraction_bits + guard_bits;
    // π/4 = 4·atan(1/5) − atan(1/239); the shift below supplies the other factor 4.
    const BigInt s = sub(shl(atan_inv_to_bits(5, bits), 2), atan_inv_to_bits(239, bits));
    return shr(shl(s, 2), guard_bits);
}

const BigInt& PI_FIXED() {
    static const BigInt value = pi_to_bits(fixed_bits);
    return value;
}

std::pair<BigInt, BigInt> fixed_sin_cos(const BigInt& angle) {
    const std::uint64_t length = bit_length(angle);
    const std::uint64_t integer_bits = length > fixed_bits ? length - fixed_bits : 0;
    BigInt x, n;
    if (integer_bits <= 64) {
        std::tie(x, n) = reduce_quarter_turns(angle, shr(PI_FIXED(), 1), fixed_bits);
    } else {
        // π/2 rounded to 320 bits would be off by |n|·2^-320: carry it past the angle's length.
        const std::uint64_t bits = fixed_bits + integer_bits + 64;
        const BigInt half_pi = shr(pi_to_bits(bits), 1);
        BigInt wide;
        std::tie(wide, n) = reduce_quarter_turns(shl(angle, bits - fixed_bits), half_pi, bits);
        x = shr(wide, bits - fixed_bits);
    }
    const BigInt x2 = fixed_mul(x, x);
    BigInt s = series(x, 1, x2);
    BigInt c = series(fixed_from_u64(1), 0, x2);
    // Puts the n quarter turns back. For angle 2, n = 1 and x ≈ 0.429, so the sine is cos x ≈
    // 0.909 and the cosine −sin x ≈ −0.416.
    switch (low_residue(n, 2)) {
        case 1: return {std::move(c), neg(s)};
        case 2: return {neg(s), neg(c)};
        case 3: return {neg(c), std::move(s)};
        default: return {std::move(s), std::move(c)};
    }
}

// ω = (1 + i)/√2 and ω³ = (−1 + i)/√2, so c1 and c3 enter the real part with opposite signs and
// the imaginary part with the same sign.
BigInt zomega_re_fixed(const ZOmega& u) { return add(shl(u.c0, fixed_bits), mul(sub(u.c1, u.c3), INV_SQRT2_FIXED())); }

BigInt zomega_im_fixed(const ZOmega& u) { return add(shl(u.c2, fixed_bits), mul(add(u.c1, u.c3), INV_SQRT2_FIXED())); }

ZRoot2 zomega_norm_sq(const ZOmega& u) {
    ZOmega p = zomega_mul(zomega_conj(u), u);
    if (!p.c2.is_zero() || !(p.c3 == neg(p.c1))) throw std::logic_error("|u|² is real");
    // With c3 = −c1 the value is c0 + c1(ω − ω³) = c0 + c1√2; for u = 1 + ω this is 2 + √2.
    return {std::move(p.c0), std::move(p.c1)};
}

// Sends √2 to −√2 while i stays fixed, so ω and ω³ change sign and ω² does not.
ZOmega zomega_bullet(const ZOmega& u) { return {u.c0, neg(u.c1), u.c2, neg(u.c3)}; }

}  // namespace vop::synth
