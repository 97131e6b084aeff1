// Statements that open with a name (assignments, call statements, gate calls), gate
// modifiers, the qubit operations and gate definitions.

#include <algorithm>
#include <string>
#include <utility>

#include "qasm/parse.hpp"
#include "qasm/parse/statement.hpp"

namespace vop::qasm {

using namespace statement_detail;

namespace {

// The parameter list of a gate call, with the cursor just after its `(`: one level deeper.
QasmStatus parenthesised_list_into(Parser& parser, List<Expression>& out) {
    // The limit is tested before the level is entered, so a list that would start at the limit
    // itself is refused instead of being read one level too deep.
    if (parser.depth >= qasm_nesting_limit) return qasm_too_deep(parser);
    DeeperLevel deeper(parser);
    // The list reader takes the `)` as well: callers go straight on to the token after it, a `;`,
    // a `[` or the first operand.
    auto list = qasm_parse_expression_list(parser, ')');
    if (!list) return std::move(list).take_diagnostic();
    out = std::move(list->items);
    return {};
}

// The innermost Index node of a target read by `qasm_parse_index_groups`: its first
// bracket group, whose span ends at that group's `]`.
Expression* first_group(Expression& target) {
    // Stays null for a target without brackets. The one caller dereferences the result unchecked,
    // which holds because it has already seen a `[` after the name.
    Expression* group = nullptr;
    // Later groups wrap earlier ones, so the walk runs from the last group inwards. For `a[1][2]`
    // it meets the node of `[2]`, then that of `[1]`, then the name, and answers the node of
    // `[1]`.
    for (Expression* node = &target; auto* index = std::get_if<Expression::Index>(&node->payload);
         node = &index->base()) {
        group = node;
    }
    return group;
}

// One operand: a name and the bracket groups after it.
QasmStatus operand_into(Parser& parser, List<Expression>& operands) {
    auto name = qasm_expect_identifier(parser);
    if (!name) return std::move(name).take_diagnostic();
    // The name is put in the list first and its bracket groups are then built around it there.
    // When a group fails, the unfinished operand stays in the list, so callers must go by the
    // status and not by the list.
    Expression& operand = operands.emplace_back(parser.arena, name_expression(std::move(name).value()));
    if (!next_is_symbol(parser, "[")) return {};
    return index_groups_in_place(parser, operand, 1);
}

// Operands separated by `,`, at least one.
QasmStatus operands_into(Parser& parser, List<Expression>& operands) {
    // Each plain operand is two levels deep (its group and the group's item), which no
    // depth short of the limit's last levels refuses.
    if (parser.depth + 3 < qasm_nesting_limit) {
        // The look ahead moves nothing, so an answer of 0 leaves the cursor where the general loop
        // below expects it. That loop then reads operands such as `q[i]` and gives the diagnostics
        // for malformed ones.
        if (const std::size_t plain = plain_operands_ahead(parser); plain > 0) {
            plain_operands_into(parser, operands, plain);
            return {};
        }
    }
    operands.reserve(parser.arena, operands.size() + likely_items(parser, ';'));
    // A name must follow each `,`, so `a, ;` fails in `operand_into` rather than ending the list.
    do {
        if (auto read = operand_into(parser, operands); !read) return read;
    } while (qasm_accept_symbol(parser, ','));
    return {};
}

QasmResult<Expression> parse_operand(Parser& parser) {
    // `operand_into` only appends to a list, so a list of one serves as the place to build the
    // operand, which is then moved out.
    List<Expression> one;
    if (auto read = operand_into(parser, one); !read) return std::move(read).take_diagnostic();
    return std::move(one.front());
}

// The operands and `;` of a gate call whose parameters and designator have been read.
QasmStatus finish_operands(Parser& parser, Statement::GateCall& call) {
    // `gphase(t);` alone names no operand.
    if (!(call.name.text == "gphase" && next_is_symbol(parser, ";"))) {
        // Any other call needs an operand, so `x;` fails here on the missing name. `gphase(t) q;`
        // also comes this way and keeps its operand.
        if (auto read = operands_into(parser, call.operands); !read) return read;
    }
    // Both ways of reading operands stop at the `;` without taking it, so it is taken here once
    // for either.
    if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
    return {};
}

// The rest of a gate call once its parameters (when written) have been read.
QasmStatus finish_gate_call(Parser& parser, Statement::GateCall& call) {
    // The designator stands after the parameters, as in `g(a)[d] q;`. Without a `[` the cursor is
    // already at the operands.
    if (next_is_symbol(parser, "[")) {
        ++parser.cursor;
        auto designator = qasm_parse_binary(parser, 0);
        if (!designator) return std::move(designator).take_diagnostic();
        // Only one expression fits between the brackets: in `[a, b]` the read stops at the `,` and
        // this check refuses it.
        if (auto close = qasm_expect_symbol(parser, ']'); !close) return std::move(close).take_diagnostic();
        // Extras are asked for only when a call has a designator or modifiers, so a plain call
        // goes without them.
        call.extras_in(parser.arena).designator = qasm_box(parser, std::move(designator->expression));
    }
    return finish_operands(parser, call);
}

QasmStatus assignment_into(Parser& parser, Expression target, Statement::Payload& out) {
    auto assignment = qasm_parse_assignment(parser, std::move(target));
    if (!assignment) return std::move(assignment).take_diagnostic();
    // `out` is written only once the whole assignment has been read, so a failure leaves it as it
    // was.
    out = std::move(assignment).value();
    return {};
}

// Names separated by `,`, at least one.
QasmResult<List<Identifier>> parse_name_list(Parser& parser) {
    List<Identifier> names;
    do {
        auto name = qasm_expect_identifier(parser);
        if (!name) return std::move(name).take_diagnostic();
        names.emplace_back(parser.arena, std::move(name).value());
    } while (qasm_accept_symbol(parser, ','));
    return names;
}

}  // namespace

// Counts the operands up to the `;` without moving the cursor, or answers 0 as soon as one is not
// a name with at most one integer index. For `q[0], r;` the first step jumps from `q` over three
// tokens to the `,`, the second finds the `;` after `r`, and the answer is 2.
std::size_t statement_detail::plain_operands_ahead(const Parser& parser) {
    const std::span<const Token> t = parser.tokens;
    std::size_t count = 0;
    for (std::size_t at = parser.cursor; at < t.size() && t[at].kind == TokenKind::Identifier;) {
        std::size_t next = at + 1;
        // Brackets holding anything but one integer are not skipped, so `next` stays on the `[`,
        // which is neither `;` nor `,`, and the count becomes 0. The same happens to a second
        // group, as in `q[0][1]`.
        if (next + 2 < t.size() && is_symbol_char(t[next], '[') && t[next + 1].kind == TokenKind::Integer &&
            is_symbol_char(t[next + 2], ']')) {
            next += 3;
        }
        // Tokens that run out before a `;` give 0, which lets the general reader report the error.
        // It also keeps the reads of `t[next]` below within bounds.
        if (next >= t.size()) return 0;
        ++count;
        if (is_symbol_char(t[next], ';')) return count;
        if (!is_symbol_char(t[next], ',')) return 0;
        at = next + 1;
    }
    // Reached when no name follows a `,`, or when the first token is no name.
    return 0;
}

// `count` must come from `plain_operands_ahead` at this same cursor, since no token is checked
// again here. The cursor ends on the `;`, which is left for the caller.
void statement_detail::plain_operands_into(Parser& parser, List<Expression>& operands, std::size_t count) {
    operands.reserve(parser.arena, operands.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) ++parser.cursor;  // the `,`
        plain_operand_into(parser, operands);
    }
}

