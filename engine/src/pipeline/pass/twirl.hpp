// The twirl pass: each cx, cz and swap framed by a seeded random Pauli before it and that
// Pauli's image through the gate after it, so the circuit is unchanged while a gate's noise
// averages into Pauli noise over many seeds. Each distinct (kind, draw) frame is checked once;
// a failed check gives the input back, "rejected".
#pragma once

#include <cstdint>
#include <span>

#include "pipeline/pass/compile_pass.hpp"

namespace vop {

inline constexpr std::uint64_t twirl_seed_mask = 0x74171d00f00d5eedull;

PassOutput twirl_pass(std::span<const qasm::Op> ops, std::uint32_t qubits, std::uint64_t seed);

}  // namespace vop
