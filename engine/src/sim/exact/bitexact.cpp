/*
 * Runs a circuit on integer amplitudes: exact_statevector starts at |0...0> and hands each op to
 * exact_apply_gate, which looks up the op's matrix entries and updates the amplitudes in place,
 * one pair at a time. Each product is formed in 128 bits and rounded on its own, so the grouping
 * of the arithmetic is part of the result, not a detail of it. The circuit's `revised` flag
 * selects the constants and so can change the bits. The digest and the sampler only read a
 * finished state.
 */
#include "sim/exact/bitexact.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "core/saturating.hpp"
#include "core/splitmix.hpp"

namespace vop {

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// (cos 2π/2^k, sin 2π/2^k) at scale 2^30 for k = 1 .. 32: the first revision's values, which
// drift from the true ones as k grows, and the values rounded to nearest.
struct PhasePair {
    std::int64_t re = 0;
    std::int64_t im = 0;
};

constexpr std::array<PhasePair, 32> first_revision_phases{{
    {-1073741824, 0},      {0, 1073741824},       {759250124, 759250124}, {992008094, 410903207},
    {1053110175, 209476638}, {1068571463, 105245102}, {1072448454, 52686012}, {1073418432, 26350953},
    {1073660972, 13176485}, {1073721610, 6588405},  {1073736770, 3294284},  {1073740560, 1647223},
    {1073741507, 823774},  {1073741744, 411887},   {1073741803, 207243},   {1073741818, 103621},
    {1073741822, 56755},   {1073741823, 32768},    {1073741823, 0},        {1073741823, 0},
    {1073741823, 0},       {1073741823, 0},        {1073741823, 0},        {1073741823, 0},
    {1073741823, 0},       {1073741823, 0},        {1073741823, 0},        {1073741823, 0},
    {1073741823, 0},       {1073741823, 0},        {1073741823, 0},        {1073741823, 0},
}};

// Entry k - 1 belongs to angle 2π/2^k, as in the table above. At k = 3 the two tables hold
// 759250125 and 759250124, so mixing them within a run would match neither revision's digest.
constexpr std::array<PhasePair, 32> revised_phases{{
    {-1073741824, 0},      {0, 1073741824},       {759250125, 759250125}, {992008094, 410903207},
    {1053110176, 209476638}, {1068571464, 105245103}, {1072448455, 52686014}, {1073418433, 26350943},
    {1073660973, 13176464}, {1073721611, 6588356},  {1073736771, 3294193},  {1073740561, 1647099},
    {1073741508, 823550},  {1073741745, 411775},   {1073741804, 205887},   {1073741819, 102944},
    {1073741823, 51472},   {1073741824, 25736},    {1073741824, 12868},    {1073741824, 6434},
    {1073741824, 3217},    {1073741824, 1608},     {1073741824, 804},      {1073741824, 402},
    {1073741824, 201},     {1073741824, 101},      {1073741824, 50},       {1073741824, 25},
    {1073741824, 13},      {1073741824, 6},        {1073741824, 3},        {1073741824, 2},
}};

// The scaled 1/sqrt(2): 2^30/sqrt(2) is 759250124.99...
std::int64_t scaled_half_root(bool revised) { return revised ? 759250125 : 759250124; }

// [[c, g + i e], [g + i f, d + i h]] at scale 2^30.
struct GateEntries {
    std::int64_t c = 0, g = 0, e = 0, f = 0, d = 0, h = 0;
};

// The braces fill c, g, e, f, d, h by position. Y, for example, sets e = -1 and f = 1 at scale,
// which reads as [[0, -i], [i, 0]].
GateEntries gate_entries(const CompactOp& op, bool revised) {
    const std::int64_t one = exact_one;
    const std::int64_t s = scaled_half_root(revised);
    switch (op.gate) {
        case CompactGate::X: return {0, one, 0, 0, 0, 0};
        case CompactGate::Y: return {0, 0, -one, one, 0, 0};
        case CompactGate::Z: return {one, 0, 0, 0, -one, 0};
        case CompactGate::H: return {s, s, 0, 0, -s, 0};
        case CompactGate::S: return {one, 0, 0, 0, 0, one};
        case CompactGate::Sdg: return {one, 0, 0, 0, 0, -one};
        case CompactGate::T: return {one, 0, 0, 0, s, s};
        case CompactGate::Tdg: return {one, 0, 0, 0, s, -s};
        case CompactGate::P: {
            // The param must already be within 1 to 32, since 0 would index before the table.
            // Param 1 gives -1 (the same as Z), 2 gives i (S), and 3 gives the same entry as T in
            // either revision.
            const PhasePair pair = (revised ? revised_phases : first_revision_phases)[op.param - 1];
            return {one, 0, 0, 0, pair.re, pair.im};
        }
        case CompactGate::I: break;
    }
    return {one, 0, 0, 0, one, 0};
}

// x * y at scale 2^30, rounded half up: floor((x y + 2^29) / 2^30) on the exact product.
inline std::int64_t bitexact_mul(std::int64_t x, std::int64_t y) {
    // The cast comes before the multiplication so that the product is 128 bits wide. The shift
    // floors negative values too, so halves go upwards: with y = 2^29, x = 1 gives 1 but x = -1
    // gives 0.
    return static_cast<std::int64_t>((static_cast<i128>(x) * y + (i128{1} << 29)) >> 30);
}

// x * y / 2^30 rounded down; exact for the factors 0 and ±2^30 it is used with.
inline std::int64_t mul_floor(std::int64_t x, std::int64_t y) {
    return static_cast<std::int64_t>((static_cast<i128>(x) * y) >> 30);
}

CompactCircuitError bitexact_invalid(std::string text) {
    return CompactCircuitError{CompactCircuitError::Kind::Invalid, std::move(text), 0};
}

// Calls body(i) for every index i whose bits `fixed` are all set and whose bit `target` is
// clear: one visit per pair, in increasing order.
template <class Body>
void for_each_pair(std::uint64_t full, std::uint64_t fixed, std::uint64_t target, Body&& body) {
    // Subtracting `free` and masking steps `sub` to the next combination of the free bits, with
    // carries passing over the fixed and target bits. With full = 7, fixed = 1 and target = 2,
    // free is 4 and the visits are 1 and 5, for the pairs (1, 3) and (5, 7). Zero is both the
    // first combination and the sign of the end, hence the test after the body; with no free bits
    // there is one visit.
    const std::uint64_t free = full & ~(fixed | target);
    std::uint64_t sub = 0;
    do {
        body(sub | fixed);
        sub = (sub - free) & free;
    } while (sub != 0);
}

}  // namespace

