// A proof that two programs are the same unitary at any width, without simulating them: the
// first program's gates followed by the inverse of the second's rewrite to nothing under the
// checked local rules. It gives a proof or nothing; it never claims a difference.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/stop.hpp"
#include "equiv/ladder/outcome.hpp"
#include "qasm/elab/program.hpp"

namespace vop::equiv {

// Most gates the two lists hold together.
inline constexpr std::uint64_t proof_max_gates = 8192;

// "equivalent" by "rewrites" with its "steps", or nothing: a dynamic program, unequal widths or
// measurement maps, more than 8192 gates, gates left over, or a rewrite that was not exact (one
// the local check's floor let through with a small angle).
// Nothing, too, once `stop_asked` holds (read as the rewrites scan the list).
std::optional<Json> prove_by_rewrites(const qasm::Program& first, const qasm::Program& second,
                                      const StopAsked& stop_asked = {});

// The inverses of the gates, last gate first.
std::vector<qasm::Op> inverse_ops(const std::vector<qasm::Op>& ops);

// Bit to qubit from the final measurements, a later pair for a bit replacing an earlier one.
std::vector<std::pair<std::uint32_t, std::uint32_t>> measurement_map(const qasm::Program& program);

}  // namespace vop::equiv
