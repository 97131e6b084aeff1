// The expression reader: one expression from the cursor, its first fault passed up unchanged.
#include "answer/syntax.hpp"

#include <algorithm>
#include <charconv>

#include "core/unicode_props.hpp"
#include "core/utf8.hpp"
#include "json/ijson.hpp"
#include "json/json_text.hpp"

namespace vop::answer {

// The nodes of one expression as it is read (each node's children as a run of `kids`), and the
// room its lay-out works in.
struct ExprDraft {
    std::vector<AnswerExpr> nodes;      // in the order read, the root first
    std::vector<std::uint32_t> first;   // a node's first child's place in `kids`
    std::vector<std::uint32_t> count;   // a node's children
    std::vector<std::uint32_t> kids;    // each node's children side by side
    std::vector<std::uint32_t> open;    // the children of the lists not yet closed
    std::vector<std::uint32_t> order;   // the nodes breadth first: the tree's order
    std::vector<std::uint32_t> placed;  // a node's first child's place in `order`

    // Capacity stays, so the next statement reads into the same room. `order` and `placed` are
    // left alone because lay_out_expr resets or overwrites them itself before it reads them.
    void clear() {
        nodes.clear();
        first.clear();
        count.clear();
        kids.clear();
        open.clear();
    }
    // The test is on capacity, not size, since clear() leaves the room in place. Only `nodes` is
    // measured, but assigning a fresh draft lets go of all seven lists together.
    void release_if_large() {
        if (nodes.capacity() > 4096) *this = ExprDraft{};
    }
};

// An object's children are reached through `members` and every other form's through `args`, so the
// form has to be set before the run is. The run only points into the tree's node list and owns
// nothing: it holds as long as that list's storage does.
void ExprTree::set_children(AnswerExpr& node, const AnswerExpr* data, std::uint32_t size) {
    if (node.form == ExprForm::object) {
        node.members.nodes_ = ExprList(data, size);
    } else {
        node.args = ExprList(data, size);
    }
}

// An empty tree answers with one shared default node, so the reference is valid either way and
// callers need no test for emptiness.
const AnswerExpr& ExprTree::root() const {
    static const AnswerExpr none;
    return nodes_.empty() ? none : nodes_.front();
}

ExprTree::ExprTree(const ExprTree& other) {
    // All nodes are pushed before any run is set below: a pointer taken while the list could still
    // grow might be left pointing at old storage.
    nodes_.reserve(other.nodes_.size());
    for (const AnswerExpr& node : other.nodes_) nodes_.push_back(AnswerExpr(node));
    // The copies' children runs point at the same places in this list.
    for (AnswerExpr& node : nodes_) {
        const ExprList& run = node.form == ExprForm::object ? node.members.nodes_ : node.args;
        if (!run.empty()) {
            // A run is carried over by its offset: one that starts at place 3 of the other list
            // starts at place 3 of this one. Without this step the copy's nodes would go on
            // pointing into the other tree and dangle once that tree is gone.
            set_children(node, nodes_.data() + (run.begin() - other.nodes_.data()), static_cast<std::uint32_t>(run.size()));
        }
    }
}

ExprTree& ExprTree::operator=(const ExprTree& other) {
    // The copy is built whole, with runs into its own list, and then handed over by move
    // assignment. If copying throws, this tree still has its old nodes.
    if (this != &other) *this = ExprTree(other);
    return *this;
}

// The draft's nodes breadth first, so each node's children are side by side, moved into one
// list of exactly their number.
ExprTree lay_out_expr(ExprDraft& draft) {
    const std::size_t n = draft.nodes.size();
    draft.order.clear();
    draft.placed.resize(n);
    draft.order.push_back(0);
    // `order` is both the queue and the result: it grows while it is walked, so the loop goes by
    // index and asks for the size each round. An iterator would not survive the insert.
    for (std::size_t i = 0; i < draft.order.size(); ++i) {
        const std::uint32_t at = draft.order[i];
        // The children are appended next, so the present end of `order` is where the first of them
        // will stand. This has to be noted before the insert.
        draft.placed[at] = static_cast<std::uint32_t>(draft.order.size());
        const auto begin = draft.kids.begin() + draft.first[at];
        draft.order.insert(draft.order.end(), begin, begin + draft.count[at]);
    }
    ExprTree tree;
    tree.nodes_.reserve(n);
    for (const std::uint32_t at : draft.order) tree.nodes_.push_back(std::move(draft.nodes[at]));
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t at = draft.order[i];
        // A node without children keeps the empty run it was made with.
        if (draft.count[at] != 0) {
            ExprTree::set_children(tree.nodes_[i], tree.nodes_.data() + draft.placed[at], draft.count[at]);
        }
    }
    return tree;
}

