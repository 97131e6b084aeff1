// The syntax tree of an OpenQASM program (versions 2 and 3 read into the same nodes): what
// was written and nothing more. Names stay text, widths and sizes stay expressions, numbers
// are the lexer's values and operators their spelling. Only the parsers make nodes; every
// node owns its children (no sharing, no parent links), copies deeply and is walked by kind.
// The parser places a program's nodes in one arena (qasm/parse/arena.hpp) that the program's
// StatementList owns; copies of nodes are always deep and on the heap.
// The parsers bound the nesting at 64 levels, so a recursive walk has a fixed bound.
//
// Kinds are the index of each node's payload variant, in the fixed order readers rely on:
// `kind()` gives it as an enum, `std::get<Expression::Binary>(e.payload)` the payload.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qasm/lex.hpp"
#include "qasm/parse/arena.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "qasm/parse/owned.hpp"

namespace vop::qasm {

struct Expression;
struct Statement;

// Where a node stands in the program text, copied from its tokens: line and column (from
// 1, the column in characters) and byte start of its first token, byte end of its last.
// 32 bits hold every position: the lexer refuses texts of 4 GiB or more.
struct Span {
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    std::uint32_t start = 0;
    std::uint32_t end = 0;

    friend bool operator==(const Span&, const Span&) = default;
};

// The span of one token.
inline Span token_span(const Token& token) { return Span{token.line, token.column, token.start, token.end}; }

// An operator's spelling: a view of static text (never of a token), held in one pointer, which
// keeps operator nodes small. Reads as a std::string_view.
class OpText {
public:
    OpText() = default;
    // `text` is a literal or other text that lives as long as the program.
    constexpr OpText(const char* text) : text_(text) {}

    std::string_view view() const { return std::string_view(text_); }
    operator std::string_view() const { return view(); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return text_[0] == '\0'; }
    const char* data() const { return text_; }
    char operator[](std::size_t i) const { return text_[i]; }

    friend bool operator==(OpText a, OpText b) { return a.view() == b.view(); }
    friend bool operator==(OpText a, std::string_view b) { return a.view() == b; }
    friend bool operator==(OpText a, const char* b) { return a.view() == std::string_view(b); }
    friend std::string operator+(std::string left, OpText right) { return left.append(right.view()); }
    friend std::string operator+(OpText left, std::string_view right) {
        return std::string(left.view()).append(right);
    }

private:
    const char* text_ = "";
};

// A name as written: the Identifier token's text and span.
struct Identifier {
    Text text;
    Span span;
};

// ---------------------------------------------------------------------------------------
// Classical types as written; widths and sizes are unevaluated expressions. No span.

enum class ClassicalTypeKind : std::uint8_t {
    Bit = 0,
    Int = 1,
    Uint = 2,
    Float = 3,
    Angle = 4,
    Bool = 5,
    Duration = 6,
    Stretch = 7,
    Complex = 8,
    Array = 9,
};

struct ClassicalType {
    ClassicalTypeKind kind = ClassicalTypeKind::Bit;
    // Bit, Int, Uint, Float, Angle: the expression between the brackets; empty when no
    // brackets were written.
    Owned<Expression> designator;
    // Complex: the type between its brackets (any type; the elaborator wants a float), or empty.
    Owned<ClassicalType> inner;
    // Array: the element type, always present.
    Owned<ClassicalType> element;
    // Array: the sizes after the element type, in order, at most 7.
    List<Expression> dimensions;
};

// ---------------------------------------------------------------------------------------
// Expressions.

enum class ExpressionKind : std::uint8_t {
    IntegerLiteral = 0,
    FloatLiteral = 1,
    ImaginaryLiteral = 2,
    BooleanLiteral = 3,
    DurationLiteral = 4,
    StringLiteral = 5,
    Name = 6,
    Index = 7,
    Unary = 8,
    Binary = 9,
    OperatorChain = 10,
    Call = 11,
    Cast = 12,
    Measure = 13,
    BracedList = 14,
    Range = 15,
    DurationOf = 16,
    Concatenation = 17,
};

struct ChainPair;
struct ExpressionPair;
struct RangeBounds;

// Every payload of an expression takes at most 16 bytes, so that with its kind and span a
// node takes 40: the tree of a large program is mostly expressions.
struct Expression {
    // Literal payloads carry no member initialisers so that the variant can default to
    // the first one inside this still incomplete class; `{}` zeroes them.
    struct IntegerLiteral {
        // Held at 8-byte alignment: 16-byte alignment would pad every node of the tree.
        UInt128Unaligned value;
    };
    struct FloatLiteral {
        double value;
    };
    struct ImaginaryLiteral {
        double value;  // the coefficient of i
    };
    struct BooleanLiteral {
        std::uint8_t value;  // 1 for `true`
    };
    struct DurationLiteral {
        double value;
        DurationUnit unit;
    };
    struct StringLiteral {
        Text text;
    };
    struct Name {
        Text text;
    };
    // One bracket group: `base[i, j]`. The base is held as the first element of one list
    // with the items, which saves an allocation per indexed operand; read it through
    // `base()` and `items()`.
    struct Index {
        List<Expression> base_and_items;

