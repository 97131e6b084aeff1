// The statement entry: annotations, dispatch on the first word, and the declarations and
// short statements (header, include, registers, alias, extern, return, break, continue, end).

#include <algorithm>
#include <string>
#include <utility>

#include "qasm/parse.hpp"
#include "qasm/parse/statement.hpp"

namespace vop::qasm {

using namespace statement_detail;

namespace {

// What the first word of a statement leads to.
enum class Lead {
    Name,  // any other word: an assignment, a call or a gate call
    Header,
    Include,
    Qubit,
    Qreg,
    Creg,
    Const,
    Input,
    Output,
    // One of the type names. It may still be used as a variable's name, so the dispatch asks
    // `type_word_is_a_name` before it reads a declaration.
    TypeWord,
    Let,
    Extern,
    Return,
    Break,
    Continue,
    End,
    // `Else`, `Case` and `Default` lead only to errors in the dispatch: the `if` and `switch`
    // steps consume these words themselves when they stand in the right place.
    Else,
    Case,
    Default,
    Gate,
    Opaque,
    QubitOperation,  // measure, reset, barrier, delay
    Modifier,        // ctrl, negctrl, inv, pow (a modifier only before `(` or `@`)
    If,
    While,
    Switch,
    Box,
    Def,
    For,
};

// One switch on the first letter keeps the dispatch cheap for the common case, a gate name.
Lead lead_of(std::string_view w) {
    // `w[0]` below needs at least one character.
    if (w.empty()) return Lead::Name;
    // The first letter only narrows the search; the whole word must then match, case included.
    // `inverse` enters the `i` group, matches nothing there and ends as a Name.
    switch (w[0]) {
    case 'O': if (w == "OPENQASM") return Lead::Header; break;
    case 'a':
        // The words that give TypeWord in this function are the same ten that `is_type_word` in
        // statement.hpp lists. A type added to one belongs in the other too, or `for` and this
        // dispatch would disagree about it.
        if (w == "angle" || w == "array") return Lead::TypeWord;
        break;
    case 'b':
        if (w == "bit" || w == "bool") return Lead::TypeWord;
        if (w == "break") return Lead::Break;
        if (w == "barrier") return Lead::QubitOperation;
        if (w == "box") return Lead::Box;
        break;
    case 'c':
        if (w == "creg") return Lead::Creg;
        if (w == "const") return Lead::Const;
        if (w == "complex") return Lead::TypeWord;
        if (w == "continue") return Lead::Continue;
        if (w == "case") return Lead::Case;
        if (w == "ctrl") return Lead::Modifier;
        break;
    case 'd':
        if (w == "duration") return Lead::TypeWord;
        if (w == "default") return Lead::Default;
        if (w == "delay") return Lead::QubitOperation;
        if (w == "def") return Lead::Def;
        break;
    case 'e':
        if (w == "extern") return Lead::Extern;
        if (w == "end") return Lead::End;
        if (w == "else") return Lead::Else;
        break;
    case 'f':
        if (w == "float") return Lead::TypeWord;
        if (w == "for") return Lead::For;
        break;
    case 'g': if (w == "gate") return Lead::Gate; break;
    case 'i':
        if (w == "include") return Lead::Include;
        if (w == "input") return Lead::Input;
        if (w == "int") return Lead::TypeWord;
        if (w == "inv") return Lead::Modifier;
        if (w == "if") return Lead::If;
        break;
    case 'l': if (w == "let") return Lead::Let; break;
    case 'm': if (w == "measure") return Lead::QubitOperation; break;
    case 'n': if (w == "negctrl") return Lead::Modifier; break;
    case 'o':
        if (w == "output") return Lead::Output;
        if (w == "opaque") return Lead::Opaque;
        break;
    case 'p': if (w == "pow") return Lead::Modifier; break;
    case 'q':
        if (w == "qubit") return Lead::Qubit;
        if (w == "qreg") return Lead::Qreg;
        break;
    case 'r':
        if (w == "return") return Lead::Return;
        if (w == "reset") return Lead::QubitOperation;
        break;
    case 's':
        if (w == "stretch") return Lead::TypeWord;
        if (w == "switch") return Lead::Switch;
        break;
    case 'u': if (w == "uint") return Lead::TypeWord; break;
    case 'w': if (w == "while") return Lead::While; break;
    default: break;
    }
    // A group without a match breaks out to here, so an unknown word is not an error at this
    // point. The name step decides what it means.
    return Lead::Name;
}

// A type word is a name when what follows can only follow a name: `int = 3;`, `float(x);`.
bool type_word_is_a_name(const Parser& parser) {
    // Looks one place past the cursor, so the cursor must still be on the type word. `[` is not in
    // the list below: `int[8] x;` goes on to be read as a declaration.
    const Token* next = peek(parser, 1);
    if (next == nullptr || next->kind != TokenKind::Symbol) return false;
    const std::string_view s = next->text;
    return s == "(" || s == "," || s == ";" || s == "=" || s == "+=" || s == "-=" || s == "*=" || s == "/=";
}

// Tells `pow(2) @ x q;` or `inv @ x q;` from a gate or variable that merely bears the name, as in
// `inv = 3;`. The cursor must be on the word itself.
bool modifier_follows(const Parser& parser) {
    return next_is_symbol(parser, "(", 1) || next_is_symbol(parser, "@", 1);
}

// Moves a step's payload into the statement being read.
template <class T>
QasmStatus into(QasmResult<T> result, Statement::Payload& out) {
    // On failure `out` is left as it was and only the diagnostic travels up.
    if (!result) return std::move(result).take_diagnostic();
    out = std::move(result).value();
    return {};
}

// A word, then `;`.
template <class T>
QasmStatus word_statement(Parser& parser, Statement::Payload& out) {
    // The caller has already recognised the word, so it is skipped without another check.
    ++parser.cursor;
    if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
    // The payload is set only once the `;` has been found, so a failed `break` leaves `out`
    // unchanged.
    out.emplace<T>();
    return {};
}

// Reads `ctrl @ x q[0], q[1];` in order: the modifiers, then the gate's name, then whatever
// follows the name through `gate_call_into`, which expects the cursor just after the name and the
// call already holding both.
QasmStatus modified_gate_call_into(Parser& parser, Statement::Payload& out) {
    auto modifiers = qasm_parse_modifiers(parser);
    if (!modifiers) return std::move(modifiers).take_diagnostic();
    auto name = qasm_expect_identifier(parser);
    if (!name) return std::move(name).take_diagnostic();
    // The call is built inside `out` and filled there, which spares moving a large payload. If
    // `gate_call_into` fails, `out` is left holding a partly filled call, so a caller must not use
    // it after an error.
    auto& call = out.emplace<Statement::GateCall>();
    // The extras are asked for only when there are modifiers to store.
    if (!modifiers->empty()) call.extras_in(parser.arena).modifiers = std::move(modifiers).value();
    call.name = std::move(name).value();
    return gate_call_into(parser, call);
}

// The cursor is still on `word` when this runs. The shown steps that own a keyword, such as
// header, include and `let`, skip it themselves, so a case here must not skip it as well.
QasmStatus by_word_into(Parser& parser, const Token& word, Statement::Payload& out) {
    switch (lead_of(word.text)) {
    case Lead::Name: return name_statement_into(parser, out);
    case Lead::Header: return into(qasm_parse_header(parser), out);
    case Lead::Include: return into(qasm_parse_include(parser), out);
    case Lead::Qubit: return into(qasm_parse_qubit_declaration(parser), out);
    case Lead::Qreg: return into(qasm_parse_register(parser, false), out);
    case Lead::Creg: return into(qasm_parse_register(parser, true), out);
    // `qasm_parse_declaration` starts at the type, and it is also called for declarations with no
    // qualifier. The qualifier word therefore has to be skipped here, and it is handed on as an
    // argument instead.
    case Lead::Const: ++parser.cursor; return into(qasm_parse_declaration(parser, Qualifier::Const), out);
    case Lead::Input: ++parser.cursor; return into(qasm_parse_declaration(parser, Qualifier::Input), out);
    case Lead::Output: ++parser.cursor; return into(qasm_parse_declaration(parser, Qualifier::Output), out);
    case Lead::TypeWord:
        // This test must come before the declaration step: `int = 3;` has no name after the type
        // word and would fail there, while the name step can read it as an assignment.
        if (type_word_is_a_name(parser)) return name_statement_into(parser, out);
        return into(qasm_parse_declaration(parser, Qualifier::None), out);
    case Lead::Let: return into(qasm_parse_alias(parser), out);
    case Lead::Extern: return into(qasm_parse_extern(parser), out);
    case Lead::Return: return into(qasm_parse_return(parser), out);
    case Lead::Break: return word_statement<Statement::Break>(parser, out);
    case Lead::Continue: return word_statement<Statement::Continue>(parser, out);
    case Lead::End: return word_statement<Statement::End>(parser, out);
    // `qasm_parse_if` takes the `else` that follows its body, so an `else` that reaches the
    // dispatch starts a statement of its own.
    case Lead::Else: return qasm_error_here(parser, "Q005", "`else` with no `if` before it");
    case Lead::Case: return qasm_error_outside_switch(parser, "case");
    case Lead::Default: return qasm_error_outside_switch(parser, "default");
    case Lead::Gate: return into(qasm_parse_gate_definition(parser, false), out);
    case Lead::Opaque: return into(qasm_parse_gate_definition(parser, true), out);
    // Four words share this case, so the word is passed along to tell them apart.
    case Lead::QubitOperation: return into(qasm_parse_qubit_operation(parser, word.text), out);
    case Lead::Modifier:
        // Without `(` or `@` behind it the word is an ordinary name and takes the same path as
        // Lead::Name.
        if (modifier_follows(parser)) return modified_gate_call_into(parser, out);
        return name_statement_into(parser, out);
    case Lead::If: return into(qasm_parse_if(parser), out);
    case Lead::While: return into(qasm_parse_while(parser), out);
    case Lead::Switch: return into(qasm_parse_switch(parser), out);
    case Lead::Box: return into(qasm_parse_box(parser), out);
    case Lead::Def: return into(qasm_parse_def(parser), out);
    case Lead::For: return into(qasm_parse_for(parser), out);
    }
    // Each Lead value returns inside the switch. This line only gives the function a result on the
    // path after it.
    return name_statement_into(parser, out);
}

QasmStatus by_kind_into(Parser& parser, const Token& first, Statement::Payload& out) {
    switch (first.kind) {
    case TokenKind::Identifier: return by_word_into(parser, first, out);
    case TokenKind::CalBlock:
        ++parser.cursor;
        out = Statement::Calibration{first.cal_kind, qasm_text(parser, first.text)};
        return {};
    case TokenKind::Pragma:
        ++parser.cursor;
        out = Statement::Pragma{qasm_text(parser, first.text)};
        return {};
    case TokenKind::Symbol:
        // Of the symbols only `{` can start a statement. Any other, a lone `;` included, breaks
        // out to the Q004 error below.
        if (first.text == "{") {
            auto block = qasm_parse_block(parser);
            if (!block) return std::move(block).take_diagnostic();
            out = Statement::Block{std::move(block).value()};
            return {};
        }
        break;
    default: break;
    }
    return qasm_error_here(parser, "Q004", "expected a statement");
}

// The most common statement, `g q[0], q[1];`, a gate call without modifiers or parameters
// whose operands are all plain, read straight into `out` as the general steps would read it.
// False, with nothing read, when the tokens at the cursor are not that.
bool plain_gate_call_into(Parser& parser, Statement& out) {
    const std::span<const Token> t = parser.tokens;
    // The starting place is kept because the cursor is moved before the operands are checked and
    // has to come back if they do not fit.
    const std::size_t at = parser.cursor;
    // Two identifiers in a row rule out assignments and calls with parentheses such as `rx(0.5)
    // q;`. The keyword test is needed because `qubit q;` has the same shape as `x q;`. The depth
    // test keeps the room that `plain_operand_into` requires; closer to the limit the general
    // steps take over and report any excess nesting.
    if (at + 1 >= t.size() || t[at].kind != TokenKind::Identifier || t[at + 1].kind != TokenKind::Identifier ||
        parser.depth + 3 >= qasm_nesting_limit || lead_of(t[at].text) != Lead::Name) {
        return false;
    }
    parser.cursor = at + 1;
    // `plain_operands_ahead` counts from the cursor, so the gate's name must already be behind it.
    // For `cx q[0], q[1];` it gives 2, and for an operand such as `q[i]` it gives 0.
    const std::size_t plain = plain_operands_ahead(parser);
    if (plain == 0) {
        parser.cursor = at;
        return false;
    }
    // Nothing is written to `out` before this point, so a false result leaves it fresh for the
    // general path.
    auto& call = out.payload.emplace<Statement::GateCall>();
    call.name = Identifier{qasm_text(parser, t[at].text), token_span(t[at])};
    plain_operands_into(parser, call.operands, plain);
    ++parser.cursor;  // the `;`
    out.span = token_span(t[at]);
    // The cursor is past the `;` now, so the token before it is the `;` and the span covers the
    // whole statement. The general path sets its span the same way.
    out.span.end = std::max(out.span.end, t[parser.cursor - 1].end);
    return true;
}

}  // namespace

QasmStatus statement_detail::statement_into(Parser& parser, Statement& out) {
    // The short path is tried first. An annotated statement starts with an Annotation token, not
    // an identifier, so it falls through to the loop below.
    if (plain_gate_call_into(parser, out)) return {};
    while (const Token* token = peek(parser)) {
        if (token->kind != TokenKind::Annotation) break;
        // Annotations are collected in source order in front of the statement they belong to. Each
        // is one token, and its place is copied into the record so that later messages can point
        // at it.
        StatementAnnotation& annotation = out.annotations.emplace_back(parser.arena);
        annotation.name = qasm_text(parser, token->annotation_name());
        annotation.text = qasm_text(parser, token->annotation_text());
        set_place(annotation, *token);
        ++parser.cursor;
    }
    const Token* first = peek(parser);
    // Reached on empty input and also when annotations are followed by nothing: an annotation
    // cannot stand alone.
    if (first == nullptr) return qasm_error_here(parser, "Q004", "expected a statement");

    if (auto read = by_kind_into(parser, *first, out.payload); !read) return read;

    // The span starts at the first token after the annotations, which keep their own places. It
    // ends at the last token consumed, so it takes in the closing `;` or `}`.
    out.span = token_span(*first);
    // Every successful step consumes at least its first token.
    out.span.end = std::max(out.span.end, parser.tokens[parser.cursor - 1].end);
    return {};
}

// Wraps `statement_into` for callers that want a value. On failure the partly filled statement is
// dropped and only the diagnostic is returned.
QasmResult<Statement> qasm_parse_statement(Parser& parser) {
    Statement statement;
    if (auto read = statement_into(parser, statement); !read) return std::move(read).take_diagnostic();
    return statement;
}

// Expects the cursor on the type, past any qualifier, and reads type, name, an optional `= value`
// and `;`. For `const int[8] n = 3;` the caller has skipped `const`, and the result holds the
// type, the name `n` and the boxed value.
QasmResult<Statement::ClassicalDeclaration> qasm_parse_declaration(Parser& parser, Qualifier qualifier) {
    auto type = qasm_parse_type(parser);
    if (!type) return std::move(type).take_diagnostic();
    auto name = qasm_expect_identifier(parser);
    if (!name) return std::move(name).take_diagnostic();

    Statement::ClassicalDeclaration declaration{qualifier, qasm_box(parser, std::move(type).value()),
                                                std::move(name).value(), {}};
    if (qasm_accept_symbol(parser, '=')) {
        auto value = qasm_parse_binary(parser, 0);
        if (!value) return std::move(value).take_diagnostic();
        declaration.value = qasm_box(parser, std::move(value->expression));
        // For a `bit`, tokens left over after the value give this more telling error. Other types
        // fall through to the plain complaint about a missing `;`.
        if (declaration.type->kind == ClassicalTypeKind::Bit && !next_is_symbol(parser, ";")) {
            return qasm_error_here(parser, "Q319", "only a bit may be initialised, and only with `measure`");
        }
    }
    if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
    return declaration;
}

// Joins the tokens up to the `;` with nothing between them, so `OPENQASM 3.0;` keeps the text
// `3.0`. What stands there is not checked here.
QasmResult<Statement::Header> qasm_parse_header(Parser& parser) {
    ++parser.cursor;
    Statement::Header header;
    std::string text;
    // The loop also stops when the tokens run out; the missing `;` is then reported by the check
    // after it.
    while (const Token* token = peek(parser)) {
        if (token_is_symbol(*token, ";")) break;
        if (token->kind == TokenKind::Integer || token->kind == TokenKind::Float) {
            // The number as written: `3.0` stays `3.0`.
            const std::size_t start = std::min<std::size_t>(token->start, parser.text.size());
            // Both offsets are held within the source and `end` is never below `start`, so
            // `substr` cannot throw and the length cannot wrap. With a source of 10 characters and
            // a token at 12 to 15, both become 10 and nothing is appended.
            const std::size_t end = std::clamp<std::size_t>(token->end, start, parser.text.size());
            text.append(parser.text.substr(start, end - start));
        } else {
            text += qasm_token_text(*token);
        }
        ++parser.cursor;
    }
    if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
    header.text = qasm_text(parser, text);
    return header;
}

// Accepts only a quoted name and records it; the included file is not read in this step.
QasmResult<Statement::Include> qasm_parse_include(Parser& parser) {
    ++parser.cursor;
    const Token* file = peek(parser);
    if (file == nullptr || file->kind != TokenKind::String) {
        return qasm_error_here(parser, "Q004", "expected a file name in quotes");
    }
    Statement::Include include{qasm_text(parser, file->text)};
    ++parser.cursor;
    if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
    return include;
}

// Here the size comes before the name, as in `qubit[2] q;`, the reverse of `qreg q[2];`. Without
// brackets the size stays empty.
QasmResult<Statement::QubitDeclaration> qasm_parse_qubit_declaration(Parser& parser) {
    ++parser.cursor;
    auto size = qasm_parse_optional_designator(parser);
    if (!size) return std::move(size).take_diagnostic();
    auto name = qasm_expect_identifier(parser);
    if (!name) return std::move(name).take_diagnostic();
    if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
    return Statement::QubitDeclaration{std::move(name).value(), std::move(size).value()};
}

// Returns a whole payload because the two words give different nodes: `qreg q[2];` becomes the
// same QubitDeclaration as `qubit[2] q;`, and `creg c[2];` becomes a classical declaration of type
// `bit[2]`. Later code therefore needs no separate case for the old spelling.
QasmResult<Statement::Payload> qasm_parse_register(Parser& parser, bool is_creg) {
    ++parser.cursor;
    auto name = qasm_expect_identifier(parser);
    if (!name) return std::move(name).take_diagnostic();
    // The size follows the name here: `qreg q[2];`.
    auto size = qasm_parse_optional_designator(parser);
    if (!size) return std::move(size).take_diagnostic();

    if (!is_creg) {
        if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
        return Statement::Payload(Statement::QubitDeclaration{std::move(name).value(), std::move(size).value()});
    }

    Statement::ClassicalDeclaration declaration;
    ClassicalType type;
    type.kind = ClassicalTypeKind::Bit;
    if (size->has_value()) {
        type.designator = std::move(size).value();
    } else {
        // `creg c;` is one bit.
        type.designator = qasm_box(parser, Expression(Expression::IntegerLiteral(1), name->span));
    }
    declaration.type = qasm_box(parser, std::move(type));
    // The name is moved only now because its span may have been read just above.
    declaration.name = std::move(name).value();
    if (qasm_accept_symbol(parser, '=')) {
        auto value = qasm_parse_binary(parser, 0);
        if (!value) return std::move(value).take_diagnostic();
        declaration.value = qasm_box(parser, std::move(value->expression));
    }
    if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
    return Statement::Payload(std::move(declaration));
}

// Reads `let a = x ++ y ++ z;` and builds the concatenation from the left, as `(x ++ y) ++ z`.
QasmResult<Statement::Alias> qasm_parse_alias(Parser& parser) {
    ++parser.cursor;
    auto name = qasm_expect_identifier(parser);
    if (!name) return std::move(name).take_diagnostic();
    if (auto equals = qasm_expect_symbol(parser, '='); !equals) return std::move(equals).take_diagnostic();
    auto first = qasm_parse_binary(parser, 0);
    if (!first) return std::move(first).take_diagnostic();

    ParsedExpression value = std::move(first).value();
    while (next_is_symbol(parser, "++")) {
        ++parser.cursor;
        auto right = qasm_parse_binary(parser, 0);
        if (!right) return std::move(right).take_diagnostic();
        // The loop adds a tree level on each turn without recursing, so the height has to be
        // counted by hand. Three parts of height 1 give max(1, 1) + 1 = 2 and then max(2, 1) + 1 =
        // 3. The check comes before the node is built, so a long chain is refused instead of
        // growing a tree too deep to walk.
        const std::uint64_t height = std::max(value.height, right->height) + 1;
        if (auto fits = qasm_check_height(parser, height); !fits) return std::move(fits).take_diagnostic();
        // The joined span runs from the left part's start to the right part's end. It must be
        // taken before both expressions are moved into the pair.
        Span span = value.expression.span;
        span.end = std::max(span.end, right->expression.span.end);
        value.expression = Expression(
            Expression::Concatenation{qasm_box(parser, ExpressionPair{std::move(value.expression),
                                                                      std::move(right->expression)})},
            span);
        value.height = height;
    }
    if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
    return Statement::Alias{std::move(name).value(), qasm_box(parser, std::move(value.expression))};
}

// Keeps only the name. Parameters are skipped by counting, and a result type after `->` is parsed,
// so that a malformed one is an error, and then dropped.
QasmResult<Statement::ExternDeclaration> qasm_parse_extern(Parser& parser) {
    ++parser.cursor;
    auto name = qasm_expect_identifier(parser);
    if (!name) return std::move(name).take_diagnostic();
    if (auto open = qasm_expect_symbol(parser, '('); !open) return std::move(open).take_diagnostic();

    // The parameter list is read past, not kept: count parentheses to its close.
    std::size_t open_count = 1;
    // The opening parenthesis is already counted. In `f(int[(8)], bit)` the count goes 1, 2, 1, 0,
    // and the cursor ends just past the last `)`. Running out of tokens first is the Q003 error.
    while (open_count > 0) {
        const Token* token = peek(parser);
        if (token == nullptr) return qasm_error_here(parser, "Q003", "expected `)`");
        if (token_is_symbol(*token, "(")) ++open_count;
        if (token_is_symbol(*token, ")")) --open_count;
        ++parser.cursor;
    }
    if (next_is_symbol(parser, "->")) {
        ++parser.cursor;
        auto result_type = qasm_parse_type(parser);
        if (!result_type) return std::move(result_type).take_diagnostic();
    }
    if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
    return Statement::ExternDeclaration{std::move(name).value()};
}

QasmResult<Statement::Return> qasm_parse_return(Parser& parser) {
    ++parser.cursor;
    Statement::Return statement;
    // A bare `return;` leaves the value empty.
    if (!next_is_symbol(parser, ";")) {
        auto value = qasm_parse_binary(parser, 0);
        if (!value) return std::move(value).take_diagnostic();
        statement.value = qasm_box(parser, std::move(value->expression));
    }
    if (auto semi = qasm_expect_symbol(parser, ';'); !semi) return std::move(semi).take_diagnostic();
    return statement;
}

// The place comes from the cursor, so a caller must report before moving past the token it
// complains about.
Diagnostic qasm_error_here(const Parser& parser, std::string_view code, std::string message) {
    return diagnostic_at_cursor(parser, std::move(message), code);
}

// Builds a message such as "`case` outside a `switch`", with the cursor still on the word.
Diagnostic qasm_error_outside_switch(const Parser& parser, std::string_view word) {
    std::string message = "`";
    message += word;
    message += "` outside a `switch`";
    return qasm_error_here(parser, "Q005", std::move(message));
}

}  // namespace vop::qasm
