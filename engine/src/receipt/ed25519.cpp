// Ed25519 signing and the strict verification of receipts. libsodium's own verify accepts some
// keys this one refuses and cannot tell a bad key from a bad signature, so the checks are made
// here in order, on libsodium's point and scalar operations. Deciding whether 32 bytes decode to
// a curve point needs a little field arithmetic of our own: libsodium's point check also
// refuses points with a torsion component, which decode perfectly well.
#include <algorithm>
#include <cstring>

#include <sodium.h>

#include "receipt/receipt.hpp"

namespace vop {

namespace {

void ensure_sodium() {
    static const int ready = sodium_init();
    (void)ready;
}

// ---- arithmetic modulo p = 2^255 - 19, five limbs of 51 bits ----

using u64 = std::uint64_t;
using u128 = unsigned __int128;
constexpr u64 kMask51 = (u64(1) << 51) - 1;

struct Fe {
    u64 v[5] = {0, 0, 0, 0, 0};
};

Fe fe_small(u64 x) {
    Fe r;
    r.v[0] = x;
    return r;
}

u64 load64(const std::uint8_t* p) {
    u64 r = 0;
    for (int i = 0; i < 8; ++i) r |= u64(p[i]) << (8 * i);
    return r;
}

// The low 255 bits of 32 little-endian bytes.
Fe fe_from_bytes(const std::uint8_t* s) {
    Fe r;
    r.v[0] = load64(s) & kMask51;
    r.v[1] = (load64(s + 6) >> 3) & kMask51;
    r.v[2] = (load64(s + 12) >> 6) & kMask51;
    r.v[3] = (load64(s + 19) >> 1) & kMask51;
    r.v[4] = (load64(s + 24) >> 12) & kMask51;
    return r;
}

void fe_carry(Fe& a) {
    for (int i = 0; i < 4; ++i) {
        a.v[i + 1] += a.v[i] >> 51;
        a.v[i] &= kMask51;
    }
    const u64 top = a.v[4] >> 51;
    a.v[4] &= kMask51;
    a.v[0] += 19 * top;
    a.v[1] += a.v[0] >> 51;
    a.v[0] &= kMask51;
}

Fe fe_add(const Fe& a, const Fe& b) {
    Fe r;
    for (int i = 0; i < 5; ++i) r.v[i] = a.v[i] + b.v[i];
    fe_carry(r);
    return r;
}

Fe fe_sub(const Fe& a, const Fe& b) {
    // Adds 2p first so that no limb goes below zero.
    static constexpr u64 two_p[5] = {0xFFFFFFFFFFFDA, 0xFFFFFFFFFFFFE, 0xFFFFFFFFFFFFE, 0xFFFFFFFFFFFFE,
                                     0xFFFFFFFFFFFFE};
    Fe r;
    for (int i = 0; i < 5; ++i) r.v[i] = a.v[i] + two_p[i] - b.v[i];
    fe_carry(r);
    return r;
}

// The five 128-bit limb sums of a product, carried and folded (2^255 = 19) into a field element.
inline Fe fe_reduce_wide(u128 r0, u128 r1, u128 r2, u128 r3, u128 r4) {
    r1 += r0 >> 51;
    r2 += r1 >> 51;
    r3 += r2 >> 51;
    r4 += r3 >> 51;
    Fe r;
    r.v[0] = (u64)r0 & kMask51;
    r.v[1] = (u64)r1 & kMask51;
    r.v[2] = (u64)r2 & kMask51;
    r.v[3] = (u64)r3 & kMask51;
    r.v[4] = (u64)r4 & kMask51;
    const u128 top = r4 >> 51;
    const u128 low = (u128)r.v[0] + top * 19;
    r.v[0] = (u64)low & kMask51;
    r.v[1] += (u64)(low >> 51);
    fe_carry(r);
    return r;
}

Fe fe_mul(const Fe& a, const Fe& b) {
    const u64 *x = a.v, *y = b.v;
    const u64 y1 = 19 * y[1], y2 = 19 * y[2], y3 = 19 * y[3], y4 = 19 * y[4];
    u128 r0 = (u128)x[0] * y[0] + (u128)x[1] * y4 + (u128)x[2] * y3 + (u128)x[3] * y2 + (u128)x[4] * y1;
    u128 r1 = (u128)x[0] * y[1] + (u128)x[1] * y[0] + (u128)x[2] * y4 + (u128)x[3] * y3 + (u128)x[4] * y2;
    u128 r2 = (u128)x[0] * y[2] + (u128)x[1] * y[1] + (u128)x[2] * y[0] + (u128)x[3] * y4 + (u128)x[4] * y3;
    u128 r3 = (u128)x[0] * y[3] + (u128)x[1] * y[2] + (u128)x[2] * y[1] + (u128)x[3] * y[0] + (u128)x[4] * y4;
    u128 r4 = (u128)x[0] * y[4] + (u128)x[1] * y[3] + (u128)x[2] * y[2] + (u128)x[3] * y[1] + (u128)x[4] * y[0];
    return fe_reduce_wide(r0, r1, r2, r3, r4);
}

Fe fe_sq(const Fe& a) {
    const u64* x = a.v;
    const u64 d0 = 2 * x[0], d1 = 2 * x[1], x3_19 = 19 * x[3], x4_19 = 19 * x[4];
    u128 r0 = (u128)x[0] * x[0] + (u128)d1 * x4_19 + (u128)(2 * x[2]) * x3_19;
    u128 r1 = (u128)d0 * x[1] + (u128)(2 * x[2]) * x4_19 + (u128)x[3] * x3_19;
    u128 r2 = (u128)d0 * x[2] + (u128)x[1] * x[1] + (u128)(2 * x[3]) * x4_19;
    u128 r3 = (u128)d0 * x[3] + (u128)d1 * x[2] + (u128)x[4] * x4_19;
    u128 r4 = (u128)d0 * x[4] + (u128)d1 * x[3] + (u128)x[2] * x[2];
    return fe_reduce_wide(r0, r1, r2, r3, r4);
}

Fe fe_sq_times(Fe a, int n) {
    for (int i = 0; i < n; ++i) a = fe_sq(a);
    return a;
}

// z^((p - 5) / 8) = z^(2^252 - 3) by the usual chain: 252 squarings and 11 products, where the
// bit-by-bit power takes twice as many steps; the square root in every decoding needs it.
Fe fe_pow_p58(const Fe& z) {
    const Fe z2 = fe_sq(z);
    const Fe z9 = fe_mul(fe_sq_times(z2, 2), z);
    const Fe z11 = fe_mul(z9, z2);
    const Fe z_5_0 = fe_mul(fe_sq(z11), z9);
    const Fe z_10_0 = fe_mul(fe_sq_times(z_5_0, 5), z_5_0);
    const Fe z_20_0 = fe_mul(fe_sq_times(z_10_0, 10), z_10_0);
    const Fe z_40_0 = fe_mul(fe_sq_times(z_20_0, 20), z_20_0);
    const Fe z_50_0 = fe_mul(fe_sq_times(z_40_0, 10), z_10_0);
    const Fe z_100_0 = fe_mul(fe_sq_times(z_50_0, 50), z_50_0);
    const Fe z_200_0 = fe_mul(fe_sq_times(z_100_0, 100), z_100_0);
    const Fe z_250_0 = fe_mul(fe_sq_times(z_200_0, 50), z_50_0);
    return fe_mul(fe_sq_times(z_250_0, 2), z);
}

// a^e, e given as 32 little-endian bytes.
Fe fe_pow(const Fe& a, const std::uint8_t* e) {
    Fe r = fe_small(1);
    for (int bit = 255; bit >= 0; --bit) {
        r = fe_sq(r);
        if ((e[bit / 8] >> (bit % 8)) & 1) r = fe_mul(r, a);
    }
    return r;
}

// The fully reduced value as 32 little-endian bytes.
std::array<std::uint8_t, 32> fe_bytes(Fe a) {
    fe_carry(a);
    fe_carry(a);
    u64 w[4];
    u128 acc = a.v[0];
    acc += (u128)a.v[1] << 51;
    w[0] = (u64)acc;
    acc >>= 64;
    acc += (u128)a.v[2] << 38;
    w[1] = (u64)acc;
    acc >>= 64;
    acc += (u128)a.v[3] << 25;
    w[2] = (u64)acc;
    acc >>= 64;
    acc += (u128)a.v[4] << 12;
    w[3] = (u64)acc;
    u64 over = (u64)(acc >> 64);
    // Fold bits from 2^255 up back in as 19 each, twice to absorb the second carry.
    for (int round = 0; round < 2; ++round) {
        const u64 top = (w[3] >> 63) | (over << 1);
        over = 0;
        w[3] &= ~(u64(1) << 63);
        u128 c = (u128)w[0] + (u128)top * 19;
        w[0] = (u64)c;
        for (int i = 1; i < 4; ++i) {
            c = (c >> 64) + w[i];
            w[i] = (u64)c;
        }
    }
    // Now below 2^255: subtract p once when the value is at least p, that is when adding 19
    // reaches 2^255.
    u64 t[4];
    u128 c = (u128)w[0] + 19;
    t[0] = (u64)c;
    for (int i = 1; i < 4; ++i) {
        c = (c >> 64) + w[i];
        t[i] = (u64)c;
    }
    if (t[3] >> 63) {
        t[3] &= ~(u64(1) << 63);
        std::copy(t, t + 4, w);
    }
    std::array<std::uint8_t, 32> out{};
    for (int i = 0; i < 32; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w[i / 8] >> (8 * (i % 8)));
    return out;
}

bool fe_equal(const Fe& a, const Fe& b) { return fe_bytes(a) == fe_bytes(b); }

bool fe_is_zero(const Fe& a) {
    const auto b = fe_bytes(a);
    return std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0; });
}

