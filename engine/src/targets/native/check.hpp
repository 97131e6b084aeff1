// The check of a compiled circuit before it runs anywhere: every gate in the circuit's basis on
// places the map allows; states moved through computational resonators in order, none left
// behind; and the circuit, written as OpenQASM 3 and read back by the engine's own front end,
// ending in exactly the program's state on the bit-exact state vector, each logical qubit on
// the place it ends on. A circuit with moves passes both readings of a move (a plain swap, and
// a swap with phases ±π/4).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/compact_circuit.hpp"
#include "targets/native/device_map.hpp"
#include "targets/native/types.hpp"

namespace vop::targets {

NativeStatus check_native(const NativeCircuit& native, std::span<const CompactOp> ops, const DeviceMap& map);

// "rz(-φ) q[i];", "rx(θ) q[i];", "rz(φ) q[i];", each with a line feed.
std::string prx_text(std::uint64_t i, Dyadic theta, Dyadic phi);

// Coupling("re-reading the program: " and the text).
NativeCheckError reread_error(std::string_view text);

// The text the check reads back: the circuit on its touched places, moves read as `reading`
// says (0 a plain swap, 1 with the phases), then the residual rotations.
std::string check_text(const NativeCircuit& native, std::span<const std::uint16_t> touched, int reading);

}  // namespace vop::targets
