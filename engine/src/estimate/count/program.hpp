// The logical counts of an OpenQASM program: every gate written as the model prices it (gates
// under several controls through ancilla ladders), each distinct rotation angle synthesised once
// as a Clifford+T word within its share of the failure budget, then the list walked twice: once
// to count, once to layer the non-Clifford gates and measure the depth.
#pragma once

#include <cstdint>
#include <string_view>

#include "estimate/count/outcome.hpp"
#include "qasm/elab/program.hpp"

namespace vop::estimate {

// The most distinct rotation angles one estimate synthesises.
inline constexpr std::uint64_t max_distinct_angles = 4096;
// The most per-angle entries the outcome lists.
inline constexpr std::size_t listed_angles = 64;

// The counts of the program text under the failure budget, or the first refusal: the reader's
// message, the lowering's diagnostic, a jump back (QE02), too many angles (QE03), a budget too
// small or an angle that does not synthesise (QE04), then check_counts'.
Result<CountOutcome> count_program(std::string_view text, double budget);

// The same for a program already read from `text` (which the digest covers).
Result<CountOutcome> count_read_program(qasm::Program program, std::string_view text, double budget);

}  // namespace vop::estimate
