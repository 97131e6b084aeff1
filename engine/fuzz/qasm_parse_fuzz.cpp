// Lexes and parses any bytes: the answer is a tree or one diagnostic, never a crash or a hang.
// A tree must stay within the nesting bound that lets every reader walk it recursively, and
// must copy deeply.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <variant>

#include "qasm/parse.hpp"

namespace {

using namespace vop::qasm;

// Far above what the nesting limit lets a tree reach, far below a stack's end.
constexpr std::size_t kTreeDepthBound = 512;

// Declared ahead because the three readers call one another through the overloads and the template
// below. The call inside depth_of_all sees only overloads declared before it, since
// argument-dependent lookup searches the namespaces of the node types and not this unnamed one.
std::size_t depth_of(const Expression& e);
std::size_t depth_of(const ClassicalType& t);
std::size_t depth_of(const Statement& s);

std::size_t deepest(std::size_t a, std::size_t b) { return a > b ? a : b; }

// An absent child counts as 0 levels, so the readers below pass optional parts straight in without
// testing them first.
std::size_t depth_of(const Owned<Expression>& e) { return e ? depth_of(*e) : 0; }
std::size_t depth_of(const Owned<ClassicalType>& t) { return t ? depth_of(*t) : 0; }

// An empty range gives 0; siblings do not add up, so items of depths 2, 5 and 3 give 5.
template <class Range>
std::size_t depth_of_all(const Range& items) {
    std::size_t d = 0;
    for (const auto& item : items) d = deepest(d, depth_of(item));
    return d;
}

// A type counts one level above its deepest part, so one with no parts has depth 1 and one whose
// only part is a leaf has depth 2. A cast expression reaches this overload through its type.
std::size_t depth_of(const ClassicalType& t) {
    return 1 + deepest(deepest(depth_of(t.designator), depth_of(t.inner)),
                       deepest(depth_of(t.element), depth_of_all(t.dimensions)));
}

// The visit picks a branch by payload type at compile time, and each branch names that payload's
// children. A payload that matches none is taken as a leaf, with 0 below and depth 1, so a payload
// type that gains children needs a branch here for them to count. A binary over two leaves has
// depth 2.
std::size_t depth_of(const Expression& e) {
    const std::size_t below = std::visit(
        [](const auto& p) -> std::size_t {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, Expression::Index>) {
                return depth_of_all(p.base_and_items);
            } else if constexpr (std::is_same_v<P, Expression::Unary>) {
                return depth_of(p.operand());
            } else if constexpr (std::is_same_v<P, Expression::Measure>) {
                return depth_of(p.operand);
            } else if constexpr (std::is_same_v<P, Expression::Binary>) {
                return deepest(depth_of(p.left()), depth_of(p.right()));
            } else if constexpr (std::is_same_v<P, Expression::Concatenation>) {
                return deepest(depth_of(p.left()), depth_of(p.right()));
            } else if constexpr (std::is_same_v<P, Expression::OperatorChain>) {
                // The chain's operands are siblings in one node, so its length does not deepen the
                // tree: a thousand leaf operands still give 1 here and 2 for the chain.
                std::size_t d = depth_of(p.first());
                for (const auto& pair : p.rest()) d = deepest(d, depth_of(pair.operand));
                return d;
            } else if constexpr (std::is_same_v<P, Expression::Call>) {
                return depth_of_all(p.arguments());
            } else if constexpr (std::is_same_v<P, Expression::Cast>) {
                return deepest(depth_of(p.type()), depth_of(p.operand()));
            } else if constexpr (std::is_same_v<P, Expression::BracedList>) {
                return depth_of_all(p.items);
            } else if constexpr (std::is_same_v<P, Expression::Range>) {
                return deepest(depth_of(p.start()), deepest(depth_of(p.step()), depth_of(p.end())));
            } else if constexpr (std::is_same_v<P, Expression::DurationOf>) {
                return depth_of_all(p.body);
            } else {
                return 0;
            }
        },
        e.payload);
    return 1 + below;
}

