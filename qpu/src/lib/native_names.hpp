// Native gate sets by name and by the gates a device lists, and the debug forms of native gates,
// turns and the toolchain's errors as they appear inside provider messages.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "targets/native/types.hpp"

namespace vop::qpu {

using targets::Dyadic;
using targets::NativeBasis;
using targets::NativeGate;
// A program compiled for a device; bit i measures final_layout[i], and the program's bit count
// is final_layout's length.
using NativeProgram = targets::NativeCircuit;

// Exactly one of the four names; anything else (case, spaces) is none.
std::optional<NativeBasis> parse_basis(std::string_view text);
std::string_view basis_name(NativeBasis basis);
// The first of rzsxxcz, prxcz, gpizz, prxrzxx whose gates the list all holds.
std::optional<NativeBasis> basis_from_gates(std::span<const std::string> names);

// m = 0 gives (0, 0); otherwise trailing zero bits of m come off k.
Dyadic normal_turn(std::uint64_t m, std::uint8_t k);

// Dyadic { m: 1, k: 2 }; Rz(3, Dyadic { m: 1, k: 2 }); TooFewQubits { need: 5, largest: 3 }.
std::string debug_form(Dyadic turn);
std::string debug_form(const NativeGate& gate);
std::string debug_form(const CompactCircuitError& e);
std::string debug_form(const targets::CircuitError& e);
std::string debug_form(const targets::NativeCheckError& e);

}  // namespace vop::qpu
