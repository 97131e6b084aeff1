// Calls of the program's `def` subroutines, expanded in place at every call.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "qasm/elab/context.hpp"

namespace vop::qasm {

// One call: classical arguments bound by value, qubits and bit registers by reference,
// `mutable` arrays written back after the body. Gives nothing when the body returns no value,
// else the returned value or bits (named after the subroutine). `destination` is the bits the
// call's result is assigned to, which a `return measure q;` measures into directly.
QasmResult<std::optional<ExprResult>> qasm_inline_subroutine(ElabContext& context, std::string_view name,
                                                             std::span<const Expression> arguments,
                                                             const Span& span,
                                                             std::optional<RegisterList> destination = std::nullopt);

}  // namespace vop::qasm
