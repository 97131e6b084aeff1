/*
 * Does signed arbitrary-precision arithmetic on a sign flag and a magnitude of 32-bit limbs,
 * lowest limb first. The magnitude helpers ignore signs; the public operations pick the helper and
 * work out the sign. Two rules hold between calls: a magnitude has no zero limbs at its top, and
 * zero is an empty magnitude that is not negative. Comparison and equality rely on both, so a new
 * operation has to trim and normalise its result. The floor divisions, gcd, pow_mod and isqrt all
 * come down to divmod_mag, which throws on a zero divisor.
 */
#include "synth/int/bigint.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vop::synth {

// ---- limb storage ----

void LimbVec::grow(std::uint32_t at_least) {
    // At least doubling keeps the copying cost of repeated growth in proportion to the limbs
    // added.
    std::uint32_t cap = std::max<std::uint32_t>(at_least, capacity() * 2);
    auto* fresh = new std::uint32_t[cap];
    std::memcpy(fresh, data(), sizeof(std::uint32_t) * size_);
    // The old block is freed only after the copy, because data() may point into it.
    delete[] heap_;
    heap_ = fresh;
    heap_capacity_ = cap;
}

namespace {

using Limbs = LimbVec;

[[noreturn]] void division_by_zero() { throw std::logic_error("division by zero"); }

// The low limb is pushed even when it is 0 as long as v is not: 2^32 becomes {0, 1}.
void set_u64(Limbs& m, std::uint64_t v) {
    m.clear();
    if (v != 0) m.push_back(static_cast<std::uint32_t>(v));
    if ((v >> 32) != 0) m.push_back(static_cast<std::uint32_t>(v >> 32));
}

// A longer magnitude counts as larger, which holds only when both are trimmed. At equal length the
// highest differing limb decides.
int cmp_mag(const Limbs& a, const Limbs& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::uint32_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

Limbs add_mag(const Limbs& a, const Limbs& b) {
    const Limbs& longer = a.size() >= b.size() ? a : b;
    const Limbs& shorter = a.size() >= b.size() ? b : a;
    Limbs out;
    out.resize(longer.size());
    std::uint64_t carry = 0;
    for (std::uint32_t i = 0; i < longer.size(); ++i) {
        std::uint64_t s = std::uint64_t{longer[i]} + (i < shorter.size() ? shorter[i] : 0u) + carry;
        out[i] = static_cast<std::uint32_t>(s);
        carry = s >> 32;
    }
    // The sum outgrows the longer operand by one limb at most: {0xFFFFFFFF} plus {1} gives {0, 1}.
    if (carry != 0) out.push_back(static_cast<std::uint32_t>(carry));
    return out;
}

// |a| − |b| for |a| ≥ |b|, trimmed.
Limbs sub_mag(const Limbs& a, const Limbs& b) {
    Limbs out;
    out.resize(a.size());
    std::int64_t borrow = 0;
    for (std::uint32_t i = 0; i < a.size(); ++i) {
        std::int64_t d = std::int64_t{a[i]} - (i < b.size() ? std::int64_t{b[i]} : 0) - borrow;
        borrow = d < 0 ? 1 : 0;
        // A negative difference takes 2^32 from the next limb. {0, 1} less {1} gives 0xFFFFFFFF,
        // then 1 - 0 - 1 = 0, a top limb that trim removes.
        out[i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    out.trim();
    return out;
}

// Drops the sign of an empty magnitude, which gives zero a single form.
BigInt make(Limbs m, bool negative) {
    BigInt out;
    out.magnitude = std::move(m);
    out.negative = negative && !out.magnitude.empty();
    return out;
}

// Magnitudes of a quotient and remainder, Knuth's algorithm D for divisors of two limbs or more.
void divmod_mag(const Limbs& a, const Limbs& b, Limbs& q, Limbs& r) {
    if (b.empty()) division_by_zero();
    if (cmp_mag(a, b) < 0) {
        // q is written before a is copied, so q and r have to be separate objects from a and b.
        // Leaving here for a smaller dividend also keeps a.size() - n below from wrapping.
        q.clear();
        r = a;
        return;
    }
    if (b.size() == 1) {
        const std::uint64_t d = b[0];
        q.resize(a.size());
        std::uint64_t rem = 0;
        for (std::uint32_t i = a.size(); i-- > 0;) {
            const std::uint64_t cur = (rem << 32) | a[i];
            // rem is below d, so cur / d stays under 2^32 and fits one limb.
            q[i] = static_cast<std::uint32_t>(cur / d);
            rem = cur % d;
        }
        q.trim();
        set_u64(r, rem);
        return;
    }
    const std::uint32_t n = b.size();
    const std::uint32_t m = a.size() - n;
    // Shifting both operands left by s sets the divisor's top bit, which bounds how far a quotient
    // digit can be overestimated. The quotient is unaffected; the remainder comes out shifted and
    // is moved back at the end.
    const int s = std::countl_zero(b.back());
    Limbs v;
    v.resize(n);
    Limbs u;
    u.resize(a.size() + 1);
    for (std::uint32_t i = n; i-- > 0;) {
        // A shift of 0 is handled apart because shifting a 32-bit limb right by 32 is undefined.
        v[i] = s == 0 ? b[i] : static_cast<std::uint32_t>((b[i] << s) | (i > 0 ? (b[i - 1] >> (32 - s)) : 0u));
    }
    // The extra top limb catches the bits that the shift pushes out of the dividend.
    u[a.size()] = s == 0 ? 0u : (a[a.size() - 1] >> (32 - s));
    for (std::uint32_t i = a.size(); i-- > 0;) {
        u[i] = s == 0 ? a[i] : static_cast<std::uint32_t>((a[i] << s) | (i > 0 ? (a[i - 1] >> (32 - s)) : 0u));
    }
    q.resize(m + 1);
    constexpr std::uint64_t base = std::uint64_t{1} << 32;
    const std::uint64_t vtop = v[n - 1];
    const std::uint64_t vnext = v[n - 2];
    for (std::uint32_t j = m + 1; j-- > 0;) {
        const std::uint64_t num = (std::uint64_t{u[j + n]} << 32) | u[j + n - 1];
        // Guesses the digit from the window's top two limbs and the divisor's top limb; the guess
        // can be too large but not too small.
        std::uint64_t qhat = num / vtop;
        std::uint64_t rhat = num % vtop;
        // Checks the guess against one more limb of each operand and lowers it while it is too
        // large. Once rhat reaches 2^32 the test could not succeed again, and rhat << 32 would
        // overflow.
        while (qhat >= base || qhat * vnext > ((rhat << 32) | u[j + n - 2])) {
            --qhat;
            rhat += vtop;
            if (rhat >= base) break;
        }
        // u[j .. j+n] −= qhat·v.
        std::int64_t borrow = 0;
        std::uint64_t carry = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t p = qhat * v[i] + carry;
            carry = p >> 32;
            const std::int64_t t = std::int64_t{u[i + j]} - borrow - static_cast<std::int64_t>(p & 0xFFFFFFFFu);
            // The cast keeps t modulo 2^32, and the sign of t becomes the borrow for the next
            // limb.
            u[i + j] = static_cast<std::uint32_t>(t);
            borrow = t < 0 ? 1 : 0;
        }
        const std::int64_t t = std::int64_t{u[j + n]} - borrow - static_cast<std::int64_t>(carry);
        u[j + n] = static_cast<std::uint32_t>(t);
        if (t < 0) {
            // The guess was still one too large, so the divisor is added back once. The carry out
            // of the top limb cancels the outstanding borrow and is dropped by the cast.
            --qhat;
            std::uint64_t c = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint64_t sum = std::uint64_t{u[i + j]} + v[i] + c;
                u[i + j] = static_cast<std::uint32_t>(sum);
                c = sum >> 32;
            }
            u[j + n] = static_cast<std::uint32_t>(u[j + n] + c);
        }
        q[j] = static_cast<std::uint32_t>(qhat);
    }
    q.trim();
    r.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // At i = n - 1 this reads u[n], which exists because u has one limb more than the
        // dividend.
        r[i] = s == 0 ? u[i] : static_cast<std::uint32_t>((u[i] >> s) | (std::uint64_t{u[i + 1]} << (32 - s)));
    }
    r.trim();
}

}  // namespace

