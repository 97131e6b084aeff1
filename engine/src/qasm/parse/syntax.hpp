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

struct ChainParts;
struct ChainPair;
struct ExpressionPair;
struct RangeBounds;
struct UnaryParts;
struct BinaryParts;
struct CallParts;
struct CastParts;
struct DurationAmount;

// Every payload of an expression takes at most 8 bytes, so that with its kind and span a node
// takes 32: the tree of a large program is mostly expressions. A payload with more to hold
// keeps it in one box, read through the payload's accessors.
struct Expression {
    // A literal's value: below 2^63 held in the node, larger ones boxed (in the arena when
    // the parser reads them). Bit 0 of the word is set when it holds a box, bit 1 when that
    // box is in an arena.
    class IntegerLiteral {
    public:
        IntegerLiteral() : bits_(0) {}
        explicit IntegerLiteral(UInt128 value, Arena* arena = nullptr) : bits_(0) { assign(value, arena); }
        IntegerLiteral(const IntegerLiteral& other) : bits_(0) { assign(other.value(), nullptr); }
        IntegerLiteral(IntegerLiteral&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
        IntegerLiteral& operator=(const IntegerLiteral& other) {
            if (this != &other) IntegerLiteral(other).swap(*this);
            return *this;
        }
        IntegerLiteral& operator=(IntegerLiteral&& other) noexcept {
            IntegerLiteral(std::move(other)).swap(*this);
            return *this;
        }
        ~IntegerLiteral() {
            if ((bits_ & (kBoxBit | kArenaBit)) == kBoxBit) delete box();
        }
        void swap(IntegerLiteral& other) noexcept { std::swap(bits_, other.bits_); }

        UInt128 value() const { return (bits_ & kBoxBit) != 0 ? *box() : static_cast<UInt128>(bits_ >> 1); }

    private:
        static constexpr std::uint64_t kBoxBit = 1;
        static constexpr std::uint64_t kArenaBit = 2;

        UInt128Unaligned* box() const { return reinterpret_cast<UInt128Unaligned*>(bits_ & ~(kBoxBit | kArenaBit)); }
        void assign(UInt128 value, Arena* arena) {
            if (value < (UInt128{1} << 63)) {
                bits_ = static_cast<std::uint64_t>(value) << 1;
                return;
            }
            UInt128Unaligned* at = arena != nullptr
                                       ? static_cast<UInt128Unaligned*>(arena->allocate(sizeof(UInt128), 8))
                                       : new UInt128Unaligned;
            *at = value;
            bits_ = reinterpret_cast<std::uint64_t>(at) | kBoxBit | (arena != nullptr ? kArenaBit : 0);
        }

        std::uint64_t bits_;
    };
    // Literal payloads carry no member initialisers so that the variant can default to
    // the first one inside this still incomplete class; `{}` zeroes them.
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
        Owned<DurationAmount> amount;  // always present

        double value() const;
        DurationUnit unit() const;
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
        Owned<UnaryParts> parts;  // always present

        OpText op() const;  // "-", "!" or "~"
        const Expression& operand() const;
        Expression& operand();
    };
    struct Binary {
        Owned<BinaryParts> parts;  // always present

        OpText op() const;  // a level operator, or "**" / "^" for a power
        const Expression& left() const;
        Expression& left();
        const Expression& right() const;
        Expression& right();
    };
    // A run of two or more operators of one precedence level, applied left to right.
    struct OperatorChain {
        Owned<ChainParts> parts;  // always present

        const Expression& first() const;
        Expression& first();
        const List<ChainPair>& rest() const;
        List<ChainPair>& rest();
    };
    struct Call {
        Owned<CallParts> parts;  // always present

        const Identifier& name() const;  // the name's text and the span of its token
        const List<Expression>& arguments() const;
        List<Expression>& arguments();
    };
    struct Cast {
        Owned<CastParts> parts;  // always present

        const ClassicalType& type() const;
        const Expression& operand() const;
        Expression& operand();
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
        Owned<ExpressionPair> parts;  // always present

