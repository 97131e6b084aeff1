/*
 * Evolves and measures a fixed-point state in integers, where 2^30 stands for 1 in an amplitude
 * and squared sums therefore carry a scale of 2^60. Gates are checked and applied by the bit-exact
 * simulator; probability and projection both rest on squared_norm. Here qubit q is bit q of the
 * index, so qubit 0 is the least significant.
 */
#include "debug/exact.hpp"

#include <cmath>
#include <string>
#include <utility>

namespace vop::debug {

namespace {

using Int128 = __int128;
using UInt128 = unsigned __int128;

Int128 squared_norm(const ExactState& state, std::uint64_t mask, bool only_set) {
    Int128 sum = 0;
    for (std::size_t i = 0; i < state.amplitudes.size(); ++i) {
        if (only_set && (i & mask) == 0) continue;
        const ExactAmplitude& a = state.amplitudes[i];
        const Int128 re = a.re;
        const Int128 im = a.im;
        sum += re * re + im * im;
    }
    return sum;
}

// The largest l with l * l <= v.
UInt128 isqrt128(UInt128 v) {
    if (v == 0) return 0;
    // The floating-point root is only a first guess. The two integer loops correct it down, then
    // up, so the result does not depend on the width of long double.
    UInt128 x = static_cast<UInt128>(std::sqrt(static_cast<long double>(v)));
    while (x > 0 && x * x > v) --x;
    while ((x + 1) * (x + 1) <= v) ++x;
    return x;
}

// floor(a / b) for b > 0.
Int128 floor_div(Int128 a, Int128 b) {
    // Integer division truncates toward zero, so a negative inexact quotient is lowered by one: -7
    // / 2 gives -3, and the floor is -4.
    Int128 q = a / b;
    if ((a % b) != 0 && a < 0) --q;
    return q;
}

}  // namespace

Status exact_gate_step(ExactState& state, const std::vector<CompactOp>& gates) {
    // All gates are checked before the first is applied, so a gate refused by the check leaves the
    // state untouched.
    for (const CompactOp& gate : gates) {
        if (auto refused = check_compact_op(gate, state.n, true)) return fail(refused->display());
    }
    for (const CompactOp& gate : gates) {
        if (auto refused = exact_apply_gate(state.amplitudes, state.n, gate, true)) return fail(refused->display());
    }
    return {};
}

double exact_state_one_probability(const ExactState& state, std::uint32_t qubit) {
    const Int128 total = squared_norm(state, 0, false);
    if (total <= 0) return 0.0;
    // A shift by 64 or more is undefined, so such a qubit is answered before the mask is built.
    if (qubit >= 64) return 0.0;
    const Int128 ones = squared_norm(state, std::uint64_t{1} << qubit, true);
    return static_cast<double>(ones) / static_cast<double>(total);
}

Status exact_project(ExactState& state, std::uint32_t qubit, std::uint8_t outcome) {
    const std::uint64_t mask = qubit < 64 ? std::uint64_t{1} << qubit : 0;
    for (std::size_t i = 0; i < state.amplitudes.size(); ++i) {
        const bool set = (i & mask) != 0;
        if (set != (outcome == 1)) state.amplitudes[i] = ExactAmplitude{};
    }
    const Int128 s = squared_norm(state, 0, false);
    // Brings the squared norm from scale 2^60 to 2^30. A kept share of 1/4 has s = 2^58 and n =
    // 2^28, and then l = isqrt(2^58) = 2^29, one half as an amplitude.
    const auto n = static_cast<std::int64_t>(s >> 30);
    if (n <= 0) return fail("qubit " + std::to_string(qubit) + " cannot read " + std::to_string(unsigned{outcome}));
    const Int128 l = static_cast<Int128>(isqrt128(static_cast<UInt128>(n) << 30));
    if (l == exact_one) return {};  // the norm is exactly 1: every part stays as it is
    // Adding half the divisor before a floor division rounds to nearest. With l = 2^29, a part of
    // 2^29 becomes 2^30, exactly 1.
    const Int128 half = l / 2;
    const auto scaled = [&](std::int64_t x) -> std::int64_t {
        // The same quotient in 64 bits while x 2^30 + l/2 fits, which it does for every
        // normalised state; 128 bits otherwise.
        constexpr std::int64_t small = std::int64_t{1} << 32;
        if (x > -small && x < small && l < small) {
            const std::int64_t a = x * exact_one + static_cast<std::int64_t>(half);
            const auto b = static_cast<std::int64_t>(l);
            std::int64_t q = a / b;
            if (a % b != 0 && a < 0) --q;
            return q;
        }
        return static_cast<std::int64_t>(floor_div(static_cast<Int128>(x) * exact_one + half, l));
    };
    for (ExactAmplitude& a : state.amplitudes) {
        a.re = scaled(a.re);
        a.im = scaled(a.im);
    }
    return {};
}

void exact_flip(ExactState& state, std::uint32_t qubit) {
    if (qubit >= state.n) return;
    const std::size_t stride = std::size_t{1} << qubit;
    for (std::size_t i = 0; i < state.amplitudes.size(); ++i) {
        // Only the index with the bit clear starts a swap; starting from both would swap each pair
        // twice and undo the flip.
        if ((i & stride) == 0) std::swap(state.amplitudes[i], state.amplitudes[i + stride]);
    }
}

}  // namespace vop::debug
