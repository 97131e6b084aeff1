// Recursive descent with an explicit depth: at most 64 operands open at once, so no text can
// exhaust the stack. Values never wrap: every overflow is refused.
#include "qasm/unroll/int_expr.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "core/double_text.hpp"
#include "qasm/elab/message.hpp"

namespace vop::qasm {

// Decides whether a token range can be given a value on reading, and works that value out.
// `is_known_int_expr` looks at the tokens one by one; `eval_int_expr` sets a `Cursor` on the range
// and calls `read_or`. From there each precedence level calls the next tighter one, down to
// `read_primary`, where a parenthesis leads back to `read_or`. The readers share the cursor's
// position, which moves past what has been read, and its depth. The first failure is handed up
// through the levels, and tokens left over at the end are a failure too.
const char* const unroll_too_deep_message =
    "this nests deeper than 64 levels (statements, parentheses and operators together); write it in steps, with "
    "a `const` for a part, or a long `else if` chain as a `switch`";

namespace {

// The finiteness test comes first because truncating an infinity gives the same infinity, which
// would pass as whole.
bool is_whole_float(double value) { return std::isfinite(value) && std::trunc(value) == value; }

bool is_known_symbol(std::string_view text) {
    // These are the symbols the readers below can take. `[`, `{`, `,` and `=` are absent, so a
    // range holding one is not worked out. A new operator needs an entry here as well as a reader.
    static constexpr std::string_view kKnown[] = {"!", "%", "(", ")", "*", "+", "-", "/", "<",
                                                  ">", "**", "==", "!=", "<=", ">=", "&&", "||"};
    for (std::string_view known : kKnown) {
        if (text == known) return true;
    }
    return false;
}

// One reading of one range. The tokens and the known names are borrowed and must outlive the
// cursor. Each reader that succeeds leaves `position` on the first token it did not take.
struct Cursor {
    std::string_view text;
    std::span<const Token> tokens;  // the range being read
    const KnownInts& known;
    std::size_t position = 0;
    // Where a failure is placed when no token is left to point at; overflows are placed here too,
    // at the start of the expression.
    const Token* anchor = nullptr;
    // Operands open now, counted only by `read_nested_operand`.
    std::size_t depth = 0;

    bool at_end() const { return position >= tokens.size(); }
    const Token* next() const { return at_end() ? nullptr : &tokens[position]; }
    bool next_is(std::string_view symbol) const { return !at_end() && token_is_symbol(tokens[position], symbol); }

    Diagnostic at(const Token* token, std::string message, std::string_view code) const {
        std::optional<SourcePosition> place;
        // Without a token, as when the program has none, the diagnostic carries no position.
        if (token) place = diagnostic_position(text, token->line, token->column, token->start, token->end);
        return Diagnostic{std::move(message), place, code};
    }
    Diagnostic at_cursor(std::string message, std::string_view code) const {
        return at(at_end() ? anchor : &tokens[position], std::move(message), code);
    }
    Diagnostic at_anchor(std::string message, std::string_view code) const {
        return at(anchor, std::move(message), code);
    }
    Diagnostic overflow() const { return at_anchor("an integer expression overflows", "Q112"); }

