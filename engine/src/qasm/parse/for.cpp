// The `for` statement: an optional loop-variable type, the variable, `in`, what it runs
// over (a bracketed range, a set, or any expression) and the body.

#include <string>
#include <utility>

#include "qasm/parse.hpp"
#include "qasm/parse/statement.hpp"

namespace vop::qasm {

using namespace statement_detail;

// Reads the tokens left to right through the parser's shared cursor, filling one statement and
// returning the diagnostic of the first step that fails. The cursor must stand on `for` at entry,
// because that token is skipped unchecked. Whichever way the iterable is written, it ends up as
// one boxed expression, a bracketed one being of kind Range.
QasmResult<Statement::For> qasm_parse_for(Parser& parser) {
    ++parser.cursor;  // `for`
    Statement::For statement;

    // A type word directly before `in` is the variable's name: `for int in [0:2]`.
    if (const Token* word = peek(parser); word != nullptr && word->kind == TokenKind::Identifier &&
                                          is_type_word(word->text) && !next_is_identifier(parser, "in", 1)) {
        auto type = qasm_parse_type(parser);
        if (!type) return std::move(type).take_diagnostic();
        statement.loop_type = qasm_box(parser, std::move(type).value());
    }

    auto variable = qasm_expect_identifier(parser);
    if (!variable) return std::move(variable).take_diagnostic();
    statement.variable = std::move(variable).value();

    // `in` is matched as an identifier token. The message takes the name from `statement`, since
    // `variable` has already been moved from.
    if (!next_is_identifier(parser, "in")) {
        return qasm_error_here(parser, "Q004", "expected `in` after `for " + statement.variable.text + "`");
    }
    ++parser.cursor;

    if (const Token* open = peek(parser); open != nullptr && token_is_symbol(*open, "[")) {
        // Kept before the cursor moves on, so that Q313 points at the opening bracket.
        const TokenPlace bracket = token_place(*open);
        ++parser.cursor;
        auto item = qasm_parse_index_item(parser);
        if (!item) return std::move(item).take_diagnostic();
        if (auto close = qasm_expect_symbol(parser, ']'); !close) return std::move(close).take_diagnostic();
        // Tested only after `]` is consumed, so a missing bracket is reported first. `[0:2]`
        // passes; an item of another kind is refused.
        if (item->expression.kind() != ExpressionKind::Range) {
            return diagnostic_at(parser, bracket, "a range is `[start:end]` or `[start:step:end]`", "Q313");
        }
        statement.iterable = qasm_box(parser, std::move(item->expression));
    } else {
        auto iterable = qasm_parse_binary(parser, 0);
        if (!iterable) return std::move(iterable).take_diagnostic();
        statement.iterable = qasm_box(parser, std::move(iterable->expression));
    }

    auto body = qasm_parse_body(parser);
    if (!body) return std::move(body).take_diagnostic();
    statement.body = std::move(body).value();
    return statement;
}

}  // namespace vop::qasm
