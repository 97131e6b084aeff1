// The OpenQASM parser: a recursive-descent reader of the token list into the syntax tree
// (qasm/parse/syntax.hpp). Statement, expression and type steps are mutually recursive and
// all work on one `Parser` cursor record. Every step gives its node or one `Diagnostic`,
// and the first diagnostic ends the read; no step recovers from another's failure.
//
// Nesting is bounded at `qasm_nesting_limit` levels, counting statements, parentheses,
// operators, brackets and types together: a step raises `Parser::depth` while it reads a
// nested construct (restoring it on success and failure alike) and every node made must
// satisfy depth + height <= limit, else Q006. A run of operators of one precedence level
// is one node. This bound is what lets every reader of the tree recurse safely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qasm/lex.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "qasm/parse/syntax.hpp"
#include "qasm/value_type.hpp"

namespace vop::qasm {

inline constexpr std::size_t qasm_nesting_limit = 64;

// An expression with its height (1 for a leaf; not stored in the node).
struct ParsedExpression {
    Expression expression;
    std::uint64_t height = 1;
};

// The expressions of a separated list and the largest of their heights (0 when empty).
struct ParsedExpressionList {
    List<Expression> items;
    std::uint64_t height = 0;
};

// A node's box and text where the parser puts its nodes: the arena, or the heap without one.
template <class T>
Owned<std::remove_cvref_t<T>> qasm_box(const Parser& parser, T&& value) {
    return Owned<std::remove_cvref_t<T>>::make_in(parser.arena, std::forward<T>(value));
}
inline Text qasm_text(const Parser& parser, std::string_view text) {
    return parser.arena != nullptr ? Text(*parser.arena, text) : Text(text);
}

// Raises the parser's depth for one scope and restores it on every way out.
class DeeperLevel {
public:
    explicit DeeperLevel(Parser& parser, std::size_t levels = 1) : parser_(parser), levels_(levels) {
        parser_.depth += levels_;
    }
    ~DeeperLevel() { parser_.depth -= levels_; }
    DeeperLevel(const DeeperLevel&) = delete;
    DeeperLevel& operator=(const DeeperLevel&) = delete;

private:
    Parser& parser_;
    std::size_t levels_;
};

// ---------------------------------------------------------------------------------------
// Parser entry (the front-end driver's): decides the version from the `OPENQASM` header and
// reads every top-level statement at depth 1.
QasmResult<ParsedProgram> qasm_parse_program(std::string_view text, std::span<const Token> tokens);

// What the front-end driver reads of a program text: the tree, and the Identifier tokens
// that may name a physical qubit (`$n`), which is all the elaborator reads of the tokens.
struct ReadProgram {
    ParsedProgram parsed;
    std::vector<Token> physical_qubit_tokens;
};

// `qasm_lex` then `qasm_parse_program` in one pass that holds a stretch of tokens at a time
// instead of all of them: the same tree, or the same first diagnostic. A stretch holds
// whole top-level statements, at least `window_tokens` tokens unless the text ends first.
QasmResult<ReadProgram> qasm_read_program(std::string_view text, std::size_t window_tokens = 1 << 11);

// The same read a stretch at a time for a reader that holds no more than one: each stretch's
// statements, parsed into a list of their own, go to `take` with the version the header
// declares, and are dropped when it returns. `take` answering false ends the read early.
// The answer: true when the text was read to its end, false when `take` stopped it, or the
// first diagnostic of the lexer or the parser (the parser's as soon as it is met, without
// looking for a lexer's diagnostic further on, as `qasm_read_program` does).
QasmResult<bool> qasm_read_stretches(std::string_view text,
                                     const std::function<bool(QasmVersion, std::span<const Statement>)>& take,
                                     std::size_t window_tokens = 1 << 11);
// The same read of a text that arrives a piece at a time, each stretch's bytes let go once
// `take` has returned: the same stretches, or the same first diagnostic, but for the filling's
// failure, which ends the read with its own (QasmTokenStream's).
QasmResult<bool> qasm_read_stretches(FedText& fed,
                                     const std::function<bool(QasmVersion, std::span<const Statement>)>& take,
                                     std::size_t window_tokens = 1 << 11);

// ---------------------------------------------------------------------------------------
// Nesting diagnostics (Q006).

// "this nests deeper than 64 levels (...)" at the token under the cursor.
Diagnostic qasm_too_deep(const Parser& parser);
// A Q006 with another message, at the token under the cursor.
Diagnostic qasm_too_deep_with(const Parser& parser, std::string message);
// Succeeds when depth + height is at most the limit, else `qasm_too_deep`.
QasmStatus qasm_check_height(const Parser& parser, std::uint64_t height);

// ---------------------------------------------------------------------------------------
// Expressions.

// One expression whose binary operators all have at least `level` (0: `||` ... 9: `*`);
// level 0 reads a whole expression and is every caller's entry. `^` is exclusive or at
// level 3 only under `OPENQASM 3`, else the power operator.
QasmResult<ParsedExpression> qasm_parse_binary(Parser& parser, unsigned level);
// One operand: prefix operators, a primary, its index groups and at most one power.
QasmResult<ParsedExpression> qasm_parse_unary(Parser& parser);
// Expressions separated by `,` up to the one-character Symbol `closing`, which it consumes.
QasmResult<ParsedExpressionList> qasm_parse_expression_list(Parser& parser, char closing);
// Wraps `node` in one Index per following bracket group.
QasmResult<ParsedExpression> qasm_parse_index_groups(Parser& parser, Expression node,
                                                     std::uint64_t height);
// One item of a bracket group: an expression or a Range.
QasmResult<ParsedExpression> qasm_parse_index_item(Parser& parser);
// `{`, statements (each by `qasm_parse_statement`, one level deeper), `}`.
QasmResult<List<Statement>> qasm_parse_block(Parser& parser);
// The Identifier under the cursor with its span, or Q004 "expected a name", nothing consumed.
QasmResult<Identifier> qasm_expect_identifier(Parser& parser);

// ---------------------------------------------------------------------------------------
// Classical types.

// One type as written (`int[32]`, `complex[float[64]]`, `array[uint[8], 4]`). The type
// itself raises no level; nested types of `complex` and `array` are one level deeper.
QasmResult<ClassicalType> qasm_parse_type(Parser& parser);
// An optional `[expression]` after a type word: empty and nothing consumed without `[`.
QasmResult<Owned<Expression>> qasm_parse_designator(Parser& parser);
// `qasm_parse_type` one level deeper, Q006 at the limit without reading anything.
QasmResult<ClassicalType> qasm_parse_type_guarded(Parser& parser);
// A resolved type as OpenQASM text for messages: `int[32]`, `array[float[64], 2, 3]`.
std::string qasm_type_text(const ValueType& type);

// ---------------------------------------------------------------------------------------
// Statements: entry, dispatch and declarations.

// One statement with its annotations and span.
QasmResult<Statement> qasm_parse_statement(Parser& parser);
// From the type word on (after the qualifier word, when one was written).
QasmResult<Statement::ClassicalDeclaration> qasm_parse_declaration(Parser& parser, Qualifier qualifier);
QasmResult<Statement::Header> qasm_parse_header(Parser& parser);
QasmResult<Statement::Include> qasm_parse_include(Parser& parser);
QasmResult<Statement::QubitDeclaration> qasm_parse_qubit_declaration(Parser& parser);
// `qreg` gives a QubitDeclaration, `creg` a ClassicalDeclaration of type `bit[...]`.
QasmResult<Statement::Payload> qasm_parse_register(Parser& parser, bool is_creg);
QasmResult<Statement::Alias> qasm_parse_alias(Parser& parser);
QasmResult<Statement::ExternDeclaration> qasm_parse_extern(Parser& parser);
QasmResult<Statement::Return> qasm_parse_return(Parser& parser);
// `[expression]` or nothing: the same reading as a type's designator.
inline QasmResult<Owned<Expression>> qasm_parse_optional_designator(Parser& parser) {
    return qasm_parse_designator(parser);
}
// A diagnostic with `code` and `message` at the token under the cursor, nothing consumed.
Diagnostic qasm_error_here(const Parser& parser, std::string_view code, std::string message);
// Q005 "`case` outside a `switch`" (the word given) at the token under the cursor.
Diagnostic qasm_error_outside_switch(const Parser& parser, std::string_view word);

// ---------------------------------------------------------------------------------------
// Statements: gate calls, assignments and qubit operations.

// With the cursor on the first name: an Assignment, a Call or a GateCall without modifiers.
QasmResult<Statement::Payload> qasm_parse_name_statement(Parser& parser);
QasmResult<List<GateModifier>> qasm_parse_modifiers(Parser& parser);
// With the cursor just after the gate's name.
QasmResult<Statement::GateCall> qasm_parse_gate_call(Parser& parser, List<GateModifier> modifiers,
                                                     Identifier name);
// With the cursor on `(`: the arguments up to the matching `)`, one level deeper.
QasmResult<List<Expression>> qasm_parse_call_arguments(Parser& parser);
// One or more operands (a Name under Index groups) separated by `,`.
QasmResult<List<Expression>> qasm_parse_operands(Parser& parser);
// With the cursor on the operator token and the target already read.
QasmResult<Statement::Assignment> qasm_parse_assignment(Parser& parser, Expression target);
// With the cursor on `measure`, `reset`, `barrier` or `delay` (the word given).
QasmResult<Statement::Payload> qasm_parse_qubit_operation(Parser& parser, std::string_view word);
// With the cursor on `gate` or `opaque`.
QasmResult<Statement::Payload> qasm_parse_gate_definition(Parser& parser, bool is_opaque);

// ---------------------------------------------------------------------------------------
// Statements: control flow, bodies and subroutines.

// `(` expression `)`: the expression alone.
QasmResult<Expression> qasm_parse_condition(Parser& parser);
// A `{ block }` or one statement (one level deeper).
QasmResult<List<Statement>> qasm_parse_body(Parser& parser);
QasmResult<Statement::If> qasm_parse_if(Parser& parser);
QasmResult<Statement::While> qasm_parse_while(Parser& parser);
QasmResult<Statement::Switch> qasm_parse_switch(Parser& parser);
QasmResult<Statement::Box> qasm_parse_box(Parser& parser);
QasmResult<Statement::SubroutineDefinition> qasm_parse_def(Parser& parser);
// With the cursor on `for`.
QasmResult<Statement::For> qasm_parse_for(Parser& parser);

}  // namespace vop::qasm
