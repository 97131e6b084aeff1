// A detector circuit straight from its text: the circuit, or the error, that reading the text's
// tree (read_detector_circuit) and building it (build_detector_circuit) give, with no tree made of
// the text's top level. Each top-level instruction is read into one instruction whose lists are
// reused line after line and built at once; a REPEAT block is read whole, with its body's tree,
// and built as a block. The lists are sized once from the lines' text before the first is built.
// Any error is found again by the two steps, so its text and line are theirs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/detector/circuit_text.hpp"

namespace vop::detector {

// The instruction or REPEAT block (with its body's tree) that starts at lines[position], which
// is no '}', read as read_circuit_block reads its entries, into `out` with the room of its lists
// reused; `position` moves past it (past the block's '}').
std::optional<CircuitError> read_circuit_entry(const std::vector<CircuitLine>& lines, std::size_t& position,
                                              std::uint32_t depth, CircuitInstruction& out);

// Refused past `job_bytes` as build_detector_circuit refuses.
CircuitResult<DetectorCircuit> read_and_build_detector_circuit(std::string_view text,
                                                               std::uint64_t job_bytes = ~std::uint64_t{0});

}  // namespace vop::detector
