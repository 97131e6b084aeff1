// The built-in functions of OpenQASM, computed on reading with the engine's portable maths.
#include <array>
#include <string>

#include "core/portable_math.hpp"
#include "qasm/elab/context.hpp"
#include "qasm/elab/exact.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

namespace {

// Evaluates calls of built-in functions while the program is read. A call enters at
// qasm_eval_builtin, which sends sizeof to eval_sizeof, because sizeof must see a register as a
// register and not only as a value. For the other names it checks the argument count against the
// table, evaluates the arguments in order and hands the values to one_value or two_values by their
// number. one_value settles the functions that treat some kinds of value specially and passes the
// others to one_real, which converts to a double and computes there. The first error ends the
// evaluation and comes back as the diagnostic.
struct Builtin {
    std::string_view name;
    std::size_t arguments;
};

// sizeof takes one or two and is counted apart.
constexpr std::array<Builtin, 21> builtins{{
    {"sin", 1},   {"cos", 1},   {"tan", 1},      {"exp", 1},     {"ln", 1},      {"log", 1},   {"sqrt", 1},
    {"arcsin", 1}, {"arccos", 1}, {"arctan", 1},  {"floor", 1},   {"ceiling", 1}, {"real", 1},  {"imag", 1},
    {"popcount", 1}, {"mod", 2}, {"pow", 2},       {"rotl", 2},    {"rotr", 2},    {"sizeof", 1}, {"sizeof", 2},
}};


// Returns the first entry with the name, or null. sizeof stands in the table twice, so the entry
// found for it holds only the count 1 and cannot be used to check its arguments.
const Builtin* find_builtin(std::string_view name) {
    for (const Builtin& b : builtins)
        if (b.name == name) return &b;
    return nullptr;
}

using exact::truncated;

// Toward minus infinity, or toward plus infinity when `up`.
double floored(double x, bool up) {
    // Truncation goes toward zero, so floor needs a step down only for negative fractions and
    // ceiling a step up only for positive ones: -2.5 truncates to -2, which floor takes to -3 and
    // ceiling leaves alone.
    double t = truncated(x);
    if (!up && t > x) t -= 1;
    if (up && t < x) t += 1;
    // A zero result takes the sign bit of x, so the ceiling of -0.5 is -0.0.
    return t == 0 ? bits_double(double_bits(x) & 0x8000000000000000ull) : t;
}

// IEEE 754 requires the square root correctly rounded, so the processor's instruction
// gives the same bits everywhere.
double square_root(double x) { return __builtin_sqrt(x); }

// Converts the argument once, then picks the function by name. The last return takes whatever no
// branch matched, so a new table entry with one argument needs a branch here or in one_value, or
// it would be computed as arctan.
QasmResult<ClassicalValue> one_real(const ElabContext& context, std::string_view name, const ClassicalValue& arg,
                                    const Span& span) {
    QasmResult<double> real = qasm_value_as_real(context, arg, name, span);
    if (!real) return std::move(real).take_diagnostic();
    const double x = *real;
    if (name == "sin") return ClassicalValue::real(portable_sincos(x).first);
    if (name == "cos") return ClassicalValue::real(portable_sincos(x).second);
    if (name == "tan") {
        const auto [s, c] = portable_sincos(x);
        return ClassicalValue::real(s / c);
    }
    if (name == "exp") return ClassicalValue::real(portable_exp(x));
    if (name == "ln" || name == "log") return ClassicalValue::real(portable_log(x));
    if (name == "sqrt") return ClassicalValue::real(square_root(x));
    const double nan = bits_double(0x7ff8000000000000ull);
    if (name == "arcsin") {
        if (x > 1 || x < -1) return ClassicalValue::real(nan);
        // The arcsine of x is the angle whose sine is x and whose cosine is sqrt(1 - x * x). The
        // factored form keeps its precision near 1 and -1, where rounding x * x first would lose
        // digits.
        return ClassicalValue::real(portable_atan2(x, square_root((1 - x) * (1 + x))));
    }
    if (name == "arccos") {
        if (!(x <= 1 && x >= -1)) return ClassicalValue::real(nan);
        return ClassicalValue::real(portable_atan2(square_root((1 - x) * (1 + x)), x));
    }
    return ClassicalValue::real(portable_atan(x));  // arctan
}

// pow shares the code of the `**` operator, so the two follow the same rules. mod works on exact
// integers when both arguments are such, and on doubles otherwise.
QasmResult<ClassicalValue> two_values(ElabContext& context, std::string_view name, const ClassicalValue& a,
                                      const ClassicalValue& b, const Span& span) {
    if (name == "pow") return qasm_binary_op(context, "**", a, b, span);
    if (name == "mod") {
        const std::optional<Int128> x = qasm_value_as_exact_integer(a);
        const std::optional<Int128> y = qasm_value_as_exact_integer(b);
        if (x && y) {
            if (*y == 0) return qasm_error(context, "Q113", span, "division by zero");
            // Dividing the smallest Int128 by -1 overflows, which is undefined, and the remainder
            // by -1 is 0 for every integer, so that divisor is answered without dividing.
            // Otherwise the remainder has the sign of the dividend: mod(-7, 3) is -1.
            return ClassicalValue::integer(*y == -1 ? 0 : *x % *y);
        }
        QasmResult<double> p = qasm_value_as_real(context, a, name, span);
        if (!p) return std::move(p).take_diagnostic();
        QasmResult<double> q = qasm_value_as_real(context, b, name, span);
        if (!q) return std::move(q).take_diagnostic();
        // The same sign rule as for integers: for -7.5 and 2 the quotient -3.75 truncates to -3,
        // and -7.5 + 6 gives -1.5.
        return ClassicalValue::real(*p - truncated(*p / *q) * *q);
    }
    // rotl, rotr
    const std::optional<Int128> k = qasm_value_as_integer(b);
    // Empty bits must be refused here, as their size is the divisor of the remainder below.
    if (a.kind() != ValueKind::Bits || a.as_bits().empty() || !k)
        return qasm_error(context, "Q110", span, qasm_message({name, " takes bits and an integer"}));
    const auto n = static_cast<Int128>(a.as_bits().size());
    // A right rotation is a left one by the negated amount. The remainder can be negative, so n is
    // added to bring it into 0 to n - 1: rotr by 3 on 8 bits gives -3, then 5.
    Int128 r = (name == "rotl" ? *k : (*k == exact::min ? exact::max : -*k)) % n;
    if (r < 0) r += n;
    return ClassicalValue::bits(rotated_bits(a.as_bits(), r));
}

QasmResult<ClassicalValue> one_value(const ElabContext& context, std::string_view name, const ClassicalValue& arg,
                                     const Span& span) {
    if (name == "floor" || name == "ceiling") {
        // An integer is its own floor and ceiling. Returning it unchanged keeps its kind and its
        // exact value, which a double could not hold for every integer past 2^53.
        if (arg.kind() == ValueKind::Integer) return arg;
        QasmResult<double> x = qasm_value_as_real(context, arg, name, span);
        if (!x) return std::move(x).take_diagnostic();
        return ClassicalValue::real(floored(*x, name == "ceiling"));
    }
    if (name == "real") {
        if (arg.kind() == ValueKind::Complex) return ClassicalValue::real(arg.as_complex().re);
        QasmResult<double> x = qasm_value_as_real(context, arg, name, span);
        if (!x) return std::move(x).take_diagnostic();
        return ClassicalValue::real(*x);
    }
    if (name == "imag") return ClassicalValue::real(arg.kind() == ValueKind::Complex ? arg.as_complex().im : 0.0);
    if (name == "popcount") {
        // The 128-bit value is counted in two halves, since the compiler's function takes 64 bits.
        // A negative integer fails this test and ends at the error below.
        if (arg.kind() == ValueKind::Integer && arg.as_integer() >= 0)
            return ClassicalValue::integer(__builtin_popcountll(static_cast<std::uint64_t>(arg.as_integer())) +
                                           __builtin_popcountll(static_cast<std::uint64_t>(arg.as_integer() >> 64)));
        if (arg.kind() == ValueKind::Bits) {
            Int128 count = 0;
            for (std::uint8_t bit : arg.as_bits()) count += bit != 0;
            return ClassicalValue::integer(count);
        }
        return qasm_error(context, "Q110", span, qasm_message({"popcount takes bits or a `uint`, not ", value_kind_word(arg)}));
    }
    return one_real(context, name, arg, span);
}

QasmResult<ExprResult> eval_sizeof(ElabContext& context, std::span<const Expression> arguments, const Span& span) {
    QasmResult<ExprResult> a = qasm_eval_expr(context, arguments[0]);
    if (!a) return a;
    Int128 d = 0;
    if (arguments.size() == 2) {
        QasmResult<Int128> dimension = qasm_eval_int(context, arguments[1]);
        if (!dimension) return std::move(dimension).take_diagnostic();
        d = *dimension;
    }
    switch (a->kind()) {
    case ExprResultKind::BitRegister: return ExprResult::value(ClassicalValue::integer(a->as_bit_register().size()));
    case ExprResultKind::QubitRegister:
        return ExprResult::value(ClassicalValue::integer(a->as_qubit_register().size()));
    case ExprResultKind::NotKnown: break;
    case ExprResultKind::Value: {
        const ClassicalValue& v = a->as_value();
        if (v.kind() == ValueKind::Bits) return ExprResult::value(ClassicalValue::integer(v.as_bits().size()));
        if (v.kind() != ValueKind::Array) break;
        const ClassicalValue* current = &v;
        // Each pass goes down one level by way of the first element, so the size reported is that
        // of the first sub-array at that level. For a 2 by 3 array, dimension 0 gives 2 and
        // dimension 1 gives 3, while dimension 2 is refused because the elements of a row are not
        // arrays.
        for (Int128 i = 0; i < d; ++i) {
            if (current->as_array().empty() || current->as_array().front().kind() != ValueKind::Array)
                return qasm_error(context, "Q110", span, qasm_message({"the array has no dimension ", int128_text(d)}));
            current = &current->as_array().front();
        }
        return ExprResult::value(ClassicalValue::integer(current->as_array().size()));
    }
    }
    return qasm_error(context, "Q110", span, "sizeof takes an array or a register");
}

}  // namespace

