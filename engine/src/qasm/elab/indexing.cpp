// Indexing and slicing: the positions one bracket item selects, an index list applied to a
// value, and the entries of a register at resolved positions.
#include <cstdlib>
#include <string>

#include "qasm/elab/context.hpp"
#include "qasm/elab/exact.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

namespace {

// The index stays a signed 128-bit number until it is checked against the length, so a negative or
// huge index is not cut down to a plausible position first.
QasmResult<std::uint64_t> resolved(ElabContext& context, std::string_view name, std::uint64_t length,
                                   const Expression& expression) {
    QasmResult<Int128> v = qasm_eval_int(context, expression);
    if (!v) return std::move(v).take_diagnostic();
    return qasm_resolve_index(length, name, *v, expression, context.text);
}

// Appends the positions of an inclusive range to `out`: with length 5, start 1, step 2 and end 4
// give 1 and 3. Written bounds go through the same resolution as a single index.
QasmStatus range_positions(ElabContext& context, std::string_view name, std::uint64_t length,
                           const Expression& item, std::vector<std::uint64_t>& out) {
    const auto& range = std::get<Expression::Range>(item.payload);
    Int128 start = 0;
    if (range.start()) {
        QasmResult<std::uint64_t> s = resolved(context, name, length, *range.start());
        if (!s) return std::move(s).take_diagnostic();
        start = static_cast<Int128>(*s);
    }
    Int128 step = 1;
    if (range.step()) {
        QasmResult<Int128> s = qasm_eval_int(context, *range.step());
        if (!s) return std::move(s).take_diagnostic();
        step = *s;
        // A zero step would keep the loop below at its start forever.
        if (step == 0) return qasm_range_step_zero(context.text, item.span);
    }
    Int128 end = 0;
    if (range.end()) {
        QasmResult<std::uint64_t> e = resolved(context, name, length, *range.end());
        if (!e) return std::move(e).take_diagnostic();
        end = static_cast<Int128>(*e);
    } else {
        // For length 0 and a positive step this is -1, which the signed type holds without
        // wrapping.
        end = step > 0 ? static_cast<Int128>(length) - 1 : 0;
    }
    // An empty sequence has no position 0 for an unwritten start to name.
    if (length == 0) return {};
    // The sign of the step picks the comparison. Start 6, step -2 and end 1 give 6, 4, 2. Counting
    // down to 0 ends because `current` can become negative. Bounds that lie the wrong way round
    // give no positions and no error. If the addition overflows, the next position would be past
    // any end, so the loop stops.
    for (Int128 current = start; step > 0 ? current <= end : current >= end;) {
        out.push_back(static_cast<std::uint64_t>(current));
        std::optional<Int128> next = exact::add(current, step);
        if (!next) break;
        current = *next;
    }
    return {};
}

}  // namespace

// Resolves exactly one item; a caller with several dimensions passes them one at a time. Order and
// repeats are kept, so `{3, 0, 3}` gives 3, 0, 3. A plain index gives exactly one position, which
// callers rely on when they take front(), whereas a set or range may give none.
QasmResult<std::vector<std::uint64_t>> qasm_index_positions(ElabContext& context, std::string_view name,
                                                            std::uint64_t length,
                                                            std::span<const Expression> items,
                                                            const Span& whole) {
    if (items.size() != 1) return qasm_error(context, "Q110", whole, qasm_message({"`", name, "` has one dimension"}));
    const Expression& item = items.front();
    std::vector<std::uint64_t> positions;
    if (item.kind() == ExpressionKind::BracedList) {
        const auto& set = std::get<Expression::BracedList>(item.payload);
        positions.reserve(set.items.size());
        for (const Expression& element : set.items) {
            // The first element that fails ends the whole lookup, and the positions gathered so
            // far are dropped.
            QasmResult<std::uint64_t> p = resolved(context, name, length, element);
            if (!p) return std::move(p).take_diagnostic();
            positions.push_back(*p);
        }
        return positions;
    }
    if (item.kind() == ExpressionKind::Range) {
        QasmStatus done = range_positions(context, name, length, item, positions);
        if (!done) return std::move(done).take_diagnostic();
        return positions;
    }
    QasmResult<std::uint64_t> p = resolved(context, name, length, item);
    if (!p) return std::move(p).take_diagnostic();
    positions.push_back(*p);
    return positions;
}

