/*
 * These helpers turn syntax trees into one-line strings and run the parser for the tests.
 * `expression_text`, `type_text` and `statement_text` call one another down the tree, with a
 * visitor choosing the form for each kind of node, and operators are written in front of their
 * operands so that grouping shows. `parse_text` reads a source in two ways, reports any difference
 * between them as a test failure and returns the result of the whole read. `program_text`,
 * `expect_trees` and `expect_errors` are built on it, so each test that uses them compares both
 * reads as well.
 */
#include "qasm/parse/tree_text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <variant>

namespace vop_test {

using namespace vop::qasm;

namespace {

// `%g` keeps six significant digits and drops trailing zeros: 2.0 becomes `2` and 1234567 becomes
// `1.23457e+06`. Values that differ only beyond the sixth digit therefore give the same text.
std::string number_text(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Written by hand because `std::to_string` has no 128-bit overload.
std::string integer_text(UInt128 value) {
    std::string digits;
    // Digits come off the low end and go in at the front: 407 gives `7`, then `07`, then `407`.
    // The test stands at the end of the loop so that zero still writes one `0`.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

// Works for any range whose elements are expressions. The separator depends on text already
// written, not on an index, so it counts on an item writing at least one character.
std::string list_text(const auto& items, const char* separator = ", ") {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += separator;
        out += expression_text(item);
    }
    return out;
}

std::string names_text(std::span<const Identifier> names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ", ";
        out += name.text;
    }
    return out;
}

// `statements_text` leaves the last statement without a semicolon, so the closing part adds it:
// two statements give `{ h a; x b; }`. An empty body is a case of its own, since the same joining
// would leave a stray `;`.
std::string body_text(std::span<const Statement> body) {
    return body.empty() ? "{ }" : "{ " + statements_text(body) + "; }";
}

// Each modifier ends in `@ ` with its space, so a gate call can put several in a row before its
// name, as in `inv @ ctrl(2) @ x a, b, c`.
std::string modifier_text(const GateModifier& modifier) {
    switch (modifier.kind) {
    case GateModifierKind::Inverse: return "inv @ ";
    // A power modifier must have an exponent, which is read without a test; the count of a control
    // modifier is optional and is left out when absent.
    case GateModifierKind::Power: return "pow(" + expression_text(*modifier.exponent()) + ") @ ";
    case GateModifierKind::Control: {
        std::string out = modifier.positive ? "ctrl" : "negctrl";
        if (modifier.count()) out += "(" + expression_text(*modifier.count()) + ")";
        return out + " @ ";
    }
    }
    // Reached only for a kind outside the enumerators above; the mark then shows up in the
    // compared text.
    return "?";
}

// Writes a parameter as it stands in a `def`: `qubit[4] q`, `int[8] n` or `readonly array[int[8],
// 2] a`. A qubit without a size has no brackets.
std::string parameter_text(const SubroutineParameter& parameter) {
    switch (parameter.kind) {
    case SubroutineParameterKind::Qubit:
        return "qubit" + (parameter.size ? "[" + expression_text(*parameter.size) + "]" : "") + " " +
               parameter.name.text;
    case SubroutineParameterKind::Classical: return type_text(parameter.type) + " " + parameter.name.text;
    case SubroutineParameterKind::ArrayReference:
        return std::string(parameter.is_mutable ? "mutable " : "readonly ") + type_text(parameter.type) + " " +
               parameter.name.text;
    }
    return "?";
}

// The words carry their trailing space and the empty qualifier has none, so a declaration can
// prepend the result without a test.
const char* qualifier_text(Qualifier qualifier) {
    switch (qualifier) {
    case Qualifier::None: return "";
    case Qualifier::Const: return "const ";
    case Qualifier::Input: return "input ";
    case Qualifier::Output: return "output ";
    }
    return "?";
}

// There is one overload for each kind of expression. `std::visit` accepts the visitor only if it
// can take every alternative, so a new kind of node needs an overload here before the tests build.
struct ExpressionWriter {
    std::string operator()(const Expression::IntegerLiteral& e) const { return integer_text(e.value()); }
    // The suffix keeps a float apart from an integer of equal value: `2.0` writes `2f` and `2`
    // writes `2`.
    std::string operator()(const Expression::FloatLiteral& e) const { return number_text(e.value) + "f"; }
    std::string operator()(const Expression::ImaginaryLiteral& e) const { return number_text(e.value) + "im"; }
    std::string operator()(const Expression::BooleanLiteral& e) const { return e.value ? "true" : "false"; }
    std::string operator()(const Expression::DurationLiteral& e) const {
        return number_text(e.value()) + std::string(duration_unit_name(e.unit()));
    }
    std::string operator()(const Expression::StringLiteral& e) const { return "\"" + e.text + "\""; }
    std::string operator()(const Expression::Name& e) const { return e.text; }
    std::string operator()(const Expression::Index& e) const {
        return expression_text(e.base()) + "[" + list_text(e.items()) + "]";
    }
    std::string operator()(const Expression::Unary& e) const {
        return "(" + std::string(e.op()) + " " + expression_text(e.operand()) + ")";
    }
    // The parentheses and the leading operator make precedence visible: `a + b * c` becomes `(+ a
    // (* b c))`, while `(a + b) * c` becomes `(* (+ a b) c)`.
    std::string operator()(const Expression::Binary& e) const {
        return "(" + std::string(e.op()) + " " + expression_text(e.left()) + " " + expression_text(e.right()) + ")";
    }
    // A chain is stored as a first operand and a flat list of operator and operand pairs, and is
    // written flat too, as in `(chain a + b + c)`. The word `chain` keeps it distinct from nested
    // binary nodes.
    std::string operator()(const Expression::OperatorChain& e) const {
        std::string out = "(chain " + expression_text(e.first());
        for (const auto& pair : e.rest()) out += " " + std::string(pair.op) + " " + expression_text(pair.operand);
        return out + ")";
    }
    std::string operator()(const Expression::Call& e) const {
        return e.name().text + "(" + list_text(e.arguments()) + ")";
    }
    // The `cast<...>` form keeps a conversion such as `int[8](x)` apart from a call, which writes
    // `f(x)`.
    std::string operator()(const Expression::Cast& e) const {
        return "cast<" + type_text(e.type()) + ">(" + expression_text(e.operand()) + ")";
    }
    std::string operator()(const Expression::Measure& e) const {
        return "(measure " + expression_text(*e.operand) + ")";
    }
    std::string operator()(const Expression::BracedList& e) const { return "{" + list_text(e.items) + "}"; }
    // Each of the three parts may be absent, but the first colon is always written, so a full
    // range gives `:`. The step goes in the middle as in the source: start 0, step 2 and end 10
    // give `0:2:10`.
    std::string operator()(const Expression::Range& e) const {
        std::string out = e.start() ? expression_text(*e.start()) : "";
        out += ":";
        if (e.step()) out += expression_text(*e.step()) + ":";
        if (e.end()) out += expression_text(*e.end());
        return out;
    }
    std::string operator()(const Expression::DurationOf& e) const { return "durationof" + body_text(e.body); }
    std::string operator()(const Expression::Concatenation& e) const {
        return "(++ " + expression_text(e.left()) + " " + expression_text(e.right()) + ")";
    }
};

// As with expressions, there is one overload for each kind of statement. None of them writes a
// closing semicolon: the caller that joins the statements does, or a body's braces.
struct StatementWriter {
    std::string operator()(const Statement::Header& s) const { return "OPENQASM " + s.text; }
    std::string operator()(const Statement::Include& s) const { return "include \"" + s.file + "\""; }
    std::string operator()(const Statement::Calibration& s) const {
        // The kind appears as its enumerator's number, so expected strings depend on the order of
        // that enumeration.
        return "calibration<" + std::to_string(static_cast<int>(s.kind)) + "> " + s.text;
    }
    std::string operator()(const Statement::Pragma& s) const { return "pragma " + s.text; }
    std::string operator()(const Statement::QubitDeclaration& s) const {
        return "qubit" + (s.size ? "[" + expression_text(*s.size) + "]" : "") + " " + s.name.text;
    }
    // The type must be set; the initial value is optional. An example is `const int[32] n = 4`.
    std::string operator()(const Statement::ClassicalDeclaration& s) const {
        std::string out = qualifier_text(s.qualifier) + type_text(*s.type) + " " + s.name.text;
        if (s.value) out += " = " + expression_text(*s.value);
        return out;
    }
    std::string operator()(const Statement::Alias& s) const {
        return "let " + s.name.text + " = " + expression_text(*s.value);
    }
    // The parentheses are written even for a gate without parameters: `gate g() a { h a; }`.
    std::string operator()(const Statement::GateDefinition& s) const {
        return "gate " + s.name.text + "(" + names_text(s.parameters) + ") " + names_text(s.qubits) + " " +
               body_text(s.body);
    }
    std::string operator()(const Statement::OpaqueDefinition& s) const {
        return "opaque " + s.name.text + "(" + names_text(s.parameters) + ") " + names_text(s.qubits);
    }
    std::string operator()(const Statement::SubroutineDefinition& s) const {
        std::string out = "def " + s.name.text + "(";
        for (std::size_t i = 0; i < s.parameters.size(); ++i) {
            // The index decides the separator here, because `out` already holds `def` and the name
            // and is never empty.
            if (i > 0) out += ", ";
            out += parameter_text(s.parameters[i]);
        }
        out += ")";
        if (s.return_type) out += " -> " + type_text(*s.return_type);
        return out + " " + body_text(s.body);
    }
    std::string operator()(const Statement::ExternDeclaration& s) const { return "extern " + s.name.text; }
    // The parts follow the source order: modifiers, name, parameters, designator, operands. Empty
    // parts are dropped with their brackets, so a call with an empty parameter list has the text
    // of one without parentheses.
    std::string operator()(const Statement::GateCall& s) const {
        std::string out;
        for (const auto& modifier : s.modifiers()) out += modifier_text(modifier);
        out += s.name.text;
        if (!s.parameters.empty()) out += "(" + list_text(s.parameters) + ")";
        if (s.designator()) out += "[" + expression_text(*s.designator()) + "]";
        if (!s.operands.empty()) out += " " + list_text(s.operands);
        return out;
    }
    std::string operator()(const Statement::Measure& s) const {
        return "measure " + expression_text(s.operand) + (s.target ? " -> " + expression_text(*s.target) : "");
    }
    std::string operator()(const Statement::Reset& s) const { return "reset " + expression_text(s.operand); }
    std::string operator()(const Statement::Barrier& s) const {
        return s.operands.empty() ? "barrier" : "barrier " + list_text(s.operands);
    }
    std::string operator()(const Statement::Delay& s) const {
        return "delay[" + expression_text(s.duration) + "]" + (s.operands.empty() ? "" : " " + list_text(s.operands));
    }
    std::string operator()(const Statement::Box& s) const {
        return "box" + (s.duration ? "[" + expression_text(*s.duration) + "]" : "") + " " + body_text(s.body);
    }
    std::string operator()(const Statement::Assignment& s) const {
        return expression_text(s.target) + " " + s.op + " " + expression_text(*s.value);
    }
    // The leading word separates a subroutine call from a gate call, which could otherwise have
    // the same text.
    std::string operator()(const Statement::Call& s) const {
        return "call " + s.name.text + "(" + list_text(s.arguments) + ")";
    }
    std::string operator()(const Statement::If& s) const {
        std::string out;
        for (const auto& branch : s.branches) {
            // `out` is empty only for the first branch, so that one gets `if` and the others
            // `elif`: `if (a) { } elif (b) { } else { }`.
            out += out.empty() ? "if (" : " elif (";
            out += expression_text(branch.condition) + ") " + body_text(branch.body);
        }
        // Tests for the presence of an else part, not for its contents: an empty one still writes
        // `else { }`. The default of a switch is handled in the same way.
        if (s.else_body) out += " else " + body_text(*s.else_body);
        return out;
    }
    std::string operator()(const Statement::For& s) const {
        return "for " + (s.loop_type ? type_text(*s.loop_type) + " " : "") + s.variable.text + " in " +
               expression_text(*s.iterable) + " " + body_text(s.body);
    }
    std::string operator()(const Statement::While& s) const {
        return "while (" + expression_text(s.condition) + ") " + body_text(s.body);
    }
    // Several values of one case share a body, as in `switch (x) { case 1, 2 { h q; } default { }
    // }`.
    std::string operator()(const Statement::Switch& s) const {
        std::string out = "switch (" + expression_text(s.subject) + ") {";
        for (const auto& entry : s.cases) out += " case " + list_text(entry.values) + " " + body_text(entry.body);
        if (s.default_body) out += " default " + body_text(*s.default_body);
        return out + " }";
    }
    std::string operator()(const Statement::Break&) const { return "break"; }
    std::string operator()(const Statement::Continue&) const { return "continue"; }
    std::string operator()(const Statement::Return& s) const {
        return s.value ? "return " + expression_text(*s.value) : "return";
    }
    std::string operator()(const Statement::End&) const { return "end"; }
    std::string operator()(const Statement::Block& s) const { return body_text(s.statements); }
};

}  // namespace

std::string expression_text(const Expression& expression) {
    return std::visit(ExpressionWriter{}, expression.payload);
}

std::string type_text(const ClassicalType& type) {
    // The kind is used directly as an index, so these ten words must stand in the order of the
    // enumerators of `ClassicalTypeKind`. A kind added or moved there needs the same change here.
    static const char* const words[] = {"bit",  "int",      "uint",    "float",   "angle",
                                        "bool", "duration", "stretch", "complex", "array"};
    std::string out = words[static_cast<int>(type.kind)];
    if (type.designator) out += "[" + expression_text(*type.designator) + "]";
    // The inner type is written by recursion, which gives nested brackets such as
    // `complex[float[64]]`.
    if (type.inner) out += "[" + type_text(*type.inner) + "]";
    if (type.kind == ClassicalTypeKind::Array) {
        // An array must have an element type. It comes first inside the brackets and the
        // dimensions follow: `array[int[8], 2, 3]`. Without dimensions only the element is left,
        // as in `array[int]`.
        out += "[" + type_text(*type.element);
        for (const auto& dimension : type.dimensions) out += ", " + expression_text(dimension);
        out += "]";
    }
    return out;
}

std::string statement_text(const Statement& statement) {
    std::string out;
    // Annotations go in front in their stored order, each as `@name(text) ` with parentheses even
    // when the text is empty.
    for (const auto& annotation : statement.annotations) out += "@" + annotation.name + "(" + annotation.text + ") ";
    return out + std::visit(StatementWriter{}, statement.payload);
}

std::string statements_text(std::span<const Statement> statements) {
    std::string out;
    for (const auto& statement : statements) {
        if (!out.empty()) out += "; ";
        out += statement_text(statement);
    }
    return out;
}

namespace {

// The top-level statements with their spans, which a reader of stretches of tokens could
// shift if it cut a statement.
std::string spans_text(std::span<const Statement> statements) {
    std::string out;
    for (const Statement& statement : statements) {
        out += statement_text(statement) + " @" + std::to_string(statement.span.line) + ":" +
               std::to_string(statement.span.column) + ":" + std::to_string(statement.span.start) + "-" +
               std::to_string(statement.span.end) + "\n";
    }
    return out;
}

// A lexer failure ends the read with the lexer's diagnostic moved into the result. The parser gets
// the text as well as the tokens made from it.
QasmResult<ParsedProgram> lex_then_parse(const std::string& text) {
    auto tokens = qasm_lex(text);
    if (!tokens) return std::move(tokens).take_diagnostic();
    return qasm_parse_program(text, tokens.value());
}

}  // namespace

QasmResult<ParsedProgram> parse_text(const std::string& text) {
    auto whole = lex_then_parse(text);
    // The streamed read, cut after every statement it may cut, must give the same answer.
    auto streamed = qasm_read_program(text, 1);
    // Success has to agree before anything else is compared, since a result holds either a program
    // or a diagnostic and the branches below read the same one from both.
    if (whole.ok() != streamed.ok()) {
        ADD_FAILURE() << "the streamed read " << (streamed.ok() ? "reads" : "fails") << " where the whole one "
                      << (whole.ok() ? "reads" : "fails") << ": " << text;
    } else if (!whole.ok()) {
        // Both the written diagnostic and the position object are compared, so a streamed read
        // that reports places relative to its own window would show here.
        EXPECT_EQ(diagnostic_text(streamed.diagnostic()), diagnostic_text(whole.diagnostic())) << text;
        EXPECT_EQ(streamed.diagnostic().position, whole.diagnostic().position) << text;
    } else {
        EXPECT_EQ(spans_text(streamed->parsed.statements), spans_text(whole->statements)) << text;
        EXPECT_EQ(streamed->parsed.version, whole->version) << text;
    }
    // A mismatch above is recorded without stopping, and the caller still gets the result of the
    // whole read.
    return whole;
}

std::string program_text(const std::string& text) {
    auto program = parse_text(text);
    // A failed read becomes text too, so a comparison with an expected tree fails with the
    // diagnostic in view.
    if (!program) return "error: " + diagnostic_text(program.diagnostic());
    return statements_text(program->statements);
}

void expect_errors(const std::vector<ErrorCase>& cases) {
    for (const auto& c : cases) {
        auto program = parse_text(c.source);
        if (program.ok()) {
            ADD_FAILURE() << "reads but should fail: " << c.source << "\n  as " << statements_text(program->statements);
            // There is no diagnostic to look at after a successful read, so the remaining checks
            // are skipped and the next case runs.
            continue;
        }
        const Diagnostic& d = program.diagnostic();
        EXPECT_EQ(d.code, c.code) << c.source;
        EXPECT_EQ(d.message, c.message) << c.source;
        // Unlike the checks before it, this one leaves the function, so later cases do not run;
        // the lines below dereference the position and need it to be present.
        ASSERT_TRUE(d.position.has_value()) << c.source;
        EXPECT_EQ(d.position->line, c.line) << c.source;
        EXPECT_EQ(d.position->column, c.column) << c.source;
        if (c.length != 0) {
            EXPECT_EQ(d.position->length, c.length) << c.source;
        }
    }
}

void expect_trees(const std::vector<TreeCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(program_text(c.source), c.tree) << c.source;
}

}  // namespace vop_test
