// The expression reader: one expression from the cursor, its first fault passed up unchanged.
#include "answer/syntax.hpp"

#include <algorithm>
#include <charconv>

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"
#include "json/ijson.hpp"
#include "json/json_text.hpp"

namespace vop::answer {

namespace {

using SeqResult = ValueOr<std::vector<AnswerExpr>, SyntaxError>;

SyntaxError expr_fault(std::string message, const LineCursor& cursor) {
    return SyntaxError{std::move(message), cursor.column(), cursor.at_end()};
}

bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_name_char(char32_t c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == U'_'; }

bool is_number_char(char32_t c) {
    return is_ascii_digit(c) || c == U'+' || c == U'-' || c == U'.' || c == U'e' || c == U'E';
}

// A short number as JSON writes it, valued as the JSON reader values it: an integer (no sign
// but `-`, no leading zero, not `-0`) as an integer, a decimal fraction without exponent as
// the nearest double (which any correct reading gives); nothing for any other number, which
// takes the readers' road.
std::optional<Json> plain_number_value(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    if (whole.empty() || digits.size() > 15 || (whole.front() == '0' && whole.size() > 1)) return std::nullopt;
    const auto all_digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!all_digits(whole)) return std::nullopt;
    if (point != std::string_view::npos) {
        if (!all_digits(digits.substr(point + 1))) return std::nullopt;
        double value = 0;
        const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
        if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return std::nullopt;
        return Json(value);
    }
    if (negative && whole == "0") return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : whole) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (negative) return Json(-static_cast<std::int64_t>(value));
    return Json(value);
}

ExprResult read_number_at(LineCursor& cursor) {
    const std::size_t start = cursor.pos;
    std::size_t end = start;
    while (end < cursor.chars.size() && is_number_char(cursor.chars[end])) ++end;
    // The number's characters are ASCII.
    const std::string text(cursor.chars.begin() + static_cast<std::ptrdiff_t>(start),
                           cursor.chars.begin() + static_cast<std::ptrdiff_t>(end));
    const auto column = static_cast<std::uint32_t>(start + 1);
    if (auto plain = plain_number_value(text)) {
        cursor.pos = end;
        AnswerExpr expr;
        expr.form = ExprForm::value;
        expr.value = *plain;
        expr.column = column;
        return expr;
    }
    auto strict = ijson_read_document(text, true);
    if (!strict || strict->kind != IjsonKind::number) {
        return SyntaxError{"`" + text + "` is not a number", column, false};
    }
    auto general = read_json_text(text);
    if (!general || !general->is_number()) return SyntaxError{"`" + text + "` is not a number", column, false};
    cursor.pos = end;
    AnswerExpr expr;
    expr.form = ExprForm::value;
    expr.value = std::move(*general);
    expr.column = column;
    return expr;
}

ExprResult read_object_at(LineCursor& cursor, std::uint32_t depth) {
    AnswerExpr expr;
    expr.form = ExprForm::object;
    expr.column = cursor.column();
    ++cursor.pos;
    skip_whitespace(cursor);
    if (cursor.at_end()) return expr_fault("an object's key is a string or a name", cursor);
    if (cursor.peek() == U'}') {
        ++cursor.pos;
        return expr;
    }
    for (;;) {
        skip_whitespace(cursor);
        std::string key;
        if (cursor.peek() == U'"' && !cursor.at_end()) {
            auto literal = read_string_literal(cursor);
            if (!literal) return std::move(literal).take_error();
            key = std::move(*literal);
        } else if (!cursor.at_end() && is_name_start(cursor.peek())) {
            key = read_name(cursor);
        } else {
            return expr_fault("an object's key is a string or a name", cursor);
        }
        skip_whitespace(cursor);
        if (cursor.at_end() || cursor.peek() != U':') return expr_fault("expected `:` after an object's key", cursor);
        ++cursor.pos;
        skip_whitespace(cursor);
        auto value = read_expr(cursor, depth + 1);
        if (!value) return std::move(value).take_error();
        expr.members.push_back(ExprMember{std::move(key), std::move(*value)});
        skip_whitespace(cursor);
        if (!cursor.at_end() && cursor.peek() == U',') {
            ++cursor.pos;
            continue;
        }
        if (!cursor.at_end() && cursor.peek() == U'}') {
            ++cursor.pos;
            return expr;
        }
        return expr_fault("expected `,` or `}` in an object", cursor);
    }
}

