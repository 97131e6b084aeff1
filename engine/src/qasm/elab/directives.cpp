// The walker's arms for statements that change no gate: the `OPENQASM` line, `include`,
// `pragma`, calibrations (kept verbatim for export, never executed), `delay` and `box`
// (carried in the timing). Also the reading of durations and the defaults of declarations.
#include <unicode/uchar.h>

#include <string>

#include "qasm/elab/arms.hpp"
#include "qasm/elab/gate_operands.hpp"
#include "core/utf8.hpp"

namespace vop::qasm {

namespace {

// Going by the Unicode property rather than by ASCII means that a no-break space, for one, also
// separates the keyword from the name.
bool unicode_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

bool unicode_word(char32_t c) {
    if (c == U'_' || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
    // The Alphabetic property covers letters but not decimal digits, so the `2` in `u2` is
    // accepted here, by its general category.
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The gate a `defcal` calibrates: the first word after the keyword, or empty.
std::string calibrated_gate(std::string_view text) {
    // The keyword is matched at the very front of the text and cut off before the scan, so that it
    // is not itself taken for the gate's name.
    constexpr std::string_view keyword = "defcal";
    while (text.substr(0, keyword.size()) == keyword) text.remove_prefix(keyword.size());
    std::size_t pos = 0;
    char32_t c = 0;
    // Skips the space before the name. A decoded length of 0 has to end the loop, because adding
    // it to `pos` would repeat the same step for ever.
    while (pos < text.size()) {
        const std::size_t length = utf8_decode(text, pos, c);
        if (length == 0 || !unicode_space(c)) break;
        pos += length;
    }
    // For `defcal rz(angle t) $0`, `pos` stands on the `r` here; the loop below passes over `rz`
    // and stops at the bracket. If no word character follows the space, start and end coincide and
    // the result is empty.
    const std::size_t start = pos;
    while (pos < text.size()) {
        const std::size_t length = utf8_decode(text, pos, c);
        if (length == 0 || !unicode_word(c)) break;
        pos += length;
    }
    return std::string(text.substr(start, pos - start));
}

// Cuts a span out of the text, limited to the bytes that exist: with 10 bytes of text, the span 8
// to 14 gives the last 2. The first test also keeps `substr` from throwing on a start past the
// end. The result is a view into `text`, so a caller that keeps it longer must copy it.
std::string_view span_text(std::string_view text, const Span& span) {
    if (span.start >= text.size() || span.end <= span.start) return {};
    const std::uint64_t end = std::min<std::uint64_t>(span.end, text.size());
    return text.substr(span.start, end - span.start);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Declarations without a value and durations.

std::optional<ClassicalValue> qasm_default_value(const ValueType& type) {
    // Chooses a zero by kind. An empty result means that the type has no default, and a caller has
    // to test for it before reading a value.
    switch (type.kind) {
    case ValueTypeKind::Int:
    case ValueTypeKind::Uint: return ClassicalValue::integer(0);
    case ValueTypeKind::Float: return ClassicalValue::real(0.0);
    case ValueTypeKind::Angle:
        return type.width ? ClassicalValue::sized_angle(*type.width, 0) : ClassicalValue::angle(0.0);
    case ValueTypeKind::Bool: return ClassicalValue::boolean(false);
    // A bit without a width counts as one bit long, while `bit[3]` gives three zeros.
    case ValueTypeKind::Bit: return ClassicalValue::bits(std::vector<std::uint8_t>(type.width.value_or(1), 0));
    case ValueTypeKind::Complex: return ClassicalValue::complex(0.0, 0.0);
    case ValueTypeKind::Duration: return ClassicalValue::duration(DurationValue{DurationForm::Nanoseconds, 0.0, {}});
    // A stretch has no length on reading, so no zero is made up for it; an array of stretches has
    // no default either, by way of the recursive call below.
    case ValueTypeKind::Stretch: return std::nullopt;
    case ValueTypeKind::Array: {
        if (!type.element) return std::nullopt;
        std::optional<ClassicalValue> value = qasm_default_value(*type.element);
        if (!value) return std::nullopt;
        // Builds from the innermost dimension outwards, which is why the sizes run in reverse: for
        // sizes {2, 3} the first pass makes a row of 3 elements and the second makes 2 copies of
        // that row. Taken forwards, the shape would come out as 3 rows of 2.
        for (auto size = type.sizes.rbegin(); size != type.sizes.rend(); ++size) {
            value = ClassicalValue::array(std::vector<ClassicalValue>(*size, *value));
        }
        return value;
    }
    }
    return std::nullopt;
}

std::string_view qasm_type_keyword(ClassicalTypeKind kind) {
    switch (kind) {
    case ClassicalTypeKind::Bit: return "bit";
    case ClassicalTypeKind::Int: return "int";
    case ClassicalTypeKind::Uint: return "uint";
    case ClassicalTypeKind::Float: return "float";
    case ClassicalTypeKind::Angle: return "angle";
    case ClassicalTypeKind::Bool: return "bool";
    case ClassicalTypeKind::Duration: return "duration";
    case ClassicalTypeKind::Stretch: return "stretch";
    case ClassicalTypeKind::Complex: return "complex";
    case ClassicalTypeKind::Array: return "array";
    }
    return "bit";
}

// Walks the expression tree without evaluating it and stops at the first stretch found, so it can
// run on expressions whose value is not known yet.
bool qasm_mentions_stretch(const ElabContext& context, const Expression& expression) {
    switch (expression.kind()) {
    case ExpressionKind::Name: {
        const Binding* binding = scope_lookup(context, std::get<Expression::Name>(expression.payload).text);
        // An unknown name counts as no stretch, which leaves it to the evaluation in
        // `qasm_duration`. The test for a variable comes before `as_variable`, since a name may
        // also be bound to qubits or bits.
        return binding != nullptr && binding->is_variable() && binding->as_variable().type.kind == ValueTypeKind::Stretch;
    }
    case ExpressionKind::Unary:
        return qasm_mentions_stretch(context, std::get<Expression::Unary>(expression.payload).operand());
    case ExpressionKind::Binary: {
        const auto& binary = std::get<Expression::Binary>(expression.payload);
        return qasm_mentions_stretch(context, binary.left()) || qasm_mentions_stretch(context, binary.right());
    }
    case ExpressionKind::OperatorChain: {
        const auto& run = std::get<Expression::OperatorChain>(expression.payload);
        if (qasm_mentions_stretch(context, run.first())) return true;
        for (const ChainPair& pair : run.rest()) {
            if (qasm_mentions_stretch(context, pair.operand)) return true;
        }
        return false;
    }
    // Only the arguments are searched; the called name itself is not looked up.
    case ExpressionKind::Call:
        for (const Expression& argument : std::get<Expression::Call>(expression.payload).arguments()) {
            if (qasm_mentions_stretch(context, argument)) return true;
        }
        return false;
    case ExpressionKind::Cast:
        return qasm_mentions_stretch(context, std::get<Expression::Cast>(expression.payload).operand());
    default: return false;
    }
}

QasmResult<DurationValue> qasm_duration(ElabContext& context, const Expression& expression) {
    // This test has to come before the evaluation, because a stretch has no value to evaluate. The
    // result carries the source text of the whole expression: for `2 * s` with `s` a stretch, the
    // symbol is `2 * s`.
    if (qasm_mentions_stretch(context, expression)) {
        std::string text(span_text(context.text, expression.span));
        qasm_warn(context, "Q403", expression.span,
                  "`" + text + "` holds a stretch: carried as written, for a scheduler to solve");
        // The text is moved out here, so the warning that quotes it must be built first.
        return DurationValue{DurationForm::Symbolic, 0.0, std::move(text)};
    }
    auto value = qasm_eval_known(context, expression);
    if (!value) return std::move(value).take_diagnostic();
    if (value->kind() != ValueKind::Duration) {
        return qasm_error(context, "Q406", expression.span,
                          "a duration has a unit (`100ns`, `2us`, `20dt`), and this is " +
                              std::string(value_kind_word(*value)));
    }
    DurationValue duration = value->as_duration();
    // A symbolic duration can still arrive here, as the value of an evaluated expression. Its
    // amount says nothing about its length, so the sign is tested for the other forms alone; zero
    // is accepted.
    if (duration.form != DurationForm::Symbolic && duration.amount < 0) {
        return qasm_error(context, "Q406", expression.span, "a negative duration");
    }
    return duration;
}

// Carries the form over one to one, without converting units: 20 dt stays 20 with the unit `Dt`. A
// symbolic duration hands on its text and an amount of 0, so a reader must look at the unit before
// using the amount.
TimingDuration qasm_timing_duration(const DurationValue& duration) {
    switch (duration.form) {
    case DurationForm::Nanoseconds: return TimingDuration{TimingDuration::Unit::Nanoseconds, duration.amount, {}};
    case DurationForm::Dt: return TimingDuration{TimingDuration::Unit::Dt, duration.amount, {}};
    case DurationForm::Symbolic: return TimingDuration{TimingDuration::Unit::Symbolic, 0.0, duration.symbol};
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// The arms.

ArmResult qasm_elab_version(ElabContext& context, const Statement& statement, const Statement::Header& header) {
    // The first character alone decides, so `2.0` and `3.1` both pass quietly while `1.0` gets the
    // warning. The test for empty text comes first because `front()` needs a character to read.
    if (header.text.empty() || (header.text.front() != '2' && header.text.front() != '3')) {
        qasm_warn(context, "Q010", statement.span, "`OPENQASM " + header.text + "`: read as OpenQASM 3");
    }
    return FlowSignal::Normal;
}

ArmResult qasm_elab_include(ElabContext& context, const Statement& statement, const Statement::Include& include) {
    // The name is compared whole, so a path such as `lib/stdgates.inc` is warned about too. The
    // walk goes on in either case.
    if (include.file != "qelib1.inc" && include.file != "stdgates.inc") {
        qasm_warn(context, "Q011", statement.span,
                  "`" + include.file + "` is not one of the standard libraries; its definitions are not read");
    }
    return FlowSignal::Normal;
}

ArmResult qasm_elab_pragma(ElabContext& context, const Statement& statement, const Statement::Pragma& pragma) {
    qasm_warn(context, "Q013", statement.span, "`pragma " + pragma.text + "` is kept, not applied");
    return FlowSignal::Normal;
}

ArmResult qasm_elab_calibration(ElabContext& context, const Statement& statement,
                                const Statement::Calibration& calibration) {
    // The starting values are those of a `defcal`; the other two kinds replace them.
    std::string_view code = "Q450";
    std::string_view noun = "a `defcal`";
    switch (calibration.kind) {
    case CalBlockKind::defcal: {
        std::string gate = calibrated_gate(calibration.text);
        // Just the `defcal` kind marks a gate as calibrated, and one whose name could not be read
        // marks none, though its text is still kept below.
        if (!gate.empty()) context.calibrated_gates.insert(std::move(gate));
        break;
    }
    case CalBlockKind::cal:
        code = "Q451";
        noun = "a `cal` block";
        break;
    case CalBlockKind::defcalgrammar:
        code = "Q452";
        noun = "the `defcalgrammar`";
        break;
    }
    context.calibrations.push_back(calibration.text);
    qasm_warn(context, code, statement.span, std::string(noun) + " is kept for export, not executed");
    return FlowSignal::Normal;
}

ArmResult qasm_elab_delay(ElabContext& context, const Statement::Delay& delay) {
    // The duration is read before the operands, so if both are wrong, the diagnostic returned is
    // the one for the duration.
    auto duration = qasm_duration(context, delay.duration);
    if (!duration) return std::move(duration).take_diagnostic();
    auto qubits = qasm_resolve_gate_operands(context, delay.operands);
    if (!qubits) return std::move(qubits).take_diagnostic();
    // The op count places the delay in the program: after three ops it is 3, so the delay falls
    // between the third op and the fourth.
    context.timing.push_back(
        TimingEntry{TimingKind::Delay, std::move(*qubits), qasm_timing_duration(*duration), qasm_op_count(context)});
    return FlowSignal::Normal;
}

ArmResult qasm_elab_box(ElabContext& context, const Statement::Box& box) {
    std::optional<TimingDuration> duration;
    // Read before the start entry is pushed, so a bad duration leaves no opened box in the timing.
    // A box without a duration keeps the optional empty, which differs from a duration of zero.
    if (box.duration) {
        auto read = qasm_duration(context, *box.duration);
        if (!read) return std::move(read).take_diagnostic();
        duration = qasm_timing_duration(*read);
    }
    context.timing.push_back(TimingEntry{TimingKind::BoxStart, {}, std::move(duration), qasm_op_count(context)});
    auto outcome = qasm_elab_scoped_block(context, box.body);
    if (!outcome) return outcome;
    // The end entry is pushed for every signal the body returns, not just `Normal`, so that a body
    // left early still closes its box. The signal then goes to the caller, which decides whether
    // the walk goes on. With 5 ops before the box and 2 inside, the start holds 5 and the end 7.
    context.timing.push_back(TimingEntry{TimingKind::BoxEnd, {}, std::nullopt, qasm_op_count(context)});
    return outcome;
}

}  // namespace vop::qasm