        const Expression& left() const;
        const Expression& right() const;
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

struct ChainParts {
    Expression first;
    List<ChainPair> rest;  // one or more
};

// The two sides of a Concatenation.
struct ExpressionPair {
    Expression left;
    Expression right;
};

struct UnaryParts {
    OpText op;
    Expression operand;
};

struct BinaryParts {
    OpText op;
    Expression left;
    Expression right;
};

struct CallParts {
    Identifier name;
    List<Expression> arguments;
};

struct CastParts {
    ClassicalType type;
    Expression operand;
};

struct DurationAmount {
    double value = 0;
    DurationUnit unit{};
};

// The parts of a Range.
struct RangeBounds {
    Owned<Expression> start;
    Owned<Expression> step;
    Owned<Expression> end;
};

inline double Expression::DurationLiteral::value() const { return amount->value; }
inline DurationUnit Expression::DurationLiteral::unit() const { return amount->unit; }
inline OpText Expression::Unary::op() const { return parts->op; }
inline const Expression& Expression::Unary::operand() const { return parts->operand; }
inline Expression& Expression::Unary::operand() { return parts->operand; }
inline OpText Expression::Binary::op() const { return parts->op; }
inline const Expression& Expression::Binary::left() const { return parts->left; }
inline Expression& Expression::Binary::left() { return parts->left; }
inline const Expression& Expression::Binary::right() const { return parts->right; }
inline Expression& Expression::Binary::right() { return parts->right; }
inline const Expression& Expression::OperatorChain::first() const { return parts->first; }
inline Expression& Expression::OperatorChain::first() { return parts->first; }
inline const List<ChainPair>& Expression::OperatorChain::rest() const { return parts->rest; }
inline List<ChainPair>& Expression::OperatorChain::rest() { return parts->rest; }
inline const Identifier& Expression::Call::name() const { return parts->name; }
inline const List<Expression>& Expression::Call::arguments() const { return parts->arguments; }
inline List<Expression>& Expression::Call::arguments() { return parts->arguments; }
inline const ClassicalType& Expression::Cast::type() const { return parts->type; }
inline const Expression& Expression::Cast::operand() const { return parts->operand; }
inline Expression& Expression::Cast::operand() { return parts->operand; }
inline const Expression& Expression::Concatenation::left() const { return parts->left; }
inline const Expression& Expression::Concatenation::right() const { return parts->right; }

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
static_assert(sizeof(void*) != 8 || sizeof(Expression) == 32, "an expression node takes 32 bytes");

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

// The annotations of one statement: empty, and so null, for the many statements without any.
using AnnotationList = List<StatementAnnotation>;

enum class Qualifier : std::uint8_t { None = 0, Const = 1, Input = 2, Output = 3 };

enum class GateModifierKind : std::uint8_t { Control = 0, Inverse = 1, Power = 2 };

// One modifier word of a gate call; the position is the word's alone.
struct GateModifier {
    GateModifierKind kind = GateModifierKind::Inverse;
    std::uint8_t positive = 1;  // Control: 1 for `ctrl`, 0 for `negctrl`
    // Control: the n of `ctrl(n) @`, or empty; Power: the x of `pow(x) @`, always present.
    Owned<Expression> argument;
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    std::uint32_t start = 0;
    std::uint32_t end = 0;

    const Owned<Expression>& count() const;
    const Owned<Expression>& exponent() const;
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

struct GateCallExtras;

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
        Owned<Expression> value;  // always present
    };
    struct GateDefinition {
        Identifier name;
        List<Identifier> parameters;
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
        Identifier name;
        List<Expression> parameters;
        List<Expression> operands;
        // The rare parts, in one box: empty when neither was written.
        Owned<GateCallExtras> extras;

        const List<GateModifier>& modifiers() const;
        const Owned<Expression>& designator() const;
        // The box, made in `arena` (on the heap when it is null) when there is none yet.
        GateCallExtras& extras_in(Arena* arena);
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

// A gate call's modifiers and timing designator.
struct GateCallExtras {
    List<GateModifier> modifiers;
    Owned<Expression> designator;
};

inline const Owned<Expression>& GateModifier::count() const {
    return kind == GateModifierKind::Control ? argument : syntax_detail::no_part();
}
inline const Owned<Expression>& GateModifier::exponent() const {
    return kind == GateModifierKind::Power ? argument : syntax_detail::no_part();
}
inline const List<GateModifier>& Statement::GateCall::modifiers() const {
    static const List<GateModifier> none;
    return extras ? extras->modifiers : none;
}
inline const Owned<Expression>& Statement::GateCall::designator() const {
    return extras ? extras->designator : syntax_detail::no_part();
}
inline GateCallExtras& Statement::GateCall::extras_in(Arena* arena) {
    if (!extras) extras = Owned<GateCallExtras>::make_in(arena);
    return *extras;
}

static_assert(std::variant_size_v<Statement::Payload> == 28);
// Large and rare parts are boxed so that no payload takes more than a gate call's 48 bytes.
static_assert(sizeof(void*) != 8 || sizeof(Statement) == 80, "a statement node takes 80 bytes");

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