// Needs a token after the name, and a whole `[`, integer, `]` when that token is a `[`. None of
// this is tested, so a caller must have looked ahead first.
void statement_detail::plain_operand_into(Parser& parser, List<Expression>& operands) {
    const Token& name = parser.tokens[parser.cursor];
    ++parser.cursor;
    if (!is_symbol_char(parser.tokens[parser.cursor], '[')) {
        operands.emplace_back(parser.arena, std::in_place_type<Expression::Name>, token_span(name),
                              Expression::Name{qasm_text(parser, name.text)});
        return;
    }
    const Token& index = parser.tokens[parser.cursor + 1];
    const Token& close = parser.tokens[parser.cursor + 2];
    parser.cursor += 3;
    Span span = token_span(name);
    // The span runs from the name to the end of the `]`: `q[12]` starting at byte 10 spans 10 to
    // 15.
    span.end = std::max(span.end, close.end);
    Expression& operand = operands.emplace_back(parser.arena, std::in_place_type<Expression::Index>, span);
    List<Expression>& parts = std::get<Expression::Index>(operand.payload).base_and_items;
    // The base comes first and the index after it, the order that readers of `base_and_items` rely
    // on. Exactly two parts are needed, so room for two is enough.
    parts.reserve(parser.arena, 2);
    parts.emplace_back(parser.arena, std::in_place_type<Expression::Name>, token_span(name),
                       Expression::Name{qasm_text(parser, name.text)});
    parts.emplace_back(parser.arena, std::in_place_type<Expression::IntegerLiteral>, token_span(index),
                       Expression::IntegerLiteral(index.integer(), parser.arena));
}

