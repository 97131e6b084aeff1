// The built-in functions of OpenQASM on reading.
#include <string>

#include "qasm/elab/context.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

bool qasm_is_builtin_function(std::string_view name) {
    (void)name;
    return false;
}

QasmResult<ExprResult> qasm_eval_builtin(ElabContext& context, std::string_view name,
                                         std::span<const Expression> arguments, const Expression& call) {
    (void)arguments;
    return qasm_error(context, "Q102", call.span, qasm_message({"unknown function ", name}));
}

}  // namespace vop::qasm