// ---- constructors and conversions ----

BigInt::BigInt(int v) { *this = from_i64(v); }

BigInt BigInt::from_u64(std::uint64_t v) {
    BigInt out;
    set_u64(out.magnitude, v);
    return out;
}

BigInt BigInt::from_i64(std::int64_t v) {
    // Negates in unsigned arithmetic, so the smallest int64, whose magnitude 2^63 has no signed
    // form, converts without overflow.
    const std::uint64_t mag = v < 0 ? (~static_cast<std::uint64_t>(v) + 1) : static_cast<std::uint64_t>(v);
    BigInt out = from_u64(mag);
    out.negative = v < 0;
    return out;
}

std::optional<BigInt> BigInt::from_f64(double x) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t e = (bits >> 52) & 0x7FF;
    // An exponent field of 2047 marks infinities and NaN; a value with a fraction is refused as
    // well.
    if (e == 2047 || x != std::trunc(x)) return std::nullopt;
    if (x == 0) return BigInt{};
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    // A whole non-zero x has magnitude m * 2^(e - 1075). For 6.0, e is 1025 and m is 3 * 2^51, so
    // shifting right by 50 gives 6; the bits shifted out are zeros because x is whole.
    BigInt out = e > 1075 ? shl(from_u64(m), e - 1075) : from_u64(m >> (1075 - e));
    out.negative = x < 0 && !out.magnitude.empty();
    return out;
}

