// The equivalence checks the passes answer by: a rewrite compared with what it replaced on the
// qubits the two touch, and the whole circuit before and after a pass put to the equivalence
// ladder.
#pragma once

#include <cstdint>
#include <span>

#include <nlohmann/json.hpp>

#include "qasm/library.hpp"

namespace vop {

// Whether a and b are the same operation up to a global phase on the qubits either touches (an
// empty b is the identity); what cannot be decided counts as different.
bool check_local_equivalence(std::span<const qasm::Op> a, std::span<const qasm::Op> b);

// {"verdict": the ladder's verdict, "how": its "how" when that is text, else "none"}.
nlohmann::ordered_json check_whole_circuit(std::uint32_t qubits, std::span<const qasm::Op> before,
                                           std::span<const qasm::Op> after);

}  // namespace vop
