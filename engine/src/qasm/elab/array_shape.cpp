// An array value given a declared element type and dimensions: checked against the
// dimensions, a flat list read as rows, every innermost element converted.
#include <string>

#include "qasm/elab/context.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

// Handles one dimension per call: the list must match `dimensions.front()`, and each sub-array
// goes back through the same function with the remaining dimensions until the last one hands its
// elements to `qasm_coerce_value`. A flat list is cut into rows before the count is checked,
// because only then does the outer list have the length the first dimension asks for. Elements are
// moved out as they are read, and the first refusal at any depth ends the whole conversion.
QasmResult<ClassicalValue> qasm_shape_array(ElabContext& context, std::vector<ClassicalValue> elements,
                                            const ValueType& element_type,
                                            std::span<const std::uint64_t> dimensions, std::string_view name,
                                            const Span& span) {
    std::vector<ClassicalValue> shaped;
    shaped.reserve(elements.size());
    // With no dimensions the nesting is kept as given: sub-arrays of any depth or length are
    // walked and only their scalars converted.
    if (dimensions.empty()) {
        for (ClassicalValue& element : elements) {
            QasmResult<ClassicalValue> item =
                element.kind() == ValueKind::Array
                    ? qasm_shape_array(context, std::move(element.as_array()), element_type, dimensions, name, span)
                    : qasm_coerce_value(context, std::move(element), element_type, name, span);
            if (!item) return item;
            shaped.push_back(std::move(item).value());
        }
        return ClassicalValue::array(std::move(shaped));
    }
    if (dimensions.size() >= 2) {
        bool flat = true;
        for (const ClassicalValue& element : elements) flat = flat && element.kind() != ValueKind::Array;
        UInt128 total = 1;
        // Capped at 2^64, so the product with the next 64-bit dimension still fits 128 bits; a
        // capped total never equals a list's size.
        for (std::uint64_t d : dimensions) total = total * d > (UInt128(1) << 64) ? (UInt128(1) << 64) : total * d;
        // For {2, 2, 2} and eight scalars, total is 8 and row 4: two rows of four here, then the
        // recursive call with {2, 2} cuts each into pairs.
        const UInt128 row = total / (dimensions.front() == 0 ? 1 : dimensions.front());
        // Rows of no elements cannot be cut from a flat list.
        if (flat && row != 0 && total == elements.size()) {
            std::vector<ClassicalValue> rows;
            rows.reserve(dimensions.front());
            for (std::size_t start = 0; start < elements.size(); start += static_cast<std::size_t>(row)) {
                std::vector<ClassicalValue> cells;
                cells.reserve(static_cast<std::size_t>(row));
                for (std::size_t i = 0; i < row; ++i) cells.push_back(std::move(elements[start + i]));
                rows.push_back(ClassicalValue::array(std::move(cells)));
            }
            elements = std::move(rows);
        }
    }
    if (elements.size() != dimensions.front())
        return qasm_error(context, "Q110", span,
                          qasm_message({"`", name, "` holds ", std::to_string(dimensions.front()),
                                        " values in this dimension, given ", std::to_string(elements.size())}));
    const std::span<const std::uint64_t> inner = dimensions.subspan(1);
    for (ClassicalValue& element : elements) {
        if (!inner.empty()) {
            if (element.kind() != ValueKind::Array)
                return qasm_error(context, "Q110", span,
                                  qasm_message({"`", name, "` holds arrays here, not ", value_kind_word(element)}));
            QasmResult<ClassicalValue> item =
                qasm_shape_array(context, std::move(element.as_array()), element_type, inner, name, span);
            if (!item) return item;
            shaped.push_back(std::move(item).value());
        } else {
            // Recursing with the empty `inner` would reach the branch without dimensions, which
            // accepts further nesting.
            QasmResult<ClassicalValue> item = qasm_coerce_value(context, std::move(element), element_type, name, span);
            if (!item) return item;
            shaped.push_back(std::move(item).value());
        }
    }
    return ClassicalValue::array(std::move(shaped));
}

}  // namespace vop::qasm
