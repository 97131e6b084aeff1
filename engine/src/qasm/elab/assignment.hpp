// Assignment into part of a classical variable: bits of an integer or of a bits value,
// elements, rows and slices of arrays.
#pragma once

#include <span>
#include <string_view>

#include "qasm/elab/context.hpp"

namespace vop::qasm {

// The binding an assignment to `name` writes: what `scope_lookup` sees, or null.
Binding* qasm_assignment_binding(ElabContext& context, std::string_view name);

// The variable's new whole value after `target[items] = value`; `type` is its declared type,
// `name` names it in messages and `span` places every refusal.
QasmResult<ClassicalValue> qasm_assign_indexed(ElabContext& context, ClassicalValue target,
                                               std::span<const Expression> items, ClassicalValue value,
                                               const ValueType& type, std::string_view name, const Span& span);

}  // namespace vop::qasm
