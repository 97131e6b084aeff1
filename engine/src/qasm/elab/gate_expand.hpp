// One gate call expanded by name into body steps on its target qubits: `gphase`, a program's
// own definition (compared with the built-in gate when it reuses a library name), a standard
// gate, or one of the further library names. Definitions nest at most 32 deep (Q209).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "qasm/elab/context.hpp"
#include "qasm/library.hpp"

namespace vop::qasm {

// `depth` is 0 for a call among the program's statements and one more for each definition
// being inlined around the call. The targets are the call's qubits without added controls.
QasmResult<std::vector<BodyStep>> qasm_inline_gate_definition(ElabContext& context, std::string_view name,
                                                              std::span<const double> params,
                                                              std::span<const std::uint32_t> targets,
                                                              const Span& span, std::uint32_t depth);

// A definition's body at one call: parameters bound as float constants and qubit names as
// one-qubit registers in a scope of its own, seen with the global names only (Q104 when the
// call's counts differ from the definition's).
QasmResult<std::vector<BodyStep>> qasm_inline_gate_body(ElabContext& context, const GateDefinition& definition,
                                                        std::string_view name, std::span<const double> params,
                                                        std::span<const std::uint32_t> targets, const Span& span,
                                                        std::uint32_t depth);

}  // namespace vop::qasm