bool qasm_is_builtin_function(std::string_view name) { return find_builtin(name) != nullptr; }

QasmResult<ExprResult> qasm_eval_builtin(ElabContext& context, std::string_view name,
                                         std::span<const Expression> arguments, const Expression& call) {
    const Span& span = call.span;
    if (name == "sizeof") {
        if (arguments.size() != 1 && arguments.size() != 2)
            return qasm_error(context, "Q104", span, "sizeof takes an array and a dimension");
        return eval_sizeof(context, arguments, span);
    }
    const Builtin* builtin = find_builtin(name);
    if (builtin == nullptr) return qasm_error(context, "Q102", span, qasm_message({"unknown function ", name}));
    // one_value and two_values read their arguments without checking how many there are, so the
    // count has to be settled before they are called.
    if (arguments.size() != builtin->arguments)
        return qasm_error(context, "Q104", span,
                          qasm_message({name, " takes ", std::to_string(builtin->arguments), " argument(s), given ",
                                        std::to_string(arguments.size())}));
    std::vector<ClassicalValue> values;
    for (const Expression& argument : arguments) {
        QasmResult<ExprResult> result = qasm_eval_value_operand(context, argument);
        // An argument without a known value, though no error, becomes the result of the whole
        // call, and the arguments after it are not evaluated.
        if (!result || !result->is_value()) return result;
        values.push_back(std::move(result->as_value()));
    }
    QasmResult<ClassicalValue> value = values.size() == 2 ? two_values(context, name, values[0], values[1], span)
                                                          : one_value(context, name, values[0], span);
    if (!value) return std::move(value).take_diagnostic();
    return ExprResult::value(std::move(value).value());
}

}  // namespace vop::qasm
