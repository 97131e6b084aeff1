// Literal leaves of an expression become values; measurements, ranges and `durationof`
// are refused where a value is read.
#include <cstdlib>
#include <string>

#include "qasm/elab/context.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"

namespace vop::qasm {

namespace {

// The first magnitude a signed 128-bit integer cannot hold; 2^127 - 1 is still accepted.
constexpr UInt128 integer_literal_limit = UInt128(1) << 127;

// The factor from a unit to nanoseconds. `dt` has factor 1 because its amount stays in its own
// form and is not turned into time.
double duration_scale(DurationUnit unit) {
    switch (unit) {
    case DurationUnit::ns: return 1.0;
    case DurationUnit::us: return 1000.0;
    case DurationUnit::ms: return 1e6;
    case DurationUnit::s: return 1e9;
    case DurationUnit::dt: return 1.0;
    }
    return 1.0;
}

}  // namespace

// Covers the leaves that need no evaluation of other expressions. Each kind either gives a value
// or a diagnostic at the literal's own span.
QasmResult<ClassicalValue> qasm_eval_literal(ElabContext& context, const Expression& expression) {
    const Span& span = expression.span;
    switch (expression.kind()) {
    case ExpressionKind::IntegerLiteral: {
        // The version test comes before the limit test, so OpenQASM 2 accepts literals of 2^127
        // and above. As doubles, whole numbers beyond 2^53 may be rounded.
        const UInt128 v = std::get<Expression::IntegerLiteral>(expression.payload).value();
        // OpenQASM 2 has real numbers only.
        if (context.openqasm_version == QasmVersion::Two) return ClassicalValue::real(static_cast<double>(v));
        if (v >= integer_literal_limit)
            return qasm_error(context, "Q002", span, qasm_message({uint128_text(v), " is too large an integer"}));
        return ClassicalValue::integer(static_cast<Int128>(v));
    }
    case ExpressionKind::FloatLiteral:
        return ClassicalValue::real(std::get<Expression::FloatLiteral>(expression.payload).value);
    case ExpressionKind::ImaginaryLiteral:
        return ClassicalValue::complex(0.0, std::get<Expression::ImaginaryLiteral>(expression.payload).value);
    case ExpressionKind::BooleanLiteral:
        return ClassicalValue::boolean(std::get<Expression::BooleanLiteral>(expression.payload).value != 0);
    case ExpressionKind::DurationLiteral: {
        const auto& literal = std::get<Expression::DurationLiteral>(expression.payload);
        DurationValue d;
        // The form must match the scale used on the next line: 2 us becomes 2000 in nanoseconds,
        // while 3 dt stays 3 in dt.
        d.form = literal.unit() == DurationUnit::dt ? DurationForm::Dt : DurationForm::Nanoseconds;
        d.amount = literal.value() * duration_scale(literal.unit());
        return ClassicalValue::duration(std::move(d));
    }
    case ExpressionKind::StringLiteral: {
        const std::string& text = std::get<Expression::StringLiteral>(expression.payload).text;
        // Collected in written order and reversed on return: "110" is gathered as 1, 1, 0 and
        // stored as 0, 1, 1.
        std::vector<std::uint8_t> bits;
        bool valid = true;
        for (char c : text) {
            // Underscores merely separate digits, so "1_0" equals "10".
            if (c == '_') continue;
            if (c != '0' && c != '1') {
                valid = false;
                break;
            }
            bits.push_back(c == '1' ? 1 : 0);
        }
        // The second test refuses an empty string and one made of underscores alone, so a bits
        // value from a literal has at least one element.
        if (!valid || bits.empty())
            return qasm_error(context, "Q110", span, qasm_message({"\"", text, "\" is not a bit string"}));
        // The rightmost character is bit 0.
        return ClassicalValue::bits(std::vector<std::uint8_t>(bits.rbegin(), bits.rend()));
    }
    // This kind and the two after it are valid elsewhere in a program but have no value of their
    // own, so each gets a message saying where it belongs or what it lacks.
    case ExpressionKind::Measure:
        return qasm_error(context, "Q128", span,
                          "a measurement gives bits: assign it to a bit register (`c = measure q;`)");
    case ExpressionKind::Range:
        return qasm_error(context, "Q110", span, "a range is read only in an index or a `for` loop");
    case ExpressionKind::DurationOf:
        return qasm_error(context, "Q405", span,
                          "`durationof` needs the duration of each gate, which the program does not give the "
                          "reader");
    default: break;
    }
    // Expression evaluation sends only the kinds above here.
    std::abort();
}

}  // namespace vop::qasm