        const Expression& base() const { return base_and_items.front(); }
        Expression& base() { return base_and_items.front(); }
        std::span<const Expression> items() const {
            return std::span<const Expression>(base_and_items.data(), base_and_items.size()).subspan(1);
        }
        std::span<Expression> items() {
            return std::span<Expression>(base_and_items.data(), base_and_items.size()).subspan(1);
        }
    };
    // Operators are their spelling.
    struct Unary {
        OpText op;  // "-", "!" or "~"
        Owned<Expression> operand;
    };
    // Both operands in one box, always present.
    struct Binary {
        OpText op;  // a level operator, or "**" / "^" for a power
        Owned<ExpressionPair> operands;

        const Expression& left() const;
        Expression& left();
        const Expression& right() const;
        Expression& right();
    };
    // A run of two or more operators of one precedence level, applied left to right.
    struct OperatorChain {
        Owned<Expression> first;
        BoxedList<ChainPair> rest;
    };
    struct Call {
        Owned<Identifier> name;  // the name's text and the span of its token
        BoxedList<Expression> arguments;
    };
    struct Cast {
        Owned<ClassicalType> type;
        Owned<Expression> operand;
    };
    struct Measure {
        Owned<Expression> operand;  // a Name, possibly under Index nodes
    };
    struct BracedList {
        List<Expression> items;
    };
    // Only as an index item or a `for` iterable; each part may be absent. The parts are in
    // one box, which an empty `:` leaves out.
    struct Range {
        Owned<RangeBounds> bounds;

        const Owned<Expression>& start() const;
        const Owned<Expression>& step() const;
        const Owned<Expression>& end() const;
    };
    struct DurationOf {
        List<Statement> body;
    };
    // `a ++ b` of an alias statement, left-nested.
    struct Concatenation {
        Owned<Expression> left;
        Owned<Expression> right;
    };

    // In the order of ExpressionKind.
    using Payload = std::variant<IntegerLiteral, FloatLiteral, ImaginaryLiteral, BooleanLiteral,
                                 DurationLiteral, StringLiteral, Name, Index, Unary, Binary,
                                 OperatorChain, Call, Cast, Measure, BracedList, Range, DurationOf,
                                 Concatenation>;

    Payload payload;
    Span span;

    // Defined after Statement, once every type the payload holds is complete.
    Expression();
    Expression(Payload payload_, Span span_);
    // The payload made in place, sparing the move through the variant's tables.
    template <class P, class... Args>
    Expression(std::in_place_type_t<P> kind, Span span_, Args&&... args)
        : payload(kind, std::forward<Args>(args)...), span(span_) {}
    Expression(const Expression& other);
    Expression(Expression&&) noexcept;
    Expression& operator=(const Expression& other);
    Expression& operator=(Expression&&) noexcept;
    ~Expression();