namespace {

using NodeRead = ValueOr<void, SyntaxError>;

// The at_end flag says whether the text ran out at the fault. read_statement uses it to tell an
// answer cut off in mid-statement from a plain mistake.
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
    // Without a point, `find` gives npos and `whole` is all the digits. For `-12.5` the sign is
    // already off, `whole` is `12` and the fraction `5`.
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    // Fifteen characters hold at most 999999999999999, so the sum built below cannot overflow and
    // its negative fits a signed 64-bit integer. `007` is turned away here, while a lone `0`
    // passes.
    if (whole.empty() || digits.size() > 15 || (whole.front() == '0' && whole.size() > 1)) return std::nullopt;
    const auto all_digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!all_digits(whole)) return std::nullopt;
    if (point != std::string_view::npos) {
        // `1.` has an empty fraction and `1.5e3` one with a letter in it; both are left to the
        // full readers.
        if (!all_digits(digits.substr(point + 1))) return std::nullopt;
        double value = 0;
        const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
        if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return std::nullopt;
        return Json(value);
    }
    // An integer has no negative zero, so `-0` is not valued here, where its sign would be lost.
    if (negative && whole == "0") return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : whole) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (negative) return Json(-static_cast<std::int64_t>(value));
    return Json(value);
}

// A node appended to the draft; its children are added after it.
std::uint32_t expr_new_node(ExprDraft& draft, ExprForm form, std::uint32_t column) {
    const auto at = static_cast<std::uint32_t>(draft.nodes.size());
    AnswerExpr& node = draft.nodes.emplace_back();
    node.form = form;
    node.column = column;
    draft.first.push_back(0);
    draft.count.push_back(0);
    return at;
}

// The children read since `mark` become the node's run.
void expr_close_children(ExprDraft& draft, std::uint32_t node, std::size_t mark) {
    // The place is taken before the insert, so it is where this run will begin. Inner lists have
    // closed by now and put their own runs in earlier, which is why one node's children lie
    // together in `kids`.
    draft.first[node] = static_cast<std::uint32_t>(draft.kids.size());
    draft.count[node] = static_cast<std::uint32_t>(draft.open.size() - mark);
    draft.kids.insert(draft.kids.end(), draft.open.begin() + static_cast<std::ptrdiff_t>(mark), draft.open.end());
    // Only this node's children are dropped. Those below `mark` belong to lists around it that are
    // still being read.
    draft.open.resize(mark);
}

NodeRead expr_read_node(LineCursor& cursor, std::uint32_t depth, ExprDraft& draft);

// The longest run of number characters is taken first and judged as a whole, so `1-2` is one bad
// number and not `1` followed by stray text.
NodeRead read_number_at(LineCursor& cursor, ExprDraft& draft) {
    const std::size_t start = cursor.pos;
    std::size_t end = start;
    while (end < cursor.chars.size() && is_number_char(cursor.chars[end])) ++end;
    // The number's characters are ASCII.
    const std::string text(cursor.chars.begin() + static_cast<std::ptrdiff_t>(start),
                           cursor.chars.begin() + static_cast<std::ptrdiff_t>(end));
    // Columns count from one and `pos` from zero. The column is that of the number's first
    // character, and faults here report it too, not the place where the number stops.
    const auto column = static_cast<std::uint32_t>(start + 1);
    if (auto plain = plain_number_value(text)) {
        cursor.pos = end;
        draft.nodes[expr_new_node(draft, ExprForm::value, column)].value = std::move(*plain);
        return {};
    }
    auto strict = ijson_read_document(text, true);
    // A number off the short road has to pass both readers: this one only decides whether the text
    // is accepted, and the value comes from read_json_text below.
    if (!strict || strict->kind != IjsonKind::number) {
        // The at_end flag is false even when the line ends with the number, so a last line `x =
        // 1e` counts as a wrong number and not as an unfinished statement.
        return SyntaxError{"`" + text + "` is not a number", column, false};
    }
    auto general = read_json_text(text);
    if (!general || !general->is_number()) return SyntaxError{"`" + text + "` is not a number", column, false};
    cursor.pos = end;
    draft.nodes[expr_new_node(draft, ExprForm::value, column)].value = std::move(*general);
    return {};
}