// p - 2 = 2^255 - 21, little-endian.
constexpr std::array<std::uint8_t, 32> exponent_bytes(std::uint8_t low, std::uint8_t high) {
    std::array<std::uint8_t, 32> e{};
    for (auto& b : e) b = 0xFF;
    e[0] = low;
    e[31] = high;
    return e;
}
constexpr auto kInverseExponent = exponent_bytes(0xEB, 0x7F);

// The curve constant d = -121665 / 121666.
const Fe& curve_d() {
    static const Fe d = fe_mul(fe_sub(Fe{}, fe_small(121665)), fe_pow(fe_small(121666), kInverseExponent.data()));
    return d;
}

// The encoded y (top bit cleared) is below p = 2^255 - 19.
bool canonical_y(const std::uint8_t* s) {
    if ((s[31] & 0x7F) != 0x7F) return true;
    for (int i = 30; i >= 1; --i)
        if (s[i] != 0xFF) return true;
    return s[0] < 0xED;
}

// RFC 8032's decoding: y below p, x^2 = (y^2 - 1) / (d y^2 + 1) has a root, and the sign bit
// is clear when that root is zero.
bool decodes(const std::uint8_t* s) {
    if (!canonical_y(s)) return false;
    const Fe one = fe_small(1);
    const Fe y = fe_from_bytes(s);
    const Fe y2 = fe_sq(y);
    const Fe u = fe_sub(y2, one);
    const Fe v = fe_add(fe_mul(curve_d(), y2), one);
    const Fe v3 = fe_mul(fe_sq(v), v);
    const Fe v7 = fe_mul(fe_sq(v3), v);
    const Fe x = fe_mul(fe_mul(u, v3), fe_pow_p58(fe_mul(u, v7)));
    const Fe vx2 = fe_mul(v, fe_sq(x));
    if (!fe_equal(vx2, u) && !fe_equal(vx2, fe_sub(Fe{}, u))) return false;
    return !(fe_is_zero(u) && (s[31] & 0x80));
}

