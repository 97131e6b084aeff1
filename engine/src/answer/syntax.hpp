// Reading answer texts: the expression on the right of a statement's `=` (one line at a time,
// never past its end) and the line reader that turns a whole answer into its declared
// statements and fenced programs, its coded diagnostics, its body and its receipt marker. Reading
// never stops at a fault: a line that does not read gives one diagnostic and is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::qasm {
struct Program;
}

namespace vop::answer {

using Json = nlohmann::ordered_json;

// Statement names to their places in a list. The names sit in one array and an open-addressed
// table of slots points into it, so a lookup is one hash and mostly one probe, and the table
// is a few allocations however many names it holds.
class NamePlaces {
public:
    struct Entry {
        std::string first;        // the name
        std::size_t second = 0;   // its place
    };

    Entry* find(std::string_view name) { return entries_.data() + locate(name, hash_of(name)).entry; }
    const Entry* find(std::string_view name) const { return entries_.data() + locate(name, hash_of(name)).entry; }
    Entry* end() { return entries_.data() + entries_.size(); }
    const Entry* end() const { return entries_.data() + entries_.size(); }
    // The entry of `name`, made with `place` when there was none; true when made.
    std::pair<Entry*, bool> try_emplace(std::string_view name, std::size_t place);
    std::size_t& operator[](std::string_view name) { return try_emplace(name, 0).first->second; }
    // Takes out the entry made last.
    void pop_last();
    void reserve(std::size_t names);
    void clear();
    std::size_t size() const { return entries_.size(); }

private:
    struct Found {
        std::size_t slot;
        std::size_t entry;  // entries_.size() when absent
    };
    static std::uint64_t hash_of(std::string_view name);
    Found locate(std::string_view name, std::uint64_t hash) const;
    void rehash(std::size_t slots);

    struct Slot {
        std::uint32_t entry = 0;  // 0 empty, else the entry's index + 1
        std::uint32_t hash = 0;   // the hash's high half, so most probes never read the entry
    };

    std::vector<Entry> entries_;
    std::vector<Slot> slots_;  // a power of two long, at most half held
};

// ---- expressions ----

enum class ExprForm : std::uint8_t { view = 0, call = 1, ref = 2, value = 3, list = 4, object = 5 };

struct AnswerExpr;
class ExprTree;

// A node's children: a run of nodes side by side in the tree that holds them.
class ExprList {
public:
    ExprList() = default;
    const AnswerExpr* begin() const { return data_; }
    const AnswerExpr* end() const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const AnswerExpr& front() const;
    const AnswerExpr& operator[](std::size_t at) const;

private:
    friend class ExprTree;
    ExprList(const AnswerExpr* data, std::uint32_t size) : data_(data), size_(size) {}
    const AnswerExpr* data_ = nullptr;
    std::uint32_t size_ = 0;
};

// One member of an object: its key, which its value node holds, and that value.
struct ExprMember {
    const std::string& key;
    const AnswerExpr& value;
};

// An object's members, in order, repeats kept; each read as an `ExprMember`.
class ExprMembers {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ExprMember;
        using reference = ExprMember;
        using pointer = void;
        using difference_type = std::ptrdiff_t;
        explicit Iterator(const AnswerExpr* at) : at_(at) {}
        ExprMember operator*() const;
        Iterator& operator++();
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        const AnswerExpr* at_;
    };

    ExprMembers() = default;
    Iterator begin() const { return Iterator(nodes_.begin()); }
    Iterator end() const { return Iterator(nodes_.end()); }
    std::size_t size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }
    ExprMember operator[](std::size_t at) const;

private:
    friend class ExprTree;
    ExprList nodes_;
};

// One answer expression's node. Columns are 1-based code-point columns. Its children live in
// the `ExprTree` that holds it, so a node is moved, never copied, outside its tree.
struct AnswerExpr {
    ExprForm form = ExprForm::value;
    std::uint32_t column = 1;
    std::string name;       // view, call (without the `@`), ref
    std::string key;        // the key of the member this node is the value of
    ExprList args;          // a view's or call's arguments, a list's items
    ExprMembers members;    // an object's members
    Json value;             // a value: null, boolean, number or string

    AnswerExpr() = default;
    AnswerExpr(AnswerExpr&&) noexcept = default;
    AnswerExpr& operator=(AnswerExpr&&) noexcept = default;

private:
    friend class ExprTree;
    AnswerExpr(const AnswerExpr&) = default;
};

inline const AnswerExpr* ExprList::end() const { return data_ + size_; }
inline const AnswerExpr& ExprList::front() const { return data_[0]; }
inline const AnswerExpr& ExprList::operator[](std::size_t at) const { return data_[at]; }
inline ExprMembers::Iterator& ExprMembers::Iterator::operator++() {
    ++at_;
    return *this;
}
inline ExprMember ExprMembers::Iterator::operator*() const { return ExprMember{at_->key, *at_}; }
inline ExprMember ExprMembers::operator[](std::size_t at) const { return ExprMember{nodes_[at].key, nodes_[at]}; }

struct ExprDraft;

// A whole expression: its nodes in one list, the root first and each node's children side by
// side (breadth first), so reading a statement makes one allocation however many nodes it has,
// moving it moves three pointers, and a node never moves once laid out.
class ExprTree {
public:
    ExprTree() = default;
    ExprTree(const ExprTree& other);
    ExprTree(ExprTree&& other) noexcept = default;
    ExprTree& operator=(const ExprTree& other);
    ExprTree& operator=(ExprTree&& other) noexcept = default;

