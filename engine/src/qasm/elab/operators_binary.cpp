// Binary operators on reading: the dispatch by operand kinds and operator text, exact
// integer arithmetic (signed 128 bits, results held to 64), IEEE real arithmetic, angles
// on their fixed-point form, complex numbers and comparisons; operands that are not known
// values; and the short-circuit logical operators.
#include <string>

#include "core/portable_math.hpp"
#include "qasm/elab/context.hpp"
#include "qasm/elab/exact.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

namespace {

// Evaluates the binary operators and hands every failure back as a diagnostic in the result.
// `qasm_eval_binary` evaluates both operand expressions, left first; `qasm_apply_binary` sorts out
// operands that are not known values; `qasm_binary_op` then picks an arithmetic from the operand
// kinds and the operator text. The tests in `qasm_binary_op` run in a fixed order, and the first
// one that fits takes the pair, so moving a test changes results. Comparisons leave that chain
// early and come back as booleans. `&&` and `||` take a path of their own through
// `qasm_eval_logical`, because their right side may go unevaluated.
Diagnostic overflow(const ElabContext& context, const Span& span) {
    return qasm_error(context, "Q112", span, "an integer expression overflows");
}

Diagnostic division_by_zero(const ElabContext& context, const Span& span) {
    return qasm_error(context, "Q113", span, "division by zero");
}



// Goes by the kind alone and not by the number held, so a float of 2.0 does not count. This
// decides how `^` is read.
bool is_integer_kind(const ClassicalValue& v) {
    return v.kind() == ValueKind::Integer || v.kind() == ValueKind::Bool || v.kind() == ValueKind::Bits;
}

// An empty `r` stands for a result that already overflowed 128 bits in an `exact` helper. That
// case and a result that misses the 64-bit range end in the same Q112.
QasmResult<ClassicalValue> checked64(const ElabContext& context, std::optional<Int128> r, const Span& span) {
    if (!r || !exact::fits64(*r)) return overflow(context, span);
    return ClassicalValue::integer(*r);
}

// Raises by repeated squaring, walking the bits of the exponent from the lowest up. A negative
// exponent leaves the integers: 2 ** -1 is the real number 0.5.
QasmResult<ClassicalValue> integer_power(const ElabContext& context, Int128 a, Int128 b, const Span& span) {
    if (b < 0) return ClassicalValue::real(portable_pow(static_cast<double>(a), static_cast<double>(b)));
    // This bound also makes the cast to 64 bits below exact and holds the loop to 32 rounds, which
    // matters for bases such as 1 that never overflow.
    if (b >= (Int128(1) << 32))
        return qasm_error(context, "Q112", span,
                          qasm_message({int128_text(a), " ** ", int128_text(b),
                                        ": the exponent is not a small non-negative integer"}));
    auto e = static_cast<std::uint64_t>(b);
    Int128 result = 1;
    Int128 base = a;
    // For 3 ** 5 the exponent is binary 101: the first round makes the result 3 and the base 9,
    // the second only squares the base to 81, and the third makes the result 3 * 81 = 243.
    while (e != 0) {
        if (e & 1) {
            std::optional<Int128> r = exact::mul(result, base);
            if (!r) return overflow(context, span);
            result = *r;
        }
        e >>= 1;
        // After the last bit a further square would go unused, so its overflow must not decide the
        // outcome. While bits remain, an overflowing square is a true overflow, since the result
        // would be at least that large in size.
        if (e != 0) {
            std::optional<Int128> sq = exact::mul(base, base);
            if (!sq) return overflow(context, span);
            base = *sq;
        }
    }
    return checked64(context, result, span);
}

QasmResult<ClassicalValue> integer_arithmetic(ElabContext& context, std::string_view op, Int128 a, Int128 b,
                                              const Span& span) {
    if (op == "+") return checked64(context, exact::add(a, b), span);
    if (op == "-") return checked64(context, exact::sub(a, b), span);
    if (op == "*") return checked64(context, exact::mul(a, b), span);
    if (op == "/") {
        if (b == 0) return division_by_zero(context, span);
        // The one quotient that does not fit 128 bits.
        if (a == exact::min && b == -1) return overflow(context, span);
        // Division cuts towards zero and notes in the context that something was lost: 7 / 2 gives
        // 3 and raises the flag, 6 / 2 leaves it as it was. Nothing here lowers the flag again.
        if (a % b != 0) context.inexact_division = true;
        return ClassicalValue::integer(a / b);
    }
    if (op == "%") {
        if (b == 0) return division_by_zero(context, span);
        // The remainder by -1 is 0 for every integer. Answering early avoids computing `exact::min
        // % -1`, whose matching quotient does not fit the type. Other remainders take the sign of
        // the left side, so -7 % 3 is -1.
        if (b == -1) return ClassicalValue::integer(0);
        return ClassicalValue::integer(a % b);
    }
    if (op == "&") return ClassicalValue::integer(a & b);
    if (op == "|") return ClassicalValue::integer(a | b);
    if (op == "^") return ClassicalValue::integer(a ^ b);
    if (op == "**") return integer_power(context, a, b, span);
    // Shifts by multiplying with a power of two, so lost high bits show up as overflow instead of
    // vanishing, and negative numbers work too: 3 << 2 is 3 * 4 = 12. The count is tested first
    // because the power itself is built by a shift.
    if (op == "<<") {
        if (b < 0 || b >= 64) return overflow(context, span);
        return checked64(context, exact::mul(a, Int128(1) << static_cast<int>(b)), span);
    }
    if (op == ">>") {
        // A shift of a 128-bit number by a negative count or by 128 and more is undefined in C++,
        // so such counts must be turned away before the shift.
        if (b < 0 || b >= 128) return overflow(context, span);
        return ClassicalValue::integer(a >> static_cast<int>(b));
    }
    return qasm_error(context, "Q110", span, qasm_message({"`", op, "` does not apply to integers"}));
}

// Zero divisors are not tested here, unlike in the integer case: the quotient follows IEEE rules,
// where 1.0 / 0.0 is infinity.
QasmResult<ClassicalValue> real_arithmetic(const ElabContext& context, std::string_view op, double x, double y,
                                           const Span& span) {
    if (op == "+") return ClassicalValue::real(x + y);
    if (op == "-") return ClassicalValue::real(x - y);
    if (op == "*") return ClassicalValue::real(x * y);
    if (op == "/") return ClassicalValue::real(x / y);
    if (op == "**") return ClassicalValue::real(portable_pow(x, y));
    if (op == "%") return qasm_error(context, "Q110", span, "`%` takes integers; write `mod(x, y)` for real numbers");
    return qasm_error(context, "Q110", span, qasm_message({"`", op, "` does not apply to real numbers"}));
}

QasmResult<ClassicalValue> angle_arithmetic(const ElabContext& context, std::string_view op, const AngleValue& l,
                                            const AngleValue& r, const Span& span) {
    const bool both_sized = l.width && r.width;
    if (op == "+" || op == "-") {
        // With equal widths the sum stays on the raw integers and so picks up no rounding.
        // Unsigned wrapping at 64 bits keeps the low bits right: at width 4, raw 12 + 7 is 19,
        // which is 3 modulo 16. Unequal or absent widths fall back to radians and give an angle
        // without a width.
        if (both_sized && *l.width == *r.width) {
            const std::uint64_t raw = op == "+" ? l.raw + r.raw : l.raw - r.raw;
            return ClassicalValue::sized_angle(*l.width, raw);
        }
        return ClassicalValue::angle(op == "+" ? l.radians + r.radians : l.radians - r.radians);
    }
    if (op == "/") {
        // If either side lacks a width there is no common fixed-point form, so the ratio is a real
        // number of radians over radians. Two sized angles give an integer instead.
        if (!both_sized) return ClassicalValue::real(l.radians / r.radians);
        // Brings both raw values to the wider width before dividing. Raw 8 at width 4 is half a
        // turn and raw 1 at width 2 a quarter; the second becomes 1 << 2 = 4, and 8 / 4 gives 2.
        // The 128-bit type leaves room for the shifted bits.
        const std::uint32_t n = std::max(*l.width, *r.width);
        const UInt128 left = UInt128(l.raw) << (n - *l.width);
        const UInt128 right = UInt128(r.raw) << (n - *r.width);
        if (right == 0) return qasm_error(context, "Q113", span, "division by an angle of zero");
        return ClassicalValue::integer(static_cast<Int128>(left / right));
    }
    // The operators left over read both angles as plain radians, so the result is a real number
    // and no longer an angle, or the refusal that real numbers get.
    return real_arithmetic(context, op, l.radians, r.radians, span);
}

// Expects `op` to be `*` or `/`, as the caller makes sure: everything that is not `*` is handled
// as a division.
QasmResult<ClassicalValue> angle_scaling(const ElabContext& context, std::string_view op, const AngleValue& a,
                                         Int128 k, const Span& span) {
    const auto low = static_cast<std::uint64_t>(static_cast<UInt128>(k));
    if (op == "*") {
        // The low 64 bits of `k` in two's complement are enough for a product modulo a power of
        // two. With `k` = -1, raw 3 becomes 2^64 - 3, which is -3 modulo any width up to 64.
        if (a.width) return ClassicalValue::sized_angle(*a.width, a.raw * low);
        return ClassicalValue::angle(static_cast<double>(k) * a.radians);
    }
    if (a.width) {
        // An integer whose low 64 bits are 0 divides as 0 does.
        if (low == 0) return division_by_zero(context, span);
        return ClassicalValue::sized_angle(*a.width, a.raw / low);
    }
    return ClassicalValue::angle(a.radians / static_cast<double>(k));
}

// Lifts a value with a real reading to a complex number with imaginary part 0, so mixed pairs such
// as real + complex need no cases of their own. Nothing comes back for values that have neither
// reading.
std::optional<ComplexValue> as_complex_pair(const ClassicalValue& v) {
    if (v.kind() == ValueKind::Complex) return v.as_complex();
    if (std::optional<double> x = qasm_value_real(v)) return ComplexValue{*x, 0.0};
    return std::nullopt;
}

ComplexValue complex_product(const ComplexValue& z, const ComplexValue& w) {
    return ComplexValue{z.re * w.re - z.im * w.im, z.re * w.im + z.im * w.re};
}

QasmResult<ClassicalValue> complex_arithmetic(const ElabContext& context, std::string_view op,
                                              const ClassicalValue& left, const ClassicalValue& right,
                                              const Span& span) {
    const std::optional<ComplexValue> z = as_complex_pair(left);
    const std::optional<ComplexValue> w = as_complex_pair(right);
    if (!z || !w)
        return qasm_error(context, "Q110", span,
                          qasm_message({value_kind_word(left), " and ", value_kind_word(right), " do not combine"}));
    if (op == "+") return ClassicalValue::complex(z->re + w->re, z->im + w->im);
    if (op == "-") return ClassicalValue::complex(z->re - w->re, z->im - w->im);
    if (op == "*") {
        const ComplexValue p = complex_product(*z, *w);
        return ClassicalValue::complex(p.re, p.im);
    }
    if (op == "/") {
        // Divides by multiplying above and below with the conjugate of `w`. For 1 / i, `d` is 1,
        // the real part is 0 and the imaginary part is -1.
        const double d = w->re * w->re + w->im * w->im;
        return ClassicalValue::complex((z->re * w->re + z->im * w->im) / d, (z->im * w->re - z->re * w->im) / d);
    }
    // Only whole exponents from -1024 to 1024 are taken. The range tests must stand before the
    // cast, since casting a double outside the range of `int` is undefined; NaN fails them as
    // well. An exponent of 2.5 casts to 2, differs from it, and ends in the error below.
    if (op == "**" && w->im == 0.0 && w->re >= -1024.0 && w->re <= 1024.0 &&
        static_cast<double>(static_cast<int>(w->re)) == w->re) {
        const int e = static_cast<int>(w->re);
        ComplexValue p{1.0, 0.0};
        // Plain repeated multiplication, which the exponent range holds to 1024 products. An
        // exponent of 0 runs no round and leaves 1.
        for (int i = 0; i < (e < 0 ? -e : e); ++i) p = complex_product(p, *z);
        // A negative exponent takes the reciprocal of the finished power, the conjugate over the
        // squared size: i ** -1 starts from (0, 1) with `d` = 1 and gives (0, -1).
        if (e < 0) {
            const double d = p.re * p.re + p.im * p.im;
            p = ComplexValue{p.re / d, -p.im / d};
        }
        return ClassicalValue::complex(p.re, p.im);
    }
    return qasm_error(context, "Q110", span, qasm_message({"`", op, "` on complex numbers is not held"}));
}

// A real reading for comparisons: a complex number with an imaginary part of 0 counts.
std::optional<double> comparable_real(const ClassicalValue& v) {
    if (v.kind() == ValueKind::Complex) {
        if (v.as_complex().im == 0.0) return v.as_complex().re;
        return std::nullopt;
    }
    return qasm_value_real(v);
}

// -1, 0, 1, or nothing when unordered.
template <class T>
std::optional<int> order_of(T a, T b) {
    // NaN fails all three tests, which is how a pair comes out as unordered.
    if (a < b) return -1;
    if (b < a) return 1;
    if (a == b) return 0;
    return std::nullopt;
}

// An unordered pair satisfies `!=` and nothing else, as IEEE comparison has it. The operator must
// be one of the six comparisons, because the last line takes whatever is left as `>=`.
bool comparison_holds(std::string_view op, std::optional<int> order) {
    if (op == "==") return order && *order == 0;
    if (op == "!=") return !order || *order != 0;
    if (!order) return false;
    if (op == "<") return *order < 0;
    if (op == ">") return *order > 0;
    if (op == "<=") return *order <= 0;
    return *order >= 0;  // ">="
}

QasmResult<ClassicalValue> operators_binary_comparison(const ElabContext& context, std::string_view op, const ClassicalValue& left,
                                      const ClassicalValue& right, const Span& span) {
    const bool equality = op == "==" || op == "!=";
    // Compares the bit lists themselves, so registers of different length are unequal even when
    // they spell the same number. The 1 only means "not equal", which is enough because orderings
    // do not enter here.
    if (equality && left.kind() == ValueKind::Bits && right.kind() == ValueKind::Bits)
        return ClassicalValue::boolean(comparison_holds(op, left.as_bits() == right.as_bits() ? 0 : 1));
    // Exact integers are compared before the real readings are tried, as doubles merge large
    // neighbours: 2^53 and 2^53 + 1 are the same double.
    const std::optional<Int128> a = qasm_value_as_exact_integer(left);
    const std::optional<Int128> b = qasm_value_as_exact_integer(right);
    if (a && b) return ClassicalValue::boolean(comparison_holds(op, order_of(*a, *b)));
    const std::optional<double> x = comparable_real(left);
    const std::optional<double> y = comparable_real(right);
    if (x && y) return ClassicalValue::boolean(comparison_holds(op, order_of(*x, *y)));
    // Two complex numbers arrive here when at least one has an imaginary part other than 0. They
    // can be tested for equality part by part, but have no order, so `<` and its kin go on to the
    // error.
    if (equality && left.kind() == ValueKind::Complex && right.kind() == ValueKind::Complex) {
        const ComplexValue& z = left.as_complex();
        const ComplexValue& w = right.as_complex();
        return ClassicalValue::boolean(comparison_holds(op, z.re == w.re && z.im == w.im ? 0 : 1));
    }
    return qasm_error(context, "Q110", span,
                      qasm_message({value_kind_word(left), " and ", value_kind_word(right), " do not compare"}));
}

bool is_integer_not_float(const ClassicalValue& v) { return qasm_value_as_exact_integer(v).has_value(); }

}  // namespace

