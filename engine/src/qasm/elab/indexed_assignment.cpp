// Assignment into part of a classical variable. Every selected bit takes the truth of the
// value; an array element, row or slice takes the value converted to its element type.
#include <string>

#include "qasm/elab/assignment.hpp"
#include "qasm/elab/message.hpp"

namespace vop::qasm {

namespace {

// Complex numbers, durations and arrays count as false here.
bool assigned_truth(const ClassicalValue& value) {
    // Kinds that cannot serve as a condition are named here, so a selected bit assigned one of
    // them is cleared instead of causing an error.
    switch (value.kind()) {
    case ValueKind::Complex:
    case ValueKind::Duration:
    case ValueKind::Array: return false;
    // A value whose truth cannot be told comes back empty and also clears the bits.
    default: return qasm_value_truth(value).value_or(false);
    }
}

// The written form decides, not the number of positions: `a[{2}]` selects one position but is
// still a slice, and so takes an array on the right.
bool indexed_assignment_is_set_or_range(const Expression& item) {
    return item.kind() == ExpressionKind::BracedList || item.kind() == ExpressionKind::Range;
}

Diagnostic nothing_to_set(const ElabContext& context, std::string_view name, const Span& span) {
    return qasm_error(context, "Q110", span, qasm_message({"`", name, "` has no elements to set"}));
}

// The type of one element of an array of `type`: the element type, or the rows below.
ValueType element_type_of(const ValueType& type) {
    // Sizes {2, 3, 4} give rows of sizes {3, 4}, while {5} gives the plain element type.
    // `type.element` must be set; qasm_assign_indexed checks that before it calls assign_array.
    if (type.sizes.size() <= 1) return *type.element;
    ValueType rows;
    rows.kind = ValueTypeKind::Array;
    rows.sizes.assign(type.sizes.begin() + 1, type.sizes.end());
    rows.element = Owned<ValueType>(*type.element);
    return rows;
}

// Handles one dimension per call and hands the remaining items back to qasm_assign_indexed. It
// works on its own `target` and returns it whole, so a failure partway through a slice returns a
// diagnostic and no half-changed array.
QasmResult<ClassicalValue> assign_array(ElabContext& context, ClassicalValue target, std::span<const Expression> items,
                                        ClassicalValue value, const ValueType& type, std::string_view name,
                                        const Span& span) {
    const std::size_t dimensions = std::max<std::size_t>(type.sizes.size(), 1);
    if (items.size() > dimensions) {
        return qasm_error(context, "Q110", span,
                          qasm_message({"`", name, "` has ", std::to_string(dimensions), " dimension(s)"}));
    }
    std::vector<ClassicalValue>& elements = target.as_array();
    // Just the first item is resolved here, against the elements this level really holds; `items`
    // must not be empty.
    auto positions = qasm_index_positions(context, name, elements.size(), items.first(1), span);
    if (!positions) return std::move(positions).take_diagnostic();
    const ValueType element_type = element_type_of(type);
    if (positions->size() != 1 || indexed_assignment_is_set_or_range(items.front())) {
        if (value.kind() != ValueKind::Array) {
            return qasm_error(context, "Q110", span, qasm_message({"a slice of `", name, "` is set from an array"}));
        }
        std::vector<ClassicalValue>& given = value.as_array();
        // A slice has to be the last item, and the counts must match exactly: nothing is repeated
        // or cut to fit.
        if (items.size() > 1 || given.size() != positions->size()) {
            return qasm_error(context, "Q110", span,
                              qasm_message({"a slice of ", std::to_string(positions->size()), " of `", name, "` set from ",
                                            std::to_string(given.size()), " values"}));
        }
        // Values pair with positions in the order selected, so `a[{3, 0}]` puts the first value in
        // element 3 and the second in element 0. If a position is repeated, the later value stays.
        for (std::size_t i = 0; i < given.size(); ++i) {
            auto converted = qasm_coerce_value(context, std::move(given[i]), element_type, name, span);
            if (!converted) return std::move(converted).take_diagnostic();
            elements[(*positions)[i]] = std::move(*converted);
        }
        return target;
    }
    // The element is moved out, changed and moved back through this reference, so `elements` must
    // not be resized in between.
    ClassicalValue& element = elements[positions->front()];
    if (items.size() > 1) {
        // With sizes {2, 3} and items `[1][2]`, this call picks row 1 and the nested call gets
        // `[2]` with a row type of size 3.
        auto nested = qasm_assign_indexed(context, std::move(element), items.subspan(1), std::move(value), element_type,
                                          name, span);
        if (!nested) return nested;
        element = std::move(*nested);
        return target;
    }
    auto converted = qasm_coerce_value(context, std::move(value), element_type, name, span);
    if (!converted) return converted;
    element = std::move(*converted);
    return target;
}

}  // namespace

Binding* qasm_assignment_binding(ElabContext& context, std::string_view name) { return scope_lookup_mut(context, name); }

QasmResult<ClassicalValue> qasm_assign_indexed(ElabContext& context, ClassicalValue target,
                                               std::span<const Expression> items, ClassicalValue value,
                                               const ValueType& type, std::string_view name, const Span& span) {
    const bool integer_type = type.kind == ValueTypeKind::Int || type.kind == ValueTypeKind::Uint;
    // Both the value held and the declared type must be integral; an integer held under another
    // type falls through to the error at the end.
    if (target.kind() == ValueKind::Integer && integer_type) {
        auto positions = qasm_index_positions(context, name, 64, items, span);
        if (!positions) return std::move(positions).take_diagnostic();
        // Unsigned arithmetic keeps the two's complement pattern and makes the masks well defined
        // for negative values: clearing bit 0 of -1 gives -2.
        auto word = static_cast<UInt128>(target.as_integer());
        const bool set = assigned_truth(value);
        // Starting from 8, a true value assigned to bits 0 and 1 gives 11.
        for (const std::uint64_t p : *positions) {
            const UInt128 mask = UInt128(1) << p;
            word = set ? (word | mask) : (word & ~mask);
        }
        // Positions run up to 63 whatever the declared width, so the result goes through the
        // conversion to the declared type again.
        return qasm_coerce_value(context, ClassicalValue::integer(static_cast<Int128>(word)), type, name, span);
    }
    if (target.kind() == ValueKind::Bits) {
        std::vector<std::uint8_t> bits = target.as_bits();
        auto positions = qasm_index_positions(context, name, bits.size(), items, span);
        if (!positions) return std::move(positions).take_diagnostic();
        const std::uint8_t set = assigned_truth(value) ? 1 : 0;
        for (const std::uint64_t p : *positions) bits[p] = set;
        return ClassicalValue::bits(std::move(bits));
    }
    // The check on `type.element` guards the dereference in element_type_of.
    if (target.kind() == ValueKind::Array && type.kind == ValueTypeKind::Array && type.element) {
        return assign_array(context, std::move(target), items, std::move(value), type, name, span);
    }
    return nothing_to_set(context, name, span);
}

}  // namespace vop::qasm
