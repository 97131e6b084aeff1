// Classical instructions evaluated on reading: integers as signed 128-bit values with wrapping
// sums, differences and products; doubles; booleans on measured results as conditions.
#include <cmath>
#include <limits>

#include "formats/qir/read/instruction.hpp"
#include "formats/qir/read/text.hpp"
#include "formats/qir/read/values.hpp"

namespace vop::formats::qir {

namespace {

using U128 = unsigned __int128;

// Flags that may stand between the opcode and the type, as in `add nsw i64 %a, 1`. They are
// skipped and don't change the computed value.
constexpr std::string_view flag_words[] = {"nuw",  "nsw", "exact", "fast",     "nnan", "ninf",
                                           "nsz",  "arcp", "contract", "afn", "reassoc", "disjoint"};
// The two families decide which list of declared types an instruction is checked against.
// Conversions between integers and floats are listed by the kind they produce: fptosi here, sitofp
// among the floats.
constexpr std::string_view int_family[] = {"add",  "sub",  "mul",  "and",  "or",   "xor",  "shl",
                                           "lshr", "ashr", "udiv", "sdiv", "urem", "srem", "icmp",
                                           "zext", "sext", "trunc", "fptosi", "fptoui"};
constexpr std::string_view float_family[] = {"fadd", "fsub",   "fmul",   "fdiv",  "fneg",
                                             "fcmp", "sitofp", "uitofp", "fpext", "fptrunc"};
constexpr std::string_view casts[] = {"zext", "sext", "trunc", "fptosi", "fptoui", "sitofp", "uitofp", "fpext", "fptrunc"};
constexpr std::string_view memory[] = {"load", "store", "alloca", "getelementptr", "extractvalue", "insertvalue"};

// The array's length is deduced, so the word lists above can change size without touching their
// callers.
template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view word) {
    for (std::string_view w : list) {
        if (w == word) return true;
    }
    return false;
}

bool name_listed(const std::vector<std::string>& names, std::string_view name) {
    for (const std::string& n : names) {
        if (n == name) return true;
    }
    return false;
}

// Built by shifting an unsigned value, because the top bit can't be reached by a signed shift
// without overflow.
constexpr Int128 int128_min = static_cast<Int128>(static_cast<U128>(1) << 127);
constexpr Int128 int128_max = static_cast<Int128>((static_cast<U128>(1) << 127) - 1);

// Takes the unsigned bits back as two's complement, which is what makes sums and products wrap.
Int128 wrap(U128 x) { return static_cast<Int128>(x); }

// A double truncated toward zero, saturating at the 128-bit limits; NaN gives 0.
Int128 saturating_int128(double x) {
    // NaN fails every comparison, so it has to be caught before the range tests. Those in turn
    // keep the cast within range, since converting a larger double is undefined in C++.
    if (std::isnan(x)) return 0;
    if (x >= 1.7014118346046923e38) return int128_max;  // 2^127
    if (x <= -1.7014118346046923e38) return int128_min;
    return static_cast<Int128>(std::trunc(x));
}

// A boolean counts as 0 or 1 when its value is known on reading. One that depends on a measurement
// has no integer value and gives none.
std::optional<Int128> as_integer(const QirValue& v) {
    if (const auto* i = std::get_if<QirValue::Int>(&v.payload)) return i->value;
    if (const auto* b = std::get_if<QirValue::Bool>(&v.payload); b && b->cond.kind == Cond::Kind::Const) {
        return b->cond.value ? 1 : 0;
    }
    return std::nullopt;
}

// Also takes integers, which is how `sitofp` gets its operand converted. Booleans give none, even
// constant ones.
std::optional<double> as_double(const QirValue& v) {
    if (const auto* f = std::get_if<QirValue::Float>(&v.payload)) return f->value;
    if (const auto* i = std::get_if<QirValue::Int>(&v.payload)) return static_cast<double>(i->value);
    return std::nullopt;
}

Diagnostic read_classical_q700(std::uint32_t line, std::string message) { return coded_diagnostic("Q700", line, std::move(message)); }
Diagnostic q707(std::uint32_t line, std::string message) { return coded_diagnostic("Q707", line, std::move(message)); }

QirValue int_value(Int128 x) { return QirValue{QirValue::Int{x}}; }
QirValue float_value(double x) { return QirValue{QirValue::Float{x}}; }

// Gate through which every boolean built from `i1` operands passes. It keeps conditions within the
// size the reader handles and drops repeated reads, which arise when both operands rest on the
// same result. The reads stay with the value so that a later branch can tell whether a result was
// measured again.
Read<QirValue> boolean_result(Cond cond, std::vector<ResultRead> reads, std::uint32_t line) {
    if (!cond_fits(cond)) {
        return reader_refuses(line, "a condition of more than " + std::to_string(cond_max_terms) +
                                        " terms or nested deeper than " + std::to_string(cond_max_depth));
    }
    dedup_reads(reads);
    return QirValue{QirValue::Bool{std::move(cond), std::move(reads)}};
}

// Works on the unsigned forms for the bitwise and wrapping operations, because signed overflow is
// undefined in C++. Adding 1 to the largest Int128 therefore gives the smallest.
Read<QirValue> integer_operation(std::string_view op, Int128 a, Int128 b, std::uint32_t line) {
    const U128 ua = static_cast<U128>(a);
    const U128 ub = static_cast<U128>(b);
    if (op == "add") return int_value(wrap(ua + ub));
    if (op == "sub") return int_value(wrap(ua - ub));
    if (op == "mul") return int_value(wrap(ua * ub));
    if (op == "and") return int_value(wrap(ua & ub));
    if (op == "or") return int_value(wrap(ua | ub));
    if (op == "xor") return int_value(wrap(ua ^ ub));
    // A count outside 0 to 127 gives 0, since shifting a 128-bit value that far is undefined in
    // C++.
    if (op == "shl") return int_value(b >= 0 && b <= 127 ? wrap(ua << static_cast<int>(b)) : 0);
    if (op == "lshr" || op == "ashr") {
        if (b < 0 || b > 127) return int_value(0);
        // Arithmetic shift written out, so copies of the sign bit enter by definition.
        const int s = static_cast<int>(b);
        U128 shifted = ua >> s;
        if (a < 0 && s > 0) shifted |= ~(~static_cast<U128>(0) >> s);
        return int_value(wrap(shifted));
    }
    if (op == "udiv" || op == "sdiv" || op == "urem" || op == "srem") {
        // The two divisions C++ leaves undefined are refused here: a zero divisor, and the
        // smallest value divided by -1, whose quotient is one more than the largest.
        if (b == 0) return q707(line, "division by zero");
        if (a == int128_min && b == -1) return q707(line, "a division that does not fit 128 bits");
        return int_value(op == "udiv" || op == "sdiv" ? a / b : a % b);
    }
    return not_known(line, op);
}

}  // namespace