// Narrows from special kinds to general ones: the integer and real readings at the end are the
// fallback for pairs that no earlier test has claimed.
QasmResult<ClassicalValue> qasm_binary_op(ElabContext& context, std::string_view op, ClassicalValue left,
                                          ClassicalValue right, const Span& span) {
    if (left.kind() == ValueKind::Duration || right.kind() == ValueKind::Duration)
        return qasm_duration_binary_op(context, op, left, right, span);
    if (op.size() == 1) {
        if (op == "<" || op == ">") return operators_binary_comparison(context, op, left, right, span);
        if (op == "^") {
            const bool integers = is_integer_kind(left) && is_integer_kind(right);
            // The version settles `^` before the bits are looked at, so under OpenQASM 2 two bit
            // values also give a power. The calls with `**` cannot come back here, since this
            // branch needs an operator of one character.
            switch (context.openqasm_version) {
            case QasmVersion::Unstated:
                // With no version stated an integer `^` is ambiguous and the two readings
                // disagree: 2 ^ 3 is 8 as a power and 1 as exclusive or. Real operands have only
                // the power reading, so a warning is enough for them.
                if (integers)
                    return qasm_error(context, "Q119", span,
                                      "in an integer expression, write `**` for a power (`^` is a power in "
                                      "OpenQASM 2 and exclusive or in OpenQASM 3)");
                qasm_warn(context, "Q120", span, "`^` read as a power, as OpenQASM 2 reads it; OpenQASM 3 writes `**`");
                return qasm_binary_op(context, "**", std::move(left), std::move(right), span);
            case QasmVersion::Two: return qasm_binary_op(context, "**", std::move(left), std::move(right), span);
            case QasmVersion::Three:
                if (!integers)
                    return qasm_error(context, "Q119", span,
                                      "OpenQASM 3 reads `^` as exclusive or, which real numbers do not have; "
                                      "write `**` for a power");
                // Integer operands go on with `^` as exclusive or: elementwise just below if both
                // are bits, otherwise in `integer_arithmetic`.
                break;
            }
        }
        // Has to come before the integer reading further down, so that two bit values are combined
        // bit by bit and not as numbers.
        if ((op == "&" || op == "|" || op == "^") && left.kind() == ValueKind::Bits && right.kind() == ValueKind::Bits)
            return qasm_bits_elementwise(context, op, left.as_bits(), right.as_bits(), span);
    } else if (op.size() == 2 && (op == "==" || op == "!=" || op == "<=" || op == ">=")) {
        return operators_binary_comparison(context, op, left, right, span);
    }
    // Shifting bits by an integer gives bits again, which is why it is tried before the integer
    // path. A count without an integer reading falls through to the later tests.
    if (left.kind() == ValueKind::Bits && (op == "<<" || op == ">>")) {
        if (std::optional<Int128> n = qasm_value_as_integer(right))
            return ClassicalValue::bits(qasm_bits_shifted(left.as_bits(), op == "<<", *n));
    }
    if (left.kind() == ValueKind::Complex || right.kind() == ValueKind::Complex)
        return complex_arithmetic(context, op, left, right, span);
    if (left.kind() == ValueKind::Angle && right.kind() == ValueKind::Angle)
        return angle_arithmetic(context, op, left.as_angle(), right.as_angle(), span);
    if (op.size() == 1) {
        if (left.kind() == ValueKind::Angle && (op == "*" || op == "/") && is_integer_not_float(right))
            return angle_scaling(context, op, left.as_angle(), *qasm_value_as_exact_integer(right), span);
        // A product with the integer on the left is swapped and sent round once more, where the
        // test above takes it as angle times integer. Division is not swapped, because the order
        // of its operands matters.
        if (right.kind() == ValueKind::Angle && op == "*" && is_integer_not_float(left))
            return qasm_binary_op(context, "*", std::move(right),
                                  ClassicalValue::integer(*qasm_value_as_exact_integer(left)), span);
    }
    {
        // Integers go before reals so that integer operands keep exact results: 7 / 2 is 3 here
        // and would be 3.5 as reals.
        const std::optional<Int128> a = qasm_value_as_exact_integer(left);
        const std::optional<Int128> b = qasm_value_as_exact_integer(right);
        if (a && b) return integer_arithmetic(context, op, *a, *b, span);
    }
    {
        const std::optional<double> x = qasm_value_real(left);
        const std::optional<double> y = qasm_value_real(right);
        if (x && y) return real_arithmetic(context, op, *x, *y, span);
    }
    return qasm_error(context, "Q110", span,
                      qasm_message({"`", op, "` does not combine ", value_kind_word(left), " and ",
                                    value_kind_word(right)}));
}

