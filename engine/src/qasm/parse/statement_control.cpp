// Statements that hold statements: `if` chains, `while`, `switch`, `box` and `def`, with the
// parenthesised condition and the braced-or-single body they share.

#include <optional>
#include <string>
#include <utility>

#include "qasm/parse.hpp"
#include "qasm/parse/statement.hpp"

namespace vop::qasm {

using namespace statement_detail;

namespace {

// `[` size `]` after `qreg`/`creg` names and after `qubit` in a parameter list.
QasmResult<Owned<Expression>> parameter_size(Parser& parser) {
    // Missing brackets are a success with an empty size, not an error, so callers test the result
    // for failure and the size for presence separately.
    if (!qasm_accept_symbol(parser, '[')) return Owned<Expression>();
    auto size = qasm_parse_binary(parser, 0);
    if (!size) return std::move(size).take_diagnostic();
    if (auto close = qasm_expect_symbol(parser, ']'); !close) return std::move(close).take_diagnostic();
    return qasm_box(parser, std::move(size->expression));
}

// Reads one parameter and leaves the cursor on the `,` or `)` behind it. The old forms `qreg q[4]`
// and `creg c[4]` put the size after the name; the others, such as `qubit[4] q` and `int[8] n`,
// put the name last.
QasmResult<SubroutineParameter> parse_parameter(Parser& parser) {
    SubroutineParameter parameter;
    const Token* word = peek(parser);
    // The text stays empty when there is no token or it is not a word. None of the comparisons
    // below then match, and `qasm_parse_type` gets to judge the input.
    const std::string_view text = word != nullptr && word->kind == TokenKind::Identifier
                                      ? std::string_view(word->text)
                                      : std::string_view();

    // These forms return from inside the branch because their name is already read; falling
    // through would ask for a second one.
    if (text == "qreg" || text == "creg") {
        ++parser.cursor;
        auto name = qasm_expect_identifier(parser);
        if (!name) return std::move(name).take_diagnostic();
        auto size = parameter_size(parser);
        if (!size) return std::move(size).take_diagnostic();
        parameter.name = std::move(name).value();
        if (text == "qreg") {
            parameter.kind = SubroutineParameterKind::Qubit;
            parameter.size = std::move(size).value();
        } else {
            parameter.kind = SubroutineParameterKind::Classical;
            // A `creg` parameter is stored as a classical `bit` type with the size as its
            // designator, as the `creg` statement does.
            parameter.type.kind = ClassicalTypeKind::Bit;
            parameter.type.designator = std::move(size).value();
        }
        return parameter;
    }

    if (text == "qubit") {
        ++parser.cursor;
        auto size = parameter_size(parser);
        if (!size) return std::move(size).take_diagnostic();
        parameter.kind = SubroutineParameterKind::Qubit;
        parameter.size = std::move(size).value();
    } else {
        parameter.kind = SubroutineParameterKind::Classical;
        // Either word makes the parameter an array reference, and only `mutable` sets the flag.
        // The type after the word is read by the same call as for a plain classical parameter.
        if (text == "readonly" || text == "mutable") {
            parameter.kind = SubroutineParameterKind::ArrayReference;
            parameter.is_mutable = text == "mutable" ? 1 : 0;
            ++parser.cursor;
        }
        auto type = qasm_parse_type(parser);
        if (!type) return std::move(type).take_diagnostic();
        parameter.type = std::move(type).value();
    }
    auto name = qasm_expect_identifier(parser);
    if (!name) return std::move(name).take_diagnostic();
    parameter.name = std::move(name).value();
    return parameter;
}

}  // namespace

// Shared by `if`, `while` and `switch`, which uses it for its subject. The parentheses are
// required, and only the expression is kept.
QasmResult<Expression> qasm_parse_condition(Parser& parser) {
    if (auto open = qasm_expect_symbol(parser, '('); !open) return std::move(open).take_diagnostic();
    auto condition = qasm_parse_binary(parser, 0);
    if (!condition) return std::move(condition).take_diagnostic();
    if (auto close = qasm_expect_symbol(parser, ')'); !close) return std::move(close).take_diagnostic();
    return std::move(condition->expression);
}

// Lets callers treat `if (c) x q;` and `if (c) { x q; }` alike: a single statement comes back as a
// list with one item.
QasmResult<List<Statement>> qasm_parse_body(Parser& parser) {
    if (peek(parser) == nullptr) return qasm_error_here(parser, "Q004", "expected a statement or a `{ block }`");
    if (next_is_symbol(parser, "{")) return qasm_parse_block(parser);
    // Unbraced bodies nest by recursion, as in `while (a) while (b) x q;`, so the limit is tested
    // before going down. Without it the call stack would grow with the input.
    if (parser.depth >= qasm_nesting_limit) return qasm_too_deep(parser);
    // Holds the extra level until this function returns, on the error path too.
    DeeperLevel deeper(parser);
    auto statement = qasm_parse_statement(parser);
    if (!statement) return std::move(statement).take_diagnostic();
    List<Statement> body;
    body.emplace_back(parser.arena, std::move(statement).value());
    return body;
}

// Each `if` or `else if` adds one branch in source order. `if (a) x q; else if (b) y q; else z q;`
// gives two branches and an else body.
QasmResult<Statement::If> qasm_parse_if(Parser& parser) {
    Statement::If statement;
    // An `else if` chain is read by this loop, at one depth however long it is.
    for (;;) {
        // Each turn starts with the cursor on an `if`: the dispatch leaves it there the first
        // time, and the `continue` below does so afterwards.
        ++parser.cursor;  // `if`
        auto condition = qasm_parse_condition(parser);
        if (!condition) return std::move(condition).take_diagnostic();
        auto body = qasm_parse_body(parser);
        if (!body) return std::move(body).take_diagnostic();
        statement.branches.emplace_back(parser.arena, IfBranch{std::move(condition).value(), std::move(body).value()});

        // An inner `if` read as a body takes a following `else` before this test sees it. In `if
        // (a) if (b) x q; else y q;` the `else` therefore belongs to `if (b)`.
        if (!next_is_identifier(parser, "else")) return statement;
        ++parser.cursor;
        if (next_is_identifier(parser, "if")) continue;
        auto else_body = qasm_parse_body(parser);
        if (!else_body) return std::move(else_body).take_diagnostic();
        statement.else_body = std::move(else_body).value();
        return statement;
    }
}

QasmResult<Statement::While> qasm_parse_while(Parser& parser) {
    ++parser.cursor;
    auto condition = qasm_parse_condition(parser);
    if (!condition) return std::move(condition).take_diagnostic();
    auto body = qasm_parse_body(parser);
    if (!body) return std::move(body).take_diagnostic();
    return Statement::While{std::move(condition).value(), std::move(body).value()};
}

// Cases are kept in source order and `default` separately, so where `default` stood among them is
// not recorded. A `switch` with no cases at all is accepted here.
QasmResult<Statement::Switch> qasm_parse_switch(Parser& parser) {
    ++parser.cursor;
    auto subject = qasm_parse_condition(parser);
    if (!subject) return std::move(subject).take_diagnostic();
    if (auto open = qasm_expect_symbol(parser, '{'); !open) return std::move(open).take_diagnostic();

    Statement::Switch statement{std::move(subject).value(), {}, {}};
    for (;;) {
        const Token* token = peek(parser);
        if (token == nullptr) return qasm_error_here(parser, "Q003", "expected `}`");
        if (token_is_symbol(*token, "}")) {
            ++parser.cursor;
            return statement;
        }
        if (token_is_identifier(*token, "case")) {
            SwitchCase entry;
            // The place is taken from the `case` word itself, before the values are read.
            set_place(entry, *token);
            ++parser.cursor;
            // At least one value is required. `case 1, 2 { }` gives one entry with two values that
            // share a body.
            do {
                auto value = qasm_parse_binary(parser, 0);
                if (!value) return std::move(value).take_diagnostic();
                entry.values.emplace_back(parser.arena, std::move(value->expression));
            } while (qasm_accept_symbol(parser, ','));
            // A case body must be a braced block; the single-statement form that `qasm_parse_body`
            // allows is not offered here.
            auto body = qasm_parse_block(parser);
            if (!body) return std::move(body).take_diagnostic();
            entry.body = std::move(body).value();
            statement.cases.emplace_back(parser.arena, std::move(entry));
        } else if (token_is_identifier(*token, "default")) {
            // Tested before the cursor moves, so the error points at the second `default`.
            if (statement.default_body) return qasm_error_here(parser, "Q005", "a `switch` with two `default`s");
            ++parser.cursor;
            auto body = qasm_parse_block(parser);
            if (!body) return std::move(body).take_diagnostic();
            // The body is boxed even when its block is empty, so `default { }` still counts as
            // present in the duplicate test above.
            statement.default_body = qasm_box(parser, std::move(body).value());
        } else {
            return qasm_error_here(parser, "Q004", "expected `case` or `default`");
        }
    }
}

// The duration in brackets is optional and stays empty when left out, but the body must be a
// braced block.
QasmResult<Statement::Box> qasm_parse_box(Parser& parser) {
    ++parser.cursor;
    auto duration = qasm_parse_optional_designator(parser);
    if (!duration) return std::move(duration).take_diagnostic();
    auto body = qasm_parse_block(parser);
    if (!body) return std::move(body).take_diagnostic();
    return Statement::Box{std::move(duration).value(), std::move(body).value()};
}

QasmResult<Statement::SubroutineDefinition> qasm_parse_def(Parser& parser) {
    ++parser.cursor;
    auto name = qasm_expect_identifier(parser);
    if (!name) return std::move(name).take_diagnostic();
    if (auto open = qasm_expect_symbol(parser, '('); !open) return std::move(open).take_diagnostic();

    Statement::SubroutineDefinition definition;
    definition.name = std::move(name).value();
    // `def f()` skips the loop and leaves the parameter list empty. Otherwise each parameter must
    // be followed by `)`, which ends the loop, or by `,`, which calls for another parameter.
    if (!next_is_symbol(parser, ")")) {
        for (;;) {
            auto parameter = parse_parameter(parser);
            if (!parameter) return std::move(parameter).take_diagnostic();
            definition.parameters.emplace_back(parser.arena, std::move(parameter).value());
            if (next_is_symbol(parser, ")")) break;
            if (auto comma = qasm_expect_symbol(parser, ','); !comma) return std::move(comma).take_diagnostic();
        }
    }
    // Both ways to this line have just seen the `)` at the cursor, so it is skipped without a
    // check.
    ++parser.cursor;  // `)`
    if (next_is_symbol(parser, "->")) {
        ++parser.cursor;
        auto result_type = qasm_parse_type(parser);
        if (!result_type) return std::move(result_type).take_diagnostic();
        // Set only when `->` is written, so an empty return type means that the subroutine
        // declares none.
        definition.return_type = qasm_box(parser, std::move(result_type).value());
    }
    auto body = qasm_parse_block(parser);
    if (!body) return std::move(body).take_diagnostic();
    definition.body = std::move(body).value();
    return definition;
}

}  // namespace vop::qasm
