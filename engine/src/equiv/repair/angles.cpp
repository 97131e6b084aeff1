/*
 * Finds the source lines whose gates the bit-exact method refuses, then rewrites the angle on each
 * as a fraction of a turn and reads the result again. Refusal is tested gate by gate on the
 * elaborated program, while the edit works on the tokens of the text, so the two are joined by
 * line number. Lines are edited from the last to the first, which keeps the token offsets of the
 * untouched text valid. One line that cannot be rewritten turns the whole outcome into advice, and
 * the partly edited copy is dropped.
 */
#include "equiv/repair/angles.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "compile/program_text.hpp"
#include "core/double_text.hpp"
#include "forms/dyadic.hpp"
#include "qasm/elab.hpp"
#include "qasm/lex.hpp"

namespace vop::equiv {

using qasm::Token;

namespace {

constexpr double full_turn = 2.0 * std::numbers::pi;

std::string joined(const std::set<std::uint64_t>& numbers) {
    std::string out;
    for (std::uint64_t n : numbers) out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out;
}

// JSON has no NaN or infinity, so such a value is recorded as null.
nlohmann::ordered_json finite_or_null(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

// Saturates, because casting a double outside the int64 range is undefined. The upper literal is
// 2^63 once stored as a double, one past the largest int64, hence >= there.
std::int64_t rounded_to_int64(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::round(x);
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// Negating the smallest int64 would overflow, so the two's complement is taken on the unsigned
// value: -3 gives 3, and the minimum gives 2^63.
std::uint64_t magnitude(std::int64_t k) {
    return k < 0 ? ~static_cast<std::uint64_t>(k) + 1 : static_cast<std::uint64_t>(k);
}

std::string three_decimals(double value) {
    // %.3f writes the largest double with 309 digits before the point, which still fits.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return buffer;
}

// Both point into the caller's token vector, which must outlive the shape.
struct LineShape {
    const Token* open = nullptr;
    const Token* close = nullptr;
};

// The one `(` and the first `)` of a line that holds one gate written with one parameter.
std::optional<LineShape> simple_shape(const std::vector<const Token*>& line) {
    std::size_t semicolons = 0, opens = 0, open_at = 0;
    for (std::size_t k = 0; k < line.size(); ++k) {
        if (qasm::token_is_symbol(*line[k], ";")) ++semicolons;
        if (qasm::token_is_symbol(*line[k], "(")) {
            ++opens;
            open_at = k;
        }
    }
    // With a single "(" there is no nesting, so the first ")" after it closes the parameter list.
    // A second semicolon could mean a second gate on the line.
    if (semicolons != 1 || opens != 1) return std::nullopt;
    // The "(" must directly follow a name, as in rz(0.3).
    if (open_at == 0 || line[open_at - 1]->kind != qasm::TokenKind::Identifier) return std::nullopt;
    std::size_t close_at = 0;
    while (close_at < line.size() && !qasm::token_is_symbol(*line[close_at], ")")) ++close_at;
    // Also turns away a ")" that stands before the "(".
    if (close_at == line.size() || close_at < open_at) return std::nullopt;
    for (std::size_t k = open_at + 1; k < close_at; ++k) {
        if (qasm::token_is_symbol(*line[k], ",")) return std::nullopt;
    }
    return LineShape{line[open_at], line[close_at]};
}

}  // namespace

bool op_refused_by_bit_exact(std::uint32_t qubit_count, const qasm::Op& op) {
    // The gate is tried alone in a one-operation program, so a refusal can be pinned on it. The
    // real qubit count is kept so that its qubit indices stay in range.
    qasm::Program one;
    one.ops = {op};
    one.op_lines = {0};
    one.num_qubits = qubit_count;
    return !qasm::dyadic_circuit(one, false);
}

RuleOutcome round_refused_angles(std::string_view text, bool bits_given, std::uint32_t bits) {
    auto program = qasm::qasm_front_end(text, {});
    if (!program) return NotApplicable{};
    if (program->num_qubits > 255 || program->steps) return NotApplicable{};
    const std::size_t gates = std::min(program->ops.size(), program->op_lines.size());
    // A set, since one line can yield several refused operations but must be edited once; its
    // order also drives the backward pass below.
    std::set<std::uint64_t> refused;
    for (std::size_t g = 0; g < gates; ++g) {
        if (op_refused_by_bit_exact(program->num_qubits, program->ops[g])) refused.insert(program->op_lines[g]);
    }
    if (refused.empty()) return NotApplicable{};
    const std::string lines_text = joined(refused);
    if (!bits_given) {
        return Advice{"the angles on line " + lines_text +
                      " are not dyadic multiples of 2π, which the bit-exact method takes alone: run on a "
                      "double-precision method (statevector), or choose dyadic_bits K to round each to the nearest "
                      "multiple of 2π/2^K, its rounding stated on its line"};
    }
    auto tokens = qasm::qasm_lex(text);
    if (!tokens) return NotApplicable{};
    std::string copy(text);
    std::vector<nlohmann::ordered_json> records;
    // Last line first: token offsets come from the original text, and an edit shifts only what
    // follows it.
    for (auto it = refused.rbegin(); it != refused.rend(); ++it) {
        const std::uint64_t line = *it;
        std::vector<const qasm::Op*> on_line;
        for (std::size_t g = 0; g < gates; ++g) {
            if (program->op_lines[g] == line) on_line.push_back(&program->ops[g]);
        }
        std::vector<const Token*> line_tokens;
        for (const Token& t : *tokens) {
            if (t.line == line) line_tokens.push_back(&t);
        }
        const Advice shape_advice{"line " + std::to_string(line) +
                                  "'s angle is not one parameter of one gate written on its line: round it by hand, "
                                  "or run on a double-precision method"};
        const auto shape = simple_shape(line_tokens);
        if (!shape || on_line.empty() || on_line.front()->params.empty()) return shape_advice;
        const double angle = on_line.front()->params.front();
        // One written gate may stand for several operations, for instance over a whole register;
        // they must all carry the same single angle, or one replacement could not serve them. A
        // NaN angle differs even from itself and so ends in the advice.
        for (const qasm::Op* op : on_line) {
            if (op->params.size() != 1 || op->params.front() != angle) return shape_advice;
        }
        // The angle in units of 2π/2^bits, to the nearest whole number: 0.8 with 3 bits is 0.8 /
        // 6.2832 * 8 = 1.02, so k is 1, written "tau * 1 / 8", 0.015 radians off.
        std::int64_t k = rounded_to_int64(angle / full_turn * std::ldexp(1.0, static_cast<int>(bits)));
        std::uint32_t b = bits;
        // Reduces the fraction: k = 4 with b = 3 becomes 2/4, then 1/2, written "tau * 1 / 2".
        // Zero is left out because it would halve down to b = 0 for nothing.
        while (b > 0 && k != 0 && k % 2 == 0) {
            k /= 2;
            --b;
        }
        const std::string sign = k < 0 ? "-" : "";
        const std::string replacement =
            k == 0 ? "0"
                   : sign + "tau * " + std::to_string(magnitude(k)) +
                         (b == 0 ? "" : " / " + std::to_string(std::uint64_t{1} << b));
        const double rounded = static_cast<double>(k) * full_turn / std::ldexp(1.0, static_cast<int>(b));
        const double off = std::fabs(angle - rounded);
        const std::string comment = " // Q500: " + double_plain_text(angle) + " rounded to " + std::to_string(k) +
                                    "/2^" + std::to_string(b) + " of a turn, " + three_decimals(off) +
                                    " radians from it";
        const std::vector<std::size_t> starts = line_starts(copy);
        // Line numbers count from 1 and starts from 0, so starts[line] is where the next line
        // begins and one less is this line's newline. The last line ends with the text.
        const std::size_t line_end = starts.size() > line ? starts[line] - 1 : copy.size();
        // Keeps everything through the "(", swaps the parameter, then resumes at the ")". The
        // comment goes at the line's end, so it cannot swallow code.
        std::string edited = copy.substr(0, shape->open->end);
        edited += replacement;
        edited += copy.substr(shape->close->start, line_end - shape->close->start);
        edited += comment;
        edited += copy.substr(line_end);
        copy = std::move(edited);
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        record["line"] = line;
        record["angle"] = finite_or_null(angle);
        record["rounded"] = finite_or_null(rounded);
        record["radians_off"] = finite_or_null(off);
        records.push_back(std::move(record));
    }
    auto repaired = program_from_qasm(copy);
    if (!repaired) return NotApplicable{};
    // Reading back is not enough: a gate's definition may divide its parameter, so an angle on the
    // 2^bits grid can still lead to a gate between its points. Each resulting operation is
    // therefore tested again.
    for (const qasm::Op& op : repaired->ops) {
        if (op_refused_by_bit_exact(program->num_qubits, op)) {
            return Advice{"rounded to " + std::to_string(bits) + " bits, a gate on line " + lines_text +
                          " still halves its angle off the grid: choose dyadic_bits " +
                          std::to_string(bits > 1 ? bits - 1 : 1) + " or fewer"};
        }
    }
    nlohmann::ordered_json details = nlohmann::ordered_json::object();
    details["rounded"] = nlohmann::ordered_json::array();
    // The records were gathered from the bottom up; reversing them lists the lines in ascending
    // order.
    for (auto r = records.rbegin(); r != records.rend(); ++r) details["rounded"].push_back(std::move(*r));
    return Fixed{std::move(copy),
                 "each angle the bit-exact method refuses written as the nearest multiple of 2π/2^" +
                     std::to_string(bits) + ", its rounding stated on its line",
                 std::move(details), refused};
}

}  // namespace vop::equiv