std::optional<CompactCircuitError> exact_apply_gate(std::span<ExactAmplitude> amplitudes, std::uint8_t n,
                                                    const CompactOp& op, bool revised) {
    // The bound on n is tested first because the shift beside it is undefined from 64 on.
    if (n > 62 || amplitudes.size() != (std::uint64_t{1} << n)) {
        return bitexact_invalid(std::to_string(amplitudes.size()) + " amplitudes for " + std::to_string(n) + " qubits");
    }
    // The enum can hold a code that has no name, and gate_entries would quietly treat it as the
    // identity.
    if (static_cast<std::uint8_t>(op.gate) > static_cast<std::uint8_t>(CompactGate::P)) {
        return bitexact_invalid("internal error: gate code " + std::to_string(static_cast<unsigned>(op.gate)) +
                       " is not a compact gate");
    }
    // Repeated controls and stray params are harmless here; the bounds are what matter.
    if (auto fault = check_compact_op(op, n, false)) return fault;
    // This comes after the checks, so an identity op that does not fit the state is still refused.
    if (op.gate == CompactGate::I) return std::nullopt;

    const GateEntries m = gate_entries(op, revised);
    const std::uint64_t t = std::uint64_t{1} << op.target;
    std::uint64_t controls = 0;
    // Setting bits with OR makes a repeated control count once; adding them would carry into
    // another qubit's bit.
    for (const std::uint8_t c : op.controls) controls |= std::uint64_t{1} << c;
    const std::uint64_t full = (std::uint64_t{1} << n) - 1;
    ExactAmplitude* a = amplitudes.data();

    // A swap gives what the general formula would for X, without multiplying. The body gets an
    // index whose target bit is clear, so i + t is its partner with that bit set.
    if (op.gate == CompactGate::X) {
        for_each_pair(full, controls, t, [&](std::uint64_t i) { std::swap(a[i], a[i + t]); });
        return std::nullopt;
    }
    // Z, S, Sdg, T, Tdg and P take this branch, leaving H and Y for the general one below.
    if (m.c == exact_one && m.g == 0 && m.e == 0 && m.f == 0) {
        // Diagonal with 1 in the upper-left: only the second amplitude of a pair changes.
        for_each_pair(full, controls, t, [&](std::uint64_t i) {
            ExactAmplitude& a1 = a[i + t];
            // Both parts are copied first because the imaginary part needs the old real part after
            // it has been overwritten.
            const std::int64_t re1 = a1.re;
            const std::int64_t im1 = a1.im;
            a1.re = bitexact_mul(re1, m.d) - bitexact_mul(im1, m.h);
            // The two products are rounded separately and must stay so. For the revised T on re1 =
            // im1 = 1, each product of 759250125 rounds to 1 and the sum is 2, whereas rounding
            // the sum of the products once would give 1.
            a1.im = bitexact_mul(re1, m.h) + bitexact_mul(im1, m.d);
        });
        return std::nullopt;
    }
    // For H the e and f terms are zero; for Y they are ±2^30, where flooring is exact. H applied
    // twice to |0> returns 1073741824 in amplitude 0 with the revised constant, but 1073741822
    // with the first one, since each half then rounds to 536870911.
    for_each_pair(full, controls, t, [&](std::uint64_t i) {
        ExactAmplitude& a0 = a[i];
        ExactAmplitude& a1 = a[i + t];
        const std::int64_t re0 = a0.re, im0 = a0.im, re1 = a1.re, im1 = a1.im;
        a0.re = bitexact_mul(re0, m.c) + bitexact_mul(re1, m.g) - mul_floor(m.e, im1);
        a0.im = mul_floor(m.e, re1) + bitexact_mul(im0, m.c) + bitexact_mul(im1, m.g);
        a1.re = bitexact_mul(re1, m.d) + bitexact_mul(re0, m.g) - bitexact_mul(im1, m.h) - mul_floor(m.f, im0);
        a1.im = mul_floor(m.f, re0) + bitexact_mul(im0, m.g) + bitexact_mul(re1, m.h) + bitexact_mul(im1, m.d);
    });
    return std::nullopt;
}