// Takes digits with an optional leading '-'. An empty text, a lone '-', a '+' or any other
// character gives nothing, and "-0" gives plain zero.
std::optional<BigInt> BigInt::from_decimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    BigInt out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t take = std::min<std::size_t>(9, text.size() - i);
        std::uint64_t chunk = 0, scale = 1;
        for (std::size_t j = 0; j < take; ++j) {
            const char c = text[i + j];
            if (c < '0' || c > '9') return std::nullopt;
            chunk = chunk * 10 + static_cast<std::uint64_t>(c - '0');
            scale *= 10;
        }
        // Works in chunks of up to nine digits, so the scale fits one limb. "1234567890123" gives
        // 123456789, then 123456789 * 10^4 + 123.
        out = add(mul(out, from_u64(scale)), from_u64(chunk));
        i += take;
    }
    out.negative = negative && !out.magnitude.empty();
    return out;
}

double to_f64(const BigInt& x) {
    if (x.is_zero()) return 0.0;
    const std::uint64_t length = bit_length(x);
    std::uint64_t s = length > 64 ? length - 64 : 0;
    // Keeps the top 64 bits at most and drops those below. Taking abs first matters, since shr
    // rounds a negative value down.
    const BigInt top = shr(abs(x), s);
    std::uint64_t t = 0;
    for (std::uint32_t i = top.magnitude.size(); i-- > 0;) t = (t << 32) | top.magnitude[i];
    double out = static_cast<double>(t);
    while (s > 0) {
        // Scales in steps because ldexp(1.0, s) alone is infinite from s = 1024. A value beyond
        // the range of a double ends as infinity.
        const std::uint64_t step = std::min<std::uint64_t>(s, 512);
        out *= std::ldexp(1.0, static_cast<int>(step));
        s -= step;
    }
    return x.negative ? -out : out;
}

