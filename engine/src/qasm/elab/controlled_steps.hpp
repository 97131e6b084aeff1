// The elaborator's writing of one body step that carries controls: `negctrl` controls turned
// into `ctrl` ones by X gates around it, the step written in standard gates (or held whole when
// the program is read for a method that applies controlled gates), every gate through
// `qasm_emit_gate`, and a record of the controlled one-qubit gate kept beside its ops.
#pragma once

#include "qasm/elab/context.hpp"
#include "qasm/library.hpp"

namespace vop::qasm {

// `step.controls` is not empty; a barrier under controls is left to the caller.
QasmStatus emit_controlled_step(ElabContext& context, const BodyStep& step, const Span& span);

}  // namespace vop::qasm