std::variant<ExactState, CompactCircuitError> exact_statevector(const CompactCircuit& circuit) {
    if (auto fault = check_circuit(circuit)) return *fault;
    if (circuit.n_qubits > exact_max_qubits) {
        return CompactCircuitError{CompactCircuitError::Kind::TooManyQubits, {}, circuit.n_qubits};
    }
    ExactState state;
    state.n = circuit.n_qubits;
    state.amplitudes.assign(std::uint64_t{1} << state.n, ExactAmplitude{});
    state.amplitudes[0] = ExactAmplitude{exact_one, 0};
    for (const CompactOp& op : circuit.ops) {
        // A refused op discards the local state, so the caller gets the error and no partly run
        // state.
        if (auto fault = exact_apply_gate(state.amplitudes, state.n, op, circuit.revised)) return *fault;
    }
    return state;
}

namespace {

// Shifting the unsigned value gives the same bytes whatever the host's byte order: 2^30 becomes 00
// 00 00 40 00 00 00 00, and -1 becomes eight ff bytes.
void put_le(std::uint8_t* out, std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    for (int b = 0; b < 8; ++b) out[b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

}  // namespace

std::vector<std::uint8_t> amplitude_bytes(std::span<const ExactAmplitude> amplitudes) {
    std::vector<std::uint8_t> out(amplitudes.size() * 16);
    for (std::size_t i = 0; i < amplitudes.size(); ++i) {
        put_le(out.data() + 16 * i, amplitudes[i].re);
        put_le(out.data() + 16 * i + 8, amplitudes[i].im);
    }
    return out;
}

Digest32 statevector_digest(const ExactState& state) {
    Blake3 hash;
    hash.update(std::string_view("vop:quantum-statevector"));
    hash.update_byte(0x01);
    hash.update_byte(state.n);
    // This is the exponent of exact_one written out by hand, so the two must change together.
    const std::uint8_t scale[4] = {30, 0, 0, 0};
    hash.update(scale);
    // In pieces, so a large state is never copied whole.
    constexpr std::size_t piece = 4096;
    std::uint8_t buffer[piece * 16];
    const std::span<const ExactAmplitude> all = state.amplitudes;
    // The pieces are laid out as in amplitude_bytes, and where they are cut does not affect the
    // hash. The last one may be shorter, so only count * 16 bytes of the buffer are hashed.
    for (std::size_t start = 0; start < all.size(); start += piece) {
        const std::size_t count = std::min(piece, all.size() - start);
        for (std::size_t i = 0; i < count; ++i) {
            put_le(buffer + 16 * i, all[start + i].re);
            put_le(buffer + 16 * i + 8, all[start + i].im);
        }
        hash.update(std::span<const std::uint8_t>(buffer, count * 16));
    }
    return hash.finish();
}

std::vector<std::uint64_t> exact_sample(std::span<const ExactAmplitude> amplitudes, std::uint64_t seed,
                                        std::uint64_t shots) {
    std::vector<std::uint64_t> counts(amplitudes.size(), 0);
    u128 total = 0;
    for (const ExactAmplitude& a : amplitudes) {
        const i128 re = a.re;
        const i128 im = a.im;
        // Each square is at most 2^126, so the sum of the two fits in the unsigned 128 bits.
        const u128 w = static_cast<u128>(re * re) + static_cast<u128>(im * im);
        total = sat_add_u128(total, w);
    }
    // An empty span has total 0 and leaves here, before the modulo, size() - 1 and weight(0) below
    // could meet it.
    if (total == 0 || total >= (u128{1} << 127) || shots == 0) return counts;

    // The draws sorted, then one walk of the cumulative sums: each lands on the first index
    // whose cumulative sum exceeds it, as a search per draw would find.
    std::vector<u128> draws(shots);
    std::uint64_t stream = seed;
    for (std::uint64_t j = 0; j < shots; ++j) draws[j] = u128{splitmix64_next(stream)} % total;
    // Sorting loses the order of the shots, which does not matter because only counts are
    // returned.
    std::sort(draws.begin(), draws.end());
    const std::size_t last = amplitudes.size() - 1;
    std::size_t i = 0;
    u128 cumulative = 0;
    auto weight = [&](std::size_t k) {
        const i128 re = amplitudes[k].re;
        const i128 im = amplitudes[k].im;
        return static_cast<u128>(re * re) + static_cast<u128>(im * im);
    };
    cumulative = weight(0);
    for (const u128 r : draws) {
        // The index never moves back, since the draws ascend. With weights 1, 0, 3 the total is 4:
        // draw 0 lands on index 0, while draws 1 to 3 pass the empty index 1 and land on index 2.
        // The comparison is <= so that an index of zero weight is passed over.
        while (cumulative <= r && i < last) {
            ++i;
            cumulative += weight(i);
        }
        ++counts[i];
    }
    return counts;
}

}  // namespace vop
