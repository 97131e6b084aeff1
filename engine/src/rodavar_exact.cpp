// The bit-exact state vector and its compact circuits.
#include <algorithm>
#include <array>

#include "rodavar_exact.hpp"

namespace vop {

namespace {

using Int128 = __int128;
using UInt128 = unsigned __int128;

constexpr std::int64_t one = std::int64_t{1} << 30;

// cos and sin of 2 pi / 2^k at scale 2^30, k = 1..32: first revision, then revised.
constexpr std::array<std::array<std::int64_t, 2>, 32> first_phases = {{
    {-1073741824, 0}, {0, 1073741824}, {759250124, 759250124}, {992008094, 410903207},
    {1053110175, 209476638}, {1068571463, 105245102}, {1072448454, 52686012}, {1073418432, 26350953},
    {1073660972, 13176485}, {1073721610, 6588405}, {1073736770, 3294284}, {1073740560, 1647223},
    {1073741507, 823774}, {1073741744, 411887}, {1073741803, 207243}, {1073741818, 103621},
    {1073741822, 56755}, {1073741823, 32768}, {1073741823, 0}, {1073741823, 0},
    {1073741823, 0}, {1073741823, 0}, {1073741823, 0}, {1073741823, 0},
    {1073741823, 0}, {1073741823, 0}, {1073741823, 0}, {1073741823, 0},
    {1073741823, 0}, {1073741823, 0}, {1073741823, 0}, {1073741823, 0},
}};
// From k = 18 on the cosine rounds to exactly 2^30, while the sine keeps roughly halving down to 2
// at k = 32, so no entry here collapses to the identity.
constexpr std::array<std::array<std::int64_t, 2>, 32> revised_phases = {{
    {-1073741824, 0}, {0, 1073741824}, {759250125, 759250125}, {992008094, 410903207},
    {1053110176, 209476638}, {1068571464, 105245103}, {1072448455, 52686014}, {1073418433, 26350943},
    {1073660973, 13176464}, {1073721611, 6588356}, {1073736771, 3294193}, {1073740561, 1647099},
    {1073741508, 823550}, {1073741745, 411775}, {1073741804, 205887}, {1073741819, 102944},
    {1073741823, 51472}, {1073741824, 25736}, {1073741824, 12868}, {1073741824, 6434},
    {1073741824, 3217}, {1073741824, 1608}, {1073741824, 804}, {1073741824, 402},
    {1073741824, 201}, {1073741824, 101}, {1073741824, 50}, {1073741824, 25},
    {1073741824, 13}, {1073741824, 6}, {1073741824, 3}, {1073741824, 2},
}};

// The product rounded half up at scale 2^30 (an arithmetic shift floors toward minus infinity).
std::int64_t mul(std::int64_t x, std::int64_t y) {
    // The product is taken in 128 bits because two 64-bit factors can overflow 64. With y = 2^29
    // (one half), x = 3 gives 2 and x = -3 gives -1: ties go up, not away from zero.
    return static_cast<std::int64_t>((static_cast<Int128>(x) * y + (Int128{1} << 29)) >> 30);
}
// Here y = 2^29 takes 3 to 1 and -3 to -2. It serves the e and f entries alone, which are 0 or
// plus or minus 2^30, so the shift drops no bits there.
std::int64_t mul_floor(std::int64_t x, std::int64_t y) {
    return static_cast<std::int64_t>((static_cast<Int128>(x) * y) >> 30);
}

// [[c, g + ie], [g + if, d + ih]].
struct Entries {
    // Six numbers are enough because in all ten gates the upper left entry is real and the two
    // off-diagonal entries share their real part g.
    std::int64_t c, g, e, f, d, h;
};

Entries entries_of(const CompactOp& op, bool revised) {
    // One over the square root of two is about 759250124.99 at this scale: the revised constant is
    // the nearest integer, the first one is rounded down. The choice reaches the amplitudes' low
    // bits and so the digest.
    const std::int64_t s = revised ? 759250125 : 759250124;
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
            const auto& table = revised ? revised_phases : first_phases;
            // P(k) reads entry k - 1, so P(3) takes the third pair, an eighth of a turn. The clamp
            // keeps the index inside the table when exact_apply_gate is called without
            // check_circuit; a param of 0 then reads as 1.
            const auto& pair = table[std::clamp<std::uint16_t>(op.param, 1, 32) - 1];
            return {one, 0, 0, 0, pair[0], pair[1]};
        }
        case CompactGate::I: break;
    }
    return {one, 0, 0, 0, one, 0};
}