constexpr std::array<std::uint8_t, 32> kIdentity = {1};

bool all_zero(const std::uint8_t* p, std::size_t n) {
    return std::all_of(p, p + n, [](std::uint8_t x) { return x == 0; });
}

// S is below the group order L: reducing it changes nothing.
bool scalar_canonical(const std::uint8_t* s) {
    std::uint8_t wide[64] = {};
    std::memcpy(wide, s, 32);
    std::uint8_t reduced[32];
    crypto_core_ed25519_scalar_reduce(reduced, wide);
    return std::memcmp(reduced, s, 32) == 0;
}

// Eight times a decoded point; false when libsodium will not add it, so that it is refused.
bool times_eight(const std::uint8_t* p, std::uint8_t* out) {
    std::uint8_t a[32], b[32];
    return crypto_core_ed25519_add(a, p, p) == 0 && crypto_core_ed25519_add(b, a, a) == 0 &&
           crypto_core_ed25519_add(out, b, b) == 0;
}

// The canonical encodings of the eight points whose order divides 8 (the group has no others,
// and each has one encoding that decodes).
constexpr std::array<std::array<std::uint8_t, 32>, 8> kSmallOrder = {{
    {0x01},
    {0xec, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
    {},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80},
    {0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4, 0x89, 0xf2, 0xef, 0x98, 0xf0,
     0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6, 0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05},
    {0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4, 0x89, 0xf2, 0xef, 0x98, 0xf0,
     0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6, 0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x85},
    {0xc7, 0x17, 0x6a, 0x70, 0x3d, 0x4d, 0xd8, 0x4f, 0xba, 0x3c, 0x0b, 0x76, 0x0d, 0x10, 0x67, 0x0f,
     0x2a, 0x20, 0x53, 0xfa, 0x2c, 0x39, 0xcc, 0xc6, 0x4e, 0xc7, 0xfd, 0x77, 0x92, 0xac, 0x03, 0x7a},
    {0xc7, 0x17, 0x6a, 0x70, 0x3d, 0x4d, 0xd8, 0x4f, 0xba, 0x3c, 0x0b, 0x76, 0x0d, 0x10, 0x67, 0x0f,
     0x2a, 0x20, 0x53, 0xfa, 0x2c, 0x39, 0xcc, 0xc6, 0x4e, 0xc7, 0xfd, 0x77, 0x92, 0xac, 0x03, 0xfa},
}};

