/*
 * Turns operand text into qubit and result indices or into values known on reading, and holds the
 * value table's bookkeeping. Named operands are looked up in the path's table and literals are
 * parsed; boolean operands and argument lists both go through read_qir_value, so they accept the
 * same spellings. Index operands take a separate route through constant_pointer, and they alone
 * change the reader state here, by raising its usage counters. A refusal comes back as a coded
 * diagnostic for the given line, and callers pass it on unchanged.
 */
#include "formats/qir/read/values.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/qir/read/text.hpp"
#include "sim/detector/circuit_text.hpp"

namespace vop::formats::qir {

// The index test comes first because std::get throws when the variant holds another alternative.
// Reads are compared element by element, so equal sets match only when both are in the order
// dedup_reads gives.
bool operator==(const QirValue& a, const QirValue& b) {
    if (a.payload.index() != b.payload.index()) return false;
    if (const auto* x = std::get_if<QirValue::Bool>(&a.payload)) {
        const auto& y = std::get<QirValue::Bool>(b.payload);
        return x->cond == y.cond && x->reads == y.reads;
    }
    if (const auto* x = std::get_if<QirValue::Int>(&a.payload)) return x->value == std::get<QirValue::Int>(b.payload).value;
    if (const auto* x = std::get_if<QirValue::Float>(&a.payload)) {
        return x->value == std::get<QirValue::Float>(b.payload).value;
    }
    // Only One is left here; it carries no data, so two of them are equal.
    return true;
}

// A condition of size 3 with 2 reads weighs 1 + 3 + 2 = 6; any other value weighs 1.
std::uint64_t value_weight(const QirValue& value) {
    std::uint64_t weight = 1;
    if (const auto* b = std::get_if<QirValue::Bool>(&value.payload)) weight += cond_size(b->cond) + b->reads.size();
    return weight;
}

void ReadState::set_value(const std::string& name, QirValue value) {
    // Copy on write: the table is cloned only while another state shares it.
    auto own = store.use_count() == 1 ? std::const_pointer_cast<ValueStore>(store) : std::make_shared<ValueStore>(*store);
    // The old entry has to go first: emplace leaves an existing key untouched, and its weight
    // would otherwise stay in the total. Replacing a value of weight 6 by an integer lowers the
    // total by 5.
    const auto found = own->table.find(name);
    if (found != own->table.end()) {
        own->weight -= value_weight(found->second);
        own->table.erase(found);
    }
    // Weighed before the move on the next line, which may empty the value's reads.
    own->weight += value_weight(value);
    own->table.emplace(name, std::move(value));
    store = std::move(own);
}

// Lists already long enough are left alone, so a smaller n never loses a path's flags or
// generations.
void grow_read_state(ReadState& state, std::uint64_t n) {
    if (state.generations.size() < n) state.generations.resize(n, 0);
    if (state.measured.size() < n) state.measured.resize(n, 0);
    if (state.touched.size() < n) state.touched.resize(n, 0);
}

Diagnostic coded_diagnostic(std::string_view code, std::uint32_t line, std::string message) {
    Diagnostic d{std::move(message), std::nullopt, code};
    if (line != 0) d.position = qasm::SourcePosition{line, 1, 1};
    return d;
}

Diagnostic profile_forbids(bool adaptive, std::uint32_t line, std::string_view what) {
    return coded_diagnostic("Q704", line,
                            std::string("the ") + (adaptive ? "adaptive" : "base") + " profile forbids " + std::string(what));
}

Diagnostic reader_refuses(std::uint32_t line, std::string_view what) {
    return coded_diagnostic("Q705", line, std::string(what) + ": the module may use it, and this reader does not take it");
}

// For `what` = "add" the message begins "`add` on a value not known on reading", followed by the
// ending reader_refuses adds.
Diagnostic not_known(std::uint32_t line, std::string_view what) {
    std::string text = "`";
    text.append(what).append("` on a value not known on reading");
    return reader_refuses(line, text);
}

Diagnostic measured_value_elsewhere(std::uint32_t line) {
    return reader_refuses(line, "a classical value computed from a measurement, used anywhere but a condition");
}

// std::unique drops only neighbours, hence the sort. {(2,1), (0,1), (2,1)} becomes {(0,1), (2,1)},
// the ascending form QirValue::Bool asks for.
void dedup_reads(std::vector<ResultRead>& reads) {
    std::sort(reads.begin(), reads.end());
    reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
}

std::string int128_text(Int128 value) {
    // The digit loop writes nothing for 0, so zero needs its own answer.
    if (value == 0) return "0";
    const bool negative = value < 0;
    // Magnitude in unsigned arithmetic, so the smallest value has one too.
    unsigned __int128 m = negative ? ~static_cast<unsigned __int128>(value) + 1 : static_cast<unsigned __int128>(value);
    std::string digits;
    while (m > 0) {
        digits += static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    }
    // Digits were collected lowest first, so the sign goes last and the reversal puts it in front:
    // -120 builds "021-" and returns "-120".
    if (negative) digits += '-';
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Accepts an optional sign and decimal digits only; an empty text, a lone sign, any other
// character or a value out of range gives nothing.
std::optional<Int128> parse_int128(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The negative side reaches one further than the positive: 2^127 against 2^127 - 1.
    const unsigned __int128 limit = (static_cast<unsigned __int128>(1) << 127) - (negative ? 0 : 1);
    unsigned __int128 m = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const unsigned d = static_cast<unsigned>(c - '0');
        // Tested before multiplying, so m never passes the limit. With a limit of 127 and m = 12,
        // digit 7 passes (120 / 10 = 12) and digit 8 fails (119 / 10 = 11).
        if (m > (limit - d) / 10) return std::nullopt;
        m = m * 10 + d;
    }
    // Negated while unsigned, because 2^127 has no positive Int128 to negate.
    if (negative) return static_cast<Int128>(~m + 1);
    return static_cast<Int128>(m);
}

// Reads the index written as a constant pointer: "null" is 0, and "inttoptr (i64 3 to ptr)" is 3.
// Words after the number are ignored, so the spelling of the pointer type does not matter. A minus
// sign, another integer width or a number past 64 bits gives nothing.
std::optional<std::uint64_t> constant_pointer(std::string_view text) {
    text = trim_blanks(text);
    if (text.size() == 4) {
        if (text == "null") return 0;
        return std::nullopt;
    }
    if (text.size() > 7 && starts_with(text, "inttoptr")) {
        std::string_view rest = trim_blanks(text.substr(8));
        while (!rest.empty() && rest.front() == '(') rest.remove_prefix(1);
        while (!rest.empty() && rest.back() == ')') rest.remove_suffix(1);
        const auto words = words_of(rest);
        if (words.size() < 2 || words[0] != "i64") return std::nullopt;
        std::string_view number = words[1];
        if (!number.empty() && number.front() == '+') number.remove_prefix(1);
        if (number.empty()) return std::nullopt;
        std::uint64_t n = 0;
        for (char c : number) {
            if (c < '0' || c > '9') return std::nullopt;
            const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
            if (n > (UINT64_MAX - d) / 10) return std::nullopt;
            n = n * 10 + d;
        }
        return n;
    }
    return std::nullopt;
}

namespace {

Read<std::uint32_t> index_operand(QirReaderState& reader, std::string_view text, std::uint32_t line, bool qubit) {
    const char* noun = qubit ? "qubit" : "result";
    const std::optional<std::uint32_t>& required = qubit ? reader.caps.required_num_qubits : reader.caps.required_num_results;
    if (const auto n = constant_pointer(text)) {
        // Both bounds are tested on the 64-bit number, before the cast below could cut it. With 5
        // required, index 4 passes and 5 is refused; without a requirement only max_qubit_index
        // limits it.
        if (required && *n >= *required) {
            return coded_diagnostic("Q707", line,
                                    std::string(noun) + " " + std::to_string(*n) + " is past required_num_" + noun +
                                        "s=" + std::to_string(*required));
        }
        if (*n > max_qubit_index) {
            return coded_diagnostic("Q707", line,
                                    std::string(noun) + " " + std::to_string(*n) + ": more " + noun +
                                        "s than the reader takes");
        }
        const auto index = static_cast<std::uint32_t>(*n);
        std::uint32_t& used = qubit ? reader.qubits_used : reader.results_used;
        // The counter is the highest index plus one, not the number of distinct indices: using
        // only index 4 makes it 5.
        used = std::max(used, index + 1);
        return index;
    }
    // A `%` name gets Q705 when the module declares dynamic management, since the module may then
    // use it; otherwise it is Q707, like any other non-constant.
    const bool dynamic = qubit ? reader.caps.dynamic_qubit_management : reader.caps.dynamic_result_management;
    const std::string_view trimmed = trim_blanks(text);
    if (!trimmed.empty() && trimmed.front() == '%' && dynamic) {
        return reader_refuses(line, std::string("a ") + noun + " that is not a constant index (dynamic " + noun +
                                        " management)");
    }
    return coded_diagnostic("Q707", line, std::string("the ") + noun + " " + std::string(trimmed) + " is not a constant index");
}

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A decimal floating-point number as LLVM writes one: sign, digits with an optional fraction,
// an optional exponent; inf, infinity and nan in any case. The grammar is the detector circuit
// reader's; a number too large for a double reads as an infinity.
std::optional<double> decimal_number(std::string_view text) {
    // The sign is stripped only to compare the special names; the number itself goes to
    // read_decimal with its sign.
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
    std::string lower(body);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool negative = !text.empty() && text.front() == '-';
    if (lower == "inf" || lower == "infinity") return negative ? -HUGE_VAL : HUGE_VAL;
    if (lower == "nan") return std::nan("");
    bool finite = true;
    const std::optional<double> value = detector::read_decimal(text, finite);
    if (!value && !finite) return negative ? -HUGE_VAL : HUGE_VAL;
    return value;
}

}  // namespace

Read<std::uint32_t> qubit_operand(QirReaderState& reader, std::string_view text, std::uint32_t line) {
    return index_operand(reader, text, line, true);
}

Read<std::uint32_t> result_operand(QirReaderState& reader, std::string_view text, std::uint32_t line) {
    return index_operand(reader, text, line, false);
}

// The order of the tests decides the type: "3" is an Int because integers are tried before
// decimals, while "3.0" falls through to a Float.
Read<QirValue> read_qir_value(std::string_view given, const ValueTable& values, std::uint32_t line) {
    const std::string_view text = trim_blanks(given);
    if (!text.empty() && text.front() == '%') {
        // Table keys include the leading `%`, as the name is looked up exactly as written.
        const auto found = values.find(text);
        if (found == values.end()) {
            return coded_diagnostic("Q707", line,
                                    std::string(text) +
                                        " is not defined on every path that reaches this line, or holds what the "
                                        "reader does not keep (a pointer)");
        }
        return found->second;
    }
    if (text == "true" || text == "false") return QirValue{QirValue::Bool{Cond::constant(text == "true"), {}}};
    if (const auto n = parse_int128(text)) return QirValue{QirValue::Int{*n}};
    const auto unreadable = [&] {
        return coded_diagnostic("Q707", line, std::string(text) + ": not a value the reader reads");
    };
    if (starts_with(text, "0x")) {
        // Exactly 16 digits after "0x", the full bit pattern of a double: 0x3FF0000000000000 is
        // 1.0. A shorter form is refused, not padded.
        if (text.size() != 18) return unreadable();
        std::uint64_t bits = 0;
        for (char c : text.substr(2)) {
            if (!hex_digit(c)) return unreadable();
            // `| 0x20` folds an upper-case letter to lower case, so 'A' and 'a' both give 10.
            bits = bits * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        double x;
        std::memcpy(&x, &bits, sizeof x);
        return QirValue{QirValue::Float{x}};
    }
    const auto x = decimal_number(text);
    // Refuses the infinities and NaN that decimal_number can return. The hexadecimal branch
    // returns earlier, without this test, so it keeps them.
    if (!x || !std::isfinite(*x)) return unreadable();
    return QirValue{QirValue::Float{*x}};
}

// Takes the operand with or without its "i1" type. An integer counts by its lowest bit, as a
// one-bit value would: 1, 3 and -1 are true, 0 and 2 are false. A Float or a One is refused.
Read<BoolOperand> bool_operand(std::string_view given, const ValueTable& values, std::uint32_t line) {
    std::string_view text = trim_blanks(given);
    while (starts_with(text, "i1 ")) text = trim_blanks(text.substr(3));
    auto value = read_qir_value(text, values, line);
    if (!value) return std::move(value).take_diagnostic();
    if (auto* b = std::get_if<QirValue::Bool>(&value.value().payload)) return BoolOperand{std::move(b->cond), std::move(b->reads)};
    if (const auto* i = std::get_if<QirValue::Int>(&value.value().payload)) {
        return BoolOperand{Cond::constant((i->value & 1) != 0), {}};
    }
    return coded_diagnostic("Q707", line, std::string(text) + ": not a boolean");
}

Read<std::vector<QirValue>> argument_values(const std::vector<std::string_view>& texts, const ValueTable& values,
                                            std::uint32_t line) {
    std::vector<QirValue> out;
    for (std::string_view text : texts) {
        // A cast carries its target type after the operand: "%x to double" is cut to "%x" before
        // the lookup.
        const std::size_t to = text.find(" to ");
        auto value = read_qir_value(to == std::string_view::npos ? text : text.substr(0, to), values, line);
        // The first refusal ends the reading, and the values gathered so far are discarded.
        if (!value) return std::move(value).take_diagnostic();
        out.push_back(std::move(value).value());
    }
    return out;
}

}  // namespace vop::formats::qir
