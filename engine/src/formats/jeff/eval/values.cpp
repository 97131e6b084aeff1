// Values, frames, locations and the budgets every operation reader charges.
#include "formats/jeff/eval/value.hpp"

namespace vop::jeff {

namespace {

std::string eval_values_number(std::uint64_t n) { return std::to_string(n); }

// Decides whether a value may be stored under an id's declared type. Integers must match in kind
// and in bit width, while register and array lengths and float precision play no part. NotKnown
// fits whatever is declared, so it can be stored and is refused only when jeff_take_value reads
// it. Moved fits nothing, so a spent marker cannot be defined as a value.
bool fits_type(const JeffValue& value, const JeffType& type) {
    return std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, JeffValue::Qubit>) return type.kind == JeffTypeKind::Qubit;
            else if constexpr (std::is_same_v<T, JeffValue::Qureg>) return type.kind == JeffTypeKind::Qureg;
            else if constexpr (std::is_same_v<T, JeffValue::Int>) return type.kind == JeffTypeKind::Int && v.width == type.width;
            else if constexpr (std::is_same_v<T, JeffValue::IntArray>) return type.kind == JeffTypeKind::IntArray && v.width == type.width;
            else if constexpr (std::is_same_v<T, JeffValue::Float>) return type.kind == JeffTypeKind::Float;
            else if constexpr (std::is_same_v<T, JeffValue::FloatArray>) return type.kind == JeffTypeKind::FloatArray;
            else if constexpr (std::is_same_v<T, JeffValue::NotKnown>) return true;
            else return false;
        },
        value.v);
}

}  // namespace

bool jeff_values_equal(const JeffValue& a, const JeffValue& b) {
    // The alternatives must match before the visit, because std::get<T> on b throws when b holds
    // another one.
    if (a.v.index() != b.v.index()) return false;
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b.v);
            if constexpr (std::is_same_v<T, JeffValue::Qubit>) return x.index == y.index;
            else if constexpr (std::is_same_v<T, JeffValue::Qureg>) return x.slots == y.slots;
            else if constexpr (std::is_same_v<T, JeffValue::Int>) return x.width == y.width && x.element == y.element;
            else if constexpr (std::is_same_v<T, JeffValue::IntArray>) return x.width == y.width && x.elements == y.elements;
            else if constexpr (std::is_same_v<T, JeffValue::Float>) return x.value == y.value;
            else if constexpr (std::is_same_v<T, JeffValue::FloatArray>) return x.values == y.values;
            else if constexpr (std::is_same_v<T, JeffValue::Moved>) return true;
            else return x.reason == y.reason;
        },
        a.v);
}

std::uint64_t jeff_value_weight(const JeffValue& value) {
    // The added 1 makes an empty register or array weigh 1 rather than nothing.
    if (const auto* r = std::get_if<JeffValue::Qureg>(&value.v)) return r->slots.size() + 1;
    if (const auto* a = std::get_if<JeffValue::IntArray>(&value.v)) return a->elements.size() + 1;
    if (const auto* f = std::get_if<JeffValue::FloatArray>(&value.v)) return f->values.size() + 1;
    return 1;
}

std::string jeff_function_name(const JeffModuleRecord& module, std::uint16_t index) {
    // Messages about bad modules come through here, so both indices are tested rather than
    // assumed. The function index has to be tested first, since the name index is read from that
    // function's record.
    if (index < module.functions.size() && module.functions[index].name < module.strings.size()) {
        return module.strings[module.functions[index].name];
    }
    return "#" + eval_values_number(index);
}

// The index must already lie inside module.functions, since it is used unchecked. The frame keeps
// a pointer to the type list inside the module, so the module must outlive it and its function
// list must not be resized meanwhile. Slots start empty, which jeff_take_value reports as used
// before definition.
JeffFrame jeff_new_frame(const JeffModuleRecord& module, std::uint16_t function) {
    JeffFrame frame;
    frame.types = &module.functions[function].types;
    frame.slots.resize(frame.types->size());
    frame.function = function;
    return frame;
}

std::string JeffWhere::text() const {
    // This kind returns before the module pointer is dereferenced, so it works with module left
    // null; the other kinds need it set.
    if (kind == Kind::EntryValues) return "the entry point's values";
    const std::string head = "in function `" + jeff_function_name(*module, function) + "`, ";
    switch (kind) {
        case Kind::Operation: return head + "operation " + eval_values_number(operation);
        case Kind::Source: return head + "a region's source";
        case Kind::Targets: return head + "a region's targets";
        case Kind::Arguments: return head + "the entry point's arguments";
        case Kind::EntryValues: break;
    }
    return head;
}

Diagnostic jeff_refusal(std::string message, std::string_view code) {
    return Diagnostic{std::move(message), std::nullopt, code};
}

Diagnostic jeff_refusal_at(const JeffWhere& where, const std::string& message, std::string_view code) {
    return jeff_refusal(where.text() + ": " + message, code);
}