std::string to_decimal(const BigInt& x) {
    if (x.is_zero()) return "0";
    std::vector<std::uint32_t> chunks;
    Limbs cur = x.magnitude;
    // Peels off nine digits per round by dividing by 10^9 in place, so chunks run from lowest to
    // highest.
    while (!cur.empty()) {
        std::uint64_t rem = 0;
        for (std::uint32_t i = cur.size(); i-- > 0;) {
            const std::uint64_t v = (rem << 32) | cur[i];
            cur[i] = static_cast<std::uint32_t>(v / 1000000000u);
            rem = v % 1000000000u;
        }
        cur.trim();
        chunks.push_back(static_cast<std::uint32_t>(rem));
    }
    std::string out = x.negative ? "-" : "";
    out += std::to_string(chunks.back());
    for (std::size_t i = chunks.size() - 1; i-- > 0;) {
        std::string part = std::to_string(chunks[i]);
        // Chunks after the first need their leading zeros: 5000000007 splits into 7 and 5 and
        // prints as "5" and "000000007".
        out.append(9 - part.size(), '0');
        out += part;
    }
    return out;
}

// ---- arithmetic ----

BigInt add(const BigInt& a, const BigInt& b) {
    // Equal signs add the magnitudes. Otherwise the smaller magnitude is taken from the larger, as
    // sub_mag requires, and the larger one's sign wins.
    if (a.negative == b.negative) return make(add_mag(a.magnitude, b.magnitude), a.negative);
    const int c = cmp_mag(a.magnitude, b.magnitude);
    if (c == 0) return BigInt{};
    if (c > 0) return make(sub_mag(a.magnitude, b.magnitude), a.negative);
    return make(sub_mag(b.magnitude, a.magnitude), b.negative);
}

BigInt sub(const BigInt& a, const BigInt& b) { return add(a, neg(b)); }