ExprResult read_call_at(LineCursor& cursor, std::uint32_t depth) {
    AnswerExpr expr;
    expr.form = ExprForm::call;
    expr.column = cursor.column();
    ++cursor.pos;
    if (cursor.at_end() || !is_name_start(cursor.peek())) return expr_fault("an engine call is `@Name(...)`", cursor);
    expr.name = read_name(cursor);
    skip_whitespace(cursor);
    if (cursor.at_end() || cursor.peek() != U'(') {
        return expr_fault("`@" + expr.name + "` takes its arguments in parentheses: `@" + expr.name + "(...)`", cursor);
    }
    ++cursor.pos;
    auto args = read_sequence(cursor, U')', depth);
    if (!args) return std::move(args).take_error();
    expr.args = std::move(*args);
    return expr;
}

ExprResult read_named_at(LineCursor& cursor, std::uint32_t depth) {
    AnswerExpr expr;
    expr.column = cursor.column();
    expr.name = read_name(cursor);
    const std::size_t after_name = cursor.pos;
    skip_whitespace(cursor);
    if (!cursor.at_end() && cursor.peek() == U'(') {
        ++cursor.pos;
        auto args = read_sequence(cursor, U')', depth);
        if (!args) return std::move(args).take_error();
        expr.form = ExprForm::view;
        expr.args = std::move(*args);
        return expr;
    }
    cursor.pos = after_name;
    if (expr.name == "true" || expr.name == "false" || expr.name == "null") {
        expr.form = ExprForm::value;
        expr.value = expr.name == "null" ? Json(nullptr) : Json(expr.name == "true");
        expr.name.clear();
        return expr;
    }
    expr.form = ExprForm::ref;
    return expr;
}

}  // namespace