// Reads an id under the rule that quantum values are used once: a qubit or register is moved out
// and leaves Moved behind, while a classical value is copied and can be read again. Copying an
// array is cheap because SharedSlots shares its payload. Code Q713 marks a module that breaks the
// rules of ids, Q714 a value that cannot be known on reading.
JeffResult<JeffValue> jeff_take_value(JeffFrame& frame, std::uint32_t id, const JeffWhere& where) {
    if (id >= frame.slots.size()) {
        return jeff_refusal_at(where, "value " + eval_values_number(id) + " is outside the function's " + eval_values_number(frame.slots.size()) +
                                          " values", "Q713");
    }
    auto& slot = frame.slots[id];
    if (!slot) return jeff_refusal_at(where, "value " + eval_values_number(id) + " is used before it is defined", "Q713");
    JeffValue& value = *slot;
    if (std::holds_alternative<JeffValue::Moved>(value.v)) {
        return jeff_refusal_at(where, "value " + eval_values_number(id) + " (a qubit or register) is used a second time", "Q713");
    }
    if (const auto* unknown = std::get_if<JeffValue::NotKnown>(&value.v)) {
        return jeff_refusal_at(where, "value " + eval_values_number(id) + " is not known on reading: " + unknown->reason, "Q714");
    }
    if (std::holds_alternative<JeffValue::Qubit>(value.v) || std::holds_alternative<JeffValue::Qureg>(value.v)) {
        JeffValue taken = std::move(value);
        // Moving out of a variant does not change which alternative it holds, so the marker is
        // written explicitly. Without it a second use would find a qubit with the same index, or
        // an emptied register, instead of being refused.
        value = JeffValue{JeffValue::Moved{}};
        return taken;
    }
    return value;
}

// Stores an operation's result after checking the id and the declared type. Whatever the slot held
// before, Moved included, is replaced without complaint, so an id can be defined again.
JeffStatus jeff_define_value(JeffFrame& frame, std::uint32_t id, JeffValue value, const JeffWhere& where) {
    if (id >= frame.types->size()) {
        return jeff_refusal_at(where, "value " + eval_values_number(id) + " is outside the function's " +
                                          eval_values_number(frame.types->size()) + " values", "Q713");
    }
    const JeffType& type = (*frame.types)[id];
    if (!fits_type(value, type)) {
        return jeff_refusal_at(where, "value " + eval_values_number(id) + " is declared " + jeff_type_text(type) +
                                          ", and the operation gives it something else", "Q713");
    }
    frame.slots[id] = std::move(value);
    return {};
}

JeffResult<std::uint64_t> jeff_known_integer(const JeffValue* value, const JeffWhere& where, const std::string& what) {
    // A null pointer and a value of another kind give the same refusal. The result is the raw
    // 64-bit pattern, with no sign extension from the declared width.
    const auto* i = value ? value->as_int() : nullptr;
    if (!i) return jeff_refusal_at(where, what + " is not an integer", "Q713");
    if (i->element.measured()) return jeff_refusal_at(where, what + " depends on a measurement", "Q714");
    return i->element.value;
}

JeffStatus jeff_charge_operation(JeffReadContext& context, const JeffWhere& where) {
    ++context.operations;
    // The count is raised first, so operation 4194304 still passes and the next one is refused.
    if (context.operations > jeff_operation_limit) {
        return jeff_refusal_at(where, "the module runs to more than the " + eval_values_number(jeff_operation_limit) +
                                          " operations the reader runs", "Q312");
    }
    return {};
}

JeffStatus jeff_charge_size(JeffReadContext& context, std::uint64_t weight, const JeffWhere& where) {
    // The sum saturates instead of wrapping. With size 10 and weight 2^64 - 5, a plain addition
    // would give 5 and slip under the limit; here the size becomes the largest 64-bit number and
    // is refused. Nothing is given back here when a value dies, so this is a running total, not
    // what is held at once.
    context.size = weight > ~std::uint64_t{0} - context.size ? ~std::uint64_t{0} : context.size + weight;
    if (context.size > jeff_size_limit) {
        return jeff_refusal_at(where, "the module makes more registers, arrays, values and conditions than the reader holds (" +
                                          eval_values_number(jeff_size_limit) + " in all)", "Q714");
    }
    return {};
}

JeffResult<JeffValue> jeff_alloc_register(JeffReadContext& context, std::uint64_t count, const JeffWhere& where) {
    // Comparing with what is left avoids overflow in count + qubits, and relies on context.qubits
    // not exceeding the limit. With 65530 qubits in use, 6 are left: a count of 6 passes and 7 is
    // refused.
    if (count > jeff_qubit_limit - context.qubits) {
        return jeff_refusal_at(where, "a register of " + eval_values_number(count) + " qubits, beside " + eval_values_number(context.qubits) +
                                          " already, is more than the reader takes (" + eval_values_number(jeff_qubit_limit) + ")",
                               "Q111");
    }
    // The charge comes before the loop, so a refused register builds no slots and takes no qubit
    // numbers.
    if (auto charged = jeff_charge_size(context, count, where); !charged) return std::move(charged).take_diagnostic();
    JeffValue::Qureg reg;
    // The new qubits are numbered from the current count, which must therefore grow only after the
    // loop. With 3 in use and a count of 2, the slots get 3 and 4 and the counter becomes 5. The
    // limit test above keeps the casts lossless.
    for (std::uint64_t i = 0; i < count; ++i) reg.slots.push_back(QubitSlot{true, context.qubits + static_cast<std::uint32_t>(i)});
    context.qubits += static_cast<std::uint32_t>(count);
    return JeffValue{std::move(reg)};
}

Diagnostic jeff_entry_not_defined() { return jeff_refusal("the entry point is declared and not defined", "Q706"); }

}  // namespace vop::jeff
