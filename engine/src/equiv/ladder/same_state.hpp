// Whether two programs started from |0...0> end in the same state up to a global phase: the
// weaker question of a "prepares" task. Measurements are not compared; at most 22 qubits.
// "equivalent" within the rounding of doubles (the distance of the two states once their phase
// is aligned), "approximately equivalent" past it while the overlap floor holds.
#pragma once

#include "core/stop.hpp"
#include "equiv/ladder/outcome.hpp"
#include "qasm/elab/program.hpp"

namespace vop::equiv {

// `stop_asked` is read as each gate is applied: once it holds, the outcome is "unchecked" with
// the reason "cancelled".
Json check_same_state(const qasm::Program& first, const qasm::Program& second, const StopAsked& stop_asked = {});

}  // namespace vop::equiv