    QasmResult<std::int64_t> read_logical(std::string_view op, QasmResult<std::int64_t> (Cursor::*operand)());
    QasmResult<std::int64_t> read_or();
    QasmResult<std::int64_t> read_and();
    QasmResult<std::int64_t> read_comparison();
    QasmResult<std::int64_t> read_sum();
    QasmResult<std::int64_t> read_product();
    QasmResult<std::int64_t> read_nested_operand();
    QasmResult<std::int64_t> read_operand();
    QasmResult<std::int64_t> read_power();
    QasmResult<std::int64_t> read_primary();
    QasmResult<std::int64_t> power(std::int64_t base, std::int64_t exponent) const;
};

// `||` over `&&` levels, `&&` over comparisons: both sides always worked out, 1 or 0; an
// operand without the operator keeps its own value.
QasmResult<std::int64_t> Cursor::read_logical(std::string_view op, QasmResult<std::int64_t> (Cursor::*operand)()) {
    auto left = (this->*operand)();
    if (!left) return left;
    std::int64_t value = *left;
    while (next_is(op)) {
        ++position;
        // Nothing is skipped when the left side already decides: `0 && 1 / 0` is refused as a
        // division by zero.
        auto right = (this->*operand)();
        if (!right) return right;
        value = op == "||" ? (value != 0 || *right != 0) : (value != 0 && *right != 0);
    }
    return value;
}

// Passing `read_and` as the operand reader is what makes `&&` bind tighter: `1 || 0 && 0` reads as
// `1 || (0 && 0)` and gives 1.
QasmResult<std::int64_t> Cursor::read_or() { return read_logical("||", &Cursor::read_and); }

QasmResult<std::int64_t> Cursor::read_and() { return read_logical("&&", &Cursor::read_comparison); }

QasmResult<std::int64_t> Cursor::read_comparison() {
    auto left = read_sum();
    if (!left) return left;
    const Token* op = next();
    // Without a comparison the sum keeps its own value, so `3 + 4` is 7 and not 1.
    if (!op || op->kind != TokenKind::Symbol) return left;
    const std::string_view text = op->text;
    if (text != "==" && text != "!=" && text != "<" && text != "<=" && text != ">" && text != ">=") return left;
    ++position;
    // At most one comparison is taken per level. In `1 < 2 < 3` the second `<` stays unread and
    // the caller refuses it.
    auto right = read_sum();
    if (!right) return right;
    const std::int64_t a = *left, b = *right;
    bool holds = false;
    if (text == "==") holds = a == b;
    else if (text == "!=") holds = a != b;
    else if (text == "<") holds = a < b;
    else if (text == "<=") holds = a <= b;
    else if (text == ">") holds = a > b;
    else holds = a >= b;
    return std::int64_t{holds ? 1 : 0};
}

QasmResult<std::int64_t> Cursor::read_sum() {
    auto left = read_product();
    if (!left) return left;
    std::int64_t value = *left;
    // Looping rather than recursing groups from the left, so `10 - 4 - 3` is 3, and a long sum
    // uses no extra depth because each operand closes before the next opens.
    while (next_is("+") || next_is("-")) {
        const bool add = tokens[position].text == "+";
        ++position;
        auto right = read_product();
        if (!right) return right;
        // The builtin stores the wrapped result even when it overflows, so the flag has to be
        // tested before `value` is used again.
        const bool overflowed = add ? __builtin_add_overflow(value, *right, &value)
                                    : __builtin_sub_overflow(value, *right, &value);
        if (overflowed) return overflow();
    }
    return value;
}

QasmResult<std::int64_t> Cursor::read_product() {
    auto left = read_nested_operand();
    if (!left) return left;
    std::int64_t value = *left;
    while (next_is("*") || next_is("/") || next_is("%")) {
        const char op = tokens[position].text[0];
        ++position;
        auto right = read_nested_operand();
        if (!right) return right;
        const std::int64_t divisor = *right;
        if (op == '*') {
            if (__builtin_mul_overflow(value, divisor, &value)) return overflow();
            continue;
        }
        // Tested after `*` has been dealt with, since a zero factor is fine.
        if (divisor == 0) return at_cursor("division by zero", "Q113");
        // The one quotient that does not fit in 64 bits. The same division underlies `%`, so both
        // operators are refused here.
        if (value == std::numeric_limits<std::int64_t>::min() && divisor == -1) return overflow();
        // Division truncates toward zero and the remainder takes the sign of the left side: `-7 /
        // 2` is -3 and `-7 % 2` is -1.
        value = op == '/' ? value / divisor : value % divisor;
    }
    return value;
}

QasmResult<std::int64_t> Cursor::read_nested_operand() {
    // Parentheses, prefix operators and exponents all come back through here, so this one test
    // bounds the whole recursion. A literal inside 63 parentheses takes 64 levels and is read; one
    // more pair is refused.
    if (depth >= unroll_depth_limit) return at_cursor(unroll_too_deep_message, "Q006");
    ++depth;
    auto value = read_operand();
    // Failures come back as values, so the level is given back on that path as well.
    --depth;
    return value;
}

QasmResult<std::int64_t> Cursor::read_operand() {
    if (next_is("!") || next_is("+") || next_is("-")) {
        const char op = tokens[position].text[0];
        ++position;
        // A prefix operator takes a whole power as its operand, so `-2 ** 2` is -4, yet it binds
        // tighter than `*`.
        auto value = read_nested_operand();
        if (!value) return value;
        if (op == '!') return std::int64_t{*value == 0 ? 1 : 0};
        if (op == '+') return value;
        std::int64_t negated;
        // Only the lowest 64-bit value has no negation; it is refused here.
        if (__builtin_sub_overflow(std::int64_t{0}, *value, &negated)) return overflow();
        return negated;
    }
    return read_power();
}

QasmResult<std::int64_t> Cursor::read_power() {
    auto base = read_primary();
    if (!base) return base;
    if (!next_is("**")) return base;
    ++position;
    // The exponent is read as a full operand, so it may carry a sign and powers group from the
    // right: `2 ** 3 ** 2` is 2 ** 9, or 512.
    auto exponent = read_nested_operand();
    if (!exponent) return exponent;
    return power(*base, *exponent);
}

QasmResult<std::int64_t> Cursor::power(std::int64_t base, std::int64_t exponent) const {
    // A negative exponent is refused whatever the base, and so is one of 2^32 or more, even for a
    // base of 1.
    if (exponent < 0 || exponent >= (std::int64_t{1} << 32)) {
        return at_cursor(qasm_message({std::to_string(base), " ** ", std::to_string(exponent),
                                       ": the exponent is not a small non-negative integer"}),
                         "Q112");
    }
    // Squaring overflows only when the result would: every later factor is at least as large.
    std::int64_t result = 1;
    // Takes the exponent bit by bit from the lowest. For 3 ** 5 the result becomes 3, the base
    // goes to 9 and then 81, and the last bit gives 243. An exponent of 0 skips the loop and gives
    // 1, also for base 0.
    std::uint64_t left = static_cast<std::uint64_t>(exponent);
    while (left != 0) {
        if ((left & 1) != 0 && __builtin_mul_overflow(result, base, &result)) return overflow();
        left >>= 1;
        // No squaring follows the last bit. For 2 ** 62 the base ends at 2^32, and one more
        // squaring would refuse a result that fits.
        if (left != 0 && __builtin_mul_overflow(base, base, &base)) return overflow();
    }
    return result;
}

QasmResult<std::int64_t> Cursor::read_primary() {
    if (at_end()) return at_anchor("an integer expression ends early", "Q004");
    const Token& token = tokens[position];
    switch (token.kind) {
    case TokenKind::Integer: {
        ++position;
        // Compared at 128 bits before narrowing, so a huge literal cannot wrap into range. The
        // sign is applied later, so the lowest value has to be written as `-9223372036854775807 -
        // 1`.
        if (token.integer() > static_cast<UInt128>(std::numeric_limits<std::int64_t>::max())) {
            return at_cursor(qasm_message({qasm_token_text(token), " is too large an integer"}), "Q112");
        }
        return static_cast<std::int64_t>(token.integer());
    }
    case TokenKind::Float: {
        ++position;
        const double value = token.number;
        // Written as a negated `<=` so that NaN, which fails every ordered comparison, is refused
        // too. The bound also keeps the cast below in range: `4.0` gives 4, while `2.5` is
        // refused.
        if (!(std::fabs(value) <= 9007199254740991.0) || !is_whole_float(value)) {
            return at_cursor(qasm_message({double_plain_text(value), " is not an integer"}), "Q110");
        }
        return static_cast<std::int64_t>(value);
    }
    case TokenKind::Identifier: {
        ++position;
        // Shadowed names are not looked at here; callers rule them out first with
        // `is_known_int_expr`.
        auto found = known.find(std::string_view(token.text));
        if (found == known.end()) {
            return at_cursor(qasm_message({"`", token.text, "` is not an integer known here"}), "Q116");
        }
        return found->second;
    }
    default: break;
    }
    if (token_is_symbol(token, "(")) {
        ++position;
        auto value = read_or();
        if (!value) return value;
        if (!next_is(")")) return at_cursor("expected `)`", "Q004");
        ++position;
        return value;
    }
    return at(&token, qasm_message({"unexpected `", qasm_token_text(token), "` in an integer expression"}), "Q004");
}

}  // namespace

bool is_known_int_expr(std::span<const Token> tokens, const KnownInts& known, const ShadowedNames& shadowed,
                       std::size_t from, std::size_t to) {
    // Bounds that run past the tokens answer false, so the loop never reads outside them.
    if (from >= to || to > tokens.size()) return false;
    for (std::size_t i = from; i < to; ++i) {
        const Token& token = tokens[i];
        switch (token.kind) {
        case TokenKind::Identifier:
            if (!known.contains(std::string_view(token.text)) || shadowed.contains(std::string_view(token.text))) {
                return false;
            }
            break;
        case TokenKind::Integer: break;
        case TokenKind::Float:
            if (!is_whole_float(token.number)) return false;
            break;
        case TokenKind::Symbol:
            if (!is_known_symbol(token.text)) return false;
            break;
        default: return false;
        }
    }
    // True does not promise a value: `3 / 0` and `1 +` pass here, and `eval_int_expr` then reports
    // what is wrong with them.
    return true;
}

QasmResult<std::int64_t> eval_int_expr(std::string_view text, std::span<const Token> tokens,
                                       const KnownInts& known, std::size_t from, std::size_t to) {
    // Bounds are clamped, so a range past the end becomes an empty one and is reported as ending
    // early.
    to = std::min(to, tokens.size());
    from = std::min(from, to);
    const Token* anchor = nullptr;
    if (from < tokens.size()) anchor = &tokens[from];
    else if (!tokens.empty()) anchor = &tokens.back();
    Cursor cursor{text, tokens.subspan(from, to - from), known, 0, anchor, 0};
    auto value = cursor.read_or();
    if (!value) return value;
    // `read_or` stops at the first token it cannot use, so `1 2` is caught only here.
    if (!cursor.at_end()) {
        const Token& stray = cursor.tokens[cursor.position];
        return cursor.at(&stray, qasm_message({"unexpected `", qasm_token_text(stray), "` in an integer expression"}),
                         "Q004");
    }
    return value;
}

}  // namespace vop::qasm