// Expects the cursor just after the gate's name. Parameters, designator and operands are then read
// in that order, the first two only when written.
QasmStatus statement_detail::gate_call_into(Parser& parser, Statement::GateCall& call) {
    if (qasm_accept_symbol(parser, '(')) {
        if (auto read = parenthesised_list_into(parser, call.parameters); !read) return read;
    }
    return finish_gate_call(parser, call);
}

// The token after the name decides. An assignment operator gives an assignment; `(` gives a call
// statement or a gate call, told apart after the `)`; `[` gives an indexed assignment or a gate
// call with a designator, told apart after the brackets. Anything else, the end of the tokens
// included, is read as a gate call.
QasmStatus statement_detail::name_statement_into(Parser& parser, Statement::Payload& out) {
    auto name_read = qasm_expect_identifier(parser);
    if (!name_read) return std::move(name_read).take_diagnostic();
    Identifier name = std::move(name_read).value();
    // The index just after the name serves twice: as the start of the search for the token after
    // the first `]`, and as the place to return to when the designator is read afresh.
    const std::size_t return_point = parser.cursor;
    const Token* next = peek(parser);

    if (next != nullptr && is_assignment_operator(*next)) {
        return assignment_into(parser, name_expression(std::move(name)), out);
    }

    // `gphase(t);` has the very shape of a call statement such as `f(t);`, so it is kept out of
    // this branch and goes on to `gate_call_into` below.
    if (next != nullptr && token_is_symbol(*next, "(") && name.text != "gphase") {
        List<Expression> arguments;
        ++parser.cursor;
        if (auto read = parenthesised_list_into(parser, arguments); !read) return read;
        // `f(a);` ends right after its list and is a call statement, while in `rx(a) q;` an
        // operand follows and makes it a gate call.
        if (const Token* semi = peek(parser); semi != nullptr && token_is_symbol(*semi, ";")) {
            ++parser.cursor;
            name.span.end = semi->end;  // a call statement's name runs to its `;`
            out = Statement::Call{std::move(name), std::move(arguments)};
            return {};
        }
        // A gate call: reading its parameters again would give this very list, so it is
        // kept rather than read twice (nested `durationof` bodies would otherwise be read
        // twice per level).
        auto& call = out.emplace<Statement::GateCall>();
        call.name = std::move(name);
        call.parameters = std::move(arguments);
        return finish_gate_call(parser, call);
    }

    if (next != nullptr && token_is_symbol(*next, "[")) {
        // The name stays for a gate call, so the target takes a copy in the arena.
        Identifier copy{qasm_text(parser, name.text), name.span};
        // The brackets are read as an assignment target first, because `c[0] = 1;` and `g[10] q;`
        // look alike until the token after them.
        auto target = qasm_parse_index_groups(parser, name_expression(std::move(copy)), 1);
        if (!target) return std::move(target).take_diagnostic();
        if (const Token* op = peek(parser); op != nullptr && is_assignment_operator(*op)) {
            return assignment_into(parser, std::move(target->expression), out);
        }
        // Not an assignment: the first bracket is the gate call's designator. When that group
        // holds one plain expression, reading it again as a designator gives the same node and
        // stops after the same `]`, so the node is kept. Otherwise the designator is read
        // afresh from the name on, and fails.
        Expression* group = first_group(target->expression);
        auto& items = std::get<Expression::Index>(group->payload).base_and_items;
        // The first entry is the base, so a size of 2 means a single item: `g[10] q;` passes,
        // `g[a, b] q;` has three entries and does not. A range such as `[0:2]` is one item too but
        // no designator, hence the second test.
        if (items.size() == 2 && items[1].kind() != ExpressionKind::Range) {
            // The token after that `]`: tokens are in source order and do not overlap.
            const auto after = std::lower_bound(
                parser.tokens.begin() + static_cast<std::ptrdiff_t>(return_point),
                parser.tokens.begin() + static_cast<std::ptrdiff_t>(parser.cursor), group->span.end,
                [](const Token& token, std::uint64_t offset) { return token.start < offset; });
            // For `g[10] q;` every token searched starts before the end of the `]`, so the cursor
            // stays on `q`. For `g[10][2] q;` it goes back to the second `[`, where the operand
            // read then fails.
            parser.cursor = static_cast<std::size_t>(after - parser.tokens.begin());
            auto& call = out.emplace<Statement::GateCall>();
            call.name = std::move(name);
            call.extras_in(parser.arena).designator = qasm_box(parser, std::move(items[1]));
            // `finish_gate_call` would be wrong here: it would accept a second `[` as another
            // designator and replace the one just stored.
            return finish_operands(parser, call);
        }
        parser.cursor = return_point;
    }

    auto& call = out.emplace<Statement::GateCall>();
    call.name = std::move(name);
    return gate_call_into(parser, call);
}