// Jumps straight to output j by multiplying the step instead of advancing a state, so a draw
// depends only on the seed and j. The unsigned arithmetic wraps modulo 2^64, which the sequence
// relies on.
std::uint64_t splitmix_at(std::uint64_t seed, std::uint64_t j) {
    std::uint64_t z = seed + (j + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

std::string fmt_circuit_gate(CompactGate gate) {
    static constexpr const char* texts[] = {"I", "X", "Y", "Z", "H", "S", "Sdg", "T", "Tdg", "P"};
    const auto code = static_cast<std::size_t>(gate);
    return code < 10 ? texts[code] : "?";
}

Status check_circuit(const CompactCircuit& circuit) {
    if (circuit.ops.size() >= (std::uint64_t{1} << 32)) {
        return fail(std::to_string(circuit.ops.size()) + " ops, more than u32::MAX");
    }
    const std::string n = std::to_string(circuit.n_qubits);
    // Ops are checked in order and the first fault ends the check, so a circuit with several
    // faults always gives the same text.
    for (const CompactOp& op : circuit.ops) {
        if (op.target >= circuit.n_qubits) return fail("target " + std::to_string(op.target) + " \u2265 n_qubits " + n);
        if (op.controls.size() > 255) return fail(std::to_string(op.controls.size()) + " controls, more than 255");
        std::array<bool, 256> seen{};
        for (const std::uint8_t c : op.controls) {
            if (c >= circuit.n_qubits) return fail("control " + std::to_string(c) + " \u2265 n_qubits " + n);
            if (c == op.target) return fail("control " + std::to_string(c) + " equals target");
            // Without `revised` a repeat is let through; exact_apply_gate ORs the controls into
            // one mask, where a repeat changes nothing.
            if (circuit.revised && seen[c]) return fail("control " + std::to_string(c) + " repeated");
            seen[c] = true;
        }
        if (op.gate == CompactGate::P && (op.param == 0 || op.param > 32)) {
            return fail("P(k) with k=" + std::to_string(op.param) + " out of 1..=32");
        }
        if (circuit.revised && op.gate != CompactGate::P && op.param != 0) {
            return fail(fmt_circuit_gate(op.gate) + " with param " + std::to_string(op.param) + "; only P takes one");
        }
    }
    return {};
}

void exact_apply_gate(std::span<ExactAmplitude> amplitudes, std::uint8_t, const CompactOp& op, bool revised) {
    // Multiplying by 2^30 and shifting back returns each number exactly, so leaving the identity
    // out changes no bit.
    if (op.gate == CompactGate::I) return;
    const Entries m = entries_of(op, revised);
    const std::uint64_t t = std::uint64_t{1} << op.target;
    std::uint64_t controls = 0;
    for (const std::uint8_t c : op.controls) controls |= std::uint64_t{1} << c;
    const std::uint64_t size = amplitudes.size();
    for (std::uint64_t i = 0; i < size; ++i) {
        // Each pair is visited once, from the index whose target bit is 0; its partner sits at i +
        // t. With target 1 and control 0, t is 2 and the mask is 1, so of the indices 0 to 3 only
        // 1 passes, paired with 3.
        if ((i & t) != 0 || (i & controls) != controls) continue;
        ExactAmplitude& a0 = amplitudes[i];
        ExactAmplitude& a1 = amplitudes[i + t];
        // The old values are copied first because a1's new value needs a0 as it was before the
        // writes below.
        const std::int64_t re0 = a0.re, im0 = a0.im, re1 = a1.re, im1 = a1.im;
        // Each product is rounded on its own and then added. Summing in 128 bits and rounding once
        // would change low bits, and with them the digest.
        a0.re = mul(re0, m.c) + mul(re1, m.g) - mul_floor(m.e, im1);
        a0.im = mul_floor(m.e, re1) + mul(im0, m.c) + mul(im1, m.g);
        a1.re = mul(re1, m.d) + mul(re0, m.g) - mul(im1, m.h) - mul_floor(m.f, im0);
        a1.im = mul_floor(m.f, re0) + mul(im0, m.g) + mul(re1, m.h) + mul(im1, m.d);
    }
}

Result<ExactState> exact_statevector(const CompactCircuit& circuit) {
    // The check must come before any gate runs: a target below n_qubits is what keeps i + t inside
    // the amplitudes.
    if (auto checked = check_circuit(circuit); !checked) return fail("invalid circuit: " + checked.error());
    // Refused before the allocation, which at 26 qubits is already 2^26 amplitudes of 16 bytes, or
    // 1 GiB.
    if (circuit.n_qubits > exact_max_qubits) return fail("too many qubits: " + std::to_string(circuit.n_qubits));
    ExactState state;
    state.n = circuit.n_qubits;
    state.amplitudes.assign(std::uint64_t{1} << circuit.n_qubits, ExactAmplitude{});
    state.amplitudes[0] = {one, 0};
    for (const CompactOp& op : circuit.ops) exact_apply_gate(state.amplitudes, state.n, op, circuit.revised);
    return state;
}

std::vector<std::uint8_t> amplitude_bytes(std::span<const ExactAmplitude> amplitudes) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(amplitudes.size() * 16);
    auto put = [&](std::int64_t v) {
        const auto u = static_cast<std::uint64_t>(v);
        // Shifting, rather than copying memory, makes the bytes independent of the host's byte
        // order: 2^30 comes out as 00 00 00 40 00 00 00 00.
        for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<std::uint8_t>(u >> (8 * b)));
    };
    for (const ExactAmplitude& a : amplitudes) {
        put(a.re);
        put(a.im);
    }
    return bytes;
}