    ExpressionKind kind() const { return static_cast<ExpressionKind>(payload.index()); }
};

// One (operator, operand) pair of an OperatorChain.
struct ChainPair {
    OpText op;
    Expression operand;
};

// The two operands of a Binary.
struct ExpressionPair {
    Expression left;
    Expression right;
};

// The parts of a Range.
struct RangeBounds {
    Owned<Expression> start;
    Owned<Expression> step;
    Owned<Expression> end;
};

inline const Expression& Expression::Binary::left() const { return operands->left; }
inline Expression& Expression::Binary::left() { return operands->left; }
inline const Expression& Expression::Binary::right() const { return operands->right; }
inline Expression& Expression::Binary::right() { return operands->right; }

namespace syntax_detail {
inline const Owned<Expression>& no_part() {
    static const Owned<Expression> none;
    return none;
}
}  // namespace syntax_detail

inline const Owned<Expression>& Expression::Range::start() const {
    return bounds ? bounds->start : syntax_detail::no_part();
}
inline const Owned<Expression>& Expression::Range::step() const {
    return bounds ? bounds->step : syntax_detail::no_part();
}
inline const Owned<Expression>& Expression::Range::end() const {
    return bounds ? bounds->end : syntax_detail::no_part();
}

static_assert(std::variant_size_v<Expression::Payload> == 18);
static_assert(sizeof(void*) != 8 || sizeof(Expression) == 40, "an expression node takes 40 bytes");

// ---------------------------------------------------------------------------------------
// Statements and the records they hold.

enum class StatementKind : std::uint8_t {
    Header = 0,
    Include = 1,
    Calibration = 2,
    Pragma = 3,
    QubitDeclaration = 4,
    ClassicalDeclaration = 5,
    Alias = 6,
    GateDefinition = 7,
    OpaqueDefinition = 8,
    SubroutineDefinition = 9,
    ExternDeclaration = 10,
    GateCall = 11,
    Measure = 12,
    Reset = 13,
    Barrier = 14,
    Delay = 15,
    Box = 16,
    Assignment = 17,
    Call = 18,
    If = 19,
    For = 20,
    While = 21,
    Switch = 22,
    Break = 23,
    Continue = 24,
    Return = 25,
    End = 26,
    Block = 27,
};

// One annotation line before a statement, as its Annotation token holds it.
struct StatementAnnotation {
    Text name;
    Text text;
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// The annotations of one statement: null for the many statements without any.
using AnnotationList = BoxedList<StatementAnnotation>;

enum class Qualifier : std::uint8_t { None = 0, Const = 1, Input = 2, Output = 3 };

enum class GateModifierKind : std::uint8_t { Control = 0, Inverse = 1, Power = 2 };

// One modifier word of a gate call; the position is the word's alone.
struct GateModifier {
    GateModifierKind kind = GateModifierKind::Inverse;
    Owned<Expression> count;     // Control: the n of `ctrl(n) @`, or empty
    std::uint8_t positive = 1;   // Control: 1 for `ctrl`, 0 for `negctrl`
    Owned<Expression> exponent;  // Power: the x of `pow(x) @`, always present
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

enum class SubroutineParameterKind : std::uint8_t { Qubit = 0, Classical = 1, ArrayReference = 2 };

// One parameter of a `def`.
struct SubroutineParameter {
    SubroutineParameterKind kind = SubroutineParameterKind::Qubit;
    Owned<Expression> size;       // Qubit: the register size, or empty
    ClassicalType type;           // Classical, ArrayReference
    std::uint8_t is_mutable = 0;  // ArrayReference: 1 for `mutable`, 0 for `readonly`
    Identifier name;
};

struct IfBranch {
    Expression condition;  // without the parentheses
    List<Statement> body;
};

struct SwitchCase {
    List<Expression> values;  // one or more
    List<Statement> body;
    std::uint32_t line = 1;  // the `case` word's position
    std::uint32_t column = 1;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

struct Statement {
    // A required child expression is held by value, an optional one as an Owned that may
    // be empty. "Body" is a list of statements.
    struct Header {
        Text text;  // the version as written, e.g. "3.0"
    };
    struct Include {
        Text file;
    };
    struct Calibration {
        CalBlockKind kind = CalBlockKind::defcal;
        Text text;  // the block's whole source text
    };
    struct Pragma {
        Text text;
    };
    // `qubit[n] q;`, `qreg q[n];`
    struct QubitDeclaration {
        Identifier name;
        Owned<Expression> size;
    };
    // Also `creg c[n];` (type `bit[n]`, `bit[1]` without a size).
    struct ClassicalDeclaration {
        Qualifier qualifier = Qualifier::None;
        Owned<ClassicalType> type;  // always present
        Identifier name;
        Owned<Expression> value;
    };
    struct Alias {
        Identifier name;
        Expression value;
    };
    struct GateDefinition {
        Identifier name;
        BoxedList<Identifier> parameters;
        List<Identifier> qubits;
        List<Statement> body;
    };
    struct OpaqueDefinition {
        Identifier name;
        List<Identifier> parameters;
        List<Identifier> qubits;
    };
    struct SubroutineDefinition {
        Identifier name;
        List<SubroutineParameter> parameters;
        Owned<ClassicalType> return_type;
        List<Statement> body;
    };
    // The parameter list and result type are read past and not kept.
    struct ExternDeclaration {
        Identifier name;
    };
    struct GateCall {
        BoxedList<GateModifier> modifiers;
        Identifier name;
        BoxedList<Expression> parameters;
        Owned<Expression> designator;
        List<Expression> operands;
    };
    struct Measure {
        Expression operand;
        Owned<Expression> target;
    };
    struct Reset {
        Expression operand;
    };
    struct Barrier {
        List<Expression> operands;
    };
    struct Delay {
        Expression duration;
        List<Expression> operands;
    };
    struct Box {
        Owned<Expression> duration;
        List<Statement> body;
    };
    struct Assignment {
        Expression target;
        Text op;  // "=" or a compound operator such as "+=" or "<<="
        Owned<Expression> value;  // always present
    };
    // A subroutine call standing as a statement; the name's span runs to the `;`.
    struct Call {
        Identifier name;
        List<Expression> arguments;
    };
    struct If {
        List<IfBranch> branches;
        std::optional<List<Statement>> else_body;
    };
    struct For {
        Owned<ClassicalType> loop_type;
        Identifier variable;
        Owned<Expression> iterable;  // always present
        List<Statement> body;
    };
    struct While {
        Expression condition;
        List<Statement> body;
    };
    struct Switch {
        Expression subject;
        List<SwitchCase> cases;
        Owned<List<Statement>> default_body;  // empty when no `default` was written
    };
    struct Break {};
    struct Continue {};
    struct Return {
        Owned<Expression> value;
    };
    struct End {};
    struct Block {
        List<Statement> statements;
    };