QasmResult<Statement::Payload> qasm_parse_name_statement(Parser& parser) {
    Statement::Payload payload;
    if (auto read = name_statement_into(parser, payload); !read) return std::move(read).take_diagnostic();
    return payload;
}

// Reads modifiers in the order written and stops, with nothing taken, at the first word that does
// not open one. The list is empty when there are none.
QasmResult<List<GateModifier>> qasm_parse_modifiers(Parser& parser) {
    List<GateModifier> modifiers;
    for (;;) {
        const Token* word = peek(parser);
        if (word == nullptr || word->kind != TokenKind::Identifier) break;
        const std::string_view text = word->text;
        if (text != "ctrl" && text != "negctrl" && text != "inv" && text != "pow") break;
        // These words also pass as ordinary names: `inv q;` is left unread here, since neither `(`
        // nor `@` follows the word.
        if (!next_is_symbol(parser, "(", 1) && !next_is_symbol(parser, "@", 1)) break;

        GateModifier modifier;
        set_place(modifier, *word);
        ++parser.cursor;
        // `inv` takes no argument. `inv(2) @ x q;` gets past the look ahead on its `(` but fails
        // below, where the `@` is expected.
        if (text == "inv") {
            modifier.kind = GateModifierKind::Inverse;
        } else if (text == "pow") {
            modifier.kind = GateModifierKind::Power;
            // The exponent is required, so `pow @ x q;` fails here although the look ahead let its
            // `@` through.
            if (auto open = qasm_expect_symbol(parser, '('); !open) return std::move(open).take_diagnostic();
            auto exponent = qasm_parse_binary(parser, 0);
            if (!exponent) return std::move(exponent).take_diagnostic();
            if (auto close = qasm_expect_symbol(parser, ')'); !close) return std::move(close).take_diagnostic();
            modifier.argument = qasm_box(parser, std::move(exponent->expression));
        } else {
            modifier.kind = GateModifierKind::Control;
            // `ctrl` and `negctrl` share one kind, and only this value tells them apart: 1 for
            // `ctrl`, 0 for `negctrl`.
            modifier.positive = text == "ctrl" ? 1 : 0;
            // The count is optional: `ctrl(2) @` stores 2 as its argument, while plain `ctrl @`
            // leaves the argument unset.
            if (qasm_accept_symbol(parser, '(')) {
                auto count = qasm_parse_binary(parser, 0);
                if (!count) return std::move(count).take_diagnostic();
                if (auto close = qasm_expect_symbol(parser, ')'); !close) return std::move(close).take_diagnostic();
                modifier.argument = qasm_box(parser, std::move(count->expression));
            }
        }
        if (auto at = qasm_expect_symbol(parser, '@'); !at) return std::move(at).take_diagnostic();
        // Most calls carry one modifier: room for one first, not the list's usual four.
        if (modifiers.empty()) modifiers.reserve(parser.arena, 1);
        modifiers.emplace_back(parser.arena, std::move(modifier));
    }
    return modifiers;
}