BigInt mul(const BigInt& a, const BigInt& b) {
    if (a.is_zero() || b.is_zero()) return BigInt{};
    const std::uint32_t na = a.magnitude.size(), nb = b.magnitude.size();
    Limbs out;
    out.resize(na + nb);
    std::uint32_t* r = out.data();
    const std::uint32_t* x = a.magnitude.data();
    const std::uint32_t* y = b.magnitude.data();
    for (std::uint32_t i = 0; i < na; ++i) {
        std::uint64_t carry = 0;
        const std::uint64_t ai = x[i];
        for (std::uint32_t j = 0; j < nb; ++j) {
            // Cannot overflow: (2^32 - 1)^2 + 2 * (2^32 - 1) is exactly 2^64 - 1. The rows add
            // into out, so its limbs have to start at zero.
            const std::uint64_t t = ai * y[j] + r[i + j] + carry;
            r[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        for (std::uint32_t k = i + nb; carry != 0 && k < na + nb; ++k) {
            const std::uint64_t t = std::uint64_t{r[k]} + carry;
            r[k] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
    }
    out.trim();
    return make(std::move(out), a.negative != b.negative);
}

BigInt neg(const BigInt& x) {
    BigInt out = x;
    out.negative = !x.negative && !x.magnitude.empty();
    return out;
}

BigInt abs(const BigInt& x) {
    BigInt out = x;
    out.negative = false;
    return out;
}

std::pair<BigInt, BigInt> div_rem(const BigInt& a, const BigInt& b) {
    Limbs q, r;
    divmod_mag(a.magnitude, b.magnitude, q, r);
    // Truncates toward zero, and the remainder takes the dividend's sign: -7 by 2 gives -3 and -1.
    return {make(std::move(q), a.negative != b.negative), make(std::move(r), a.negative)};
}

BigInt div_floor(const BigInt& a, const BigInt& b) {
    auto [q, r] = div_rem(a, b);
    // Truncation went up when a non-zero remainder's sign differs from the divisor's: -7 by 2
    // steps from -3 to -4.
    if (!r.is_zero() && r.negative != b.negative) return sub(q, BigInt(1));
    return q;
}

BigInt mod_floor(const BigInt& a, const BigInt& b) {
    auto [q, r] = div_rem(a, b);
    // The matching correction for the remainder, which then has the divisor's sign: -7 by 2 gives
    // -1 + 2 = 1.
    if (!r.is_zero() && r.negative != b.negative) return add(r, b);
    return r;
}

// Computes floor((2a + b) / 2b), the nearest integer with ties going up: 7 by 2 gives floor(16 /
// 4) = 4, and -7 by 2 gives floor(-12 / 4) = -3.
BigInt div_round(const BigInt& a, const BigInt& b) {
    BigInt n = add(shl(a, 1), b);
    BigInt d = shl(b, 1);
    if (b.negative) {
        n = neg(n);
        d = neg(d);
    }
    return div_floor(n, d);
}

BigInt shl(const BigInt& x, std::uint64_t k) {
    if (x.is_zero()) return BigInt{};
    const std::uint32_t limbs = static_cast<std::uint32_t>(k / 32);
    const unsigned bits = static_cast<unsigned>(k % 32);
    const std::uint32_t n = x.magnitude.size();
    Limbs out;
    out.resize(n + limbs + 1);
    std::uint32_t* o = out.data();
    const std::uint32_t* m = x.magnitude.data();
    if (bits == 0) {
        std::memcpy(o + limbs, m, sizeof(std::uint32_t) * n);
    } else {
        std::uint32_t spill = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            o[i + limbs] = (m[i] << bits) | spill;
            // The bits pushed out of one limb become the low bits of the next; the last spill
            // fills the extra top limb.
            spill = m[i] >> (32 - bits);
        }
        o[n + limbs] = spill;
    }
    out.trim();
    return make(std::move(out), x.negative);
}

// Rounds toward minus infinity, like an arithmetic shift: -5 by 1 halves the magnitude to 2, sees
// a lost bit and gives -3.
BigInt shr(const BigInt& x, std::uint64_t k) {
    if (x.is_zero()) return BigInt{};
    const std::uint32_t n = x.magnitude.size();
    const std::uint64_t drop = k / 32;
    const unsigned bits = static_cast<unsigned>(k % 32);
    const std::uint32_t* m = x.magnitude.data();
    // Whether a 1-bit falls off: a negative value then steps down by one.
    bool lost = false;
    if (x.negative) {
        const std::uint32_t whole = static_cast<std::uint32_t>(std::min<std::uint64_t>(drop, n));
        for (std::uint32_t i = 0; i < whole && !lost; ++i) lost = m[i] != 0;
        if (!lost && drop < n && bits != 0) lost = (m[drop] & ((1u << bits) - 1)) != 0;
    }
    Limbs out;
    if (drop < n) {
        const std::uint32_t left = n - static_cast<std::uint32_t>(drop);
        out.resize(left);
        std::uint32_t* o = out.data();
        const std::uint32_t* src = m + drop;
        if (bits == 0) {
            std::memcpy(o, src, sizeof(std::uint32_t) * left);
        } else {
            for (std::uint32_t i = 0; i < left; ++i) {
                o[i] = (src[i] >> bits) | (i + 1 < left ? (src[i + 1] << (32 - bits)) : 0u);
            }
        }
        out.trim();
    }
    BigInt shifted = make(std::move(out), x.negative);
    // Also covers a shift past the whole number: -1 by 40 leaves zero with a lost bit, so the
    // answer is -1.
    if (lost) return sub(shifted, BigInt(1));
    return shifted;
}

BigInt isqrt(const BigInt& x) {
    if (x.negative) throw std::logic_error("the square root of a negative number");
    if (x.is_zero()) return BigInt{};
    // Newton's iteration falls to ⌊√x⌋ from any start at or above it; a start from the double
    // square root of the top bits saves most of the rounds that 2^(L − ⌊L/2⌋) would take.
    const std::uint64_t length = bit_length(x);
    // The shift is kept even so that shift / 2 is exactly its effect on the root.
    const std::uint64_t shift = length > 100 ? ((length - 100) & ~std::uint64_t{1}) : 0;
    const double root = std::sqrt(to_f64(shr(x, shift)));
    // Rounding up and adding 2 keeps the start above the true root in spite of the dropped bits
    // and double rounding. For 10 it is 4 + 2 = 6.
    BigInt y = shl(add(*BigInt::from_f64(std::ceil(root)), BigInt(2)), shift / 2);
    for (;;) {
        BigInt z = shr(add(y, div_floor(x, y)), 1);
        // The first step that does not fall ends the loop. From 6, x = 10 gives (6 + 1) / 2 = 3,
        // then (3 + 3) / 2 = 3, so 3 is returned.
        if (cmp(z, y) < 0) {
            y = std::move(z);
        } else {
            return y;
        }
    }
}

// Works on absolute values, so the result is not negative; with one operand zero it is the other's
// magnitude, and gcd(0, 0) is 0.
BigInt gcd(const BigInt& a, const BigInt& b) {
    BigInt x = abs(a), y = abs(b);
    while (!y.is_zero()) {
        BigInt r = mod_floor(x, y);
        x = std::move(y);
        y = std::move(r);
    }
    return x;
}

BigInt pow_mod(const BigInt& g, const BigInt& e, const BigInt& m) {
    if (m.is_zero()) division_by_zero();
    // Reducing 1 first makes a modulus of 1 give 0 even for a zero exponent.
    BigInt r = mod_floor(BigInt(1), m);
    const BigInt h = mod_floor(g, m);
    const std::uint64_t length = bit_length(e);
    // Squares once per exponent bit from the top and multiplies by h on a 1. For 3^5 mod 7 the
    // bits 101 take r through 3, 2 and 5.
    for (std::uint64_t i = length; i-- > 0;) {
        r = mod_floor(mul(r, r), m);
        if ((e.magnitude[static_cast<std::uint32_t>(i / 32)] >> (i % 32)) & 1u) r = mod_floor(mul(r, h), m);
    }
    return r;
}

// ---- inspections ----

std::uint64_t bit_length(const BigInt& x) {
    if (x.is_zero()) return 0;
    return 32 * std::uint64_t{x.magnitude.size()} - static_cast<std::uint64_t>(std::countl_zero(x.magnitude.back()));
}

int cmp(const BigInt& a, const BigInt& b) {
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    const int c = cmp_mag(a.magnitude, b.magnitude);
    // Among negatives the larger magnitude is the smaller number, hence the flip.
    return a.negative ? -c : c;
}

// The residue modulo 2^k in [0, 2^k), read from the lowest limb alone, so k may be 32 at most. For
// -3 and k = 3 it is 8 - 3 = 5.
std::uint32_t low_residue(const BigInt& x, std::uint32_t k) {
    const std::uint64_t modulus = std::uint64_t{1} << k;
    const std::uint64_t r = x.is_zero() ? 0 : (x.magnitude[0] & (modulus - 1));
    if (x.negative && r != 0) return static_cast<std::uint32_t>(modulus - r);
    return static_cast<std::uint32_t>(r);
}

// Ignores the sign, and d must not be 0. The running remainder stays below d, so the shift by 32
// fits in 64 bits.
std::uint32_t magnitude_mod_u32(const BigInt& x, std::uint32_t d) {
    std::uint64_t rem = 0;
    for (std::uint32_t i = x.magnitude.size(); i-- > 0;) rem = ((rem << 32) | x.magnitude[i]) % d;
    return static_cast<std::uint32_t>(rem);
}

bool operator==(const BigInt& a, const BigInt& b) {
    if (a.negative != b.negative || a.magnitude.size() != b.magnitude.size()) return false;
    return std::memcmp(a.magnitude.data(), b.magnitude.data(), sizeof(std::uint32_t) * a.magnitude.size()) == 0;
}

}  // namespace vop::synth
