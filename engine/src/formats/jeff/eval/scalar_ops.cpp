// Integer and float operations on reading: constants computed, and the Boolean operations on
// measured bits (not, and, or, xor, eq, select) kept as conditions.
#include <cmath>

#include "formats/jeff/eval/float_arith.hpp"
#include "formats/jeff/eval/int_arith.hpp"
#include "formats/jeff/eval/value.hpp"

namespace vop::jeff {

namespace {

std::string scalar_ops_number(std::uint64_t n) { return std::to_string(n); }

constexpr const char* measured_arithmetic =
    "integer arithmetic on a measured bit: the reader holds a measured bit only as a condition "
    "(not, and, or, xor, eq, select)";

// Null stands both for a missing operand and for one that is not an integer, so callers need a
// single check.
const JeffValue::Int* int_operand(const std::vector<JeffValue>& inputs, std::size_t k) {
    return k < inputs.size() ? inputs[k].as_int() : nullptr;
}

// Does not require the operand to be measured, so a measured bit can be combined with a known one.
JeffResult<Cond> operand_condition(const std::vector<JeffValue>& inputs, std::size_t k, const JeffWhere& where) {
    const auto* i = int_operand(inputs, k);
    if (!i) return jeff_refusal_at(where, "an integer operand is expected", "Q713");
    return i->element.condition();
}

// Handles an integer operation once at least one operand is measured. Here w is the first
// operand's width and out the output's. What cannot be written as a single condition is refused,
// so no arithmetic is attempted on a bit whose value is unknown.
JeffResult<JeffValue> condition_path(JeffReadContext& context, std::uint16_t kind, std::uint32_t w, std::uint8_t out,
                                     std::vector<JeffValue>& inputs, const JeffWhere& where) {
    const auto refuse = [&] { return jeff_refusal_at(where, measured_arithmetic, "Q714"); };
    // These kinds only change the width. The element is copied with its condition, so a measured
    // bit taken to 8 bits is still measured, but the width tests below and in `switch` no longer
    // accept it as a bit.
    if (kind == 30 || kind == 31) {
        if (out == 0 || w != 1) return refuse();
        const auto* first = int_operand(inputs, 0);
        if (!first) return jeff_refusal_at(where, "an integer operand is expected", "Q713");
        JeffValue::Int result = *first;
        result.width = out;
        return JeffValue{std::move(result)};
    }
    const bool binary = kind == 11 || kind == 12 || kind == 13 || kind == 19;
    // The two-operand kinds and kind 14 need a first operand of one bit. Kind 29 is judged by its
    // output, since that shows the width of the values it chooses between.
    if (!((binary || kind == 14) ? w == 1 : (kind == 29 && out == 1))) return refuse();
    auto a = operand_condition(inputs, 0, where);
    if (!a) return std::move(a).take_diagnostic();
    Cond made;
    if (kind == 14) {
        made = cond_not(std::move(*a));
    } else {
        auto b = operand_condition(inputs, 1, where);
        if (!b) return std::move(b).take_diagnostic();
        if (kind == 11) made = cond_and(std::move(*a), std::move(*b));
        if (kind == 12) made = cond_or(std::move(*a), std::move(*b));
        if (kind == 13) made = cond_xor(std::move(*a), std::move(*b));
        // Equality is the negation of xor: 1 and 1 give xor 0, hence 1, while 1 and 0 give xor 1,
        // hence 0.
        if (kind == 19) made = cond_not(cond_xor(std::move(*a), std::move(*b)));
        if (kind == 29) {
            auto c = operand_condition(inputs, 2, where);
            if (!c) return std::move(c).take_diagnostic();
            // Select is written as (a and b) or (not a and c). With a = 0, b = 1, c = 0 that is 0
            // or (1 and 0), which gives c. The selector appears twice, and the copy is needed
            // because a is moved into the first half.
            Cond s = *a;
            made = cond_or(cond_and(std::move(*a), std::move(*b)), cond_and(cond_not(std::move(s)), std::move(*c)));
        }
    }
    return jeff_condition_value(context, std::move(made), out, where);
}

}  // namespace

// The one place in these operations where a new condition becomes a value. It is checked for fit
// and charged by its size first; the integer part is set to 0 and the condition is held through a
// shared pointer to const.
JeffResult<JeffValue> jeff_condition_value(JeffReadContext& context, Cond cond, std::uint8_t width,
                                           const JeffWhere& where) {
    if (!cond_fits(cond)) {
        return jeff_refusal_at(where, "a condition of more than 1024 terms or nested deeper than 30", "Q714");
    }
    if (auto charged = jeff_charge_size(context, cond_size(cond), where); !charged) return std::move(charged).take_diagnostic();
    return JeffValue{JeffValue::Int{{0, std::make_shared<const Cond>(std::move(cond))}, width}};
}

JeffResult<JeffValue> read_jeff_int_op(JeffReadContext& context, std::uint16_t kind, std::uint64_t constant,
                                       const std::vector<JeffType>& types, const std::vector<std::uint32_t>& outputs,
                                       std::vector<JeffValue> inputs, const JeffWhere& where) {
    // These two give a float, so they must come before the check that the output is an integer.
    // Kind 33 reads the operand as signed and kind 34 as unsigned: 255 in 8 bits becomes -1.0 or
    // 255.0.
    if (kind == 33 || kind == 34) {
        const auto* a = int_operand(inputs, 0);
        if (!a) return jeff_refusal_at(where, "an integer operand is expected", "Q713");
        if (a->element.measured()) return jeff_refusal_at(where, "a float computed from a measured bit", "Q714");
        const double value = kind == 33 ? static_cast<double>(jeff_signed(a->element.value, a->width))
                                        : static_cast<double>(jeff_mask(a->element.value, a->width));
        return JeffValue{JeffValue::Float{value}};
    }
    if (outputs.empty() || outputs[0] >= types.size() || types[outputs[0]].kind != JeffTypeKind::Int) {
        return jeff_refusal_at(where, "an integer operation whose output is not an integer", "Q713");
    }
    const std::uint8_t out = types[outputs[0]].width;
    if (kind <= 4) {
        // Indexed by kind, which the test above keeps within the five entries; kind 2, for one,
        // requires a 16-bit output.
        static constexpr std::uint32_t widths[] = {1, 8, 16, 32, 64};
        if (widths[kind] != out) {
            return jeff_refusal_at(where, "a " + scalar_ops_number(widths[kind]) + "-bit constant in a " + scalar_ops_number(out) + "-bit value", "Q713");
        }
        return JeffValue::constant(jeff_mask(constant, out), out);
    }
    const auto* first = int_operand(inputs, 0);
    // Without an integer as first operand the output's width stands in.
    const std::uint32_t w = first ? first->width : out;
    // One measured operand in any position is enough to leave the path of known constants. After
    // this loop the integer operands all have known values.
    for (const JeffValue& input : inputs) {
        const auto* i = input.as_int();
        if (i && i->element.measured()) return condition_path(context, kind, w, out, inputs, where);
    }
    if (kind > 34) {
        return jeff_refusal_at(where, "an integer operation of kind " + scalar_ops_number(kind) + ", which the schema does not have", "Q700");
    }
    // Operands the kind does not use stay 0, so the arithmetic can be called with three in each
    // case.
    std::uint64_t operands[3] = {0, 0, 0};
    for (std::uint32_t k = 0; k < jeff_int_operands(kind); ++k) {
        const auto* i = int_operand(inputs, k);
        if (!i) return jeff_refusal_at(where, "an integer operand is expected", "Q713");
        operands[k] = i->element.value;
    }
    const IntArith result = jeff_int_arith(kind, operands[0], operands[1], operands[2], w, out);
    if (result.failure) return jeff_refusal_at(where, "division by zero", "Q113");
    return JeffValue::constant(result.value, out);
}

// Works on known values only, as a float has no form that depends on a measurement. Kinds 0 and 1
// return the constant, 33 selects, 36 and 37 convert to an integer, and the rest go through
// jeff_float_arith.
JeffResult<JeffValue> read_jeff_float_op(std::uint16_t kind, double constant, std::vector<JeffValue> inputs,
                                         std::optional<std::uint8_t> int_output_width, const JeffWhere& where) {
    if (kind > 37) {
        return jeff_refusal_at(where, "a float operation of kind " + scalar_ops_number(kind) + ", which the schema does not have", "Q700");
    }
    const auto float_at = [&](std::size_t k) -> const JeffValue::Float* {
        return k < inputs.size() ? std::get_if<JeffValue::Float>(&inputs[k].v) : nullptr;
    };
    if (kind <= 1) return JeffValue{JeffValue::Float{constant}};
    if (kind == 33) {
        const auto* selector = int_operand(inputs, 0);
        if (!selector || selector->element.measured()) {
            return jeff_refusal_at(where, "a float chosen by a measured bit", "Q714");
        }
        // The lowest bit decides: a selector of 1 takes operand 1, and 0 takes operand 2. Only the
        // chosen operand has to be a float.
        const auto* chosen = float_at((selector->element.value & 1) ? 1 : 2);
        if (!chosen) return jeff_refusal_at(where, "a float operand is expected", "Q713");
        return JeffValue{*chosen};
    }
    if (kind == 36 || kind == 37) {
        if (!int_output_width) return jeff_refusal_at(where, "a float converted to an integer has an integer output", "Q713");
        const auto* a = float_at(0);
        if (!a) return jeff_refusal_at(where, "a float operand is expected", "Q713");
        // NaN and the infinities have no integer value, so they are refused before either
        // conversion is called.
        if (!std::isfinite(a->value)) {
            // NaN is tested first because it compares false with 0 and would otherwise be named
            // -inf.
            const char* text = std::isnan(a->value) ? "NaN" : (a->value > 0 ? "inf" : "-inf");
            return jeff_refusal_at(where, std::string(text) + " converted to an integer", "Q714");
        }
        const std::uint64_t pattern = kind == 36 ? jeff_float_to_signed(a->value) : jeff_float_to_unsigned(a->value);
        return JeffValue::constant(jeff_mask(pattern, *int_output_width), *int_output_width);
    }
    double operands[2] = {0, 0};
    for (std::uint32_t k = 0; k < jeff_float_operands(kind); ++k) {
        const auto* f = float_at(k);
        if (!f) return jeff_refusal_at(where, "a float operand is expected", "Q713");
        operands[k] = f->value;
    }
    const double result = jeff_float_arith(kind, operands[0], operands[1]);
    // For these kinds the result is a truth value held in a double, returned as a one-bit integer
    // so that it can serve as a selector or loop condition.
    if (jeff_float_gives_bit(kind)) return JeffValue::constant(result != 0.0 ? 1 : 0, 1);
    return JeffValue{JeffValue::Float{result}};
}

}  // namespace vop::jeff