// Evaluates one instruction and stores its value under `name`. The refusals come first, then
// operations on booleans, which may rest on measurements and become conditions, then arithmetic on
// numbers known on reading. The table is written once, as the last step of a success, so a refused
// instruction defines nothing.
std::optional<Diagnostic> read_classical_instruction(QirReaderState& reader, std::string_view name,
                                                     std::string_view instruction, std::uint32_t line,
                                                     ReadState& body) {
    const bool adaptive = reader.adaptive();
    const auto all_words = words_of(instruction);
    const std::string opcode = all_words.empty() ? std::string() : std::string(all_words.front());
    // Assumes the instruction starts with its opcode, so everything after that length belongs to
    // the operands.
    const std::string_view operand_part =
        trim_blanks(instruction.substr(std::min(instruction.size(), opcode.size())));
    // Tested before the general refusal below, like the memory instructions, so that each gets a
    // message of its own.
    if (opcode == "phi") {
        if (adaptive) return reader_refuses(line, "a `phi` (a value that depends on the path taken)");
        return profile_forbids(false, line, "a `phi`");
    }
    if (listed(memory, opcode)) {
        // With arrays declared the module keeps to its profile and the limit is the reader's;
        // without them the module is at fault.
        if (adaptive && reader.caps.arrays) return reader_refuses(line, "`" + opcode + "` (arrays)");
        return profile_forbids(adaptive, line, "`" + opcode + "`");
    }
    if (!adaptive) return profile_forbids(false, line, "the classical instruction `" + opcode + "`");

    std::vector<std::string_view> words = words_of(operand_part);
    std::size_t skip = 0;
    while (skip < words.size() && listed(flag_words, words[skip])) ++skip;
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(skip));
    // Comparisons have a predicate before the type: in `icmp eq i64 %a, %b` the words are `eq` at
    // 0 and `i64` at 1. In the other instructions the type comes straight after the flags.
    const bool compares = opcode == "icmp" || opcode == "fcmp";
    const std::string predicate = compares && !words.empty() ? std::string(words[0]) : std::string();
    const std::size_t type_at = compares ? 1 : 0;
    const std::string type_word = type_at < words.size() ? std::string(words[type_at]) : std::string();

    std::vector<std::string_view> operands;
    if (!type_word.empty()) {
        // The operands are whatever follows the type. For `nsw i64 %a, 1` the type is `i64`, and
        // the rest splits into `%a` and `1`. With no type found the list stays empty, and the
        // operand checks further down refuse the instruction.
        const std::size_t found = operand_part.find(type_word);
        if (found != std::string_view::npos) operands = split_top_level(operand_part.substr(found + type_word.size()));
    }
    bool boolean_select = false;
    if (opcode == "select") {
        const auto pieces = split_top_level(operand_part);
        // The type of the second piece decides: `select i1 %c, i1 %a, i1 %b` picks between
        // booleans and can be written as a condition. A `select` between numbers is left out here
        // and ends at Q706 below.
        boolean_select = pieces.size() >= 2 && starts_with(trim_blanks(pieces[1]), "i1 ");
    }

    const ValueTable& values = body.values();
    // Handled apart from numbers because these operands may be measured results, which are known
    // as conditions but not as values.
    if (type_word == "i1" || boolean_select) {
        if (opcode == "and" || opcode == "or" || opcode == "xor" || opcode == "icmp") {
            if (operands.size() != 2) {
                return read_classical_q700(line, "`" + opcode + "` with " + std::to_string(operands.size()) + " operands");
            }
            auto a = bool_operand(operands[0], values, line);
            if (!a) return std::move(a).take_diagnostic();
            auto b = bool_operand(operands[1], values, line);
            if (!b) return std::move(b).take_diagnostic();
            // The new value rests on everything either operand read, so both lists are joined.
            // `boolean_result` removes the repeats.
            std::vector<ResultRead> reads = std::move(a.value().reads);
            reads.insert(reads.end(), b.value().reads.begin(), b.value().reads.end());
            Cond cond;
            if (opcode == "and") {
                cond = cond_and(std::move(a.value().cond), std::move(b.value().cond));
            } else if (opcode == "or") {
                // On single bits `ne` is the same as xor, and `eq` in the next case is its
                // negation.
                cond = cond_or(std::move(a.value().cond), std::move(b.value().cond));
            } else if (opcode == "xor" || predicate == "ne") {
                cond = cond_xor(std::move(a.value().cond), std::move(b.value().cond));
            } else if (predicate == "eq") {
                cond = cond_not(cond_xor(std::move(a.value().cond), std::move(b.value().cond)));
            } else {
                return reader_refuses(line, "`icmp " + predicate + "` on booleans");
            }
            auto value = boolean_result(std::move(cond), std::move(reads), line);
            if (!value) return std::move(value).take_diagnostic();
            body.set_value(std::string(name), std::move(value).value());
            return std::nullopt;
        }
        if (boolean_select) {
            const std::size_t i1 = operand_part.find("i1");
            // Cutting after the first `i1` leaves `%c, i1 %a, i1 %b`, which splits into the
            // condition and the two choices.
            const auto pieces = split_top_level(operand_part.substr(i1 + 2));
            if (pieces.size() != 3) return read_classical_q700(line, "a `select` that does not read");
            auto c = bool_operand(pieces[0], values, line);
            if (!c) return std::move(c).take_diagnostic();
            auto a = bool_operand(pieces[1], values, line);
            if (!a) return std::move(a).take_diagnostic();
            auto b = bool_operand(pieces[2], values, line);
            if (!b) return std::move(b).take_diagnostic();
            std::vector<ResultRead> reads = c.value().reads;
            reads.insert(reads.end(), a.value().reads.begin(), a.value().reads.end());
            reads.insert(reads.end(), b.value().reads.begin(), b.value().reads.end());
            // Made from a copy and before the next statement, which moves the condition away; it
            // is needed once plain and once negated.
            Cond negated = cond_not(Cond(c.value().cond));
            // Writes the choice as (c and a) or (not c and b), so the value is a, or b when c is
            // 0, without a branch.
            Cond cond = cond_or(cond_and(std::move(c.value().cond), std::move(a.value().cond)),
                                cond_and(std::move(negated), std::move(b.value().cond)));
            auto value = boolean_result(std::move(cond), std::move(reads), line);
            if (!value) return std::move(value).take_diagnostic();
            body.set_value(std::string(name), std::move(value).value());
            return std::nullopt;
        }
    }

    const bool integer = listed(int_family, opcode);
    const bool floating = listed(float_family, opcode);
    if (!integer && !floating) return coded_diagnostic("Q706", line, "`" + opcode + "`: an instruction the adaptive profile does not list");
    std::string checked;
    // A conversion is checked by the type it produces: `sitofp i64 %x to double` needs `double` to
    // be declared. The last ` to ` is taken, and without one the source type is used.
    if (listed(casts, opcode)) {
        const std::size_t to = operand_part.rfind(" to ");
        checked = to == std::string_view::npos ? type_word : std::string(trim_blanks(operand_part.substr(to + 4)));
    } else {
        checked = type_word;
        while (!checked.empty() && checked.back() == ',') checked.pop_back();
    }
    // Checked before the operands are read, so an undeclared type is what gets reported even if an
    // operand would fail as well.
    if (!name_listed(integer ? reader.caps.int_computations : reader.caps.float_computations, checked)) {
        return profile_forbids(true, line,
                               std::string("computation on ") + (integer ? "integers" : "floats") + " of type " + checked +
                                   " (its module flags do not declare it)");
    }
    // From here on the operands must have values known on reading. If they can't be had, the
    // refusal says that a measured value is used outside a condition.
    auto read = argument_values(operands, values, line);
    if (!read) return measured_value_elsewhere(line);
    const std::vector<QirValue>& v = read.value();

    // Stays empty when an operand is missing or of the wrong kind. Each case below sets it just
    // when its operands fit, and the test at the end turns an empty one into a refusal.
    std::optional<QirValue> result;
    const auto first_double = [&]() -> std::optional<double> { return v.empty() ? std::nullopt : as_double(v[0]); };
    const auto first_integer = [&]() -> std::optional<Int128> { return v.empty() ? std::nullopt : as_integer(v[0]); };
    if (opcode == "fadd" || opcode == "fsub" || opcode == "fmul" || opcode == "fdiv") {
        const auto a = first_double();
        const auto b = v.size() >= 2 ? as_double(v[1]) : std::nullopt;
        if (a && b) {
            // Follows IEEE arithmetic, so dividing by zero gives an infinity or NaN here and no
            // Q707, unlike the integer division.
            const double x = opcode == "fadd" ? *a + *b : opcode == "fsub" ? *a - *b : opcode == "fmul" ? *a * *b : *a / *b;
            result = float_value(x);
        }
    } else if (opcode == "fneg") {
        if (const auto a = first_double()) result = float_value(-*a);
    } else if (opcode == "sitofp" || opcode == "uitofp" || opcode == "fpext") {
        if (const auto a = first_double()) result = float_value(*a);
    } else if (opcode == "fptrunc") {
        if (const auto a = first_double()) {
            // Out of float's range the value becomes an infinity, as the narrowing does in IEEE arithmetic.
            const double m = std::fabs(*a);
            // The bound is the midpoint between the largest float and 2^128. From there on
            // rounding to nearest gives an infinity, which is set by hand with the sign of the
            // operand because the cast is not defined for such values. Infinities and NaN go
            // through the cast.
            const double narrowed = std::isfinite(*a) && m >= 3.4028235677973366e38
                                        ? std::copysign(HUGE_VAL, *a)
                                        : static_cast<double>(static_cast<float>(*a));
            result = float_value(narrowed);
        }
    } else if (opcode == "fptosi" || opcode == "fptoui") {
        // The fraction is dropped toward zero, so 2.7 gives 2 and -2.7 gives -2.
        if (const auto a = first_double()) result = int_value(saturating_int128(*a));
    } else if (opcode == "zext" || opcode == "sext" || opcode == "trunc") {
        if (const auto a = first_integer()) result = int_value(*a);
    } else if (opcode == "icmp") {
        const auto a = first_integer();
        const auto b = v.size() >= 2 ? as_integer(v[1]) : std::nullopt;
        if (a && b) {
            bool outcome;
            if (predicate == "eq") {
                outcome = *a == *b;
            } else if (predicate == "ne") {
                outcome = *a != *b;
            } else if (predicate == "slt" || predicate == "ult") {
                outcome = *a < *b;
            } else if (predicate == "sle" || predicate == "ule") {
                outcome = *a <= *b;
            } else if (predicate == "sgt" || predicate == "ugt") {
                outcome = *a > *b;
            } else if (predicate == "sge" || predicate == "uge") {
                outcome = *a >= *b;
            } else {
                return read_classical_q700(line, "`icmp " + predicate + "`");
            }
            // The outcome is known and rests on no measurement, so it is a constant condition
            // without reads. A branch on it follows one arm and writes no `if`.
            result = QirValue{QirValue::Bool{Cond::constant(outcome), {}}};
        }
    } else if (opcode != "fcmp") {
        const auto a = first_integer();
        const auto b = v.size() >= 2 ? as_integer(v[1]) : std::nullopt;
        if (a && b) {
            // Division can refuse on its own grounds, and that diagnostic is passed on instead of
            // the general one below.
            auto computed = integer_operation(opcode, *a, *b, line);
            if (!computed) return std::move(computed).take_diagnostic();
            result = std::move(computed).value();
        }
    }
    if (!result) return not_known(line, opcode);
    body.set_value(std::string(name), std::move(*result));
    return std::nullopt;
}

}  // namespace vop::formats::qir
