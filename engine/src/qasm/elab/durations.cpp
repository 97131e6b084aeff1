// Arithmetic on durations: nanoseconds and `dt` kept apart, stretches kept as text.
#include <string>

#include "qasm/elab/context.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

QasmResult<ClassicalValue> qasm_duration_binary_op(ElabContext& context, std::string_view op,
                                                   const ClassicalValue& left, const ClassicalValue& right,
                                                   const Span& span) {
    return qasm_error(context, "Q406", span,
                      qasm_message({"`", op, "` on ", value_kind_word(left), " and ", value_kind_word(right)}));
}

}  // namespace vop::qasm