// The items up to `closer`, as the children of `node`.
NodeRead expr_read_items(LineCursor& cursor, char32_t closer, std::uint32_t depth, ExprDraft& draft, std::uint32_t node) {
    // `open` is shared by all the lists being read at once, like a stack. The mark remembers how
    // much of it belongs to the lists outside this one.
    const std::size_t mark = draft.open.size();
    const char* closer_text = closer == U']' ? "]" : ")";
    skip_whitespace(cursor);
    // An empty list is settled before the loop, because the loop insists on an item. That is also
    // why `[1,]` is a fault: after the comma an expression is expected and `]` cannot start one.
    if (!cursor.at_end() && cursor.peek() == closer) {
        ++cursor.pos;
        expr_close_children(draft, node, mark);
        return {};
    }
    for (;;) {
        skip_whitespace(cursor);
        // expr_read_node appends its own node before those of its children, so the item will stand
        // at the present end of `nodes`. The index has to be taken before the call, since
        // afterwards the end lies past the item's children.
        const auto item = static_cast<std::uint32_t>(draft.nodes.size());
        auto read = expr_read_node(cursor, depth + 1, draft);
        if (!read) return read;
        // The item joins `open` only after it is read whole. By then any list inside it has shrunk
        // `open` back to where it was, so the items of this list stay next to each other.
        draft.open.push_back(item);
        skip_whitespace(cursor);
        if (cursor.at_end()) return expr_fault(std::string("expected `,` or `") + closer_text + "`", cursor);
        const char32_t next = cursor.peek();
        if (next == closer) {
            ++cursor.pos;
            expr_close_children(draft, node, mark);
            return {};
        }
        if (next == U',') {
            ++cursor.pos;
            continue;
        }
        // In `f(a=1)` the `a` has already been read as a reference when the `=` shows up, so the
        // slip can be named here instead of with the general message.
        if (next == U'=') {
            return expr_fault("arguments go by position, never as `name=value`: write the value alone, in its place "
                              "(null leaves out an optional one)",
                              cursor);
        }
        return expr_fault(std::string("expected `,` or `") + closer_text + "`", cursor);
    }
}

NodeRead read_object_at(LineCursor& cursor, std::uint32_t depth, ExprDraft& draft) {
    // The object's node is made before its members, so it stands ahead of them as the callers
    // expect, and its column is that of the `{`.
    const std::uint32_t node = expr_new_node(draft, ExprForm::object, cursor.column());
    const std::size_t mark = draft.open.size();
    ++cursor.pos;
    skip_whitespace(cursor);
    if (cursor.at_end()) return expr_fault("an object's key is a string or a name", cursor);
    if (cursor.peek() == U'}') {
        ++cursor.pos;
        expr_close_children(draft, node, mark);
        return {};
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
        const auto member = static_cast<std::uint32_t>(draft.nodes.size());
        auto value = expr_read_node(cursor, depth + 1, draft);
        if (!value) return value;
        // The key is held aside until now because the member's node does not exist before its
        // value is read. It goes on the value's own node, so a member needs no node besides that
        // one.
        draft.nodes[member].key = std::move(key);
        // Keys are not compared: `{a: 1, a: 2}` gives two members, in the order written.
        draft.open.push_back(member);
        skip_whitespace(cursor);
        if (!cursor.at_end() && cursor.peek() == U',') {
            ++cursor.pos;
            continue;
        }
        if (!cursor.at_end() && cursor.peek() == U'}') {
            ++cursor.pos;
            expr_close_children(draft, node, mark);
            return {};
        }
        return expr_fault("expected `,` or `}` in an object", cursor);
    }
}