    // A tree made empty (by its default or a move) reads as the value null.
    const AnswerExpr& root() const;
    operator const AnswerExpr&() const { return root(); }
    const AnswerExpr* operator->() const { return &root(); }

private:
    friend ExprTree lay_out_expr(ExprDraft& draft);
    static void set_children(AnswerExpr& node, const AnswerExpr* data, std::uint32_t size);

    std::vector<AnswerExpr> nodes_;
};

// The code points of one line and a position (an index from 0) into them.
struct LineCursor {
    std::u32string chars;
    std::size_t pos = 0;
    std::size_t items = 0;  // the expressions read from this line so far

    bool at_end() const { return pos >= chars.size(); }
    char32_t peek() const { return at_end() ? U'\0' : chars[pos]; }
    std::uint32_t column() const { return static_cast<std::uint32_t>(pos + 1); }
};

struct SyntaxError {
    std::string message;
    std::uint32_t column = 1;
    bool at_end = false;
};

using ExprResult = ValueOr<ExprTree, SyntaxError>;

inline constexpr std::uint32_t max_expr_depth = 32;

// The code points of a UTF-8 line; a byte that is not UTF-8 counts as U+FFFD.
LineCursor line_cursor(std::string_view line);
// The same into `cursor`, whose room is reused, from the line's start.
void fill_line_cursor(LineCursor& cursor, std::string_view line);

ExprResult read_expr(LineCursor& cursor, std::uint32_t depth);
ValueOr<std::string, SyntaxError> read_string_literal(LineCursor& cursor);
std::string read_name(LineCursor& cursor);
void skip_whitespace(LineCursor& cursor);
bool is_answer_name(std::string_view text);
bool is_name_start(char32_t c);
std::string chars_to_string(std::u32string_view chars);

Json expr_to_json(const AnswerExpr& expr);
Json exprs_to_json(ExprList exprs);

// ---- answer texts ----

inline constexpr std::string_view marker_prefix = "]]>vop:";

struct ProgramBlock {
    std::string text;  // the lines between the fences, each with its line feed
    std::uint64_t close_line = 0;
    bool reads = false;
    std::uint32_t qubits = 0;
    std::uint32_t bits = 0;
    // The front end's program of the text when it reads (no inputs, gates in standard form,
    // warnings kept), handed to the drawing and the jobs so the text is read once; and whether
    // that reading never looked at how controlled gates are held.
    std::shared_ptr<const qasm::Program> read;
    bool same_whole = false;
};

struct Declaration {
    std::string name;
    std::uint64_t line = 0;
    std::variant<ExprTree, ProgramBlock> body;

    const AnswerExpr* expr() const {
        const ExprTree* tree = std::get_if<ExprTree>(&body);
        return tree == nullptr ? nullptr : &tree->root();
    }
    const ProgramBlock* program() const { return std::get_if<ProgramBlock>(&body); }
};

struct AnswerDiagnostic {
    std::string message;
    std::optional<std::string> subject;
    std::string code;
    std::uint64_t line = 1;
    std::uint32_t column = 1;
};

struct OpenProgram {
    std::string name;
    std::uint64_t fence_line = 0;
    std::string text;
};

// How many statements and programs an answer declares, and how many diagnostics it lists; past
// either cap one diagnostic names the cap, so an answer of any size costs bounded work to show.
inline constexpr std::size_t max_answer_statements = 20000;
inline constexpr std::size_t max_answer_diagnostics = 1000;
// What an answer may hold at most: its bytes, the items (values, list items, members,
// arguments) of one statement, and the items of all its statements. Each item costs about a
// hundred bytes once read, so past these an answer is refused, not read into gigabytes.
inline constexpr std::size_t max_answer_bytes = 8u * 1024u * 1024u;
inline constexpr std::size_t max_statement_items = 10000;
inline constexpr std::size_t max_answer_items = 200000;

struct ParsedAnswer {
    std::string pending;
    // In line order. A declaration made again leaves an entry with an empty name behind until
    // `settle_declarations`, so declaring again costs no shift of the whole list.
    std::vector<Declaration> declarations;
    NamePlaces declared;  // name to its place in the list
    std::size_t stale = 0;                                    // emptied entries in the list
    bool statements_capped = false;
    std::vector<AnswerDiagnostic> diagnostics;
    // Diagnostics past the cap: only counted, with the line of the first.
    std::uint64_t diagnostics_left_out = 0;
    std::uint64_t first_left_out_line = 0;
    std::string body;
    std::optional<OpenProgram> open_program;
    std::optional<Json> receipt;
    std::uint64_t lines_read = 0;
    bool markers_begun = false;
    std::size_t items = 0;         // the items of the statements kept so far
    std::size_t bytes_fed = 0;
    bool bytes_capped = false;     // past `max_answer_bytes`: nothing more is read
    // The statement line being read; its room is kept for the next line unless the line was long.
    LineCursor line;
};

// One line without its line feed (and carriage return). `final` only for the last line of a
// finished text that has no line feed after it.
void read_answer_line(ParsedAnswer& parsed, std::string_view line, bool final);
// False when the answer already holds its most statements: the declaration is left out.
bool define_declaration(ParsedAnswer& parsed, Declaration&& declaration);
// Drops the entries that later declarations emptied; the readers of whole texts call it.
void settle_declarations(ParsedAnswer& parsed);
void push_answer_diagnostic(ParsedAnswer& parsed, AnswerDiagnostic diagnostic);

}  // namespace vop::answer