LineCursor line_cursor(std::string_view line) {
    LineCursor cursor;
    cursor.chars.reserve(line.size());
    std::size_t pos = 0;
    while (pos < line.size()) {
        // Most of an answer is ASCII: such a byte is its own code point.
        if (const auto byte = static_cast<unsigned char>(line[pos]); byte < 0x80) {
            cursor.chars.push_back(byte);
            ++pos;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = utf8_decode(line, pos, code);
        if (length == 0) {
            cursor.chars.push_back(U'\uFFFD');
            ++pos;
        } else {
            cursor.chars.push_back(code);
            pos += length;
        }
    }
    return cursor;
}

bool is_name_start(char32_t c) { return is_ascii_letter(c) || c == U'_'; }

bool is_answer_name(std::string_view text) {
    if (text.empty() || !is_name_start(static_cast<unsigned char>(text[0]))) return false;
    for (char c : text) {
        if (!is_name_char(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string chars_to_string(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) utf8_append(out, c);
    return out;
}

void skip_whitespace(LineCursor& cursor) {
    while (!cursor.at_end() && unicode_white_space(cursor.chars[cursor.pos])) ++cursor.pos;
}

std::string read_name(LineCursor& cursor) {
    const std::size_t start = cursor.pos;
    while (!cursor.at_end() && is_name_char(cursor.peek())) ++cursor.pos;
    // A name is ASCII: each code point is its own byte.
    return std::string(cursor.chars.begin() + static_cast<std::ptrdiff_t>(start),
                       cursor.chars.begin() + static_cast<std::ptrdiff_t>(cursor.pos));
}

ValueOr<std::string, SyntaxError> read_string_literal(LineCursor& cursor) {
    const std::size_t open = cursor.pos;
    std::size_t at = open + 1;
    while (at < cursor.chars.size() && cursor.chars[at] != U'"') {
        if (cursor.chars[at] == U'\\') ++at;
        ++at;
    }
    if (at >= cursor.chars.size()) {
        cursor.pos = cursor.chars.size();
        return SyntaxError{"a string that does not end", static_cast<std::uint32_t>(cursor.chars.size() + 1), true};
    }
    cursor.pos = at + 1;
    const std::string literal = chars_to_string(std::u32string_view(cursor.chars).substr(open, at + 1 - open));
    IjsonReader reader{literal, 0, true};
    std::string out;
    IjsonError error;
    if (!ijson_read_string(reader, out, error) || reader.position != literal.size()) {
        return SyntaxError{"not a JSON string: " + (error.message.empty() ? std::string("syntax") : error.message) +
                               " at byte " + std::to_string(error.position),
                           static_cast<std::uint32_t>(open + 1), false};
    }
    return out;
}

ExprResult read_expr(LineCursor& cursor, std::uint32_t depth) {
    if (depth > max_expr_depth) return expr_fault("nested too deep", cursor);
    if (++cursor.items > max_statement_items) {
        return SyntaxError{"a statement holds at most " + std::to_string(max_statement_items) +
                               " items (values, list items, members and arguments): show fewer, or give them to an "
                               "engine call",
                           cursor.column(), false};
    }
    if (cursor.at_end()) return expr_fault("the statement ends before its expression", cursor);
    const char32_t c = cursor.peek();
    if (c == U'"') {
        AnswerExpr expr;
        expr.form = ExprForm::value;
        expr.column = cursor.column();
        auto text = read_string_literal(cursor);
        if (!text) return std::move(text).take_error();
        expr.value = std::move(*text);
        return expr;
    }
    if (c == U'-' || is_ascii_digit(c)) return read_number_at(cursor);
    if (c == U'@') return read_call_at(cursor, depth);
    if (c == U'[') {
        AnswerExpr expr;
        expr.form = ExprForm::list;
        expr.column = cursor.column();
        ++cursor.pos;
        auto items = read_sequence(cursor, U']', depth);
        if (!items) return std::move(items).take_error();
        expr.args = std::move(*items);
        return expr;
    }
    if (c == U'{') return read_object_at(cursor, depth);
    if (is_name_start(c)) return read_named_at(cursor, depth);
    return expr_fault("unexpected `" + chars_to_string(std::u32string_view(&c, 1)) + "`", cursor);
}

SeqResult read_sequence(LineCursor& cursor, char32_t closer, std::uint32_t depth) {
    std::vector<AnswerExpr> items;
    const std::string closer_text = closer == U']' ? "]" : ")";
    skip_whitespace(cursor);
    if (!cursor.at_end() && cursor.peek() == closer) {
        ++cursor.pos;
        return items;
    }
    for (;;) {
        skip_whitespace(cursor);
        auto item = read_expr(cursor, depth + 1);
        if (!item) return std::move(item).take_error();
        items.push_back(std::move(*item));
        skip_whitespace(cursor);
        if (cursor.at_end()) return expr_fault("expected `,` or `" + closer_text + "`", cursor);
        const char32_t next = cursor.peek();
        if (next == closer) {
            ++cursor.pos;
            return items;
        }
        if (next == U',') {
            ++cursor.pos;
            continue;
        }
        if (next == U'=') {
            return expr_fault("arguments go by position, never as `name=value`: write the value alone, in its place "
                              "(null leaves out an optional one)",
                              cursor);
        }
        return expr_fault("expected `,` or `" + closer_text + "`", cursor);
    }
}

Json exprs_to_json(const std::vector<AnswerExpr>& exprs) {
    Json out = Json::array();
    for (const AnswerExpr& expr : exprs) out.push_back(expr_to_json(expr));
    return out;
}

Json expr_to_json(const AnswerExpr& expr) {
    Json out = Json::object();
    switch (expr.form) {
    case ExprForm::view:
        out["view"] = expr.name;
        out["args"] = exprs_to_json(expr.args);
        break;
    case ExprForm::call:
        out["call"] = expr.name;
        out["args"] = exprs_to_json(expr.args);
        break;
    case ExprForm::ref:
        out["ref"] = expr.name;
        break;
    case ExprForm::value:
        out["value"] = expr.value;
        break;
    case ExprForm::list:
        out["list"] = exprs_to_json(expr.args);
        break;
    case ExprForm::object: {
        Json pairs = Json::array();
        for (const ExprMember& member : expr.members) pairs.push_back(Json::array({member.key, expr_to_json(member.value)}));
        out["object"] = std::move(pairs);
        break;
    }
    }
    return out;
}

}  // namespace vop::answer
