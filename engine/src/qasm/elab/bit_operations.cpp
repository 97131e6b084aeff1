// Operations on bits values (element-wise operators, shifts, rotation) and the left shift
// of a `uint[n]` operand that wraps to its width.
#include <string>

#include "qasm/elab/context.hpp"
#include "qasm/elab/exact.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

// Computes on bits values held one bit per vector element, and on integers that must wrap to a
// declared width. The bits functions build a new vector from the old one, element by element,
// where index 0 is the end a left shift moves away from. For integers, `declared_uint_width` reads
// a width off the expression's syntax without evaluating it, and `qasm_shift_left_sized` takes
// such a width to cut the shifted value. Any operator other than `&` and `|` is computed here as
// exclusive or.
QasmResult<ClassicalValue> qasm_bits_elementwise(const ElabContext& context, std::string_view op,
                                                 const std::vector<std::uint8_t>& left,
                                                 const std::vector<std::uint8_t>& right, const Span& span) {
    if (left.size() != right.size())
        return qasm_error(context, "Q110", span,
                          qasm_message({"bits of ", std::to_string(left.size()), " and ", std::to_string(right.size()), " combined"}));
    std::vector<std::uint8_t> out(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        const std::uint8_t a = left[i] & 1;
        const std::uint8_t b = right[i] & 1;
        out[i] = op == "&" ? (a & b) : op == "|" ? (a | b) : (a ^ b);
    }
    return ClassicalValue::bits(std::move(out));
}

// Places with no source element stay 0: {1, 0, 1, 1} shifted left by 1 gives {0, 1, 0, 1}. The
// smallest Int128 has no negation, so the largest stands in for it; either is past any length.
std::vector<std::uint8_t> qasm_bits_shifted(const std::vector<std::uint8_t>& bits, bool left, Int128 amount) {
    const auto length = static_cast<Int128>(bits.size());
    std::vector<std::uint8_t> out(bits.size(), 0);
    // Element i comes from i - n for `<<` and i + n for `>>`; a negative n shifts the other way.
    const Int128 offset = left ? amount : (amount == exact::min ? exact::max : -amount);
    // Also catches the empty value, and keeps `i - offset` below from overflowing.
    if (offset >= length || offset <= -length) return out;
    for (Int128 i = 0; i < length; ++i) {
        const Int128 from = i - offset;
        if (from >= 0 && from < length) out[static_cast<std::size_t>(i)] = bits[static_cast<std::size_t>(from)];
    }
    return out;
}

// A positive `r` moves elements to higher indices: with four elements and r = 1, out[0] takes
// bits[3]; with r = -1 it takes bits[1].
std::vector<std::uint8_t> rotated_bits(const std::vector<std::uint8_t>& bits, Int128 r) {
    const auto length = static_cast<Int128>(bits.size());
    if (length == 0) return bits;
    std::vector<std::uint8_t> out(bits.size());
    for (Int128 j = 0; j < length; ++j) {
        // `r` is reduced first so the subtraction cannot overflow. The remainder keeps the sign of
        // its dividend, hence the correction on the next line.
        Int128 from = (j - r % length) % length;
        if (from < 0) from += length;
        out[static_cast<std::size_t>(j)] = bits[static_cast<std::size_t>(from)];
    }
    return out;
}

namespace {

const VariableBinding* variable_named(const ElabContext& context, const Expression& expression) {
    if (expression.kind() != ExpressionKind::Name) return nullptr;
    const Binding* binding = scope_lookup(context, std::get<Expression::Name>(expression.payload).text);
    return binding != nullptr && binding->is_variable() ? &binding->as_variable() : nullptr;
}

std::optional<std::uint32_t> uint_width(const ValueType& type) {
    if (type.kind == ValueTypeKind::Uint && type.width) return type.width;
    return std::nullopt;
}

// An element of a `uint[n]` array indexed down to a scalar: one plain index per dimension.
std::optional<std::uint32_t> indexed_element_width(const ElabContext& context, const Expression& expression) {
    // Walks from the outermost index down to the name, so `a[1][2]` and `a[1, 2]` both count two
    // items.
    std::size_t items = 0;
    const Expression* node = &expression;
    while (node->kind() == ExpressionKind::Index) {
        const auto& index = std::get<Expression::Index>(node->payload);
        for (const Expression& item : index.items())
            if (item.kind() == ExpressionKind::BracedList || item.kind() == ExpressionKind::Range) return std::nullopt;
        items += index.items().size();
        node = &index.base();
    }
    const VariableBinding* variable = variable_named(context, *node);
    if (variable == nullptr || variable->type.kind != ValueTypeKind::Array || !variable->type.element) return std::nullopt;
    // Fewer items than dimensions leave a row, and more reach inside the element; neither has the
    // element's width.
    if (items != variable->type.sizes.size()) return std::nullopt;
    return uint_width(*variable->type.element);
}

}  // namespace

