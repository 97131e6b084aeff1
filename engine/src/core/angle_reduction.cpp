#include "core/angle_reduction.hpp"

#include <cstdint>

#include "core/bits.hpp"
#include "core/portable_math.hpp"

namespace vop {

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr u64 sign_bit = u64{1} << 63;
constexpr u64 fraction_mask = (u64{1} << 52) - 1;
constexpr u64 quiet_nan = 0x7FF8000000000000ull;

// The bits of 1/(4π) after the binary point, the most significant first: enough for the
// 512 bits past the largest double's exponent.
constexpr int table_words = 24;
constexpr u64 inverse_four_pi[table_words] = {
    0x145f306dc9c882a5ull, 0x3f84eafa3ea69bb8ull, 0x1b6c52b327887208ull, 0x3fca2c757bd778acull,
    0x36e48dc74849ba5cull, 0x00c925dd413a3243ull, 0x9fc3bd63962534e7ull, 0xdd1046bea5d76890ull,
    0x9d338e04d68befc8ull, 0x27323ac7306a673eull, 0x93908bf177bf2507ull, 0x63ff12fffbc0b301ull,
    0xfde5e2316b414da3ull, 0xeda6cfd9e4f96136ull, 0xe9e8c7ecd3cbfd45ull, 0xaea4f758fd7cbe2full,
    0x67a0e73ef14a525dull, 0x4d7f6bf623f1aba1ull, 0x0ac06608df8f6d75ull, 0x7e19f784135e86c3ull,
    0xb53c722c2bdcc361ull, 0x0cb330abe2940d08ull, 0x11bffb1009ae64e6ull, 0x20c0c2aad94e7519ull,
};

// The fraction of a turn is held to 512 bits; 4π · 2^508 rounded down, the most significant
// word first (4 bits before the binary point, 508 after).
constexpr int words = 8;
constexpr int four_pi_fraction_bits = 508;
constexpr u64 four_pi[words] = {
    0xc90fdaa22168c234ull, 0xc4c6628b80dc1cd1ull, 0x29024e088a67cc74ull, 0x020bbea63b139b22ull,
    0x514a08798e3404ddull, 0xef9519b3cd3a431bull, 0x302b0a6df25f1437ull, 0x4fe1356d6d51c245ull,
};

u64 table_word(int i) { return i >= 0 && i < table_words ? inverse_four_pi[i] : 0; }

// The 64 bits of 1/(4π) at positions p to p + 63 after the binary point (the first is position
// 1; the zero bits before the point have positions 0, -1, ...). Used for p > -63.
u64 table_bits(int p) {
    const int index = p + 63;
    const int word = index / 64 - 1;
    const int shift = index % 64;
    if (shift == 0) return table_word(word);
    return (table_word(word) << shift) | (table_word(word + 1) >> (64 - shift));
}

// 64 bits of a little-endian number from bit `low` up.
u64 bits_from(const u64* n, int count, int low) {
    const int word = low / 64;
    const int shift = low % 64;
    u64 v = n[word] >> shift;
    if (shift != 0 && word + 1 < count) v |= n[word + 1] << (64 - shift);
    return v;
}

}  // namespace

double reduce_gate_angle(double x) {
    const u64 bits = double_bits(x);
    const u64 magnitude = bits & ~sign_bit;
    if (magnitude < double_bits(angle_reduction_floor)) return x;
    if (magnitude >= 0x7FF0000000000000ull) return bits_double(quiet_nan);

    // |x| = m 2^e, m of 53 bits and e >= -32. The whole turns of |x|/(4π) come from the bits
    // of 1/(4π) at positions up to e, so the fraction of a turn is m times the bits from
    // position e + 1 on: the 512 taken leave an error below m 2^-512.
    const int e = static_cast<int>(magnitude >> 52) - 1075;
    const u64 m = (magnitude & fraction_mask) | (u64{1} << 52);
    u64 turn[words];  // least significant word first
    u64 carry = 0;
    for (int k = 0; k < words; ++k) {
        const u128 product = static_cast<u128>(table_bits(e + 1 + 64 * (words - 1 - k))) * m + carry;
        turn[k] = static_cast<u64>(product);
        carry = static_cast<u64>(product >> 64);
    }

    // From half a turn on, the nearest whole turn is the next one: the reduced angle is
    // -(1 - fraction) 4π.
    bool negative = (bits & sign_bit) != 0;
    if ((turn[words - 1] & sign_bit) != 0) {
        negative = !negative;
        u64 borrow = 1;
        for (u64& w : turn) {
            w = ~w + borrow;
            borrow = (borrow != 0 && w == 0) ? 1 : 0;
        }
    }

    // The reduced magnitude, fraction times 4π, with 512 + 508 bits after the binary point.
    u64 reduced[2 * words] = {};
    for (int i = 0; i < words; ++i) {
        u64 up = 0;
        for (int j = 0; j < words; ++j) {
            const u128 t = static_cast<u128>(turn[i]) * four_pi[words - 1 - j] + reduced[i + j] + up;
            reduced[i + j] = static_cast<u64>(t);
            up = static_cast<u64>(t >> 64);
        }
        reduced[i + words] = up;
    }

    int top = 2 * words - 1;
    while (top >= 0 && reduced[top] == 0) --top;
    if (top < 0) return bits_double(bits & sign_bit);
    int high = 64 * top + 63 - __builtin_clzll(reduced[top]);

    // 53 bits from the highest set bit down, rounded to nearest, ties to even.
    const int low = high - 53;
    const u64 taken = bits_from(reduced, 2 * words, low);
    u64 significand = (taken >> 1) & ((u64{1} << 53) - 1);
    bool sticky = (reduced[low / 64] & ((u64{1} << (low % 64)) - 1)) != 0;
    for (int w = 0; w < low / 64 && !sticky; ++w) sticky = reduced[w] != 0;
    if ((taken & 1) != 0 && (sticky || (significand & 1) != 0)) ++significand;
    if (significand == (u64{1} << 53)) {
        significand >>= 1;
        ++high;
    }
    const int exponent = high - (64 * words + four_pi_fraction_bits);
    const u64 biased = static_cast<u64>(exponent + 1023);
    return bits_double((negative ? sign_bit : 0) | (biased << 52) | (significand & fraction_mask));
}

std::pair<double, double> gate_angle_sincos(double x) { return portable_sincos(reduce_gate_angle(x)); }

}  // namespace vop