// Integers and bits take one item, arrays one item per level. The result is a new value, so later
// changes to the source do not show in it.
QasmResult<ClassicalValue> qasm_index_value(ElabContext& context, const ClassicalValue& value,
                                            std::span<const Expression> items, const Span& whole) {
    switch (value.kind()) {
    case ValueKind::Integer: {
        QasmResult<std::vector<std::uint64_t>> positions = qasm_index_positions(context, "the integer", 64, items, whole);
        if (!positions) return std::move(positions).take_diagnostic();
        // The conversion to unsigned extends the sign, so the 64 readable bits of -1 are all 1.
        const auto word = static_cast<UInt128>(value.as_integer());
        // For an integer the number of positions decides, not the form: one position gives a bool
        // even when written as a set. For 10, index 1 gives true and the range 1 to 3 gives the
        // bits 1, 0, 1.
        if (positions->size() == 1) return ClassicalValue::boolean(((word >> positions->front()) & 1) != 0);
        std::vector<std::uint8_t> bits;
        bits.reserve(positions->size());
        for (std::uint64_t p : *positions) bits.push_back(static_cast<std::uint8_t>((word >> p) & 1));
        return ClassicalValue::bits(std::move(bits));
    }
    case ValueKind::Bits: {
        const std::vector<std::uint8_t>& source = value.as_bits();
        QasmResult<std::vector<std::uint64_t>> positions =
            qasm_index_positions(context, "the bits", source.size(), items, whole);
        if (!positions) return std::move(positions).take_diagnostic();
        const Expression& item = items.front();
        // Unlike the integer case, a set or range of one position stays a bits value here.
        if (!(item.kind() == ExpressionKind::BracedList || item.kind() == ExpressionKind::Range))
            return ClassicalValue::boolean(source[positions->front()] != 0);
        std::vector<std::uint8_t> bits;
        bits.reserve(positions->size());
        for (std::uint64_t p : *positions) bits.push_back(source[p]);
        return ClassicalValue::bits(std::move(bits));
    }
    case ValueKind::Array: {
        // Walk by reference; only a set or a range makes a new array along the way.
        const ClassicalValue* current = &value;
        // Owns the array built by the latest set or range, because `current` may point into it
        // until the final copy.
        ClassicalValue held;
        for (const Expression& item : items) {
            // Reached when items remain after a scalar element, so an index cannot go on into the
            // bits of an array's integer.
            if (current->kind() != ValueKind::Array)
                return qasm_error(context, "Q110", whole, "an index into something that is not an array");
            const std::vector<ClassicalValue>& elements = current->as_array();
            QasmResult<std::vector<std::uint64_t>> positions =
                qasm_index_positions(context, "the array", elements.size(), std::span<const Expression>(&item, 1), whole);
            if (!positions) return std::move(positions).take_diagnostic();
            // A set or range builds a new outer array, and the next item indexes that array, not
            // each row in it: `a[{0, 2}][1]` is the whole of row 2.
            if (item.kind() == ExpressionKind::BracedList || item.kind() == ExpressionKind::Range) {
                std::vector<ClassicalValue> picked;
                picked.reserve(positions->size());
                for (std::uint64_t p : *positions) picked.push_back(elements[p]);
                // `elements` may refer to the array inside `held`, so `picked` must be complete
                // before `held` is replaced.
                held = ClassicalValue::array(std::move(picked));
                current = &held;
            } else {
                current = &elements[positions->front()];
            }
        }
        // The one copy of the selected part; with no items it is the whole array.
        return *current;
    }
    default:
        return qasm_error(context, "Q110", whole, qasm_message({value_kind_word(value), " has no elements"}));
    }
}

// Order and repeats of `positions` carry over to the result. A null list counts as an empty
// register, so it accepts no position, but an empty `positions` still gives an empty list.
RegisterList register_entries_at(const RegisterList& entries, std::span<const std::uint64_t> positions) {
    std::vector<std::uint32_t> picked;
    picked.reserve(positions.size());
    const std::size_t size = entries ? entries->size() : 0;
    for (std::uint64_t p : positions) {
        // Callers resolve every position against the register first.
        if (p >= size) std::abort();
        picked.push_back((*entries)[p]);
    }
    return make_register_list(std::move(picked));
}

}  // namespace vop::qasm