// Empty means no width is known from the syntax. The recursion passes only through operators whose
// result fits the operand's width; arithmetic, for one, gives none.
std::optional<std::uint32_t> declared_uint_width(const ElabContext& context, const Expression& expression) {
    switch (expression.kind()) {
    case ExpressionKind::Name: {
        const VariableBinding* variable = variable_named(context, expression);
        return variable != nullptr ? uint_width(variable->type) : std::nullopt;
    }
    case ExpressionKind::Index: return indexed_element_width(context, expression);
    case ExpressionKind::Unary: {
        const auto& unary = std::get<Expression::Unary>(expression.payload);
        return unary.op() == "~" ? declared_uint_width(context, unary.operand()) : std::nullopt;
    }
    case ExpressionKind::Binary: {
        const auto& binary = std::get<Expression::Binary>(expression.payload);
        // The shift amount's own width plays no part.
        if (binary.op() == "<<" || binary.op() == ">>") return declared_uint_width(context, binary.left());
        if (binary.op() == "&" || binary.op() == "|" || binary.op() == "^") {
            const std::optional<std::uint32_t> l = declared_uint_width(context, binary.left());
            const std::optional<std::uint32_t> r = declared_uint_width(context, binary.right());
            // With `a` and `b` both `uint[8]`, `a & b` has width 8; `a & 3` has none, as a bare
            // literal declares no width.
            if (l && r && *l == *r) return l;
        }
        return std::nullopt;
    }
    case ExpressionKind::OperatorChain: {
        const auto& run = std::get<Expression::OperatorChain>(expression.payload);
        // A chain such as `a << 1 >> 2` keeps the width of `a`; one other operator anywhere in it
        // gives up the width.
        for (const ChainPair& pair : run.rest())
            if (pair.op != "<<" && pair.op != ">>") return std::nullopt;
        return declared_uint_width(context, run.first());
    }
    case ExpressionKind::Cast: {
        const auto& cast = std::get<Expression::Cast>(expression.payload);
        if (cast.type().kind != ClassicalTypeKind::Uint || !cast.type().designator) return std::nullopt;
        const Expression& width = *cast.type().designator;
        if (width.kind() != ExpressionKind::IntegerLiteral) return std::nullopt;
        const UInt128 n = std::get<Expression::IntegerLiteral>(width.payload).value();
        // Compared in 128 bits before narrowing, so a huge literal cannot wrap into the range.
        if (n >= 1 && n <= 64) return static_cast<std::uint32_t>(n);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

// Drops the bits shifted past `width`: for width 8, 200 << 1 is 400, and masking with 255 leaves
// 144. Operands that are not plain values, and a left side that is negative or not an integer, go
// to the general `qasm_apply_binary` instead.
QasmResult<ExprResult> qasm_shift_left_sized(ElabContext& context, ExprResult left, ExprResult right,
                                             std::uint32_t width, const Span& span) {
    if (!left.is_value() || !right.is_value() || left.as_value().kind() != ValueKind::Integer ||
        left.as_value().as_integer() < 0)
        return qasm_apply_binary(context, "<<", std::move(left), std::move(right), span);
    const ClassicalValue& amount_value = right.as_value();
    std::optional<Int128> amount = qasm_value_as_integer(amount_value);
    if (!amount)
        return qasm_error(context, "Q112", span,
                          qasm_message({"`<<` shifts by a whole number of places, not by ", value_kind_word(amount_value)}));
    if (*amount < 0) return qasm_error(context, "Q112", span, "a shift by a negative amount");
    // Every bit within the width has left by then. The 128 bound holds for wider widths too, since
    // shifting a 128-bit integer by 128 or more is undefined; the mask needs the same care.
    if (*amount >= Int128(width) || *amount >= 128) return ExprResult::value(ClassicalValue::integer(0));
    const UInt128 mask = width >= 128 ? ~UInt128(0) : (UInt128(1) << width) - 1;
    const UInt128 shifted = static_cast<UInt128>(left.as_value().as_integer()) << static_cast<int>(*amount);
    return ExprResult::value(ClassicalValue::integer(static_cast<Int128>(shifted & mask)));
}

}  // namespace vop::qasm