// Only two known values reach the arithmetic. Otherwise a bit register is reported ahead of a
// qubit register on either side, and both ahead of an operand that is merely not known.
QasmResult<ExprResult> qasm_apply_binary(ElabContext& context, std::string_view op, ExprResult left,
                                         ExprResult right, const Span& span) {
    const ExprResultKind l = left.kind();
    const ExprResultKind r = right.kind();
    if (l == ExprResultKind::Value) {
        switch (r) {
        case ExprResultKind::Value: {
            QasmResult<ClassicalValue> v =
                qasm_binary_op(context, op, std::move(left.as_value()), std::move(right.as_value()), span);
            if (!v) return std::move(v).take_diagnostic();
            return ExprResult::value(std::move(v).value());
        }
        case ExprResultKind::BitRegister: return qasm_measured_bits_error(context, right.as_bit_register().name, span);
        case ExprResultKind::QubitRegister: return qasm_qubits_not_value(context, right.as_qubit_register().name, span);
        // A right side that is not known makes the whole expression not known, and the operator is
        // not applied at all.
        case ExprResultKind::NotKnown: return right;
        }
    }
    if (l == ExprResultKind::BitRegister) return qasm_measured_bits_error(context, left.as_bit_register().name, span);
    if (r == ExprResultKind::BitRegister) return qasm_measured_bits_error(context, right.as_bit_register().name, span);
    if (l == ExprResultKind::QubitRegister) return qasm_qubits_not_value(context, left.as_qubit_register().name, span);
    if (r == ExprResultKind::QubitRegister) return qasm_qubits_not_value(context, right.as_qubit_register().name, span);
    // The left side is the one not known at this point, and it stands for the whole expression.
    return left;
}

