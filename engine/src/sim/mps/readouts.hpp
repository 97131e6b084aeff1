// What the mps run reads from a finished chain: samples, Pauli expectations and amplitudes.
// Each contracts the chain from site 0 to the last with vectors or small matrices, never the
// state vector, and none divides by the state's norm.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "sim/mps/chain_error.hpp"
#include "sim/mps/mps.hpp"

namespace vop::mps {

// One list of n values (0 or 1) per shot, byte q the value of qubit q. Moves the centre to
// site 0 first, adding that move's work.
std::vector<std::vector<std::uint8_t>> mps_sample(Mps& mps, std::uint64_t shots, std::uint64_t seed);

// Pauli factors: qubit and letter (I, X, Y, Z in either case).
using MpsFactor = std::pair<std::uint32_t, char32_t>;

// The real part of <psi|P|psi>, or a refusal naming the first factor at fault.
ValueOr<double, MpsError> mps_expectation(const Mps& mps, const std::vector<MpsFactor>& factors);

// <bits|psi>, byte q the value of qubit q.
ValueOr<Cd, MpsError> mps_amplitude(const Mps& mps, const std::vector<std::uint8_t>& bits);

}  // namespace vop::mps
