/*
 * Turns the iterable of a `for` loop into a fixed set of pass values before the body runs, so
 * nothing the body does can change the number of passes. qasm_loop_values evaluates the iterable
 * and refuses what is not known on reading; the caller then asks loop_value_count for the number
 * of passes and loop_value_at for each value. A range stays as start, step and count, and its
 * values are computed on demand, while sets, arrays and bits are stored element by element.
 */
#include "qasm/elab/loop_values.hpp"

#include <string>

namespace vop::qasm {

QasmResult<LoopValues> qasm_loop_values(ElabContext& context, const Expression& iterable) {
    if (const auto* range = std::get_if<Expression::Range>(&iterable.payload)) {
        if (!range->start() || !range->end()) {
            return qasm_error(context, "Q313", iterable.span, "a loop's range gives its start and its end");
        }
        // Start, step and end are evaluated in written order, so the first one that fails is the
        // one reported.
        QasmResult<Int128> start = qasm_eval_int(context, *range->start());
        if (!start) return std::move(start).take_diagnostic();
        Int128 step = 1;
        if (range->step()) {
            QasmResult<Int128> written = qasm_eval_int(context, *range->step());
            if (!written) return std::move(written).take_diagnostic();
            step = *written;
        }
        QasmResult<Int128> end = qasm_eval_int(context, *range->end());
        if (!end) return std::move(end).take_diagnostic();
        // Must come before the division by `stride` below.
        if (step == 0) return qasm_range_step_zero(context.text, iterable.span);
        // Stays 0 when the step leads away from the end, as from 5 up to 3: such a loop makes no
        // passes and is no error.
        Int128 count = 0;
        if (!((step > 0 && *end < *start) || (step < 0 && *end > *start))) {
            // Both bounds come from 128-bit values read as whole numbers of at most 2^127 in
            // magnitude; the difference is taken in unsigned arithmetic so it cannot overflow.
            const UInt128 span =
                step > 0 ? static_cast<UInt128>(*end) - static_cast<UInt128>(*start)
                         : static_cast<UInt128>(*start) - static_cast<UInt128>(*end);
            // Negating the lowest 128-bit value would overflow, so 1 is added before the negation
            // and again after it: -3 becomes 2, then 3.
            const UInt128 stride =
                step > 0 ? static_cast<UInt128>(step) : static_cast<UInt128>(-(step + 1)) + 1;
            // From 0 to 10 in steps of 3 the quotient is 3, which means 4 passes: 0, 3, 6, 9.
            const UInt128 quotient = span / stride;
            // Testing the quotient avoids adding 1 first, which would wrap to 0 for the widest
            // range. A count equal to the limit is still allowed.
            if (quotient >= UInt128(qasm_statement_limit)) {
                // The count is quotient + 1, which for the widest range is 2^128 itself.
                const std::string count_text =
                    quotient == ~UInt128(0) ? std::string("340282366920938463463374607431768211456")
                                            : uint128_text(quotient + 1);
                return qasm_error(context, "Q312", iterable.span,
                                  "the loop runs " + count_text + " times, so the program unrolls past " +
                                      std::to_string(qasm_statement_limit) + " statements");
            }
            const UInt128 passes = quotient + 1;
            count = static_cast<Int128>(passes);
        }
        return LoopValues(LoopRange{*start, step, count});
    }
    // Set elements keep their written order and repeats, so `{2, 2}` makes two passes.
    if (const auto* set = std::get_if<Expression::BracedList>(&iterable.payload)) {
        LoopList list;
        list.values.reserve(set->items.size());
        for (const auto& item : set->items) {
            QasmResult<ClassicalValue> value = qasm_eval_known(context, item);
            if (!value) return std::move(value).take_diagnostic();
            list.values.push_back(std::move(*value));
        }
        return LoopValues(std::move(list));
    }
    QasmResult<ExprResult> evaluated = qasm_eval_expr(context, iterable);
    if (!evaluated) return std::move(evaluated).take_diagnostic();
    // A register none of whose bits a measurement writes is a bits value known on reading.
    *evaluated = qasm_result_value(context, std::move(*evaluated));
    if (evaluated->kind() == ExprResultKind::BitRegister) {
        return qasm_error(context, "Q116", iterable.span,
                          "`" + evaluated->as_bit_register().name +
                              "` holds measured bits: a loop runs over values known on reading");
    }
    // A scalar value or a qubit register passes through to the general error below.
    if (evaluated->is_value()) {
        ClassicalValue& value = evaluated->as_value();
        if (value.kind() == ValueKind::Array) return LoopValues(LoopList{std::move(value.as_array())});
        if (value.kind() == ValueKind::Bits) return LoopValues(LoopBits{value.as_bits()});
    }
    return qasm_error(context, "Q313", iterable.span, "a loop runs over a range `[a:b]`, a set `{a, b}` or an array");
}

std::uint64_t loop_value_count(const LoopValues& values) {
    if (const auto* range = std::get_if<LoopRange>(&values)) return static_cast<std::uint64_t>(range->count);
    if (const auto* list = std::get_if<LoopList>(&values)) return list->values.size();
    return std::get<LoopBits>(values).bits.size();
}

// `k` is not checked against the count. With start 10 and step -3, pass 2 gives 4.
ClassicalValue loop_value_at(const LoopValues& values, std::uint64_t k) {
    if (const auto* range = std::get_if<LoopRange>(&values)) {
        return ClassicalValue::integer(range->start + static_cast<Int128>(k) * range->step);
    }
    if (const auto* list = std::get_if<LoopList>(&values)) return list->values[k];
    return ClassicalValue::boolean(std::get<LoopBits>(values).bits[k] != 0);
}

}  // namespace vop::qasm