// Eight times a point that decodes is the neutral element: it is one of the eight, found by its
// encoding rather than by three point additions.
bool small_order(const std::uint8_t* p) {
    return std::any_of(kSmallOrder.begin(), kSmallOrder.end(),
                       [&](const auto& q) { return std::memcmp(p, q.data(), 32) == 0; });
}

// [k]A for a point A that is not of small order. libsodium multiplies only points without a
// torsion part, so A is split into A0 = [1/8 mod L]([8]A), of prime order, and T = A - A0,
// of order dividing 8: [k]A = [k]A0 + [k mod 8]T.
bool multiply(const std::uint8_t* k, const std::uint8_t* a, std::uint8_t* out) {
    std::uint8_t eight[32] = {8}, inverse[32], e[32], a0[32], t[32], ka0[32];
    if (!times_eight(a, e) || crypto_core_ed25519_scalar_invert(inverse, eight) != 0) return false;
    if (crypto_scalarmult_ed25519_noclamp(a0, inverse, e) != 0) return false;
    if (crypto_core_ed25519_sub(t, a, a0) != 0) return false;
    // Refused only for a zero product: with k below L and A0 of order L, k is zero.
    if (all_zero(k, 32)) std::memcpy(ka0, kIdentity.data(), 32);
    else if (crypto_scalarmult_ed25519_noclamp(ka0, k, a0) != 0) return false;
    std::memcpy(out, ka0, 32);
    for (int i = 0; i < (k[0] & 7); ++i)
        if (crypto_core_ed25519_add(out, out, t) != 0) return false;
    return true;
}

