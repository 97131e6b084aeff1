// Casts `type(operand)` on reading.
#include <string>

#include "qasm/elab/context.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

QasmResult<ExprResult> qasm_eval_cast(ElabContext& context, const ClassicalType& type, const Expression& operand,
                                      const Span& span) {
    (void)type;
    (void)operand;
    return qasm_error(context, "Q123", span, "casts are not read yet");
}

}  // namespace vop::qasm
