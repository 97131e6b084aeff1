// The expression parser: ten left-associative binary levels, prefix operators above them,
// a right-associative power above those and index groups binding tightest. A run of
// operators of one level is gathered in one list and folded once, so a long flat sum is one
// shallow node and is read by a loop, not by recursion.
//
// The steps build each node in the place where it will live (an out-parameter, a list
// slot, a child box) and give back only a failure, so a node is not moved through every
// level of the descent; the public entries wrap them.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "qasm/parse.hpp"
#include "qasm/parse/statement.hpp"

namespace vop::qasm {

namespace {

// One limit for two measures: `depth`, the levels entered so far on the way down, and a node's
// height, the levels below and including it. Their sum must stay within it, so that neither the
// descent nor a finished tree goes deeper.
constexpr std::uint64_t kLimit = qasm_nesting_limit;

// Empty on success; the diagnostic that ends the read otherwise.
using Fail = std::optional<Diagnostic>;

// Null past the last token, so that the symbol tests built on it simply answer false at the end of
// the program.
const Token* token_at(const Parser& parser) {
    return parser.cursor < parser.tokens.size() ? &parser.tokens[parser.cursor] : nullptr;
}

bool is_symbol1(const Token* token, char symbol) {
    return token != nullptr && statement_detail::is_symbol_char(*token, symbol);
}

bool at_symbol1(const Parser& parser, char symbol) { return is_symbol1(token_at(parser), symbol); }

bool at_symbol2(const Parser& parser, char first, char second) {
    const Token* token = token_at(parser);
    return token != nullptr && token->kind == TokenKind::Symbol && token->text.size() == 2 &&
           token->text[0] == first && token->text[1] == second;
}

// At least one token must have been consumed, or the index wraps.
std::uint32_t previous_end(const Parser& parser) { return parser.tokens[parser.cursor - 1].end; }

// From the start of `first` to `end`, never ending before `first` does.
Span span_to(const Span& first, std::uint32_t end) {
    return Span{first.line, first.column, first.start, std::max(first.end, end)};
}

// Written as a subtraction so that a large height cannot overflow a sum; the first test keeps
// `kLimit - depth` from wrapping. At depth 3, a node may be at most `kLimit - 3` high.
Fail check_height(const Parser& parser, std::uint64_t height) {
    if (parser.depth > kLimit || height > kLimit - parser.depth) return qasm_too_deep(parser);
    return std::nullopt;
}

// Steps over `symbol` without building a result on the usual path; `qasm_expect_symbol` is called
// for its diagnostic alone. `end` is written only on success.
Fail expect(Parser& parser, char symbol, std::uint32_t* end = nullptr) {
    if (!at_symbol1(parser, symbol)) return std::move(qasm_expect_symbol(parser, symbol)).take_diagnostic();
    if (end != nullptr) *end = parser.tokens[parser.cursor].end;
    ++parser.cursor;
    return std::nullopt;
}

// The spelling and level of a binary operator token, or an empty spelling.
OpText binary_operator(const Token& token, QasmVersion version, unsigned& level) {
    // A higher level binds tighter, from 0 for `||` to 9 for `*`. `level` is written only when an
    // operator is recognised, so callers test the spelling first. `**` is absent because
    // `unary_into` takes it as a power before any binary level sees it.
    if (token.kind != TokenKind::Symbol) return {};
    const std::string_view t = token.text;
    if (t.size() == 1) {
        switch (t[0]) {
        case '|': level = 2; return "|";
        case '^':
            // Outside version 3 `^` is a power and belongs to `unary_into`, which makes the
            // opposite test. The two must stay in step, or `^` would be read by both or by
            // neither.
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

// What a word under the cursor starts, told by its length and first letter before any
// comparison: most words are plain names.
enum class WordStart { Name, Literal, Measure, DurationOf, CastType };

WordStart word_start(std::string_view w) {
    switch (w.size()) {
    case 3: return (w == "bit" || w == "int") ? WordStart::CastType : WordStart::Name;
    case 4:
        if (w == "true") return WordStart::Literal;
        return (w == "uint" || w == "bool") ? WordStart::CastType : WordStart::Name;
    case 5:
        if (w == "false") return WordStart::Literal;
        return (w == "float" || w == "angle") ? WordStart::CastType : WordStart::Name;
    case 7:
        if (w == "measure") return WordStart::Measure;
        return (w == "complex" || w == "stretch") ? WordStart::CastType : WordStart::Name;
    case 8: return w == "duration" ? WordStart::CastType : WordStart::Name;
    case 10: return w == "durationof" ? WordStart::DurationOf : WordStart::Name;
    default: return WordStart::Name;
    }
}

// These steps call one another. Each fills `out` or `node` and the node's height on success. After
// a failure the node may be half built and the cursor is not put back to the start, so the caller
// has to give up the read.
Fail binary_into(Parser& parser, unsigned level, Expression& out, std::uint64_t& height);
Fail unary_into(Parser& parser, Expression& out, std::uint64_t& height);
Fail index_groups_into(Parser& parser, Expression& node, std::uint64_t& height);
Fail index_item_into(Parser& parser, Expression& out, std::uint64_t& height);

// The opening symbol must be consumed already; `closing` is consumed here. `height` becomes that
// of the tallest item, 0 for an empty list. An item must follow each comma, so `1, 2,` before the
// closing symbol fails.
Fail expression_list_into(Parser& parser, char closing, List<Expression>& items, std::uint64_t& height) {
    height = 0;
    if (qasm_accept_symbol(parser, closing)) return std::nullopt;
    // Growing a list in an arena leaves its old storage behind until the arena is freed or
    // rewound, so room is taken up front.
    items.reserve(parser.arena, items.size() + statement_detail::likely_items(parser, closing));
    for (;;) {
        std::uint64_t item_height = 0;
        // A lone number, as most gate parameters are, is its leaf: nothing after it can
        // extend it when `,` or the closing symbol follows.
        if (const Token* token = token_at(parser);
            token != nullptr && (token->kind == TokenKind::Float || token->kind == TokenKind::Integer) &&
            parser.depth < kLimit && parser.cursor + 1 < parser.tokens.size() &&
            (is_symbol1(&parser.tokens[parser.cursor + 1], ',') || is_symbol1(&parser.tokens[parser.cursor + 1], closing))) {
            if (token->kind == TokenKind::Float) {
                items.emplace_back(parser.arena, std::in_place_type<Expression::FloatLiteral>, token_span(*token),
                                   Expression::FloatLiteral{token->number});
            } else {
                items.emplace_back(parser.arena, std::in_place_type<Expression::IntegerLiteral>, token_span(*token),
                                   Expression::IntegerLiteral(token->integer(), parser.arena));
            }
            ++parser.cursor;
            // A leaf is 1 high. The test above required `depth < kLimit`, which is the check
            // `leaf_into` makes; at the limit the item takes the general path, which reports the
            // failure.
            height = std::max<std::uint64_t>(height, 1);
            if (qasm_accept_symbol(parser, closing)) return std::nullopt;
            if (Fail failed = expect(parser, ',')) return failed;
            continue;
        }
        // The item is read straight into its slot. The reference holds through the recursion
        // because nested lists are separate objects and nothing is added to `items` meanwhile.
        if (Fail failed = binary_into(parser, 0, items.emplace_back(parser.arena), item_height)) return failed;
        height = std::max(height, item_height);
        if (qasm_accept_symbol(parser, closing)) return std::nullopt;
        if (Fail failed = expect(parser, ',')) return failed;
    }
}

// A list one level deeper up to `closing`, for a node one higher than its tallest item.
Fail nested_list_into(Parser& parser, char closing, List<Expression>& items, std::uint64_t& node_height) {
    if (parser.depth >= kLimit) return qasm_too_deep(parser);
    std::uint64_t items_height = 0;
    {
        // The inner scope restores the depth before the node's height is checked. The node sits at
        // the outer depth, so checking inside would count one level twice.
        DeeperLevel deeper(parser);
        if (Fail failed = expression_list_into(parser, closing, items, items_height)) return failed;
    }
    node_height = items_height + 1;
    return check_height(parser, node_height);
}

// A leaf made of the token under the cursor, which is consumed first.
template <class Payload>
Fail leaf_into(Parser& parser, Expression& out, std::uint64_t& height, Payload payload) {
    const Token& token = parser.tokens[parser.cursor];
    out.payload.template emplace<Payload>(std::move(payload));
    out.span = token_span(token);
    height = 1;
    // `token` was taken before this step and still refers to the leaf. A too-deep failure is
    // reported at the token after it.
    ++parser.cursor;
    if (parser.depth >= kLimit) return qasm_too_deep(parser);
    return std::nullopt;
}

Fail literal_into(Parser& parser, Expression& out, std::uint64_t& height) {
    const Token* token = token_at(parser);
    // With no token left there is nothing to quote, so the message leaves out the "not" part and
    // points at the last token.
    if (token == nullptr) return diagnostic_at_cursor(parser, "expected a number, a name or `(`", "Q004");
    switch (token->kind) {
    case TokenKind::Integer: return leaf_into(parser, out, height, Expression::IntegerLiteral(token->integer(), parser.arena));
    case TokenKind::Float: return leaf_into(parser, out, height, Expression::FloatLiteral{token->number});
    case TokenKind::Imaginary: return leaf_into(parser, out, height, Expression::ImaginaryLiteral{token->number});
    case TokenKind::Duration:
        return leaf_into(parser, out, height,
                         Expression::DurationLiteral{qasm_box(parser, DurationAmount{token->number, token->unit})});
    case TokenKind::String: return leaf_into(parser, out, height, Expression::StringLiteral{qasm_text(parser, token->text)});
    default:
        return diagnostic_at_cursor(parser, "expected a number, a name or `(`, not `" + qasm_token_text(*token) + "`",
                                    "Q004");
    }
}

// `true`, `false`, `measure` operand, `durationof({ ... })`.
Fail word_into(Parser& parser, Expression& out, std::uint64_t& height) {
    const Token& word = parser.tokens[parser.cursor];
    // Returns before the cursor moves, because `leaf_into` reads and consumes the token under the
    // cursor itself.
    if (word.text == "true" || word.text == "false") {
        return leaf_into(parser, out, height, Expression::BooleanLiteral{static_cast<std::uint8_t>(word.text == "true")});
    }
    ++parser.cursor;
    const Span word_span = token_span(word);
    // The operand is a name with its index groups, not a whole expression: in `measure q[0] + 1`
    // the measured part is `q[0]`, and `+` is left for the binary levels. There the name is 1
    // high, the index 2 and the measure 3.
    if (word.text == "measure") {
        if (parser.depth >= kLimit) return qasm_too_deep(parser);
        Expression operand;
        std::uint64_t operand_height = 1;
        {
            DeeperLevel deeper(parser);
            const Token* name = token_at(parser);
            if (name == nullptr || name->kind != TokenKind::Identifier) {
                return diagnostic_at_cursor(parser, "expected a name", "Q004");
            }
            operand.payload.emplace<Expression::Name>(Expression::Name{qasm_text(parser, name->text)});
            operand.span = token_span(*name);
            ++parser.cursor;
            if (Fail failed = index_groups_into(parser, operand, operand_height)) return failed;
        }
        if (Fail failed = check_height(parser, operand_height + 1)) return failed;
        out.payload.emplace<Expression::Measure>(Expression::Measure{qasm_box(parser, std::move(operand))});
        out.span = span_to(word_span, previous_end(parser));
        height = operand_height + 1;
        return std::nullopt;
    }
    // durationof
    if (Fail failed = expect(parser, '(')) return failed;
    if (parser.depth >= kLimit) return qasm_too_deep(parser);
    // The lambda ends the deeper level as soon as the block is read, so the `)` and what follows
    // are read at the outer depth again.
    QasmResult<List<Statement>> body = [&] {
        DeeperLevel deeper(parser);
        return qasm_parse_block(parser);
    }();
    if (!body) return std::move(body).take_diagnostic();
    std::uint32_t close_end = 0;
    if (Fail failed = expect(parser, ')', &close_end)) return failed;
    out.payload.emplace<Expression::DurationOf>(Expression::DurationOf{std::move(body).value()});
    out.span = span_to(word_span, close_end);
    // The node counts as a leaf whatever its body holds. The body's statements are held to the
    // limit by the parser's depth while the block is read.
    height = 1;
    return std::nullopt;
}

// A type word followed by `(` or `[`: a cast, its type included one level deeper.
Fail cast_into(Parser& parser, Expression& out, std::uint64_t& height) {
    if (parser.depth >= kLimit) return qasm_too_deep(parser);
    const std::size_t word_index = parser.cursor;
    const Token& word = parser.tokens[word_index];
    Owned<CastParts> parts;
    std::uint64_t operand_height = 0;
    std::uint32_t close_end = 0;
    {
        DeeperLevel deeper(parser);
        auto type = qasm_parse_type(parser);
        if (!type) return std::move(type).take_diagnostic();
        if (!qasm_accept_symbol(parser, '(')) {
            // Reading the type has moved the cursor past it. Putting it back makes the diagnostic
            // point at the type word that the message quotes.
            parser.cursor = word_index;
            return diagnostic_at_cursor(parser, "expected `(` after the type `" + word.text + "` to cast", "Q004");
        }
        // The box is made before the operand is read, so that the operand is built in its final
        // place and only the box's pointer is moved afterwards.
        parts = qasm_box(parser, CastParts{std::move(type).value(), Expression()});
        if (Fail failed = binary_into(parser, 0, parts->operand, operand_height)) return failed;
        if (Fail failed = expect(parser, ')', &close_end)) return failed;
    }
    // Only the operand counts towards the height: in `int[32](a + b)` the sum is 2 high and the
    // cast 3. The type was held to the limit through the depth at which it was read.
    if (Fail failed = check_height(parser, operand_height + 1)) return failed;
    out.payload.emplace<Expression::Cast>(Expression::Cast{std::move(parts)});
    const Span word_span = token_span(word);
    out.span = span_to(word_span, close_end);
    height = operand_height + 1;
    return std::nullopt;
}

Fail name_or_call_into(Parser& parser, Expression& out, std::uint64_t& height) {
    const Token& name = parser.tokens[parser.cursor];
    const Span name_span = token_span(name);
    // Without `(` right after it the word is a plain name. A following `[` is left alone here,
    // since `unary_into` reads index groups after any primary.
    if (parser.cursor + 1 >= parser.tokens.size() || !is_symbol1(&parser.tokens[parser.cursor + 1], '(')) {
        return leaf_into(parser, out, height, Expression::Name{qasm_text(parser, name.text)});
    }
    // Steps over the name and its `(` together. `nested_list_into` then consumes the `)`, so the
    // token before the cursor ends the call's span. `f()` is 1 high, `f(x)` 2.
    parser.cursor += 2;
    List<Expression> arguments;
    if (Fail failed = nested_list_into(parser, ')', arguments, height)) return failed;
    out.payload.emplace<Expression::Call>(Expression::Call{
        qasm_box(parser, CallParts{Identifier{qasm_text(parser, name.text), name_span}, std::move(arguments)})});
    out.span = span_to(name_span, previous_end(parser));
    return std::nullopt;
}

// `( expression )`: the inner node itself, its span widened to the parentheses.
Fail parenthesised_into(Parser& parser, Expression& out, std::uint64_t& height) {
    // Parentheses make no node but do use a level of depth while they are read: `((a))` is 1 high,
    // yet `a` is read two levels down. This bounds the recursion that a run of `(` causes.
    const Span open = token_span(parser.tokens[parser.cursor]);
    ++parser.cursor;
    if (parser.depth >= kLimit) return qasm_too_deep(parser);
    {
        DeeperLevel deeper(parser);
        if (Fail failed = binary_into(parser, 0, out, height)) return failed;
    }
    std::uint32_t close_end = 0;
    if (Fail failed = expect(parser, ')', &close_end)) return failed;
    // The wider span matters to the nodes built around this one, which start where their first
    // operand starts: `(a + b) * c` begins at the parenthesis.
    out.span = span_to(open, close_end);
    return std::nullopt;
}

Fail braced_list_into(Parser& parser, Expression& out, std::uint64_t& height) {
    const Span open = token_span(parser.tokens[parser.cursor]);
    ++parser.cursor;
    // `{}` is accepted and gives an empty list of height 1.
    Expression::BracedList list;
    if (Fail failed = nested_list_into(parser, '}', list.items, height)) return failed;
    out.payload.emplace<Expression::BracedList>(std::move(list));
    out.span = span_to(open, previous_end(parser));
    return std::nullopt;
}

Fail primary_into(Parser& parser, Expression& out, std::uint64_t& height) {
    const Token* token = token_at(parser);
    // `literal_into` has the message for a missing operand, so the end of the program is sent
    // there.
    if (token == nullptr) return literal_into(parser, out, height);
    if (token->kind == TokenKind::Identifier) {
        switch (word_start(token->text)) {
        case WordStart::Literal:
        case WordStart::Measure:
        case WordStart::DurationOf: return word_into(parser, out, height);
        case WordStart::CastType:
            // A type word starts a cast only before `[` or `(`; otherwise it falls through and is
            // read as an ordinary name.
            if (parser.cursor + 1 < parser.tokens.size()) {
                const Token* next = &parser.tokens[parser.cursor + 1];
                if (is_symbol1(next, '[') || is_symbol1(next, '(')) return cast_into(parser, out, height);
            }
            break;
        case WordStart::Name: break;
        }
        return name_or_call_into(parser, out, height);
    }
    if (is_symbol1(token, '{')) return braced_list_into(parser, out, height);
    if (is_symbol1(token, '(')) return parenthesised_into(parser, out, height);
    return literal_into(parser, out, height);
}

// The pairs of one level gathered by `binary_into`: a lone pair (the common case) is held
// here, a longer run in the arena.
struct Run {
    ChainPair single;
    List<ChainPair> pairs;  // the whole run once it has two pairs
    // 0 means nothing to fold, 1 that `single` holds the pair, and 2 or more that `pairs` holds
    // the whole run and `single` has been moved from.
    std::size_t size = 0;

    void add(Parser& parser, ChainPair&& pair) {
        if (size == 0) {
            single = std::move(pair);
        } else {
            // The first pair moves over before the second is added, which keeps the pairs in
            // source order.
            if (size == 1) pairs.emplace_back(parser.arena, std::move(single));
            pairs.emplace_back(parser.arena, std::move(pair));
        }
        ++size;
    }
};

// Folds a gathered run into `out`, its first operand: one pair is a Binary, more an
// OperatorChain. The node's span runs from the first operand to the last pair's operand.
Fail qasm_fold_chain(const Parser& parser, Expression& out, std::uint64_t& height, Run& run,
                     std::uint64_t run_height) {
    if (run.size == 0) return std::nullopt;
    // All operands of a run are siblings under one node, so length adds no height: `a + b + c + d`
    // is 2 high, not 4.
    const std::uint64_t folded_height = std::max(height, run_height) + 1;
    if (Fail failed = check_height(parser, folded_height)) return failed;
    // Copied before `out` is moved into the new node, as its span is needed again afterwards.
    Span span = out.span;
    span.end = std::max(span.end, (run.size == 1 ? run.single : run.pairs.back()).operand.span.end);
    if (run.size == 1) {
        Owned<BinaryParts> parts =
            qasm_box(parser, BinaryParts{run.single.op, std::move(out), std::move(run.single.operand)});
        // `out` has just been moved into `parts`; giving it the new payload makes it the parent of
        // its former self.
        out.payload.emplace<Expression::Binary>(Expression::Binary{std::move(parts)});
    } else {
        Owned<ChainParts> parts = qasm_box(parser, ChainParts{std::move(out), std::move(run.pairs)});
        out.payload.emplace<Expression::OperatorChain>(Expression::OperatorChain{std::move(parts)});
        run.pairs = List<ChainPair>();
    }
    // Makes the run ready for the pairs of the next level in the same `binary_into` loop.
    run.size = 0;
    out.span = span;
    height = folded_height;
    return std::nullopt;
}

// Reads one operand, then each operator of at least `level`. A right operand is read one level
// higher, so it takes in all tighter operators, and operators of equal level stay here, which
// makes them left-associative. In `a - b * c + d`, `-` reads its operand at level 9 and gets `b *
// c`; `+` has the same level 8, so both pairs join one run after `a`. With `level` 10 no operator
// qualifies and the result is a single operand.
Fail binary_into(Parser& parser, unsigned level, Expression& out, std::uint64_t& height) {
    if (Fail failed = unary_into(parser, out, height)) return failed;
    unsigned first_level = 0;
    const Token* next = token_at(parser);
    if (next == nullptr || binary_operator(*next, parser.version, first_level).empty() || first_level < level) {
        return std::nullopt;  // a lone operand, the common case
    }
    Run run;
    // Has no meaning until the first pair is added; the test on `run.size` below covers that.
    unsigned run_level = 0;
    std::uint64_t run_height = 0;
    while (const Token* token = token_at(parser)) {
        unsigned op_level = 0;
        const OpText op = binary_operator(*token, parser.version, op_level);
        if (op.empty() || op_level < level) break;
        ++parser.cursor;
        if (parser.depth >= kLimit) return qasm_too_deep(parser);
        // Each pair keeps its own operator, because one level mixes several, such as `+` and `-`.
        ChainPair pair{op, Expression()};
        std::uint64_t right_height = 0;
        {
            DeeperLevel deeper(parser);
            if (Fail failed = binary_into(parser, op_level + 1, pair.operand, right_height)) return failed;
        }
        // A change of level ends the run. In `a * b + c` the `*` pair is folded first, so `a * b`
        // becomes the first operand of the `+` run. The level can only fall within this loop,
        // since tighter operators were taken by the right operand. Folding an empty run does
        // nothing.
        if (run.size == 0 || op_level != run_level) {
            if (Fail failed = qasm_fold_chain(parser, out, height, run, run_height)) return failed;
            run_level = op_level;
            run_height = 0;
        }
        run_height = std::max(run_height, right_height);
        run.add(parser, std::move(pair));
    }
    return qasm_fold_chain(parser, out, height, run, run_height);
}

// Prefixes are applied after the power, so `-a ** b` is the negation of `a ** b`: the operands are
// 1 high, the power 2 and the negation 3.
Fail unary_into(Parser& parser, Expression& out, std::uint64_t& height) {
    // The prefix operators are the run of tokens before the primary; they are applied from
    // the nearest outwards once the operand is read. `+` makes no node.
    const std::size_t prefixes_begin = parser.cursor;
    // Collected by a loop rather than by recursion, so a long row of signs uses no stack; each one
    // that makes a node is checked against the limit below.
    while (const Token* token = token_at(parser)) {
        if (token->kind != TokenKind::Symbol || token->text.size() != 1) break;
        const char c = token->text[0];
        if (c != '-' && c != '+' && c != '!' && c != '~') break;
        ++parser.cursor;
    }
    const std::size_t prefixes_end = parser.cursor;

    if (Fail failed = primary_into(parser, out, height)) return failed;
    if (at_symbol1(parser, '[')) {
        if (Fail failed = index_groups_into(parser, out, height)) return failed;
    }

    const bool star_power = at_symbol2(parser, '*', '*');
    // The exponent is read by `unary_into` again. It may therefore carry its own prefixes, and
    // powers group to the right: `a ** b ** c` is `a ** (b ** c)`.
    if (star_power || (at_symbol1(parser, '^') && parser.version != QasmVersion::Three)) {
        const OpText op = star_power ? OpText("**") : OpText("^");
        ++parser.cursor;
        if (parser.depth >= kLimit) return qasm_too_deep(parser);
        // Boxed early so that the exponent is read into its final place. The left side stays empty
        // until the exponent is read, while `out` keeps the base.
        Owned<BinaryParts> parts = qasm_box(parser, BinaryParts{op, Expression(), Expression()});
        std::uint64_t exponent_height = 0;
        {
            DeeperLevel deeper(parser);
            if (Fail failed = unary_into(parser, parts->right, exponent_height)) return failed;
        }
        const std::uint64_t larger = std::max(height, exponent_height);
        if (Fail failed = check_height(parser, larger + 1)) return failed;
        // Saved before `out` is moved into the left side.
        Span span = out.span;
        span.end = std::max(span.end, parts->right.span.end);
        parts->left = std::move(out);
        out.payload.emplace<Expression::Binary>(Expression::Binary{std::move(parts)});
        out.span = span;
        height = larger + 1;
    }

    // Runs from the last prefix back to the first, so `!-a` negates `a` and then applies `!`.
    // Testing before the decrement ends the loop correctly even when `prefixes_begin` is 0.
    for (std::size_t i = prefixes_end; i-- > prefixes_begin;) {
        const Token& prefix = parser.tokens[i];
        OpText op;
        switch (prefix.text[0]) {
        case '-': op = "-"; break;
        case '!': op = "!"; break;
        case '~': op = "~"; break;
        // The gathering loop let four characters through, so only `+` arrives here. It adds
        // neither height nor span: `+a` keeps the span of `a`.
        default: continue;  // `+`
        }
        if (Fail failed = check_height(parser, height + 1)) return failed;
        const Span span{prefix.line, prefix.column, prefix.start, std::max(out.span.end, prefix.end)};
        Owned<UnaryParts> parts = qasm_box(parser, UnaryParts{op, std::move(out)});
        out.payload.emplace<Expression::Unary>(Expression::Unary{std::move(parts)});
        out.span = span;
        ++height;
    }
    return std::nullopt;
}

// `height` must come in as the height of `node`. Each group wraps the result of the one before: in
// `a[0][1]`, `a` is 1 high, `a[0]` 2 and the whole 3. Without a `[` at the cursor nothing changes.
Fail index_groups_into(Parser& parser, Expression& node, std::uint64_t& height) {
    while (at_symbol1(parser, '[')) {
        ++parser.cursor;
        if (parser.depth >= kLimit) return qasm_too_deep(parser);
        // Kept because `node` is moved away below, and the index's span starts where its base
        // does.
        const Span base_span = node.span;
        List<Expression> parts;
        // The first slot is for the indexed node and the rest for the items; a braced set counts
        // as one item.
        parts.reserve(parser.arena, at_symbol1(parser, '{') ? 2 : 1 + statement_detail::likely_items(parser, ']'));
        // From here until the Index is put in place `node` is moved-from, so after a failure in
        // between it no longer holds the base.
        parts.emplace_back(parser.arena, std::move(node));
        std::uint64_t items_height = 0;
        if (at_symbol1(parser, '{')) {
            // A braced set takes two levels: the group's and the set's.
            const Span open = token_span(parser.tokens[parser.cursor]);
            ++parser.cursor;
            // Tests for two levels at once: `depth + 2` must not pass the limit.
            if (parser.depth + 1 >= kLimit) return qasm_too_deep(parser);
            // The reference stays good because nothing more is added to `parts` in this branch.
            Expression& set = parts.emplace_back(parser.arena);
            auto& items = set.payload.emplace<Expression::BracedList>().items;
            {
                DeeperLevel deeper(parser, 2);
                if (Fail failed = expression_list_into(parser, '}', items, items_height)) return failed;
            }
            // The set is a node of its own above its items, so `{}` is 1 high here too.
            ++items_height;
            set.span = span_to(open, previous_end(parser));
        } else {
            DeeperLevel deeper(parser);
            for (;;) {
                std::uint64_t item_height = 0;
                // An empty group `a[]` fails here, since an item must begin with a `:` or an
                // expression.
                if (Fail failed = index_item_into(parser, parts.emplace_back(parser.arena), item_height)) return failed;
                items_height = std::max(items_height, item_height);
                if (!qasm_accept_symbol(parser, ',')) break;
            }
        }
        std::uint32_t close_end = 0;
        if (Fail failed = expect(parser, ']', &close_end)) return failed;
        // The base and the items are siblings under the new node: in `a[i + 1]` the base is 1
        // high, the item 2 and the index 3.
        height = std::max(height, items_height) + 1;
        if (Fail failed = check_height(parser, height)) return failed;
        node.payload.emplace<Expression::Index>(Expression::Index{std::move(parts)});
        node.span = span_to(base_span, close_end);
    }
    return std::nullopt;
}

// Reads a plain expression or a range. In `0:8` the part after the colon is the end; in `0:2:8` it
// is the step and the third part is the end. Any part may be left out.
Fail index_item_into(Parser& parser, Expression& out, std::uint64_t& height) {
    Span span;
    Owned<Expression> start;
    std::uint64_t parts_height = 0;
    if (const Token* first = token_at(parser); is_symbol1(first, ':')) {
        span = token_span(*first);
    } else {
        if (Fail failed = binary_into(parser, 0, out, height)) return failed;
        // Without a colon the item is the expression just read, already in `out` with its height.
        if (!at_symbol1(parser, ':')) return std::nullopt;
        span = out.span;
        parts_height = height;
        // The expression turns out to be the range's start, so it leaves `out`, which will hold
        // the range itself.
        start = qasm_box(parser, std::move(out));
    }
    ++parser.cursor;  // the first `:`
    // Reads one bound into a box of its own and raises `parts_height` to match. `into` must be a
    // bound that the program really gives, as an expression is required here.
    auto part = [&](Owned<Expression>& into) -> Fail {
        into = qasm_box(parser, Expression());
        std::uint64_t part_height = 0;
        if (Fail failed = binary_into(parser, 0, *into, part_height)) return failed;
        parts_height = std::max(parts_height, part_height);
        return std::nullopt;
    };
    Owned<Expression> second;
    // A `,`, `:` or `]` right after the colon means that this part is left out. At the end of the
    // program the part is still tried, and that reports the failure.
    if (!at_symbol1(parser, ',') && !at_symbol1(parser, ':') && !at_symbol1(parser, ']')) {
        if (Fail failed = part(second)) return failed;
    }
    RangeBounds bounds;
    bounds.start = std::move(start);
    // Only the token after the second part tells whether it was a step or an end.
    if (qasm_accept_symbol(parser, ':')) {
        bounds.step = std::move(second);
        if (!at_symbol1(parser, ',') && !at_symbol1(parser, ']')) {
            if (Fail failed = part(bounds.end)) return failed;
        }
    } else {
        bounds.end = std::move(second);
    }
    height = parts_height + 1;
    if (Fail failed = check_height(parser, height)) return failed;
    Expression::Range range;
    // A bare `:` keeps `bounds` empty, and its height is 1 as it has no parts.
    if (bounds.start || bounds.step || bounds.end) range.bounds = qasm_box(parser, std::move(bounds));
    out.payload.emplace<Expression::Range>(std::move(range));
    // The last consumed token is either a bound's last token or a colon, so `2:` ends at its
    // colon.
    out.span = span_to(span, previous_end(parser));
    return std::nullopt;
}

}  // namespace

Diagnostic qasm_too_deep(const Parser& parser) {
    return qasm_too_deep_with(parser, "this nests deeper than " + std::to_string(kLimit) +
                                          " levels (statements, parentheses, operators, brackets and types "
                                          "together); write it in steps, with a `const` or a gate for a part");
}

// The caller chooses the wording; the code and the place at the cursor stay the same.
Diagnostic qasm_too_deep_with(const Parser& parser, std::string message) {
    return diagnostic_at_cursor(parser, std::move(message), "Q006");
}

QasmStatus qasm_check_height(const Parser& parser, std::uint64_t height) {
    if (Fail failed = check_height(parser, height)) return std::move(*failed);
    return {};
}

QasmResult<Identifier> qasm_expect_identifier(Parser& parser) {
    // The token belongs to the parser's borrowed span, so the pointer is still good after the
    // cursor moves.
    const Token* token = token_at(parser);
    if (token == nullptr || token->kind != TokenKind::Identifier) {
        return diagnostic_at_cursor(parser, "expected a name", "Q004");
    }
    ++parser.cursor;
    return Identifier{qasm_text(parser, token->text), token_span(*token)};
}

// `level` is the loosest level to accept: 0 reads a whole expression, 9 stops before `+`.
QasmResult<ParsedExpression> qasm_parse_binary(Parser& parser, unsigned level) {
    ParsedExpression read;
    if (Fail failed = binary_into(parser, level, read.expression, read.height)) return std::move(*failed);
    return read;
}

QasmResult<ParsedExpression> qasm_parse_unary(Parser& parser) {
    ParsedExpression read;
    if (Fail failed = unary_into(parser, read.expression, read.height)) return std::move(*failed);
    return read;
}

// The caller consumes the opening symbol and raises the depth if the list is nested; this step
// does neither.
QasmResult<ParsedExpressionList> qasm_parse_expression_list(Parser& parser, char closing) {
    ParsedExpressionList list;
    if (Fail failed = expression_list_into(parser, closing, list.items, list.height)) return std::move(*failed);
    return list;
}

QasmResult<ParsedExpression> qasm_parse_index_groups(Parser& parser, Expression node, std::uint64_t height) {
    ParsedExpression read{std::move(node), height};
    if (Fail failed = index_groups_into(parser, read.expression, read.height)) return std::move(*failed);
    return read;
}

// `height` is a copy: the limit is checked against it as groups are added, but the new height is
// not given back.
QasmStatus statement_detail::index_groups_in_place(Parser& parser, Expression& node, std::uint64_t height) {
    if (Fail failed = index_groups_into(parser, node, height)) return std::move(*failed);
    return {};
}

QasmResult<ParsedExpression> qasm_parse_index_item(Parser& parser) {
    ParsedExpression read;
    if (Fail failed = index_item_into(parser, read.expression, read.height)) return std::move(*failed);
    return read;
}

QasmResult<List<Statement>> qasm_parse_block(Parser& parser) {
    if (Fail failed = expect(parser, '{')) return std::move(*failed);
    List<Statement> body;
    for (;;) {
        // Running out of tokens is tested before each statement, so an unclosed block gets Q003
        // rather than an error from the statement parser.
        if (parser.cursor >= parser.tokens.size()) return diagnostic_at_cursor(parser, "expected `}`", "Q003");
        if (qasm_accept_symbol(parser, '}')) return body;
        // Checked once a statement is due, so an empty block is accepted even at the limit.
        if (parser.depth >= kLimit) return qasm_too_deep(parser);
        // Lives for one turn of the loop: every statement is read one level down, and the depth
        // does not add up from one statement to the next.
        DeeperLevel deeper(parser);
        if (auto read = statement_detail::statement_into(parser, body.emplace_back(parser.arena)); !read) {
            return std::move(read).take_diagnostic();
        }
    }
}

}  // namespace vop::qasm