    // In the order of StatementKind.
    using Payload = std::variant<Header, Include, Calibration, Pragma, QubitDeclaration,
                                 ClassicalDeclaration, Alias, GateDefinition, OpaqueDefinition,
                                 SubroutineDefinition, ExternDeclaration, GateCall, Measure, Reset,
                                 Barrier, Delay, Box, Assignment, Call, If, For, While, Switch, Break,
                                 Continue, Return, End, Block>;

    Payload payload;
    // From the first token after the annotations to the last token the statement read.
    Span span;
    AnnotationList annotations;

    Statement() = default;
    Statement(Payload payload_, Span span_) : payload(std::move(payload_)), span(span_) {}
    Statement(const Statement& other);
    Statement(Statement&&) noexcept = default;
    Statement& operator=(const Statement& other);
    Statement& operator=(Statement&&) noexcept = default;
    ~Statement() = default;

    StatementKind kind() const { return static_cast<StatementKind>(payload.index()); }
};

static_assert(std::variant_size_v<Statement::Payload> == 28);
// Large and rare parts are boxed so that no payload takes more than a gate call's 72 bytes.
static_assert(sizeof(void*) != 8 || sizeof(Statement) == 104, "a statement node takes 104 bytes");

inline Expression::Expression() = default;
inline Expression::Expression(Payload payload_, Span span_) : payload(std::move(payload_)), span(span_) {}
inline Expression::Expression(Expression&&) noexcept = default;
inline Expression& Expression::operator=(Expression&&) noexcept = default;
inline Expression::~Expression() = default;

// The top-level statements of a program, read like a vector. The parser builds them in the
// list's own arena. Reading gives const statements only, so nothing can move a node out of
// the arena; `edit()` (and the other changing calls) first turns the list into a plain deep
// copy on the heap and drops the arena, invalidating what pointed into it, as a vector's
// growth does. Moving the list moves the arena with it; copying it copies deeply onto the heap.
class StatementList {
public:
    using value_type = Statement;

    StatementList() = default;
    StatementList(List<Statement> statements) : list_(std::move(statements)) {}
    StatementList(std::vector<Statement>&& statements) : list_(std::move(statements)) {}
    StatementList(const StatementList& other) : list_(other.list_) {}
    StatementList(StatementList&&) noexcept = default;
    // An arena list holds nothing but arena nodes (the parser builds nothing else there), so
    // the arena goes without a walk over the tree.
    ~StatementList() {
        if (arena_) list_.abandon();
    }
    StatementList& operator=(const StatementList& other) {
        if (this != &other) StatementList(other).swap(*this);
        return *this;
    }
    StatementList& operator=(StatementList&& other) noexcept {
        StatementList(std::move(other)).swap(*this);
        return *this;
    }

    void swap(StatementList& other) noexcept {
        arena_.swap(other.arena_);
        list_.swap(other.list_);
    }

    std::size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    const Statement* data() const { return list_.data(); }
    const Statement* begin() const { return list_.begin(); }
    const Statement* end() const { return list_.end(); }
    const Statement& operator[](std::size_t i) const { return list_[i]; }
    const Statement& front() const { return list_.front(); }
    const Statement& back() const { return list_.back(); }
    const Statement& at(std::size_t i) const { return list_.at(i); }

    // Changing access: the heap copy first, when the statements are in the arena.
    List<Statement>& edit() {
        detach();
        return list_;
    }
    void push_back(Statement statement) { edit().push_back(std::move(statement)); }
    void clear() { edit().clear(); }

    // Whether the statements are in an arena of their own (false once edited or copied).
    bool in_arena() const { return static_cast<bool>(arena_); }

private:
    friend struct StatementListBuilder;

    void detach() {
        if (!arena_) return;
        List<Statement> copy(list_);
        list_.abandon();
        list_ = std::move(copy);
        arena_ = nullptr;
    }

    // Declared first, so that the statements go before their arena.
    std::unique_ptr<Arena> arena_;
    List<Statement> list_;
};

// What the parser entry gives: the top-level statements in source order and the version
// the `OPENQASM` header declares.
struct ParsedProgram {
    StatementList statements;
    QasmVersion version = QasmVersion::Unstated;
};

}  // namespace vop::qasm
