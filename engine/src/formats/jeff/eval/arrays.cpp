// Integer and float arrays on reading, each at most 65,536 elements and charged to the size
// budget when made; and the join of the two sides of a branch on a measured bit.
#include <cmath>

#include "formats/jeff/eval/int_arith.hpp"
#include "formats/jeff/eval/value.hpp"

namespace vop::jeff {

namespace {

std::string number(std::uint64_t n) { return std::to_string(n); }

// The element width comes from the type of the first output. With no output, an output number
// outside the type table, or a type that is not an integer or integer array, it falls back to 64.
std::uint8_t made_width(const std::vector<JeffType>& types, const std::vector<std::uint32_t>& outputs) {
    if (outputs.empty() || outputs[0] >= types.size()) return 64;
    const JeffType& type = types[outputs[0]];
    return type.kind == JeffTypeKind::Int || type.kind == JeffTypeKind::IntArray ? type.width : 64;
}

// The index is the second input in both get and set. Valid values run from 0 to length - 1: for an
// array of 3, index 3 is refused with Q107, and an empty array refuses every known index.
JeffResult<std::uint64_t> index_in(const std::vector<JeffValue>& inputs, std::uint64_t length, const JeffWhere& where) {
    auto index = jeff_known_integer(inputs.size() > 1 ? &inputs[1] : nullptr, where, "an index");
    if (!index) return std::move(index).take_diagnostic();
    if (*index >= length) {
        return jeff_refusal_at(where, "index " + number(*index) + " of an array of " + number(length), "Q107");
    }
    return *index;
}

// Kinds of the two array readers that share their meaning.
struct ArrayKinds {
    std::uint16_t zeros, get, set, length, make, last;
};
// Kinds below zeros are the constant arrays, 0 to 4 for integers and 0 to 1 for floats. The shared
// operations therefore sit three numbers lower for floats: get is 6 here and 3 there.
constexpr ArrayKinds int_kinds{5, 6, 7, 8, 9, 9};
constexpr ArrayKinds float_kinds{2, 3, 4, 5, 6, 6};

}  // namespace

// The limit is tested before the budget is charged, so an array that is too long is refused with
// Q714 whatever budget is left. A count equal to the limit still passes.
JeffStatus jeff_check_array_size(JeffReadContext& context, std::uint64_t count, const JeffWhere& where) {
    if (count > jeff_array_limit) {
        return jeff_refusal_at(where, "an array of " + number(count) + " elements, more than the reader holds (" +
                                          number(jeff_array_limit) + ")", "Q714");
    }
    return jeff_charge_size(context, count, where);
}

// Carries out one operation on known array contents, chosen by its kind number. The width
// parameter matters only for zeros: constants and make take theirs from the output type, while get
// and set keep the width of the array they are given.
JeffResult<JeffValue> read_jeff_int_array_op(JeffReadContext& context, std::uint16_t kind,
                                             const std::vector<std::uint64_t>& constants, std::uint8_t width,
                                             const std::vector<JeffType>& types,
                                             const std::vector<std::uint32_t>& outputs, std::vector<JeffValue> inputs,
                                             const JeffWhere& where) {
    const ArrayKinds& k = int_kinds;
    if (kind <= 4) {
        if (auto checked = jeff_check_array_size(context, constants.size(), where); !checked) return std::move(checked).take_diagnostic();
        const std::uint8_t e = made_width(types, outputs);
        JeffValue::IntArray array{{}, e};
        // The constants arrive as 64-bit words whatever their element type, so each passes through
        // jeff_mask with the element width.
        for (const std::uint64_t c : constants) array.elements.push_back(IntElement{jeff_mask(c, e), nullptr});
        return JeffValue{std::move(array)};
    }
    if (kind == k.zeros) {
        auto length = jeff_known_integer(inputs.empty() ? nullptr : &inputs[0], where, "an array's length");
        if (!length) return std::move(length).take_diagnostic();
        // This has to come before SharedSlots is built, since the length is a value from the
        // program being read and would otherwise set how much is allocated.
        if (auto checked = jeff_check_array_size(context, *length, where); !checked) return std::move(checked).take_diagnostic();
        return JeffValue{JeffValue::IntArray{SharedSlots<IntElement>(*length, IntElement{}), width}};
    }
    // Null when there is no first input or it is not an integer array, so each operation below
    // tests it before use. It points into inputs[0].
    const auto* array = inputs.empty() ? nullptr : std::get_if<JeffValue::IntArray>(&inputs[0].v);
    if (kind == k.get) {
        if (inputs.size() < 2 || !array) return jeff_refusal_at(where, "getIndex takes an array and an index", "Q713");
        auto index = index_in(inputs, array->elements.size(), where);
        if (!index) return std::move(index).take_diagnostic();
        return JeffValue{JeffValue::Int{array->elements[*index], array->width}};
    }
    if (kind == k.set) {
        // Asking for three inputs here also guarantees that the index in inputs[1] is present.
        const auto* value = inputs.size() >= 3 ? inputs[2].as_int() : nullptr;
        if (!array || !value) return jeff_refusal_at(where, "setIndex takes an array, an index and a value", "Q713");
        auto index = index_in(inputs, array->elements.size(), where);
        if (!index) return std::move(index).take_diagnostic();
        // A set is charged as a whole new array although one element changes: three sets on an
        // array of 1,000 elements charge 3,000.
        if (auto checked = jeff_check_array_size(context, array->elements.size(), where); !checked) {
            return std::move(checked).take_diagnostic();
        }
        // The array is moved out of inputs[0] only after the last check that reads it, so array
        // must not be used from here on. The value pointer stays good because it points into
        // inputs[2].
        JeffValue::IntArray copy = std::move(*std::get_if<JeffValue::IntArray>(&inputs[0].v));
        copy.elements.set(*index, value->element);
        return JeffValue{std::move(copy)};
    }
    if (kind == k.length) {
        if (!array) return jeff_refusal_at(where, "length of something that is not an array", "Q713");
        // A length is a 32-bit integer whatever the width of the elements.
        return JeffValue::constant(array->elements.size(), 32);
    }
    if (kind == k.make) {
        if (auto checked = jeff_check_array_size(context, inputs.size(), where); !checked) return std::move(checked).take_diagnostic();
        JeffValue::IntArray made{{}, made_width(types, outputs)};
        for (const JeffValue& input : inputs) {
            const auto* i = input.as_int();
            // One input that is not an integer refuses the whole array.
            if (!i) return jeff_refusal_at(where, "an array of integers is made of integers", "Q713");
            made.elements.push_back(i->element);
        }
        return JeffValue{std::move(made)};
    }
    // Kinds 0 to 9 have all returned by now, so only 10 and above get here.
    return jeff_refusal_at(where, "an integer-array operation of kind " + number(kind) + ", which the schema does not have", "Q700");
}

// Follows the same steps as the integer reader with the numbers of float_kinds, but a float array
// has no width to carry.
JeffResult<JeffValue> read_jeff_float_array_op(JeffReadContext& context, std::uint16_t kind,
                                               const std::vector<double>& constants, std::vector<JeffValue> inputs,
                                               const JeffWhere& where) {
    const ArrayKinds& k = float_kinds;
    if (kind <= 1) {
        if (auto checked = jeff_check_array_size(context, constants.size(), where); !checked) return std::move(checked).take_diagnostic();
        return JeffValue{JeffValue::FloatArray{SharedSlots<double>(constants)}};
    }
    if (kind == k.zeros) {
        auto length = jeff_known_integer(inputs.empty() ? nullptr : &inputs[0], where, "an array's length");
        if (!length) return std::move(length).take_diagnostic();
        if (auto checked = jeff_check_array_size(context, *length, where); !checked) return std::move(checked).take_diagnostic();
        return JeffValue{JeffValue::FloatArray{SharedSlots<double>(*length, 0.0)}};
    }
    const auto* array = inputs.empty() ? nullptr : std::get_if<JeffValue::FloatArray>(&inputs[0].v);
    if (kind == k.get) {
        if (inputs.size() < 2 || !array) return jeff_refusal_at(where, "getIndex takes an array and an index", "Q713");
        auto index = index_in(inputs, array->values.size(), where);
        if (!index) return std::move(index).take_diagnostic();
        return JeffValue{JeffValue::Float{array->values[*index]}};
    }
    if (kind == k.set) {
        const auto* value = inputs.size() >= 3 ? std::get_if<JeffValue::Float>(&inputs[2].v) : nullptr;
        if (!array || !value) return jeff_refusal_at(where, "setIndex takes an array, an index and a float", "Q713");
        auto index = index_in(inputs, array->values.size(), where);
        if (!index) return std::move(index).take_diagnostic();
        if (auto checked = jeff_check_array_size(context, array->values.size(), where); !checked) {
            return std::move(checked).take_diagnostic();
        }
        // The float is copied out before the array is moved, so the write below no longer depends
        // on inputs.
        const double element = value->value;
        JeffValue::FloatArray copy = std::move(*std::get_if<JeffValue::FloatArray>(&inputs[0].v));
        copy.values.set(*index, element);
        return JeffValue{std::move(copy)};
    }
    if (kind == k.length) {
        if (!array) return jeff_refusal_at(where, "length of something that is not an array", "Q713");
        return JeffValue::constant(array->values.size(), 32);
    }
    if (kind == k.make) {
        if (auto checked = jeff_check_array_size(context, inputs.size(), where); !checked) return std::move(checked).take_diagnostic();
        JeffValue::FloatArray made;
        for (const JeffValue& input : inputs) {
            const auto* f = std::get_if<JeffValue::Float>(&input.v);
            if (!f) return jeff_refusal_at(where, "a float is expected", "Q713");
            // A single NaN or infinity among the inputs refuses the whole array.
            if (!std::isfinite(f->value)) return jeff_refusal_at(where, "an angle that is not finite", "Q714");
            made.values.push_back(f->value);
        }
        return JeffValue{std::move(made)};
    }
    // Kinds 0 to 6 have all returned by now, so only 7 and above get here.
    return jeff_refusal_at(where, "a float-array operation of kind " + number(kind) + ", which the schema does not have", "Q700");
}

namespace {

constexpr const char* differs = "it differs between the two sides of a branch on a measurement";

// Joins one bit as (c && a) || (!c && b), so a counts when c holds and b when it does not. Where
// the bits' conditions are the constants true for a and false for b, folding leaves just c; the
// other way round it leaves !c. Equal bits are returned at once and build no condition.
JeffResult<IntElement> join_bits(JeffReadContext& context, const Cond& c, const IntElement& a, const IntElement& b,
                                 const JeffWhere& where) {
    if (a == b) return a;
    Cond joined = cond_or(cond_and(c, a.condition()), cond_and(cond_not(c), b.condition()));
    auto value = jeff_condition_value(context, std::move(joined), 1, where);
    if (!value) return std::move(value).take_diagnostic();
    // This relies on jeff_condition_value giving an integer whenever it succeeds, as as_int is not
    // tested for null.
    return value->as_int()->element;
}

}  // namespace

// Merges the value each side leaves behind: one is the result when cond holds, zero when it does
// not. The order of the tests matters. Equal values pass first, so a qubit that ends in the same
// place on both sides is accepted, and only then are differing qubits refused.
JeffResult<JeffValue> jeff_join_branches(JeffReadContext& context, const Cond& cond, JeffValue one, JeffValue zero,
                                         const JeffWhere& where) {
    if (jeff_values_equal(one, zero)) return one;
    const bool qubits = (std::holds_alternative<JeffValue::Qubit>(one.v) && std::holds_alternative<JeffValue::Qubit>(zero.v)) ||
                        (std::holds_alternative<JeffValue::Qureg>(one.v) && std::holds_alternative<JeffValue::Qureg>(zero.v));
    if (qubits) return jeff_refusal_at(where, "a qubit leaves the two sides of a branch in different places", "Q708");
    const auto* a = one.as_int();
    const auto* b = zero.as_int();
    // A condition has one true or false outcome, so it can stand for a single bit. Wider integers
    // that differ fall through to the end.
    if (a && b && a->width == 1 && b->width == 1) {
        auto joined = join_bits(context, cond, a->element, b->element, where);
        if (!joined) return std::move(joined).take_diagnostic();
        return JeffValue{JeffValue::Int{std::move(*joined), 1}};
    }
    const auto* x = std::get_if<JeffValue::IntArray>(&one.v);
    const auto* y = std::get_if<JeffValue::IntArray>(&zero.v);
    if (x && y && x->width == 1 && x->elements.size() == y->elements.size()) {
        const std::uint64_t n = x->elements.size();
        if (n > jeff_array_limit) {
            return jeff_refusal_at(where, "an array of " + number(n) + " elements, more than the reader holds (" +
                                              number(jeff_array_limit) + ")", "Q714");
        }
        // The joined array is new, so its n elements are charged once, before any is built. Arrays
        // of different lengths do not come here.
        if (auto charged = jeff_charge_size(context, n, where); !charged) return std::move(charged).take_diagnostic();
        JeffValue::IntArray joined{{}, 1};
        for (std::uint64_t i = 0; i < n; ++i) {
            // Elements are joined one by one: with known bits, [0, 1, 1] and [0, 0, 1] keep the
            // first and last as they are, and only the middle one comes to depend on cond.
            auto element = join_bits(context, cond, x->elements[i], y->elements[i], where);
            if (!element) return std::move(element).take_diagnostic();
            joined.elements.push_back(std::move(*element));
        }
        return JeffValue{std::move(joined)};
    }
    // Other differences, such as two unequal floats, are not refused here: the result is a
    // NotKnown value that carries the reason.
    return JeffValue{JeffValue::NotKnown{differs}};
}

}  // namespace vop::jeff
