/*
 * Evaluates calibration expressions to typed values and checks those values where they are used.
 * eval_cal_expr walks the expression tree, sending operators to apply_cal_binary, calls to
 * call_cal_function and sample lists to intern_waveform. Durations are carried as doubles counted
 * in samples, possibly fractional or negative, until duration_to_samples demands a whole count.
 * Declarations pass through check_declared_value for the type and declare_cal_value for the name,
 * and are then found again by declared_value. The reader holds the shared state: declared values,
 * waveforms, schedule and memory budget.
 */
#include "pulse/reader/values.hpp"

#include <algorithm>
#include <cmath>

#include "core/saturating.hpp"
#include "pulse/reader/templates.hpp"

namespace vop::pulse {

namespace {

using K = CalKindOfValue;
using qasm::ExpressionKind;

// Digits come out lowest first, so they are stored and then read back in reverse. The largest
// 128-bit number has 39 digits, which fits the array of 40. Zero is answered on its own because
// the loop would write nothing for it.
std::string uint128_text(qasm::UInt128 v) {
    if (v == 0) return "0";
    char digits[40];
    std::size_t n = 0;
    while (v != 0) {
        digits[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    }
    std::string out;
    while (n > 0) out.push_back(digits[--n]);
    return out;
}

// Nanoseconds in one unit. A dt has no fixed length in nanoseconds, so its 0.0 is not a usable
// factor: eval_cal_expr handles dt before it calls this.
double unit_factor(qasm::DurationUnit unit) {
    switch (unit) {
    case qasm::DurationUnit::ns: return 1.0;
    case qasm::DurationUnit::us: return 1000.0;
    case qasm::DurationUnit::ms: return 1000000.0;
    case qasm::DurationUnit::s: return 1000000000.0;
    case qasm::DurationUnit::dt: return 0.0;
    }
    return 1.0;
}

// The values are static, so the returned pointers stay valid for the whole run. A null result
// means that the name is not built in, which declare_cal_value also relies on to keep these names
// from being declared.
const CalValue* constant_named(std::string_view name) {
    static const CalValue pi = CalValue::number(3.141592653589793);
    static const CalValue tau = CalValue::number(6.283185307179586);
    static const CalValue euler = CalValue::number(2.718281828459045);
    if (name == "pi" || name == "π") return &pi;
    if (name == "tau" || name == "τ") return &tau;
    if (name == "euler" || name == "ℯ") return &euler;
    return nullptr;
}

// The enum's value is the index, so the names must stand in the order of ClassicalTypeKind, and a
// new kind needs its name at the same place.
std::string_view cast_type_name(qasm::ClassicalTypeKind kind) {
    static constexpr std::string_view names[] = {"bit",  "int",      "uint",    "float",   "angle",
                                                 "bool", "duration", "stretch", "complex", "array"};
    return names[static_cast<std::size_t>(kind)];
}

// Infinity and NaN are not whole: infinity minus infinity is NaN, which does not equal 0.
bool is_whole(double v) { return v - std::trunc(v) == 0.0; }

// Folds from the left, so 10 - 4 - 3 is (10 - 4) - 3 = 3. Walking the pairs in a loop keeps a long
// chain from adding a level of recursion for each operand.
QasmResult<CalValue> eval_chain(PulseReader& reader, const Expression::OperatorChain& chain, const Bound& bound) {
    auto value = eval_cal_expr(reader, chain.first(), bound);
    if (!value) return value;
    CalValue acc = *value;
    Span span = chain.first().span;
    for (const qasm::ChainPair& pair : chain.rest()) {
        auto operand = eval_cal_expr(reader, pair.operand, bound);
        if (!operand) return operand;
        // The span grows to take in the operand being applied, so a refusal points at the chain
        // from its first operand to the one that failed.
        span.end = std::max(span.end, pair.operand.span.end);
        auto next = apply_cal_binary(reader, pair.op.view(), acc, *operand, span);
        if (!next) return next;
        acc = *next;
    }
    return acc;
}

}  // namespace

// Indexed by the enum's value, so the words must keep the order of CalKindOfValue. Each has its
// article because the refusals put it straight into a sentence.
std::string_view kind_word(CalKindOfValue kind) {
    static constexpr std::string_view words[] = {"a number",   "a complex number", "a duration", "a boolean",
                                                 "a waveform", "a frame",          "a port",     "a bit"};
    return words[static_cast<std::size_t>(kind)];
}

// A warning is built like a refusal but is kept in the schedule instead of being returned, so
// reading goes on.
void PulseReader::push_warning(std::string_view code, const Span& span, std::string message) {
    schedule.warnings.push_back(pulse_diagnostic(text, span, code, std::move(message)));
}

// Estimates the bytes held at this point and refuses once they pass the budget; a budget of
// UINT64_MAX means no limit. The sums saturate, so a huge count stays huge and is refused instead
// of wrapping round to a small number. The transient bytes count for this call alone and are not
// stored.
QasmStatus PulseReader::count_held(std::uint64_t transient, const Span& span) const {
    if (budget == UINT64_MAX) return {};
    // The program's text is held about five times over: the job as sent, read twice, the
    // job's program and the calibration texts kept for the schedule.
    std::uint64_t held = sat_mul(5, text.size());
    held = sat_add(held, kept_bytes);
    // A list that grows holds its old room and its new, twice as large, at once.
    const std::uint64_t instructions =
        std::max<std::uint64_t>(schedule.instructions.capacity(), sat_mul(3, schedule.instructions.size()));
    // Three times the size covers the old room and a new one twice as large. With 100 instructions
    // and room for 128, 300 are counted; a capacity larger than that is counted as it is.
    held = sat_add(held, schedule.instructions.bytes_for(instructions));
    // Three times a sample's size also covers the key of a listed waveform: two doubles take 16
    // bytes and their hex text 32 more, 48 in all.
    held = sat_add(held, sat_mul(sat_mul(3, total_samples), sizeof(Sample)));
    held = sat_add(held, schedule.calls.bytes_for(std::max<std::uint64_t>(schedule.calls.capacity(), schedule.calls.size())));
    // Each block's warning and kept text: a record and a short message of its own.
    held = sat_add(held, sat_mul(schedule.warnings.capacity(), sizeof(Diagnostic) + 64));
    held = sat_add(held, sat_mul(schedule.calibration_texts.capacity(), sizeof(std::string) + 16));
    held = sat_add(held, transient);
    if (held <= budget) return {};
    // The shift divides by 2^20 and rounds down, so the message gives whole MiB.
    const std::string mib = std::to_string(budget >> 20);
    return pulse_diagnostic(text, span, "J005",
                            "reading the pulse program holds more than " + mib + " MiB by this statement; a job here " +
                                "takes at most " + mib + " MiB: shorten its calibrations");
}

// Searches from the newest entry back, so a later entry would win over an earlier one of the same
// name. The pointer leads into the reader's own list: use or copy the value before that list
// changes.
const CalValue* declared_value(const PulseReader& reader, std::string_view name) {
    for (auto it = reader.values.rbegin(); it != reader.values.rend(); ++it) {
        if (it->name == name) return &it->value;
    }
    return nullptr;
}

// Returns the value or the first diagnostic met, with operands evaluated from left to right.
// Evaluating can change the reader: a capture call appends an instruction and a waveform may be
// added, so evaluating the same capture expression twice captures twice.
QasmResult<CalValue> eval_cal_expr(PulseReader& reader, const Expression& e, const Bound& bound) {
    const std::string_view text = reader.text;
    switch (e.kind()) {
    case ExpressionKind::IntegerLiteral: {
        const qasm::UInt128 v = std::get<Expression::IntegerLiteral>(e.payload).value();
        // Up to 2^53 a double holds each whole number exactly; 9007199254740993, one past it,
        // would round to 9007199254740992. The test is made on the 128-bit value, before the cast
        // below cuts it to 64 bits.
        if (v > (qasm::UInt128{1} << 53)) {
            return pulse_diagnostic(text, e.span, "Q112",
                                    uint128_text(v) + " is past 2^53, the largest whole number a calibration holds exactly");
        }
        return CalValue::number(static_cast<double>(static_cast<std::uint64_t>(v)));
    }
    case ExpressionKind::FloatLiteral: return CalValue::number(std::get<Expression::FloatLiteral>(e.payload).value);
    case ExpressionKind::ImaginaryLiteral:
        return CalValue::complex(0.0, std::get<Expression::ImaginaryLiteral>(e.payload).value);
    case ExpressionKind::BooleanLiteral:
        return CalValue::boolean(std::get<Expression::BooleanLiteral>(e.payload).value != 0);
    case ExpressionKind::DurationLiteral: {
        const auto& d = std::get<Expression::DurationLiteral>(e.payload);
        // A value in dt is already a count of samples, so it needs neither a factor nor the sample
        // time.
        if (d.unit() == qasm::DurationUnit::dt) return CalValue::duration(d.value());
        // The value goes to nanoseconds and then to samples: 0.1us is 100 ns, which is 200 samples
        // at a dt of 0.5 ns. A fraction is kept here, so that an expression may pass through one
        // and still end on a whole count.
        const double product = unit_factor(d.unit()) * d.value();
        return CalValue::duration(product / reader.schedule.dt_ns);
    }
    case ExpressionKind::Name: {
        const std::string_view name = std::get<Expression::Name>(e.payload).text.view();
        // Bound names are searched first, the last one added before the others, so a calibration's
        // parameter hides a declared value or a built-in constant of the same name.
        for (auto it = bound.rbegin(); it != bound.rend(); ++it) {
            if (it->name == name) return it->value;
        }
        if (const CalValue* v = declared_value(reader, name)) return *v;
        if (const CalValue* c = constant_named(name)) return *c;
        return pulse_diagnostic(text, e.span, "Q102",
                                std::string(name) +
                                    " is not declared: a calibration names the ports, frames, waveforms and values its "
                                    "`cal` blocks declare, and its own parameters");
    }
    case ExpressionKind::Unary: {
        const auto& u = std::get<Expression::Unary>(e.payload);
        auto operand = eval_cal_expr(reader, u.operand(), bound);
        if (!operand) return operand;
        const CalValue v = *operand;
        const std::string_view op = u.op().view();
        // The sign operators work on numbers, complex numbers and durations. Negating a duration
        // is allowed as a step in a sum; a result below 0 is refused when duration_to_samples
        // reads it.
        if (op == "+" && (v.kind == K::Number || v.kind == K::Complex || v.kind == K::Duration)) return v;
        if (op == "-" && v.kind == K::Number) return CalValue::number(-v.x);
        if (op == "-" && v.kind == K::Duration) return CalValue::duration(-v.x);
        if (op == "-" && v.kind == K::Complex) return CalValue::complex(-v.x, -v.y);
        if (op == "!" && v.kind == K::Boolean) return CalValue::boolean(!v.flag);
        return pulse_diagnostic(text, e.span, "Q110",
                                "`" + std::string(op) + "` does not apply to " + std::string(kind_word(v)));
    }
    case ExpressionKind::Binary: {
        const auto& b = std::get<Expression::Binary>(e.payload);
        // Both sides are evaluated before the operator is looked at, so an error in an operand is
        // reported ahead of an operator that does not fit.
        auto left = eval_cal_expr(reader, b.left(), bound);
        if (!left) return left;
        auto right = eval_cal_expr(reader, b.right(), bound);
        if (!right) return right;
        return apply_cal_binary(reader, b.op().view(), *left, *right, e.span);
    }
    case ExpressionKind::OperatorChain: return eval_chain(reader, std::get<Expression::OperatorChain>(e.payload), bound);
    case ExpressionKind::Call: {
        const auto& call = std::get<Expression::Call>(e.payload);
        return call_cal_function(reader, call.name().text.view(), call.arguments(), bound, e.span);
    }
    case ExpressionKind::Cast: {
        const auto& cast = std::get<Expression::Cast>(e.payload);
        auto operand = eval_cal_expr(reader, cast.operand(), bound);
        if (!operand) return operand;
        const CalValue v = *operand;
        const auto type = cast.type().kind;
        using T = qasm::ClassicalTypeKind;
        // A cast to float or angle changes nothing in the value: an angle is not brought into one
        // turn.
        if ((type == T::Float || type == T::Angle) && v.kind == K::Number) return v;
        // A number widens to complex with imaginary part 0, but a complex number is not cast back
        // to float, even when its imaginary part is 0.
        if (type == T::Complex && v.kind == K::Number) return CalValue::complex(v.x, 0.0);
        if (type == T::Complex && v.kind == K::Complex) return v;
        if (type == T::Duration && v.kind == K::Duration) return v;
        return pulse_diagnostic(text, e.span, "Q123",
                                "a cast of " + std::string(kind_word(v)) + " to " + std::string(cast_type_name(type)) +
                                    " in a calibration");
    }
    case ExpressionKind::BracedList: {
        const auto& items = std::get<Expression::BracedList>(e.payload).items;
        std::vector<Sample> samples;
        samples.reserve(items.size());
        for (const Expression& item : items) {
            auto v = eval_cal_expr(reader, item, bound);
            if (!v) return v;
            // Infinity and NaN are turned away item by item, so the refusal points at the item
            // itself and the stored samples are finite.
            if (v->kind == K::Number && std::isfinite(v->x)) {
                samples.push_back({v->x, 0.0});
            } else if (v->kind == K::Complex && std::isfinite(v->x) && std::isfinite(v->y)) {
                samples.push_back({v->x, v->y});
            } else {
                return pulse_diagnostic(text, item.span, "Q456",
                                        "a waveform's sample is a real or complex number, not " +
                                            std::string(kind_word(*v)));
            }
        }
        // An empty list is refused here, so a listed waveform has at least one sample. The count
        // is tested after the items, so a bad item is reported before a list that is too long.
        if (samples.empty() || samples.size() > kMaxWaveformSamples) {
            return pulse_diagnostic(text, e.span, "Q456",
                                    "a waveform holds 1 to " + std::to_string(kMaxWaveformSamples) + " samples");
        }
        // The prefix keeps lists apart from templates, whose keys begin with the template's name.
        // A list that spells out the samples of a template is therefore stored as a waveform of
        // its own, while two lists with the same bits share one.
        std::string key = "samples:";
        append_samples_key(key, samples);
        // The count is read here because the next statement moves the samples away.
        std::string label = "samples(" + std::to_string(samples.size()) + ")";
        return intern_waveform(reader, std::move(key), std::move(label), std::move(samples), e.span);
    }
    default:
        return pulse_diagnostic(text, e.span, "Q455",
                                "an expression a calibration does not take: numbers, durations, names, arithmetic, sin, "
                                "cos, sqrt, exp, the waveform templates and captures");
    }
}

// The two kinds choose a block, and the operator is then looked up inside it; a pair or an
// operator with no rule ends in refuse. Results are not tested for overflow, so an infinite number
// can leave here, and the places that need a finite one test for it themselves.
QasmResult<CalValue> apply_cal_binary(PulseReader& reader, std::string_view op, const CalValue& left,
                                      const CalValue& right, const Span& span) {
    const std::string_view text = reader.text;
    auto refuse = [&] {
        std::string message(1, '`');
        message.append(op).append("` between ").append(kind_word(left)).append(" and ").append(kind_word(right));
        return pulse_diagnostic(text, span, "Q110", message);
    };
    auto zero = [&] { return pulse_diagnostic(text, span, "Q113", "division by zero"); };
    const bool ln = left.kind == K::Number, rn = right.kind == K::Number;
    const bool ld = left.kind == K::Duration, rd = right.kind == K::Duration;
    // A plain number counts as complex on either side, but complex_pair needs at least one operand
    // that really is complex, so two numbers stay real.
    const bool lc = left.kind == K::Complex || ln, rc = right.kind == K::Complex || rn;
    const bool complex_pair = lc && rc && (left.kind == K::Complex || right.kind == K::Complex);

    if (ln && rn) {
        const double a = left.x, b = right.x;
        if (op == "+") return CalValue::number(a + b);
        if (op == "-") return CalValue::number(a - b);
        if (op == "*") return CalValue::number(a * b);
        if (op == "/") {
            // Negative zero equals 0.0 as well, so both zeros are refused as divisors.
            if (b == 0.0) return zero();
            return CalValue::number(a / b);
        }
        if (op == "**") {
            // The limit keeps the loop below to 64 multiplications. NaN and infinity are not
            // whole, so they are refused here and the cast to int is in range.
            if (!is_whole(b) || std::fabs(b) > 64.0) {
                return pulse_diagnostic(text, span, "Q455",
                                        "a power in a calibration has a whole exponent of at most 64 (write sqrt for a "
                                        "square root)");
            }
            const int n = static_cast<int>(std::fabs(b));
            double result = 1.0;
            for (int i = 0; i < n; ++i) result = result * a;
            // A negative exponent inverts the positive power: 2 ** -3 multiplies up to 8 and gives
            // 0.125. The power is tested for 0 first, which catches a base of 0 and also a base so
            // small that its power rounds to 0. An exponent of 0 skips the loop and gives 1, even
            // for a base of 0.
            if (b < 0) {
                if (result == 0.0) return zero();
                result = 1.0 / result;
            }
            return CalValue::number(result);
        }
        if (op == "<") return CalValue::boolean(a < b);
        if (op == ">") return CalValue::boolean(a > b);
        if (op == "<=") return CalValue::boolean(a <= b);
        if (op == ">=") return CalValue::boolean(a >= b);
        if (op == "==") return CalValue::boolean(a == b);
        if (op == "!=") return CalValue::boolean(a != b);
        return refuse();
    }
    if (complex_pair) {
        // A plain number has imaginary part 0, so the same formulas serve mixed pairs. Equality
        // and ordering have no rule here and are refused.
        const double a = left.x, b = left.kind == K::Complex ? left.y : 0.0;
        const double c = right.x, d = right.kind == K::Complex ? right.y : 0.0;
        if (op == "+") return CalValue::complex(a + c, b + d);
        if (op == "-") return CalValue::complex(a - c, b - d);
        if (op == "*") return CalValue::complex(a * c - b * d, a * d + b * c);
        if (op == "/") {
            // Both parts are divided by the squared size of the divisor: (1 + 2i) / (1 + i) has q
            // = 2 and gives 3 / 2 and 1 / 2, so 1.5 + 0.5i. A divisor so small that its square
            // rounds to 0 is refused as zero.
            const double q = c * c + d * d;
            if (q == 0.0) return zero();
            return CalValue::complex((a * c + b * d) / q, (b * c - a * d) / q);
        }
        return refuse();
    }
    if (ld && rd) {
        if (op == "+") return CalValue::duration(left.x + right.x);
        if (op == "-") return CalValue::duration(left.x - right.x);
        if (op == "/") {
            if (right.x == 0.0) return zero();
            // The ratio of two durations has no unit, so it is a number: 160dt / 40dt is 4. The
            // product of two durations has no rule.
            return CalValue::number(left.x / right.x);
        }
        return refuse();
    }
    if (ld && rn) {
        // A number scales a duration from either side, but only the duration may be divided: 160dt
        // / 2 is 80dt, while 2 / 160dt is refused.
        if (op == "*") return CalValue::duration(left.x * right.x);
        if (op == "/") {
            if (right.x == 0.0) return zero();
            return CalValue::duration(left.x / right.x);
        }
        return refuse();
    }
    if (ln && rd) {
        if (op == "*") return CalValue::duration(left.x * right.x);
        return refuse();
    }
    return refuse();
}

// Turns a duration into a whole count of samples from 0 to kMaxFrameTime. Zero is accepted, so a
// caller that needs at least one sample must test for that itself.
QasmResult<std::uint64_t> duration_to_samples(PulseReader& reader, const CalValue& value, std::string_view label,
                                              const Span& span) {
    const std::string_view text = reader.text;
    auto l = [&] { return std::string(label); };  // only a refusal writes the label
    // A bare number has a refusal of its own, because the likely slip is a missing unit: 160 where
    // 160dt was meant.
    if (value.kind == K::Number) {
        return pulse_diagnostic(text, span, "Q406", l() + " is a duration: give it a unit (`160dt`, `80ns`)");
    }
    if (value.kind != K::Duration) {
        return pulse_diagnostic(text, span, "Q110", l() + " is a duration, not " + std::string(kind_word(value)));
    }
    const double x = value.x;
    // Written as a negated comparison so that NaN, which fails every ordered comparison, is
    // refused together with negative values.
    if (!(x >= 0.0) || std::isinf(x)) {
        return pulse_diagnostic(text, span, "Q458", l() + " is " + number_text(x) + " samples; a duration is 0 or more");
    }
    const double c = std::round(x);
    // The allowance absorbs the rounding of unit conversions. It grows with x and is 1e-9 for
    // values up to 1: at 160 it is 1.6e-7, so 160.00000001 becomes 160, while 160.5 is refused.
    if (std::fabs(x - c) > std::max(x, 1.0) * 1e-9) {
        return pulse_diagnostic(text, span, "Q458",
                                l() + " is " + number_text(x) + " samples at dt = " + number_text(reader.schedule.dt_ns) +
                                    " ns: a duration in a calibration is a whole number of samples (write it in dt)");
    }
    // Compared while still a double, before the cast, because converting a double that does not
    // fit the integer type is undefined.
    if (c > static_cast<double>(kMaxFrameTime)) {
        return pulse_diagnostic(text, span, "Q458",
                                l() + " is " + number_text(c) + " samples; a schedule holds at most " +
                                    std::to_string(kMaxFrameTime));
    }
    return static_cast<std::uint64_t>(c);
}

// Returns the value to store, which can differ from the one given: a number declared as complex
// comes back with imaginary part 0. The other accepted pairs return the value unchanged.
QasmResult<CalValue> check_declared_value(PulseReader& reader, std::string_view t, const CalValue& v,
                                          const Span& span) {
    if (t == "waveform" && v.kind == K::Waveform) return v;
    if (t == "duration" && v.kind == K::Duration) return v;
    if (t == "bool" && v.kind == K::Boolean) return v;
    if ((t == "float" || t == "angle") && v.kind == K::Number) return v;
    if (t == "complex" && v.kind == K::Complex) return v;
    if (t == "complex" && v.kind == K::Number) return CalValue::complex(v.x, 0.0);
    if ((t == "int" || t == "uint") && v.kind == K::Number) {
        // Whole numbers stay doubles: 3.0 passes for both types, 2.5 for neither, and -1 for int
        // only. The declared width plays no part here.
        if (is_whole(v.x) && (t == "int" || !(v.x < 0.0))) return v;
        return pulse_diagnostic(reader.text, span, "Q112",
                                "an " + std::string(t) + " is a whole number" + (t == "uint" ? " from 0" : "") +
                                    ", not " + number_text(v.x));
    }
    return pulse_diagnostic(reader.text, span, t == "waveform" ? "Q456" : "Q110",
                            "a " + std::string(t) + " is declared with " + std::string(kind_word(v)));
}

// Declared values and bit registers share one set of names, so a value cannot take the name of a
// register.
bool name_taken(const PulseReader& reader, std::string_view name) {
    if (declared_value(reader, name) != nullptr) return true;
    for (const BitRegister& r : reader.registers) {
        if (r.name == name) return true;
    }
    return false;
}

// The name is added only after both checks pass, so a refusal leaves the list unchanged. The
// built-in constants and the names of physical qubits are kept out; otherwise a declared pi would
// hide the constant, because eval_cal_expr looks at declared values first.
QasmStatus declare_cal_value(PulseReader& reader, const std::string& name, const CalValue& value, const Span& span) {
    if (name_taken(reader, name)) return pulse_diagnostic(reader.text, span, "Q101", name + " is declared twice");
    if (constant_named(name) != nullptr || physical_qubit_index(name)) {
        return pulse_diagnostic(reader.text, span, "Q106", name + " is a built-in name");
    }
    reader.values.push_back({name, value});
    return {};
}

QasmStatus read_physical_qubits_into(std::string_view text, std::span<const Expression> operands,
                                     std::vector<std::uint32_t>& out) {
    // Clearing first lets a caller pass the same vector again and reuse its room. After a refusal
    // it holds the qubits read before the bad operand, so it should not be used then.
    out.clear();
    for (const Expression& operand : operands) {
        std::optional<std::uint32_t> q;
        if (operand.kind() == ExpressionKind::Name) {
            q = physical_qubit_index(std::get<Expression::Name>(operand.payload).text.view());
        }
        if (!q) {
            return pulse_diagnostic(text, operand.span, "Q460", "a pulse program acts on physical qubits ($0, $1, …)");
        }
        // The check is on the qubit's index, and the list keeps the order in which the operands
        // were written.
        if (std::find(out.begin(), out.end(), *q) != out.end()) {
            return pulse_diagnostic(text, operand.span, "Q109",
                                    std::string(text.substr(operand.span.start, operand.span.end - operand.span.start)) +
                                        " is named twice");
        }
        out.push_back(*q);
    }
    return {};
}

// The same reading into a fresh vector, for a caller that has none to reuse; on a refusal the
// partly filled list is dropped.
QasmResult<std::vector<std::uint32_t>> read_physical_qubits(std::string_view text,
                                                           std::span<const Expression> operands) {
    std::vector<std::uint32_t> out;
    if (auto read = read_physical_qubits_into(text, operands, out); !read) return std::move(read).take_error();
    return out;
}

}  // namespace vop::pulse