// For a caller that has already read the modifiers and the name; the cursor must stand just after
// the name.
QasmResult<Statement::GateCall> qasm_parse_gate_call(Parser& parser, List<GateModifier> modifiers,
                                                     Identifier name) {
    Statement::GateCall call;
    if (!modifiers.empty()) call.extras_in(parser.arena).modifiers = std::move(modifiers);
    call.name = std::move(name);
    if (auto read = gate_call_into(parser, call); !read) return std::move(read).take_diagnostic();
    return call;
}

// Starts on the `(`, which must be there, unlike the helper it calls, which starts after it.
QasmResult<List<Expression>> qasm_parse_call_arguments(Parser& parser) {
    if (auto open = qasm_expect_symbol(parser, '('); !open) return std::move(open).take_diagnostic();
    List<Expression> arguments;
    if (auto read = parenthesised_list_into(parser, arguments); !read) return std::move(read).take_diagnostic();
    return arguments;
}

// The token after the last operand, normally a `;`, is not taken and remains for the caller.
QasmResult<List<Expression>> qasm_parse_operands(Parser& parser) {
    List<Expression> operands;
    if (auto read = operands_into(parser, operands); !read) return std::move(read).take_diagnostic();
    return operands;
}

QasmResult<Statement::Assignment> qasm_parse_assignment(Parser& parser, Expression target) {
    const Token* op = peek(parser);
    // `assignment_into` is called only once the operator has been seen, but other callers may
    // arrive with a different token or none, and they get a diagnostic.
    if (op == nullptr || !is_assignment_operator(*op)) {
        return qasm_error_here(parser, "Q004", "expected `=`");
    }
    // The operator is kept as written, so the statement itself tells which assignment it is.
    Text op_text = qasm_text(parser, op->text);
    ++parser.cursor;
    auto value = qasm_parse_binary(parser, 0);
    if (!value) return std::move(value).take_diagnostic();
    if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
    return Statement::Assignment{std::move(target), std::move(op_text), qasm_box(parser, std::move(value->expression))};
}