Digest32 statevector_digest(const ExactState& state) {
    // The order and width of these writes define the digest; changing either gives every state a
    // new one.
    Blake3 hasher;
    hasher.update(std::string_view("vop:quantum-statevector"));
    hasher.update_byte(0x01);
    hasher.update_byte(state.n);
    for (const std::uint8_t b : {30, 0, 0, 0}) hasher.update_byte(b);
    hasher.update(amplitude_bytes(state.amplitudes));
    return hasher.finish();
}

std::vector<std::uint64_t> exact_sample(std::span<const ExactAmplitude> amplitudes, std::uint64_t seed,
                                        std::uint64_t shots) {
    std::vector<std::uint64_t> counts(amplitudes.size(), 0);
    if (amplitudes.empty()) return counts;
    std::vector<UInt128> running(amplitudes.size());
    UInt128 total = 0;
    for (std::size_t i = 0; i < amplitudes.size(); ++i) {
        const Int128 re = amplitudes[i].re;
        const Int128 im = amplitudes[i].im;
        // A weight is the squared modulus, at scale 2^60. Rounding in the gates can move the sum
        // off 2^60, so the draws below use the total actually reached.
        total += static_cast<UInt128>(re * re) + static_cast<UInt128>(im * im);
        running[i] = total;
    }
    // The counts then stay all zero, whatever number of shots was asked for. The first test also
    // keeps the modulo below from dividing by zero.
    if (total == 0 || total >= (UInt128{1} << 127)) return counts;
    for (std::uint64_t j = 0; j < shots; ++j) {
        const UInt128 r = UInt128{splitmix_at(seed, j)} % total;
        // Weights 3, 0, 1 give running sums 3, 3, 4: r = 2 lands on index 0 and r = 3 on index 2,
        // so an index of zero weight is never drawn.
        auto it = std::upper_bound(running.begin(), running.end(), r);
        const std::size_t index = it == running.end() ? running.size() - 1 : static_cast<std::size_t>(it - running.begin());
        ++counts[index];
    }
    return counts;
}

}  // namespace vop