QasmResult<ExprResult> qasm_eval_binary(ElabContext& context, std::string_view op, const Expression& left,
                                        const Expression& right, const Span& span) {
    QasmResult<ExprResult> l = qasm_eval_value(context, left);
    if (!l) return l;
    QasmResult<ExprResult> r = qasm_eval_value(context, right);
    if (!r) return r;
    // A declared width belongs to the left expression and not to its value, so it has to be looked
    // up here, where the expression is still at hand.
    if (op == "<<") {
        if (std::optional<std::uint32_t> width = declared_uint_width(context, left))
            return qasm_shift_left_sized(context, std::move(l).value(), std::move(r).value(), *width, span);
    }
    return qasm_apply_binary(context, op, std::move(l).value(), std::move(r).value(), span);
}

QasmResult<ExprResult> qasm_apply_logical(ElabContext& context, std::string_view op, ExprResult left,
                                          const Span& left_span, const Expression& right) {
    switch (left.kind()) {
    case ExprResultKind::BitRegister: return qasm_measured_bits_error(context, left.as_bit_register().name, left_span);
    case ExprResultKind::QubitRegister:
    // A left side that is not known ends the evaluation, and the right side is not read.
    case ExprResultKind::NotKnown: return left;
    case ExprResultKind::Value: break;
    }
    const std::optional<bool> l = qasm_value_truth(left.as_value());
    if (!l)
        return qasm_error(context, "Q110", left_span,
                          qasm_message({"`", op, "` reads true or false, not ", value_kind_word(left.as_value())}));
    // The right side stays unevaluated once the left decides, so errors in it do not surface:
    // `false && (1 / 0 == 1)` is simply false.
    if (op == "&&" && !*l) return ExprResult::value(ClassicalValue::boolean(false));
    if (op == "||" && *l) return ExprResult::value(ClassicalValue::boolean(true));
    QasmResult<ExprResult> r = qasm_eval_value(context, right);
    if (!r) return r;
    switch (r->kind()) {
    case ExprResultKind::BitRegister: return qasm_measured_bits_error(context, r->as_bit_register().name, right.span);
    case ExprResultKind::QubitRegister:
    case ExprResultKind::NotKnown: return r;
    case ExprResultKind::Value: break;
    }
    const std::optional<bool> truth = qasm_value_truth(r->as_value());
    if (!truth)
        return qasm_error(context, "Q110", right.span,
                          qasm_message({"`", op, "` reads true or false, not ", value_kind_word(r->as_value())}));
    // Past the short cuts the left side no longer matters: true && r and false || r are both r, so
    // the truth of the right side is the answer.
    return ExprResult::value(ClassicalValue::boolean(*truth));
}

QasmResult<ExprResult> qasm_eval_logical(ElabContext& context, std::string_view op, const Expression& left,
                                         const Expression& right) {
    QasmResult<ExprResult> l = qasm_eval_value(context, left);
    if (!l) return l;
    return qasm_apply_logical(context, op, std::move(l).value(), left.span, right);
}

}  // namespace vop::qasm
