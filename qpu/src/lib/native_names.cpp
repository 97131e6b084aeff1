/*
 * Maps native gate sets to and from names, and writes gates, turns and toolchain errors as debug
 * text. The debug_form overloads build on one another: a gate's text embeds the text of its turns,
 * and a check error's text can embed that of a compact circuit error. Free text inside an error
 * goes through quoted, while numbers go through n.
 */
#include "lib/native_names.hpp"

#include <algorithm>

namespace vop::qpu {

namespace {

// True when every wanted name occurs in the list, compared exactly. Order, duplicates and further
// names in the list make no difference.
bool holds(std::span<const std::string> names, std::initializer_list<std::string_view> wanted) {
    return std::all_of(wanted.begin(), wanted.end(), [&](std::string_view w) {
        return std::find(names.begin(), names.end(), w) != names.end();
    });
}

std::string quoted(const std::string& text) { return targets::quoted_debug(text); }

const char* variant_name(targets::NativeGateKind kind) {
    using K = targets::NativeGateKind;
    switch (kind) {
        case K::Rz: return "Rz";
        case K::Sx: return "Sx";
        case K::X: return "X";
        case K::Prx: return "Prx";
        case K::Cz: return "Cz";
        case K::Gpi: return "Gpi";
        case K::Gpi2: return "Gpi2";
        case K::Zz: return "Zz";
        case K::Xx: return "Xx";
        case K::Move: return "Move";
    }
    // Reached only by a value outside the enumeration, since each listed kind returns above.
    return "?";
}

std::string n(std::uint64_t v) { return std::to_string(v); }

}  // namespace

std::optional<NativeBasis> parse_basis(std::string_view text) {
    for (NativeBasis b : targets::kNativeBases)
        if (targets::native_basis_name(b) == text) return b;
    return std::nullopt;
}

std::string_view basis_name(NativeBasis basis) { return targets::native_basis_name(basis); }

// The order of the tests decides when a list fits several sets: rz, sx, x, cz and prx together
// give rzsxxcz, although prxcz fits too. A set with one gate missing does not count, so rz, sx and
// cz alone give nothing.
std::optional<NativeBasis> basis_from_gates(std::span<const std::string> names) {
    if (holds(names, {"rz", "sx", "x", "cz"})) return NativeBasis::rzsxxcz;
    if (holds(names, {"prx", "cz"})) return NativeBasis::prxcz;
    if (holds(names, {"gpi", "gpi2", "zz"})) return NativeBasis::gpizz;
    if (holds(names, {"prx", "rz", "xx"})) return NativeBasis::prxrzxx;
    return std::nullopt;
}

// Halves m and lowers k together, which leaves m / 2^k unchanged: (4, 3) becomes (2, 2), then (1,
// 1). The loop also stops at k = 0, so (4, 1) ends as (2, 0) with m still even. Zero needs its own
// case because it has no odd part to stop at and would otherwise keep a k that depends on the
// input.
Dyadic normal_turn(std::uint64_t m, std::uint8_t k) {
    if (m == 0) return Dyadic{0, 0};
    while ((m & 1) == 0 && k > 0) {
        m >>= 1;
        --k;
    }
    return Dyadic{m, k};
}

std::string debug_form(Dyadic turn) { return "Dyadic { m: " + n(turn.m) + ", k: " + n(turn.k) + " }"; }

// Qubits come first and turns after them, so a Zz on 0 and 1 reads Zz(0, 1, Dyadic { m: 1, k: 2
// }). Which of b, first and second are read depends on the kind; the others are left out of the
// text.
std::string debug_form(const NativeGate& g) {
    using K = targets::NativeGateKind;
    std::string ops;
    switch (g.kind) {
        case K::Rz: case K::Gpi: case K::Gpi2: ops = n(g.a) + ", " + debug_form(g.first); break;
        case K::Sx: case K::X: ops = n(g.a); break;
        case K::Prx: ops = n(g.a) + ", " + debug_form(g.first) + ", " + debug_form(g.second); break;
        case K::Cz: case K::Move: ops = n(g.a) + ", " + n(g.b); break;
        case K::Zz: case K::Xx: ops = n(g.a) + ", " + n(g.b) + ", " + debug_form(g.first); break;
    }
    return std::string(variant_name(g.kind)) + "(" + ops + ")";
}

std::string debug_form(const CompactCircuitError& e) { return targets::compact_error_debug(e); }

std::string debug_form(const targets::CircuitError& e) {
    using K = targets::CircuitError::Kind;
    switch (e.kind) {
        case K::Invalid: return "Invalid(" + debug_form(e.invalid) + ")";
        case K::TooManyControls: return "TooManyControls { op: " + n(e.op) + ", controls: " + n(e.controls) + " }";
        case K::TooFine: return "TooFine { op: " + n(e.op) + " }";
        case K::Outcome: return "Outcome(" + quoted(e.text) + ")";
    }
    return "Outcome(" + quoted(e.text) + ")";
}

// The field number has a different meaning for each kind: the qubits needed, the index of a gate,
// or the width that was too large. A new kind must therefore choose its own label for it here.
std::string debug_form(const targets::NativeCheckError& e) {
    using K = targets::NativeCheckError::Kind;
    switch (e.kind) {
        case K::Device: return "Device(" + debug_form(e.device) + ")";
        case K::Coupling: return "Coupling(" + quoted(e.text) + ")";
        case K::TooFewQubits: return "TooFewQubits { need: " + n(e.number) + ", largest: " + n(e.largest) + " }";
        case K::TooFine: return "TooFine";
        case K::NotNative: return "NotNative { gate: " + n(e.number) + " }";
        case K::TooWideToVerify: return "TooWideToVerify { qubits: " + n(e.number) + " }";
        case K::Mismatch: return "Mismatch { fidelity: " + std::to_string(e.fidelity) + " }";
        case K::Resonator: return "Resonator { gate: " + n(e.number) + ", why: " + quoted(e.text) + " }";
        case K::Angle: return "Angle { gate: " + n(e.number) + " }";
    }
    return "TooFine";
}

}  // namespace vop::qpu