NodeRead read_call_at(LineCursor& cursor, std::uint32_t depth, ExprDraft& draft) {
    const std::uint32_t node = expr_new_node(draft, ExprForm::call, cursor.column());
    ++cursor.pos;
    // The name has to follow the `@` directly, as no white space is skipped between them.
    if (cursor.at_end() || !is_name_start(cursor.peek())) return expr_fault("an engine call is `@Name(...)`", cursor);
    draft.nodes[node].name = read_name(cursor);
    skip_whitespace(cursor);
    if (cursor.at_end() || cursor.peek() != U'(') {
        const std::string& name = draft.nodes[node].name;
        return expr_fault("`@" + name + "` takes its arguments in parentheses: `@" + name + "(...)`", cursor);
    }
    ++cursor.pos;
    return expr_read_items(cursor, U')', depth, draft, node);
}

// The node starts as a reference and changes its form once what follows the name is known. The
// parenthesis is looked for before the three words, so `true(1)` is a view named `true`, not a
// value.
NodeRead read_named_at(LineCursor& cursor, std::uint32_t depth, ExprDraft& draft) {
    const std::uint32_t node = expr_new_node(draft, ExprForm::ref, cursor.column());
    draft.nodes[node].name = read_name(cursor);
    const std::size_t after_name = cursor.pos;
    skip_whitespace(cursor);
    if (!cursor.at_end() && cursor.peek() == U'(') {
        ++cursor.pos;
        draft.nodes[node].form = ExprForm::view;
        return expr_read_items(cursor, U')', depth, draft, node);
    }
    // White space was skipped only to look for a parenthesis. With none there the cursor goes back
    // to the end of the name.
    cursor.pos = after_name;
    AnswerExpr& expr = draft.nodes[node];
    // Only a name of four or five letters can be one of the three words.
    const bool word = (expr.name.size() == 4 || expr.name.size() == 5) &&
                      (expr.name == "true" || expr.name == "false" || expr.name == "null");
    if (word) {
        expr.form = ExprForm::value;
        expr.value = expr.name == "null" ? Json(nullptr) : Json(expr.name == "true");
        // A value node carries no name, so the word is cleared once it has become the value.
        expr.name.clear();
    }
    return {};
}

// On success the cursor stands right after the expression and the expression's node is the first
// one this call appended. Callers skip the white space before it themselves. A fault goes up
// through every level as it is, and the half-read draft is left for the next clear().
NodeRead expr_read_node(LineCursor& cursor, std::uint32_t depth, ExprDraft& draft) {
    // The readers call each other once per level, so this bound also limits how deep the call
    // stack goes. The outermost expression has the depth read_expr was given, and a depth equal to
    // the limit is still read.
    if (depth > max_expr_depth) return expr_fault("nested too deep", cursor);
    // Each expression counts once, lists, objects and calls included: `f(1,[2])` is four items.
    // The count lives in the cursor, so read_statement can add it to the answer's total
    // afterwards.
    if (++cursor.items > max_statement_items) {
        return SyntaxError{"a statement holds at most " + std::to_string(max_statement_items) +
                               " items (values, list items, members and arguments): show fewer, or give them to an "
                               "engine call",
                           cursor.column(), false};
    }
    if (cursor.at_end()) return expr_fault("the statement ends before its expression", cursor);
    const char32_t c = cursor.peek();
    if (c == U'"') {
        // The column is taken before the literal is read, since reading moves the cursor past the
        // closing quote.
        const std::uint32_t column = cursor.column();
        auto text = read_string_literal(cursor);
        if (!text) return std::move(text).take_error();
        draft.nodes[expr_new_node(draft, ExprForm::value, column)].value = std::move(*text);
        return {};
    }
    if (c == U'-' || is_ascii_digit(c)) return read_number_at(cursor, draft);
    if (c == U'@') return read_call_at(cursor, depth, draft);
    if (c == U'[') {
        const std::uint32_t node = expr_new_node(draft, ExprForm::list, cursor.column());
        ++cursor.pos;
        return expr_read_items(cursor, U']', depth, draft, node);
    }
    if (c == U'{') return read_object_at(cursor, depth, draft);
    if (is_name_start(c)) return read_named_at(cursor, depth, draft);
    return expr_fault("unexpected `" + chars_to_string(std::u32string_view(&c, 1)) + "`", cursor);
}

// One draft a thread, kept between statements so reading one allocates only its tree; a draft
// grown past a few thousand nodes is let go, so a long statement does not hold its room.
ExprDraft& expr_thread_draft() {
    thread_local ExprDraft draft;
    return draft;
}

}  // namespace

