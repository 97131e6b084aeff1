// Memory experiments on the rotated surface code written as detector-circuit text: a logical
// qubit prepared in the Z basis, its stabilisers measured for a number of rounds under uniform
// circuit noise p, the data read out at the end. The same arguments always give the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.hpp"

namespace vop::detector {

// Refused with "distance ≥ 2 and at least one round" below distance 2 or without rounds.
Result<std::string> memory_circuit_text(std::uint32_t distance, std::uint32_t rounds, double p);

}  // namespace vop::detector
