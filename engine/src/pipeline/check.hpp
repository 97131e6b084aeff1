// The engine's check of a compile pass registered from outside: the pass runs only on circuits
// in the gate set it takes, its gates must be well formed, read back as OpenQASM and lie in the
// gate set it declares it gives, and the circuit after it is compared with the circuit before,
// densely against its declared bound or else by the equivalence ladder. A check that does not
// hold hands back the circuit the pass was given, so the compile goes on as if it had not run.
#pragma once

#include <span>

#include "pipeline/pass/compile_pass.hpp"

namespace vop {

// Whether every gate lies in the set: "any" admits all; "basis" h x y z s sdg t tdg rz cx cz
// swap; "clifford_t" the same without rz, or an rz on the π/4 grid.
bool basis_admits(PassBasis basis, std::span<const qasm::Op> ops);

// Runs the pass under the engine's check. It fails only for the pass's own failure and for
// gates that are malformed or do not read back; its answer carries no rotation figures.
PassOutput check_pass(const CompilePass& pass, const PassArgs& args);

}  // namespace vop
