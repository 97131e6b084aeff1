// Small look-ahead helpers shared by the statement steps (statement*.cpp, for.cpp). The
// steps themselves are declared in qasm/parse.hpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qasm/parse.hpp"

namespace vop::qasm::statement_detail {

// The token `ahead` places after the cursor, or null past the last token.
inline const Token* peek(const Parser& parser, std::size_t ahead = 0) {
    const std::size_t at = parser.cursor + ahead;
    return at < parser.tokens.size() ? &parser.tokens[at] : nullptr;
}

inline bool next_is_symbol(const Parser& parser, std::string_view symbol, std::size_t ahead = 0) {
    const Token* token = peek(parser, ahead);
    return token != nullptr && token_is_symbol(*token, symbol);
}

inline bool next_is_identifier(const Parser& parser, std::string_view word, std::size_t ahead = 0) {
    const Token* token = peek(parser, ahead);
    return token != nullptr && token_is_identifier(*token, word);
}

inline TokenPlace token_place(const Token& token) {
    return TokenPlace{token.line, token.column, token.start, token.end};
}

// Gives a record that keeps a word's position (a modifier, a `case`, an annotation) that token's.
template <class Record>
void set_place(Record& record, const Token& token) {
    record.line = token.line;
    record.column = token.column;
    record.start = token.start;
    record.end = token.end;
}

// The words that start a classical type, as the dispatch and `for` recognise them.
inline bool is_type_word(std::string_view word) {
    switch (word.size()) {
    case 3: return word == "bit" || word == "int";
    case 4: return word == "uint" || word == "bool";
    case 5: return word == "float" || word == "angle" || word == "array";
    case 7: return word == "complex" || word == "stretch";
    case 8: return word == "duration";
    default: return false;
    }
}

// "=" and the compound assignment operators; the comparisons ending in `=` are not among them.
inline bool is_assignment_operator(const Token& token) {
    if (token.kind != TokenKind::Symbol || token.text.empty() || token.text.back() != '=') return false;
    const std::string_view op = token.text;
    return op != "==" && op != "!=" && op != "<=" && op != ">=";
}

// A Name expression over a name as written.
inline Expression name_expression(Identifier name) {
    const Span span = name.span;
    return Expression(Expression::Name{std::move(name.text)}, span);
}

// How many items a list probably holds, with the cursor on its first item: one more than the
// commas outside brackets before `closing` (also outside brackets), over a short stretch;
// a statement's end stops the count. Sizing an arena list once wastes none of it.
inline std::size_t likely_items(const Parser& parser, char closing) {
    constexpr std::size_t kLookAhead = 48;
    std::size_t count = 1;
    std::size_t brackets = 0;
    const std::size_t stop = std::min(parser.tokens.size(), parser.cursor + kLookAhead);
    for (std::size_t i = parser.cursor; i < stop; ++i) {
        const Token& token = parser.tokens[i];
        if (token.kind != TokenKind::Symbol || token.text.size() != 1) continue;
        const char c = token.text[0];
        if (brackets == 0 && c == closing) break;
        if (c == ';') break;
        if (c == '[' || c == '(' || c == '{') ++brackets;
        if ((c == ']' || c == ')' || c == '}') && brackets > 0) --brackets;
        if (c == ',' && brackets == 0) ++count;
    }
    return count;
}

inline bool is_symbol_char(const Token& token, char symbol) {
    return token.kind == TokenKind::Symbol && token.text.size() == 1 && token.text[0] == symbol;
}

// When every operand from the cursor to the statement's `;` has the common shape `q` or
// `q[7]`: how many there are; else 0.
std::size_t plain_operands_ahead(const Parser& parser);
// One operand of that shape at the cursor, built as the general steps build it (a Name, under
// one Index whose items are the base and one IntegerLiteral), the cursor moved past it. Each
// takes two levels (its group and the group's item): the caller keeps the depth 3 short of
// the limit, so none of them is refused.
void plain_operand_into(Parser& parser, List<Expression>& operands);
// `count` such operands separated by `,`, the cursor left on the `;` after them.
void plain_operands_into(Parser& parser, List<Expression>& operands, std::size_t count);

// The steps below fill a node in place, which keeps large payloads from being moved
// through every layer of a statement; the public steps of qasm/parse.hpp wrap them.

// One statement, annotations and span included, into `out`.
QasmStatus statement_into(Parser& parser, Statement& out);
// With the cursor on the first name: an assignment, a call statement or a gate call.
QasmStatus name_statement_into(Parser& parser, Statement::Payload& out);
// With the cursor just after the gate's name; `call` holds the modifiers and the name.
QasmStatus gate_call_into(Parser& parser, Statement::GateCall& call);
// `qasm_parse_index_groups` on a node where it stands, sparing the moves in and out.
QasmStatus index_groups_in_place(Parser& parser, Expression& node, std::uint64_t height);

}  // namespace vop::qasm::statement_detail
