// The repair rule for angles the bit-exact method refuses: each refused angle rounded to the
// nearest multiple of 2π/2^K for the K the person chose, written back as an exact expression in
// `tau` with its rounding stated in a comment on its line, and the result read again as proof.
#pragma once

#include <cstdint>
#include <string_view>

#include "equiv/repair/rules.hpp"
#include "qasm/elab/program.hpp"

namespace vop::equiv {

// Whether the bit-exact method refuses this one gate on `qubit_count` qubits.
bool op_refused_by_bit_exact(std::uint32_t qubit_count, const qasm::Op& op);

// NotApplicable when the text does not read, is too wide or dynamic for the bit-exact method,
// or has no refused angle; Advice when no bits were chosen or a line is not the simple shape
// that can be rewritten safely; otherwise the whole rewritten text.
RuleOutcome round_refused_angles(std::string_view text, bool bits_given, std::uint32_t bits);

}  // namespace vop::equiv