QasmResult<Statement::Payload> qasm_parse_qubit_operation(Parser& parser, std::string_view word) {
    // The cursor must stand on `word`, which is skipped unchecked. A word other than `reset`,
    // `measure` or `delay` is read as a barrier.
    ++parser.cursor;
    if (word == "reset" || word == "measure") {
        auto operand = parse_operand(parser);
        if (!operand) return std::move(operand).take_diagnostic();
        if (word == "reset") {
            // Only one operand is read, so `reset a, b;` fails here at the `,`.
            if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
            return Statement::Payload(Statement::Reset{std::move(operand).value()});
        }
        Statement::Measure measure{std::move(operand).value(), {}};
        // The target is optional: `measure q;` leaves it unset, and `measure q -> c;` stores `c`,
        // read by the same rules as an operand.
        if (next_is_symbol(parser, "->")) {
            ++parser.cursor;
            auto target = parse_operand(parser);
            if (!target) return std::move(target).take_diagnostic();
            measure.target = qasm_box(parser, std::move(target).value());
        }
        if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
        return Statement::Payload(std::move(measure));
    }

    // barrier, delay
    Expression duration;
    const bool is_delay = word == "delay";
    if (is_delay) {
        // A delay must have its duration in brackets, whereas for a barrier this part is skipped
        // and `duration` goes unused.
        if (auto open = qasm_expect_symbol(parser, '['); !open) return std::move(open).take_diagnostic();
        auto value = qasm_parse_binary(parser, 0);
        if (!value) return std::move(value).take_diagnostic();
        if (auto close = qasm_expect_symbol(parser, ']'); !close) return std::move(close).take_diagnostic();
        duration = std::move(value->expression);
    }
    List<Expression> operands;
    // Operands may be left out, so `barrier;` gives an empty list. Without this test the read
    // would insist on at least one name.
    if (!next_is_symbol(parser, ";")) {
        if (auto read = operands_into(parser, operands); !read) return std::move(read).take_diagnostic();
    }
    if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
    if (is_delay) return Statement::Payload(Statement::Delay{std::move(duration), std::move(operands)});
    return Statement::Payload(Statement::Barrier{std::move(operands)});
}

QasmResult<Statement::Payload> qasm_parse_gate_definition(Parser& parser, bool is_opaque) {
    // Skips the word that opens the definition without checking it; the caller has told the two
    // kinds apart through `is_opaque`.
    ++parser.cursor;
    auto name = qasm_expect_identifier(parser);
    if (!name) return std::move(name).take_diagnostic();

    List<Identifier> parameters;
    // The two tests cover three forms: `g q` has no `(` and `g() q` closes at once, so both skip
    // the loop with no parameters, while `g(a) q` enters it with the cursor on `a`.
    if (qasm_accept_symbol(parser, '(') && !qasm_accept_symbol(parser, ')')) {
        for (;;) {
            auto parameter = qasm_expect_identifier(parser);
            if (!parameter) return std::move(parameter).take_diagnostic();
            parameters.emplace_back(parser.arena, std::move(parameter).value());
            // The `)` is looked for only after a name, so a trailing comma as in `g(a,)` fails on
            // the missing name.
            if (qasm_accept_symbol(parser, ')')) break;
            if (auto comma = qasm_expect_symbol(parser, ','); !comma) return std::move(comma).take_diagnostic();
        }
    }
    // Qubits are bare names here, not operands: in `g q[0]` the list ends after `q`, and the `[`
    // is left for the read that follows.
    auto qubits = parse_name_list(parser);
    if (!qubits) return std::move(qubits).take_diagnostic();

    if (is_opaque) {
        if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
        return Statement::Payload(Statement::OpaqueDefinition{std::move(name).value(), std::move(parameters),
                                                              std::move(qubits).value()});
    }
    // A gate's body takes the place of the `;` that ends an opaque definition, so none is expected
    // after the block.
    auto body = qasm_parse_block(parser);
    if (!body) return std::move(body).take_diagnostic();
    return Statement::Payload(Statement::GateDefinition{std::move(name).value(), std::move(parameters),
                                                        std::move(qubits).value(), std::move(body).value()});
}

}  // namespace vop::qasm