// Whether a public key passes its checks (it decodes and is not of small order). The verdict
// depends on the 32 bytes alone, and a history's versions share one key, so each thread keeps
// the verdicts of the last few keys, matched on all their bytes.
bool key_acceptable(const std::uint8_t* a) {
    struct Kept {
        std::array<std::uint8_t, 32> key{};
        bool filled = false;
        bool acceptable = false;
    };
    thread_local std::array<Kept, 4> kept{};
    thread_local std::size_t next = 0;
    for (const Kept& k : kept) {
        if (k.filled && std::memcmp(k.key.data(), a, 32) == 0) return k.acceptable;
    }
    const bool acceptable = decodes(a) && !small_order(a);
    Kept& slot = kept[next];
    next = (next + 1) % kept.size();
    std::memcpy(slot.key.data(), a, 32);
    slot.filled = true;
    slot.acceptable = acceptable;
    return acceptable;
}

}  // namespace

SigningKey signing_key_from_seed(std::span<const std::uint8_t, 32> seed) {
    ensure_sodium();
    SigningKey key;
    std::copy(seed.begin(), seed.end(), key.seed.begin());
    crypto_sign_seed_keypair(key.public_key.data(), key.secret.data(), key.seed.data());
    return key;
}

std::array<std::uint8_t, 64> ed25519_sign(const SigningKey& key, std::span<const std::uint8_t> message) {
    ensure_sodium();
    std::array<std::uint8_t, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), key.secret.data());
    return signature;
}

bool ed25519_point_decodes(std::span<const std::uint8_t, 32> encoding) { return decodes(encoding.data()); }

SignatureCheck ed25519_verify_strict(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t> message,
                                     std::span<const std::uint8_t, 64> signature) {
    ensure_sodium();
    const std::uint8_t* a = key.data();
    const std::uint8_t* r = signature.data();
    const std::uint8_t* s = signature.data() + 32;
    if (!key_acceptable(a)) return SignatureCheck::bad_key;
    if (!scalar_canonical(s)) return SignatureCheck::bad_signature;
    if (!decodes(r) || small_order(r)) return SignatureCheck::bad_signature;
    // Past the checks above, libsodium's verification tests the same cofactorless equation
    // on the same points, in variable time and far faster: its yes is the answer. Its no is
    // looked at again below, so that no case it refuses for a reason of its own is lost.
    if (crypto_sign_verify_detached(signature.data(), message.data(), message.size(), a) == 0) {
        return SignatureCheck::valid;
    }

    std::uint8_t hash[64];
    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    crypto_hash_sha512_update(&state, r, 32);
    crypto_hash_sha512_update(&state, a, 32);
    crypto_hash_sha512_update(&state, message.data(), message.size());
    crypto_hash_sha512_final(&state, hash);
    std::uint8_t k[32];
    crypto_core_ed25519_scalar_reduce(k, hash);

    // libsodium refuses to produce the neutral element; with S below L that happens only for a
    // zero S, whose product is the neutral element.
    std::uint8_t sb[32], ka[32], check[32];
    if (all_zero(s, 32)) std::memcpy(sb, kIdentity.data(), 32);
    else if (crypto_scalarmult_ed25519_base_noclamp(sb, s) != 0) return SignatureCheck::bad_signature;
    if (!multiply(k, a, ka)) return SignatureCheck::bad_signature;
    if (crypto_core_ed25519_sub(check, sb, ka) != 0) return SignatureCheck::bad_signature;
    return std::memcmp(check, r, 32) == 0 ? SignatureCheck::valid : SignatureCheck::bad_signature;
}

}  // namespace vop
