// Shared helpers of the value tests: evaluate one expression after a prelude of statements
// in a fresh elaboration context, and write results and refusals as short text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/bits.hpp"
#include "core/double_text.hpp"
#include "qasm/elab.hpp"
#include "qasm/elab/context.hpp"
#include "qasm/elab/message.hpp"
#include "qasm/elab/value.hpp"
#include "qasm/lex.hpp"
#include "qasm/parse.hpp"

namespace vop::qasm::value_test {

// "int 9", "float 0.5", "bool true", "bits 0101" (most significant first), "angle[8] 44"
// (the raw form), "angle 3.14", "complex -3+4i", "duration 2000ns", "array {int 1, bool true}".
inline std::string value_text(const ClassicalValue& v) {
    // No `default` label here, so a compiler that warns about unhandled enumerators can point at
    // this switch when a kind is added.
    switch (v.kind()) {
    case ValueKind::Integer: return qasm_message({"int ", int128_text(v.as_integer())});
    case ValueKind::Float: return qasm_message({"float ", double_plain_text(v.as_float())});
    case ValueKind::Angle: {
        const AngleValue& a = v.as_angle();
        // With a width the raw step count is printed, not radians, so tests compare integers
        // exactly: 3 steps of a 4-bit angle read `angle[4] 3`.
        if (a.width) return qasm_message({"angle[", std::to_string(*a.width), "] ", std::to_string(a.raw)});
        return qasm_message({"angle ", double_plain_text(a.radians)});
    }
    case ValueKind::Bool: return v.as_bool() ? "bool true" : "bool false";
    case ValueKind::Complex: {
        const double im = v.as_complex().im;
        // A negative number brings its own minus sign, so `+` is added only otherwise. Negative
        // zero is not below 0, but 1 / -0.0 is minus infinity, which tells it from +0.0. NaN fails
        // both tests and gets a `+`.
        return qasm_message({"complex ", double_plain_text(v.as_complex().re),
                             im < 0 || (im == 0 && 1 / im < 0) ? "" : "+", double_plain_text(im), "i"});
    }
    case ValueKind::Bits: {
        std::string text = "bits ";
        // Index 0 is the least significant bit, so the loop runs from the top down: `{0, 0, 1}`
        // prints as `bits 100`. Testing before the decrement lets the unsigned index stop at 0
        // without wrapping, and an empty value prints no digits.
        for (std::size_t i = v.as_bits().size(); i-- > 0;) text += v.as_bits()[i] ? '1' : '0';
        return text;
    }
    case ValueKind::Duration: {
        const DurationValue& d = v.as_duration();
        // A symbolic duration has no number to show, so its symbol is printed in place of the
        // amount and unit.
        if (d.form == DurationForm::Symbolic) return qasm_message({"duration ", d.symbol});
        return qasm_message({"duration ", double_plain_text(d.amount), d.form == DurationForm::Dt ? "dt" : "ns"});
    }
    case ValueKind::Array: {
        std::string text = "array {";
        // Recursion writes nested arrays as nested braces, which lets one string check both the
        // shape and the elements.
        for (std::size_t i = 0; i < v.as_array().size(); ++i) text += qasm_message({i ? ", " : "", value_text(v.as_array()[i])});
        return text + "}";
    }
    }
    // Reached only when the kind matches none of the cases above.
    return "?";
}

// Lists the register's entries in their own order, as in `q [2,0]`, so a slice or a reordering
// shows up in the text. `entries` is dereferenced only inside the loop, so an empty register
// prints `q []` without touching it.
inline std::string entries_text(const RegisterRef& reg) {
    std::string text = reg.name + " [";
    for (std::size_t i = 0; i < reg.size(); ++i) {
        if (i) text += ",";
        text += std::to_string((*reg.entries)[i]);
    }
    return text + "]";
}

// The prefix tells the result kinds apart: a register reference reads `bitreg` or `qubits`, while
// bits with a known value read `bits` through `value_text`.
inline std::string result_text(const ExprResult& r) {
    switch (r.kind()) {
    case ExprResultKind::Value: return value_text(r.as_value());
    case ExprResultKind::BitRegister: return qasm_message({"bitreg ", entries_text(r.as_bit_register())});
    case ExprResultKind::QubitRegister: return qasm_message({"qubits ", entries_text(r.as_qubit_register())});
    case ExprResultKind::NotKnown: return qasm_message({"notknown ", r.as_not_known().reason});
    }
    return "?";
}

// Leaves out the position, so expectations hold the code and message only and do not change with
// the layout of the source text.
inline std::string diagnostic_short(const Diagnostic& d) { return qasm_message({"[", d.code, "] ", d.message}); }

// A context after the prelude's statements, ready to evaluate `expression`. The text is
// kept alive with the context, since diagnostics are placed against it.
struct Evaluation {
    std::string text;
    std::vector<Token> tokens;
    StatementList prelude;
    // Stays null when lexing or parsing the prelude fails, and `expression` stays empty after any
    // failure, so callers must look at `failure` before using either.
    std::unique_ptr<ElabContext> context;
    std::optional<Expression> expression;
    std::string failure;  // a lex, parse or prelude refusal
};

// Lexes prelude and expression as one text, runs the prelude's statements, then parses the
// expression without evaluating it. The result lives on the heap, so `text` and `tokens` keep
// their addresses when it is returned and whatever refers into them stays valid.
inline std::unique_ptr<Evaluation> prepare(std::string_view prelude, std::string_view expression,
                                           QasmVersion version = QasmVersion::Three) {
    auto e = std::make_unique<Evaluation>();
    e->text = std::string(prelude) + "\n" + std::string(expression);
    auto tokens = qasm_lex(e->text);
    if (!tokens) {
        e->failure = qasm_message({"lex: ", diagnostic_short(tokens.diagnostic())});
        return e;
    }
    e->tokens = std::move(*tokens);
    // Index of the first token that belongs to the expression. For the prelude `int x;` of 6
    // characters, the newline sits at offset 6 and the expression starts at 7, so tokens starting
    // below 6 go to the prelude. An empty prelude leaves the split at 0.
    std::size_t split = 0;
    while (split < e->tokens.size() && e->tokens[split].start < prelude.size()) ++split;
    // Taken only after the tokens have moved into `e`, since a span over the lexer's own result
    // would not follow them.
    const std::span<const Token> all(e->tokens);
    auto parsed = qasm_parse_program(e->text, all.first(split));
    if (!parsed) {
        e->failure = qasm_message({"parse: ", diagnostic_short(parsed.diagnostic())});
        return e;
    }
    e->prelude = std::move(parsed->statements);
    e->context = std::make_unique<ElabContext>();
    ElabContext& context = *e->context;
    // The global scope has to exist before the first prelude statement declares a name in it.
    context.scopes.emplace_back();
    context.openqasm_version = version;
    context.text = e->text;
    context.tokens = e->tokens;
    for (const Statement& statement : e->prelude) {
        auto outcome = qasm_elab_statement(context, statement);
        if (!outcome) {
            e->failure = qasm_message({"prelude: ", diagnostic_short(outcome.diagnostic())});
            return e;
        }
    }
    // Starts at the split but keeps the whole text, because token offsets count from the start of
    // the joined text.
    Parser parser{e->text, all.subspan(split), 0, 0, version};
    auto node = qasm_parse_binary(parser, 0);
    if (!node) {
        e->failure = qasm_message({"parse: ", diagnostic_short(node.diagnostic())});
        return e;
    }
    e->expression = std::move(node->expression);
    return e;
}

// The result of `expression` after `prelude`, or "[code] message".
inline std::string eval(std::string_view prelude, std::string_view expression,
                        QasmVersion version = QasmVersion::Three) {
    auto e = prepare(prelude, expression, version);
    // A failed preparation may have left no context or expression to dereference, so its text is
    // returned as the result.
    if (!e->failure.empty()) return e->failure;
    auto result = qasm_eval_expr(*e->context, *e->expression);
    if (!result) return diagnostic_short(result.diagnostic());
    return result_text(*result);
}

inline std::string eval(std::string_view expression) { return eval("", expression); }

// The warnings the evaluation added, "[code] message" joined by "; ".
inline std::string eval_warnings(std::string_view prelude, std::string_view expression,
                                 QasmVersion version = QasmVersion::Three) {
    auto e = prepare(prelude, expression, version);
    if (!e->failure.empty()) return e->failure;
    // The result is not inspected: warnings raised before a refusal are still listed. The prelude
    // ran in the same context, so its warnings are in this list too.
    auto result = qasm_eval_expr(*e->context, *e->expression);
    std::string joined;
    for (const Diagnostic& w : e->context->warnings) joined += qasm_message({joined.empty() ? "" : "; ", diagnostic_short(w)});
    return joined;
}

// One table row: `expression` is evaluated after `prelude`, and its text is compared with
// `expected`.
struct Case {
    const char* prelude;
    const char* expression;
    const char* expected;
};

}  // namespace vop::qasm::value_test