LineCursor line_cursor(std::string_view line) {
    LineCursor cursor;
    fill_line_cursor(cursor, line);
    return cursor;
}

// The cursor's storage is reused from line to line. `items` has to go back to zero too, or a
// statement would be charged for those before it.
void fill_line_cursor(LineCursor& cursor, std::string_view line) {
    cursor.chars.clear();
    cursor.pos = 0;
    cursor.items = 0;
    // A code point takes at least one byte, so the byte count is always room enough and the loop
    // never reallocates.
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
            // A byte that does not decode becomes one replacement character and reading goes on at
            // the next byte. Every line can thus be read, and columns count code points, with each
            // bad byte as one.
            cursor.chars.push_back(U'\uFFFD');
            ++pos;
        } else {
            cursor.chars.push_back(code);
            pos += length;
        }
    }
}

bool is_name_start(char32_t c) { return is_ascii_letter(c) || c == U'_'; }

bool is_answer_name(std::string_view text) {
    // The cast keeps a byte above 0x7F between 128 and 255. No such value is a name character, so
    // a name holding one is refused.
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

// It does not check how the name starts: callers test is_name_start first, otherwise digits could
// begin it or it could be empty.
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
        // The character after a backslash is stepped over, so in `"a\"b"` the inner quote does not
        // end the string. What the escape means is left to the JSON reader.
        if (cursor.chars[at] == U'\\') ++at;
        ++at;
    }
    // A backslash as the last character carries `at` one past the end, so the test is for at least
    // the size, not equal to it.
    if (at >= cursor.chars.size()) {
        cursor.pos = cursor.chars.size();
        return SyntaxError{"a string that does not end", static_cast<std::uint32_t>(cursor.chars.size() + 1), true};
    }
    cursor.pos = at + 1;
    // Printable ASCII without an escape is its own value, as the JSON reader would read it.
    const auto inside = std::u32string_view(cursor.chars).substr(open + 1, at - open - 1);
    if (std::all_of(inside.begin(), inside.end(), [](char32_t c) { return c >= 0x20 && c < 0x7F && c != U'\\'; })) {
        return std::string(inside.begin(), inside.end());
    }
    // The JSON reader wants the literal with both quotes, hence `at + 1 - open` code points from
    // the opening one.
    const std::string literal = chars_to_string(std::u32string_view(cursor.chars).substr(open, at + 1 - open));
    IjsonReader reader{literal, 0, true};
    std::string out;
    IjsonError error;
    // The reader must also end exactly at the closing quote found above, so both agree on where
    // the string stops.
    if (!ijson_read_string(reader, out, error) || reader.position != literal.size()) {
        return SyntaxError{"not a JSON string: " + (error.message.empty() ? std::string("syntax") : error.message) +
                               " at byte " + std::to_string(error.position),
                           static_cast<std::uint32_t>(open + 1), false};
    }
    return out;
}

ExprResult read_expr(LineCursor& cursor, std::uint32_t depth) {
    // The draft is shared by all reads on this thread, so nothing called while one expression is
    // being read may start another read_expr.
    ExprDraft& draft = expr_thread_draft();
    draft.clear();
    auto read = expr_read_node(cursor, depth, draft);
    if (!read) {
        draft.release_if_large();
        return std::move(read).take_error();
    }
    ExprTree tree = lay_out_expr(draft);
    // This has to wait until the tree has taken its nodes, as letting the draft go empties it.
    draft.release_if_large();
    return tree;
}

Json exprs_to_json(ExprList exprs) {
    Json out = Json::array();
    for (const AnswerExpr& expr : exprs) out.push_back(expr_to_json(expr));
    return out;
}

// Each form gets a key of its own, which keeps a reference `x` as {"ref":"x"} apart from the
// string "x" as {"value":"x"}. Columns are not written.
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
        // Members go out as an array of [key, value] pairs rather than a JSON object, so their
        // order and any repeated keys survive.
        for (const ExprMember& member : expr.members) pairs.push_back(Json::array({member.key, expr_to_json(member.value)}));
        out["object"] = std::move(pairs);
        break;
    }
    }
    return out;
}

}  // namespace vop::answer
