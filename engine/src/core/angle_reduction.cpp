#include "core/angle_reduction.hpp"

#include <algorithm>
#include <cmath>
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
// 512 bits past the exponent of the largest product of a 128-bit whole number and a double.
constexpr int table_words = 44;
constexpr u64 inverse_four_pi[table_words] = {
    0x145f306dc9c882a5ull, 0x3f84eafa3ea69bb8ull, 0x1b6c52b327887208ull, 0x3fca2c757bd778acull,
    0x36e48dc74849ba5cull, 0x00c925dd413a3243ull, 0x9fc3bd63962534e7ull, 0xdd1046bea5d76890ull,
    0x9d338e04d68befc8ull, 0x27323ac7306a673eull, 0x93908bf177bf2507ull, 0x63ff12fffbc0b301ull,
    0xfde5e2316b414da3ull, 0xeda6cfd9e4f96136ull, 0xe9e8c7ecd3cbfd45ull, 0xaea4f758fd7cbe2full,
    0x67a0e73ef14a525dull, 0x4d7f6bf623f1aba1ull, 0x0ac06608df8f6d75ull, 0x7e19f784135e86c3ull,
    0xb53c722c2bdcc361ull, 0x0cb330abe2940d08ull, 0x11bffb1009ae64e6ull, 0x20c0c2aad94e7519ull,
    0x2c1c4f78118d68f8ull, 0x83386cf9bb9d0125ull, 0x506b388ed172c394ull, 0xdbb5e89a2ae320a7ull,
    0xd4bfe0e0a7efc67dull, 0x06585bc9f3064fb7ull, 0x7867a4dded63cbdfull, 0x13e743e6b95e4fe3ull,
    0xb0fe24320f8f848dull, 0x5f4ddaaee5a60867ull, 0x62b8c296b3a33878ull, 0x5895a829a58ba001ull,
    0x88cfb0c5ae3c7358ull, 0xd3600c466f9a5692ull, 0xf4f69aaaa6fec7daull, 0xe302147f8ec9a553ull,
    0xac957aee1f0f8c6aull, 0xf60f5ce2a2eac938ull, 0x1b3ac7671094f964ull, 0x648ef15ac46a8b57ull,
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

// The last position the table holds.
constexpr int table_last_position = 64 * table_words;

// The 64 bits of 1/(4π) at positions p to p + 63 after the binary point (the first is position
// 1; the zero bits before the point have positions 0, -1, ...), for p + 63 up to the table's last.
u64 table_bits(int p) {
    const int index = p + 63;
    const int word = (index >= 0 ? index / 64 : -((63 - index) / 64)) - 1;  // floor(index / 64) - 1
    const int shift = index - 64 * (word + 1);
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

// The number n (little-endian, `count` words, highest set bit `high`) to its `keep` (1 to 53)
// highest bits, rounded to nearest, ties to even: n ≈ significand 2^(high - keep + 1), `high`
// moving up one when the rounding carries past it.
u64 rounded_top_bits(const u64* n, int count, int& high, int keep) {
    const int low = high - keep;  // the highest bit not kept
    if (low < 0) return n[0] << -(low + 1);
    const u64 taken = bits_from(n, count, low);
    const u64 mask = (u64{1} << keep) - 1;
    u64 significand = (taken >> 1) & mask;
    bool sticky = (n[low / 64] & ((u64{1} << (low % 64)) - 1)) != 0;
    for (int w = 0; w < low / 64 && !sticky; ++w) sticky = n[w] != 0;
    if ((taken & 1) != 0 && (sticky || (significand & 1) != 0)) ++significand;
    if (significand == mask + 1) {
        significand >>= 1;
        ++high;
    }
    return significand;
}

// A fraction of a turn, 512 bits after the binary point, least significant word first.
using Turn = u64[words];

// Adds the fraction of a turn of m 2^e / (4π) to `turn`, modulo one turn. The whole turns come
// from the bits of 1/(4π) at positions up to e, so the fraction is m times the bits from position
// e + 1 on: the 512 taken leave an error below m 2^-512. False when the table holds too few bits.
bool add_turn(Turn& turn, u64 m, int e) {
    if (m == 0) return true;
    if (e + 512 > table_last_position) return false;
    u64 carry = 0, sum_carry = 0;
    for (int k = 0; k < words; ++k) {
        const u128 product = static_cast<u128>(table_bits(e + 1 + 64 * (words - 1 - k))) * m + carry;
        const u128 sum = static_cast<u128>(turn[k]) + static_cast<u64>(product) + sum_carry;
        turn[k] = static_cast<u64>(sum);
        sum_carry = static_cast<u64>(sum >> 64);
        carry = static_cast<u64>(product >> 64);
    }
    return true;
}

void negate_turn(Turn& turn) {
    u64 borrow = 1;
    for (u64& w : turn) {
        w = ~w + borrow;
        borrow = (borrow != 0 && w == 0) ? 1 : 0;
    }
}

// The angle of a fraction of a turn of a magnitude whose sign is `negative`: the fraction times
// 4π, or from half a turn on -(1 - fraction) 4π, the nearest whole turn being the next one.
double angle_of_turn(Turn& turn, bool negative) {
    if ((turn[words - 1] & sign_bit) != 0) {
        negative = !negative;
        negate_turn(turn);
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
    if (top < 0) return negative ? -0.0 : 0.0;
    int high = 64 * top + 63 - __builtin_clzll(reduced[top]);
    const u64 significand = rounded_top_bits(reduced, 2 * words, high, 53);
    const int exponent = high - (64 * words + four_pi_fraction_bits);
    const u64 biased = static_cast<u64>(exponent + 1023);
    return bits_double((negative ? sign_bit : 0) | (biased << 52) | (significand & fraction_mask));
}

// A finite double's magnitude as m 2^e, m below 2^53 (subnormals included).
std::pair<u64, int> significand_and_exponent(u64 magnitude) {
    const int biased = static_cast<int>(magnitude >> 52);
    if (biased == 0) return {magnitude & fraction_mask, -1074};
    return {(magnitude & fraction_mask) | (u64{1} << 52), biased - 1075};
}

}  // namespace

double reduce_gate_angle(double x) {
    const u64 bits = double_bits(x);
    const u64 magnitude = bits & ~sign_bit;
    if (magnitude < double_bits(angle_reduction_floor)) return x;
    if (magnitude >= 0x7FF0000000000000ull) return bits_double(quiet_nan);
    const auto [m, e] = significand_and_exponent(magnitude);
    Turn turn = {};
    add_turn(turn, m, e);  // e is at most 971: the table holds it
    return angle_of_turn(turn, (bits & sign_bit) != 0);
}

WholeNumber whole_number_of(double whole) {
    const u64 bits = double_bits(whole);
    auto [m, e] = significand_and_exponent(bits & ~sign_bit);
    if (e < 0) {
        m = e <= -64 ? 0 : m >> -e;
        e = 0;
    }
    return WholeNumber{(bits & sign_bit) != 0 && m != 0, m, e};
}

WholeNumber whole_number_of(__int128 whole) {
    const bool negative = whole < 0;
    const u128 magnitude = negative ? ~static_cast<u128>(whole) + 1 : static_cast<u128>(whole);
    return WholeNumber{negative, magnitude, 0};
}

double reduce_gate_angle_multiple(const WholeNumber& k, double theta) {
    const u64 bits = double_bits(theta);
    const u64 magnitude = bits & ~sign_bit;
    if (magnitude >= 0x7FF0000000000000ull) return bits_double(quiet_nan);
    const auto [m, e] = significand_and_exponent(magnitude);
    // |k| m is below 2^181: three words, each added at its own exponent.
    const u128 low = static_cast<u128>(static_cast<u64>(k.magnitude)) * m;
    const u128 high = static_cast<u128>(static_cast<u64>(k.magnitude >> 64)) * m + (low >> 64);
    const u64 parts[3] = {static_cast<u64>(low), static_cast<u64>(high), static_cast<u64>(high >> 64)};
    const bool negative = k.negative != ((bits & sign_bit) != 0);
    int top = 2;
    while (top >= 0 && parts[top] == 0) --top;
    if (top < 0) return negative ? -0.0 : 0.0;
    // Below 4 there is nothing to reduce: the product rounded once, subnormal or not.
    int highest = 64 * top + 63 - __builtin_clzll(parts[top]);
    const int at = e + k.shift;
    if (highest + at <= 1) {
        const int keep = std::min(53, highest + at + 1075);
        const u64 significand = rounded_top_bits(parts, 3, highest, keep);
        const double product = std::ldexp(static_cast<double>(significand), highest - keep + 1 + at);
        return negative ? -product : product;
    }
    Turn turn = {};
    for (int i = 0; i < 3; ++i)
        if (!add_turn(turn, parts[i], at + 64 * i)) return bits_double(quiet_nan);
    return angle_of_turn(turn, negative);
}

std::pair<double, double> gate_angle_sincos(double x) { return portable_sincos(reduce_gate_angle(x)); }

}  // namespace vop
