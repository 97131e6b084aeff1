// The expression parser: ten left-associative binary levels, prefix operators above them,
// a right-associative power above those and index groups binding tightest. A run of
// operators of one level is gathered in one list and folded once, so a long flat sum is one
// shallow node and is read by a loop, not by recursion.
#include <algorithm>
#include <string>
#include <utility>

#include "qasm/parse.hpp"

namespace vop::qasm {

namespace {

constexpr std::uint64_t kLimit = qasm_nesting_limit;

const Token* token_at(const Parser& parser) {
    return parser.cursor < parser.tokens.size() ? &parser.tokens[parser.cursor] : nullptr;
}

bool is_symbol1(const Token* token, char symbol) {
    return token != nullptr && token->kind == TokenKind::Symbol && token->text.size() == 1 &&
           token->text[0] == symbol;
}

bool at_symbol1(const Parser& parser, char symbol) { return is_symbol1(token_at(parser), symbol); }

bool at_symbol2(const Parser& parser, char first, char second) {
    const Token* token = token_at(parser);
    return token != nullptr && token->kind == TokenKind::Symbol && token->text.size() == 2 &&
           token->text[0] == first && token->text[1] == second;
}

std::uint64_t previous_end(const Parser& parser) { return parser.tokens[parser.cursor - 1].end; }

// The spelling and level of a binary operator token, or an empty spelling.
std::string_view binary_operator(const Token& token, QasmVersion version, unsigned& level) {
    if (token.kind != TokenKind::Symbol) return {};
    const std::string& t = token.text;
    if (t.size() == 1) {
        switch (t[0]) {
        case '|': level = 2; return "|";
        case '^':
            if (version != QasmVersion::Three) return {};
            level = 3;
            return "^";
        case '&': level = 4; return "&";
        case '<': level = 6; return "<";
        case '>': level = 6; return ">";
        case '+': level = 8; return "+";
        case '-': level = 8; return "-";
        case '*': level = 9; return "*";
        case '/': level = 9; return "/";
        case '%': level = 9; return "%";
        default: return {};
        }
    }
    if (t.size() == 2) {
        if (t == "||") { level = 0; return "||"; }
        if (t == "&&") { level = 1; return "&&"; }
        if (t == "==") { level = 5; return "=="; }
        if (t == "!=") { level = 5; return "!="; }
        if (t == "<=") { level = 6; return "<="; }
        if (t == ">=") { level = 6; return ">="; }
        if (t == "<<") { level = 7; return "<<"; }
        if (t == ">>") { level = 7; return ">>"; }
    }
    return {};
}

bool is_cast_type_word(std::string_view word) {
    return word == "bit" || word == "int" || word == "uint" || word == "bool" || word == "float" ||
           word == "angle" || word == "complex" || word == "stretch" || word == "duration";
}

QasmResult<ParsedExpression> leaf(const Parser& parser, Expression::Payload payload, Span span) {
    if (parser.depth >= kLimit) return qasm_too_deep(parser);
    return ParsedExpression{Expression(std::move(payload), span), 1};
}

// Folds a gathered run into its first operand: one pair is a Binary, more an OperatorChain.
QasmResult<ParsedExpression> qasm_fold_chain(const Parser& parser, ParsedExpression first,
                                             std::vector<ChainPair>& run, std::uint64_t run_height) {
    if (run.empty()) return first;
    const std::uint64_t height = std::max(first.height, run_height) + 1;
    if (auto fits = qasm_check_height(parser, height); !fits) return std::move(fits).take_diagnostic();
    Span span = first.expression.span;
    span.end = std::max(span.end, run.back().operand.span.end);
    Expression node;
    if (run.size() == 1) {
        node = Expression(Expression::Binary{run[0].op, Owned<Expression>(std::move(first.expression)),
                                             Owned<Expression>(std::move(run[0].operand))},
                          span);
        run.clear();
    } else {
        node = Expression(Expression::OperatorChain{Owned<Expression>(std::move(first.expression)),
                                                    std::move(run)},
                          span);
        run = {};
    }
    return ParsedExpression{std::move(node), height};
}

QasmResult<ParsedExpression> qasm_parse_literal(Parser& parser) {
    const Token* token = token_at(parser);
    if (token == nullptr) return diagnostic_at_cursor(parser, "expected a number, a name or `(`", "Q004");
    Expression::Payload payload;
    switch (token->kind) {
    case TokenKind::Integer: payload = Expression::IntegerLiteral{token->integer}; break;
    case TokenKind::Float: payload = Expression::FloatLiteral{token->number}; break;
    case TokenKind::Imaginary: payload = Expression::ImaginaryLiteral{token->number}; break;
    case TokenKind::Duration: payload = Expression::DurationLiteral{token->number, token->unit}; break;
    case TokenKind::String: payload = Expression::StringLiteral{token->text}; break;
    default:
        return diagnostic_at_cursor(parser, "expected a number, a name or `(`, not `" + qasm_token_text(*token) + "`",
                                    "Q004");
    }
    ++parser.cursor;
    return leaf(parser, std::move(payload), token_span(*token));
}

QasmResult<ParsedExpression> qasm_parse_word_expression(Parser& parser) {
    const Token& word = parser.tokens[parser.cursor];
    ++parser.cursor;
    const Span word_span = token_span(word);
    if (word.text == "true" || word.text == "false") {
        return leaf(parser, Expression::BooleanLiteral{static_cast<std::uint8_t>(word.text == "true")}, word_span);
    }
    if (word.text == "measure") {
        if (parser.depth >= kLimit) return qasm_too_deep(parser);
        QasmResult<ParsedExpression> operand = [&]() -> QasmResult<ParsedExpression> {
            DeeperLevel deeper(parser);
            auto name = qasm_expect_identifier(parser);
            if (!name) return std::move(name).take_diagnostic();
            const Span name_span = name->span;
            return qasm_parse_index_groups(parser, Expression(Expression::Name{std::move(name->text)}, name_span), 1);
        }();
        if (!operand) return operand;
        const std::uint64_t height = operand->height + 1;
        if (auto fits = qasm_check_height(parser, height); !fits) return std::move(fits).take_diagnostic();
        Span span = word_span;
        span.end = std::max(word_span.end, previous_end(parser));
        return ParsedExpression{
            Expression(Expression::Measure{Owned<Expression>(std::move(operand->expression))}, span), height};
    }
    // durationof ( { statements } )
    if (auto open = qasm_expect_symbol(parser, '('); !open) return std::move(open).take_diagnostic();
    if (parser.depth >= kLimit) return qasm_too_deep(parser);
    QasmResult<std::vector<Statement>> body = [&] {
        DeeperLevel deeper(parser);
        return qasm_parse_block(parser);
    }();
    if (!body) return std::move(body).take_diagnostic();
    auto close = qasm_expect_symbol(parser, ')');
    if (!close) return std::move(close).take_diagnostic();
    Span span = word_span;
    span.end = std::max(word_span.end, close->end);
    return ParsedExpression{Expression(Expression::DurationOf{std::move(body).value()}, span), 1};
}

QasmResult<ParsedExpression> qasm_parse_cast(Parser& parser) {
    if (parser.depth >= kLimit) return qasm_too_deep(parser);
    const std::size_t word_index = parser.cursor;
    const Token& word = parser.tokens[word_index];
    struct Parts {
        ClassicalType type;
        ParsedExpression operand;
        std::uint64_t close_end;
    };
    // The whole cast, type included, is one level deeper.
    QasmResult<Parts> parts = [&]() -> QasmResult<Parts> {
        DeeperLevel deeper(parser);
        auto type = qasm_parse_type(parser);
        if (!type) return std::move(type).take_diagnostic();
        if (!qasm_accept_symbol(parser, '(')) {
            parser.cursor = word_index;
            return diagnostic_at_cursor(parser, "expected `(` after the type `" + word.text + "` to cast", "Q004");
        }
        auto operand = qasm_parse_binary(parser, 0);
        if (!operand) return std::move(operand).take_diagnostic();
        auto close = qasm_expect_symbol(parser, ')');
        if (!close) return std::move(close).take_diagnostic();
        return Parts{std::move(type).value(), std::move(operand).value(), close->end};
    }();
    if (!parts) return std::move(parts).take_diagnostic();
    const std::uint64_t height = parts->operand.height + 1;
    if (auto fits = qasm_check_height(parser, height); !fits) return std::move(fits).take_diagnostic();
    Span span = token_span(word);
    span.end = std::max(span.end, parts->close_end);
    return ParsedExpression{Expression(Expression::Cast{Owned<ClassicalType>(std::move(parts->type)),
                                                        Owned<Expression>(std::move(parts->operand.expression))},
                                       span),
                            height};
}

QasmResult<ParsedExpression> qasm_parse_name_or_call(Parser& parser) {
    auto name = qasm_expect_identifier(parser);
    if (!name) return std::move(name).take_diagnostic();
    if (!qasm_accept_symbol(parser, '(')) {
        const Span span = name->span;
        return leaf(parser, Expression::Name{std::move(name->text)}, span);
    }
    if (parser.depth >= kLimit) return qasm_too_deep(parser);
    QasmResult<ParsedExpressionList> arguments = [&] {
        DeeperLevel deeper(parser);
        return qasm_parse_expression_list(parser, ')');
    }();
    if (!arguments) return std::move(arguments).take_diagnostic();
    const std::uint64_t height = arguments->height + 1;
    if (auto fits = qasm_check_height(parser, height); !fits) return std::move(fits).take_diagnostic();
    Span span = name->span;
    span.end = std::max(span.end, previous_end(parser));
    return ParsedExpression{
        Expression(Expression::Call{Owned<Identifier>(std::move(name).value()), std::move(arguments->items)}, span),
        height};
}

QasmResult<ParsedExpression> qasm_parse_parenthesised(Parser& parser) {
    const Span open = token_span(parser.tokens[parser.cursor]);
    ++parser.cursor;
    if (parser.depth >= kLimit) return qasm_too_deep(parser);
    QasmResult<ParsedExpression> inner = [&] {
        DeeperLevel deeper(parser);
        return qasm_parse_binary(parser, 0);
    }();
    if (!inner) return inner;
    auto close = qasm_expect_symbol(parser, ')');
    if (!close) return std::move(close).take_diagnostic();
    inner->expression.span = Span{open.line, open.column, open.start, std::max(open.end, close->end)};
    return inner;
}

QasmResult<ParsedExpression> qasm_parse_braced_list(Parser& parser) {
    const Span open = token_span(parser.tokens[parser.cursor]);
    ++parser.cursor;
    if (parser.depth >= kLimit) return qasm_too_deep(parser);
    QasmResult<ParsedExpressionList> items = [&] {
        DeeperLevel deeper(parser);
        return qasm_parse_expression_list(parser, '}');
    }();
    if (!items) return std::move(items).take_diagnostic();
    const std::uint64_t height = items->height + 1;
    if (auto fits = qasm_check_height(parser, height); !fits) return std::move(fits).take_diagnostic();
    Span span = open;
    span.end = std::max(open.end, previous_end(parser));
    return ParsedExpression{Expression(Expression::BracedList{std::move(items->items)}, span), height};
}

QasmResult<ParsedExpression> parse_primary(Parser& parser) {
    const Token* token = token_at(parser);
    if (token == nullptr) return qasm_parse_literal(parser);
    if (token->kind == TokenKind::Identifier) {
        const std::string& word = token->text;
        if (word == "true" || word == "false" || word == "measure" || word == "durationof") {
            return qasm_parse_word_expression(parser);
        }
        if (is_cast_type_word(word) && parser.cursor + 1 < parser.tokens.size()) {
            const Token* next = &parser.tokens[parser.cursor + 1];
            if (is_symbol1(next, '[') || is_symbol1(next, '(')) return qasm_parse_cast(parser);
        }
        return qasm_parse_name_or_call(parser);
    }
    if (is_symbol1(token, '{')) return qasm_parse_braced_list(parser);
    if (is_symbol1(token, '(')) return qasm_parse_parenthesised(parser);
    return qasm_parse_literal(parser);
}

struct Prefix {
    std::string_view op;
    Span place;
};

}  // namespace

Diagnostic qasm_too_deep(const Parser& parser) {
    return qasm_too_deep_with(parser, "this nests deeper than " + std::to_string(kLimit) +
                                          " levels (statements, parentheses, operators, brackets and types "
                                          "together); write it in steps, with a `const` or a gate for a part");
}

Diagnostic qasm_too_deep_with(const Parser& parser, std::string message) {
    return diagnostic_at_cursor(parser, std::move(message), "Q006");
}

QasmStatus qasm_check_height(const Parser& parser, std::uint64_t height) {
    if (parser.depth > kLimit || height > kLimit - parser.depth) return qasm_too_deep(parser);
    return {};
}

QasmResult<Identifier> qasm_expect_identifier(Parser& parser) {
    const Token* token = token_at(parser);
    if (token == nullptr || token->kind != TokenKind::Identifier) {
        return diagnostic_at_cursor(parser, "expected a name", "Q004");
    }
    ++parser.cursor;
    return Identifier{token->text, token_span(*token)};
}

QasmResult<ParsedExpression> qasm_parse_binary(Parser& parser, unsigned level) {
    auto first = qasm_parse_unary(parser);
    if (!first) return first;
    ParsedExpression result = std::move(first).value();
    std::vector<ChainPair> run;
    unsigned run_level = 0;
    std::uint64_t run_height = 0;
    while (const Token* token = token_at(parser)) {
        unsigned op_level = 0;
        const std::string_view op = binary_operator(*token, parser.version, op_level);
        if (op.empty() || op_level < level) break;
        ++parser.cursor;
        if (parser.depth >= kLimit) return qasm_too_deep(parser);
        QasmResult<ParsedExpression> right = [&] {
            DeeperLevel deeper(parser);
            return qasm_parse_binary(parser, op_level + 1);
        }();
        if (!right) return right;
        if (run.empty() || op_level != run_level) {
            auto folded = qasm_fold_chain(parser, std::move(result), run, run_height);
            if (!folded) return folded;
            result = std::move(folded).value();
            run_level = op_level;
            run_height = 0;
        }
        run_height = std::max(run_height, right->height);
        run.push_back(ChainPair{op, std::move(right->expression)});
    }
    return qasm_fold_chain(parser, std::move(result), run, run_height);
}

QasmResult<ParsedExpression> qasm_parse_unary(Parser& parser) {
    // Prefix `+` makes no node and is not kept.
    std::vector<Prefix> prefixes;
    while (const Token* token = token_at(parser)) {
        if (token->kind != TokenKind::Symbol || token->text.size() != 1) break;
        const char c = token->text[0];
        if (c == '+') {
            ++parser.cursor;
            continue;
        }
        std::string_view op;
        if (c == '-') op = "-";
        else if (c == '!') op = "!";
        else if (c == '~') op = "~";
        else break;
        prefixes.push_back(Prefix{op, token_span(*token)});
        ++parser.cursor;
    }

    auto primary = parse_primary(parser);
    if (!primary) return primary;
    auto indexed = qasm_parse_index_groups(parser, std::move(primary->expression), primary->height);
    if (!indexed) return indexed;
    ParsedExpression node = std::move(indexed).value();

    const Token* token = token_at(parser);
    const bool star_power = at_symbol2(parser, '*', '*');
    if (star_power || (is_symbol1(token, '^') && parser.version != QasmVersion::Three)) {
        const std::string_view op = star_power ? std::string_view("**") : std::string_view("^");
        ++parser.cursor;
        if (parser.depth >= kLimit) return qasm_too_deep(parser);
        QasmResult<ParsedExpression> exponent = [&] {
            DeeperLevel deeper(parser);
            return qasm_parse_unary(parser);
        }();
        if (!exponent) return exponent;
        const std::uint64_t larger = std::max(node.height, exponent->height);
        if (auto fits = qasm_check_height(parser, larger + 1); !fits) return std::move(fits).take_diagnostic();
        Span span = node.expression.span;
        span.end = std::max(span.end, exponent->expression.span.end);
        node.expression = Expression(Expression::Binary{op, Owned<Expression>(std::move(node.expression)),
                                                        Owned<Expression>(std::move(exponent->expression))},
                                     span);
        node.height = larger + 1;
    }

    for (auto prefix = prefixes.rbegin(); prefix != prefixes.rend(); ++prefix) {
        if (auto fits = qasm_check_height(parser, node.height + 1); !fits) return std::move(fits).take_diagnostic();
        Span span = prefix->place;
        span.end = std::max(node.expression.span.end, prefix->place.end);
        node.expression =
            Expression(Expression::Unary{prefix->op, Owned<Expression>(std::move(node.expression))}, span);
        ++node.height;
    }
    return node;
}

QasmResult<ParsedExpressionList> qasm_parse_expression_list(Parser& parser, char closing) {
    ParsedExpressionList list;
    if (qasm_accept_symbol(parser, closing)) return list;
    for (;;) {
        auto item = qasm_parse_binary(parser, 0);
        if (!item) return std::move(item).take_diagnostic();
        list.height = std::max(list.height, item->height);
        list.items.push_back(std::move(item->expression));
        if (qasm_accept_symbol(parser, closing)) return list;
        if (auto comma = qasm_expect_symbol(parser, ','); !comma) return std::move(comma).take_diagnostic();
    }
}

QasmResult<ParsedExpression> qasm_parse_index_groups(Parser& parser, Expression node, std::uint64_t height) {
    while (at_symbol1(parser, '[')) {
        ++parser.cursor;
        if (parser.depth >= kLimit) return qasm_too_deep(parser);
        const Span base_span = node.span;
        std::vector<Expression> parts;
        parts.reserve(2);
        parts.push_back(std::move(node));
        std::uint64_t items_height = 0;
        if (at_symbol1(parser, '{')) {
            // A braced set takes two levels: the group's and the set's.
            const Span open = token_span(parser.tokens[parser.cursor]);
            ++parser.cursor;
            if (parser.depth + 1 >= kLimit) return qasm_too_deep(parser);
            QasmResult<ParsedExpressionList> set = [&] {
                DeeperLevel deeper(parser, 2);
                return qasm_parse_expression_list(parser, '}');
            }();
            if (!set) return std::move(set).take_diagnostic();
            items_height = set->height + 1;
            Span set_span = open;
            set_span.end = std::max(open.end, previous_end(parser));
            parts.emplace_back(Expression::BracedList{std::move(set->items)}, set_span);
        } else {
            DeeperLevel deeper(parser);
            for (;;) {
                auto item = qasm_parse_index_item(parser);
                if (!item) return item;
                items_height = std::max(items_height, item->height);
                parts.push_back(std::move(item->expression));
                if (!qasm_accept_symbol(parser, ',')) break;
            }
        }
        auto close = qasm_expect_symbol(parser, ']');
        if (!close) return std::move(close).take_diagnostic();
        height = std::max(height, items_height) + 1;
        if (auto fits = qasm_check_height(parser, height); !fits) return std::move(fits).take_diagnostic();
        Span span = base_span;
        span.end = std::max(base_span.end, close->end);
        node = Expression(Expression::Index{std::move(parts)}, span);
    }
    return ParsedExpression{std::move(node), height};
}

QasmResult<ParsedExpression> qasm_parse_index_item(Parser& parser) {
    const Token* first = token_at(parser);
    Span span;
    Owned<Expression> start;
    std::uint64_t height = 0;
    if (is_symbol1(first, ':')) {
        span = token_span(*first);
    } else {
        auto expression = qasm_parse_binary(parser, 0);
        if (!expression || !at_symbol1(parser, ':')) return expression;
        span = expression->expression.span;
        height = expression->height;
        start = Owned<Expression>(std::move(expression->expression));
    }
    ++parser.cursor;  // the first `:`
    auto part = [&](Owned<Expression>& into) -> QasmStatus {
        auto expression = qasm_parse_binary(parser, 0);
        if (!expression) return std::move(expression).take_diagnostic();
        height = std::max(height, expression->height);
        into = Owned<Expression>(std::move(expression->expression));
        return {};
    };
    Owned<Expression> second;
    if (!at_symbol1(parser, ',') && !at_symbol1(parser, ':') && !at_symbol1(parser, ']')) {
        if (auto read = part(second); !read) return std::move(read).take_diagnostic();
    }
    Expression::Range range;
    range.start = std::move(start);
    if (qasm_accept_symbol(parser, ':')) {
        range.step = std::move(second);
        if (!at_symbol1(parser, ',') && !at_symbol1(parser, ']')) {
            if (auto read = part(range.end); !read) return std::move(read).take_diagnostic();
        }
    } else {
        range.end = std::move(second);
    }
    ++height;
    if (auto fits = qasm_check_height(parser, height); !fits) return std::move(fits).take_diagnostic();
    span.end = std::max(span.end, previous_end(parser));
    return ParsedExpression{Expression(std::move(range), span), height};
}

QasmResult<std::vector<Statement>> qasm_parse_block(Parser& parser) {
    if (auto open = qasm_expect_symbol(parser, '{'); !open) return std::move(open).take_diagnostic();
    std::vector<Statement> body;
    for (;;) {
        if (parser.cursor >= parser.tokens.size()) return diagnostic_at_cursor(parser, "expected `}`", "Q003");
        if (qasm_accept_symbol(parser, '}')) return body;
        if (parser.depth >= kLimit) return qasm_too_deep(parser);
        QasmResult<Statement> statement = [&] {
            DeeperLevel deeper(parser);
            return qasm_parse_statement(parser);
        }();
        if (!statement) return std::move(statement).take_diagnostic();
        body.push_back(std::move(statement).value());
    }
}

}  // namespace vop::qasm