// Works as the expression reader does, with nested bodies counted through depth_of_all, which
// calls back here for the statements in them. A block holding a block holding a childless
// statement has depth 3.
std::size_t depth_of(const Statement& s) {
    const std::size_t below = std::visit(
        [](const auto& p) -> std::size_t {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, Statement::QubitDeclaration>) {
                return depth_of(p.size);
            } else if constexpr (std::is_same_v<P, Statement::ClassicalDeclaration>) {
                return deepest(depth_of(p.type), depth_of(p.value));
            } else if constexpr (std::is_same_v<P, Statement::Alias>) {
                return depth_of(p.value);
            } else if constexpr (std::is_same_v<P, Statement::GateDefinition> || std::is_same_v<P, Statement::Box>) {
                std::size_t d = depth_of_all(p.body);
                // Only a box has a duration; the discarded branch is not instantiated for a gate
                // definition, so that type needs no such member.
                if constexpr (std::is_same_v<P, Statement::Box>) d = deepest(d, depth_of(p.duration));
                return d;
            } else if constexpr (std::is_same_v<P, Statement::SubroutineDefinition>) {
                std::size_t d = deepest(depth_of_all(p.body), depth_of(p.return_type));
                for (const auto& parameter : p.parameters) {
                    d = deepest(d, deepest(depth_of(parameter.size), depth_of(parameter.type)));
                }
                return d;
            } else if constexpr (std::is_same_v<P, Statement::GateCall>) {
                std::size_t d = deepest(depth_of_all(p.parameters), depth_of_all(p.operands));
                d = deepest(d, depth_of(p.designator()));
                for (const auto& modifier : p.modifiers()) {
                    d = deepest(d, deepest(depth_of(modifier.count()), depth_of(modifier.exponent())));
                }
                return d;
            } else if constexpr (std::is_same_v<P, Statement::Measure>) {
                return deepest(depth_of(p.operand), depth_of(p.target));
            } else if constexpr (std::is_same_v<P, Statement::Reset>) {
                return depth_of(p.operand);
            } else if constexpr (std::is_same_v<P, Statement::Barrier>) {
                return depth_of_all(p.operands);
            } else if constexpr (std::is_same_v<P, Statement::Delay>) {
                return deepest(depth_of(p.duration), depth_of_all(p.operands));
            } else if constexpr (std::is_same_v<P, Statement::Assignment>) {
                return deepest(depth_of(p.target), depth_of(p.value));
            } else if constexpr (std::is_same_v<P, Statement::Call>) {
                return depth_of_all(p.arguments);
            } else if constexpr (std::is_same_v<P, Statement::If>) {
                // The else body is tested here because depth_of_all takes a range and cannot take
                // an absent one. Branches lie side by side in one list, so a long run of them adds
                // no depth.
                std::size_t d = p.else_body ? depth_of_all(*p.else_body) : 0;
                for (const auto& branch : p.branches) {
                    d = deepest(d, deepest(depth_of(branch.condition), depth_of_all(branch.body)));
                }
                return d;
            } else if constexpr (std::is_same_v<P, Statement::For>) {
                return deepest(deepest(depth_of(p.loop_type), depth_of(p.iterable)), depth_of_all(p.body));
            } else if constexpr (std::is_same_v<P, Statement::While>) {
                return deepest(depth_of(p.condition), depth_of_all(p.body));
            } else if constexpr (std::is_same_v<P, Statement::Switch>) {
                std::size_t d = deepest(depth_of(p.subject), p.default_body ? depth_of_all(*p.default_body) : 0);
                for (const auto& entry : p.cases) d = deepest(d, deepest(depth_of_all(entry.values), depth_of_all(entry.body)));
                return d;
            } else if constexpr (std::is_same_v<P, Statement::Return>) {
                return depth_of(p.value);
            } else if constexpr (std::is_same_v<P, Statement::Block>) {
                return depth_of_all(p.statements);
            } else {
                return 0;
            }
        },
        s.payload);
    return 1 + below;
}

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "qasm parse fuzz: %s\n", what);
    __builtin_trap();
}

// The length test comes first so that the indexing stays in range. Q006 passes, while Q06, q006
// and Q0061 do not.
bool valid_code(std::string_view code) {
    if (code.size() != 4 || code[0] != 'Q') return false;
    for (std::size_t i = 1; i < 4; ++i) {
        if (code[i] < '0' || code[i] > '9') return false;
    }
    return true;
}

}  // namespace

// Each stage runs only when the one before it succeeded; a refusal ends the run normally once its
// diagnostic has been checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto tokens = qasm_lex(text);
    if (!tokens) {
        if (!valid_code(tokens.diagnostic().code) || tokens.diagnostic().message.empty()) {
            broken("a lexer diagnostic without code or message");
        }
        return 0;
    }
    auto program = qasm_parse_program(text, tokens.value());
    if (!program) {
        const Diagnostic& d = program.diagnostic();
        // The position is tested before it is read. Unlike a lexer diagnostic, a parser one must
        // have a position, with a length above 0.
        if (!valid_code(d.code) || d.message.empty() || !d.position || d.position->length == 0) {
            broken("a parser diagnostic without code, message or position");
        }
        return 0;
    }
    for (const Statement& statement : program->statements) {
        if (depth_of(statement) > kTreeDepthBound) broken("a tree nested beyond the bound");
        // An end equal to the text's size passes: for 10 bytes of text, 10 is accepted and 11
        // traps. Start may equal end.
        if (statement.span.start > statement.span.end || statement.span.end > text.size()) {
            broken("a statement span outside the text");
        }
    }
    // The count compares the top level only; deeper nodes are exercised by the copying itself and
    // by the destruction of both trees on return.
    const ParsedProgram copy = program.value();
    if (copy.statements.size() != program->statements.size()) broken("a copy that lost statements");
    return 0;
}
