// Derivative rows of gate arguments: while an elaboration follows the derivatives of some of
// the program's inputs, each gate parameter carries the partial derivatives of its argument
// with respect to them (one double per followed input, in their order), found by
// differentiating the argument expression in forward mode. Only arithmetic, a fixed set of
// functions and lossless casts are differentiated; anything else that depends on a followed
// input is refused (Q129) naming the construct.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qasm/elab/context.hpp"

namespace vop::qasm {

using DerivativeRow = std::vector<double>;

// Every node of the tree, the node before its children, depth first (a cast's designator and
// the statements of `durationof` are not visited).
void expr_walk(const Expression& expression, const std::function<void(const Expression&)>& visit);

// Whether some name of the expression has a row.
bool names_parameter(const ElabContext& context, const Expression& expression);

// Whether the expression calls one of the program's subroutines.
bool calls_subroutine(const ElabContext& context, const Expression& expression);

// A name's row: the unit row of a followed input read from the global scope, or the row the
// call of the gate being inlined gave the parameter of that name (when it is not all zeros);
// nothing otherwise, and always nothing while no input is followed.
std::optional<DerivativeRow> qasm_name_row(const ElabContext& context, std::string_view name);

// The row of one argument expression.
QasmResult<DerivativeRow> qasm_derivative_row(ElabContext& context, const Expression& expression);

// A call's arguments as parameters, with one row each while inputs are followed: an argument
// that passes a parameter through a subroutine is refused before any value is computed.
struct GateArguments {
    std::vector<double> params;
    std::optional<DerivativeRows> rows;
};
QasmResult<GateArguments> qasm_gate_arguments_with_rows(ElabContext& context, std::span<const Expression> arguments);

// Q129 for a followed name read outside a gate's arguments.
Diagnostic followed_name_read_elsewhere(const ElabContext& context, std::string_view name, const Span& span);

}  // namespace vop::qasm
