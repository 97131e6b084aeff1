// Stand-ins for the imported-program pieces of the format plug-ins (conditions, statements,
// the OpenQASM writer of imported programs, gate steps by name) until that branch lands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vop::formats {

// A condition on measured bits, held as a tree that owns its children. The kind decides which
// fields count: value for Const, bit for Bit, left alone for Not, both children for And and Or.
// Code that walks the tree dereferences those children without a test, so a node has to be given
// them when its kind is set.
struct Cond {
    enum class Kind : std::uint8_t { Const, Bit, Not, And, Or };
    Kind kind = Kind::Const;
    bool value = false;
    std::uint32_t bit = 0;
    std::unique_ptr<Cond> left, right;

    Cond() = default;
    // The children are unique pointers, so a copy has to clone the whole tree below it.
    Cond(const Cond& o) : kind(o.kind), value(o.value), bit(o.bit) {
        if (o.left) left = std::make_unique<Cond>(*o.left);
        if (o.right) right = std::make_unique<Cond>(*o.right);
    }
    Cond(Cond&&) = default;
    // The argument is taken by value, so it is a separate tree before any field changes. Assigning
    // a node from its own child therefore works, though the old children are destroyed on the way.
    Cond& operator=(Cond o) {
        kind = o.kind;
        value = o.value;
        bit = o.bit;
        left = std::move(o.left);
        right = std::move(o.right);
        return *this;
    }
    static Cond constant(bool v) {
        Cond c;
        c.value = v;
        return c;
    }
    static Cond measured(std::uint32_t b) {
        Cond c;
        c.kind = Kind::Bit;
        c.bit = b;
        return c;
    }
    // Equality compares shape, not meaning: `a and b` differs from `b and a`. Fields that the kind
    // does not use are ignored.
    friend bool operator==(const Cond& a, const Cond& b) {
        if (a.kind != b.kind) return false;
        if (a.kind == Kind::Const) return a.value == b.value;
        if (a.kind == Kind::Bit) return a.bit == b.bit;
        if (a.kind == Kind::Not) return *a.left == *b.left;
        return *a.left == *b.left && *a.right == *b.right;
    }
};

inline Cond make_node(Cond::Kind kind, Cond a, Cond b) {
    Cond c;
    c.kind = kind;
    c.left = std::make_unique<Cond>(std::move(a));
    c.right = std::make_unique<Cond>(std::move(b));
    return c;
}
inline Cond cond_not(Cond a) {
    if (a.kind == Cond::Kind::Const) return Cond::constant(!a.value);
    // Two negations cancel by handing out the inner condition, so this function does not stack one
    // Not on another.
    if (a.kind == Cond::Kind::Not) return std::move(*a.left);
    Cond c;
    c.kind = Cond::Kind::Not;
    c.left = std::make_unique<Cond>(std::move(a));
    return c;
}
inline bool is_const(const Cond& c, bool v) { return c.kind == Cond::Kind::Const && c.value == v; }
// Constants are folded away before a node is made, so an And built here has no constant child.
// cond_or keeps the same rule with true and false exchanged.
inline Cond cond_and(Cond a, Cond b) {
    if (is_const(a, false) || is_const(b, false)) return Cond::constant(false);
    if (is_const(a, true)) return b;
    if (is_const(b, true)) return a;
    return make_node(Cond::Kind::And, std::move(a), std::move(b));
}
inline Cond cond_or(Cond a, Cond b) {
    if (is_const(a, true) || is_const(b, true)) return Cond::constant(true);
    if (is_const(a, false)) return b;
    if (is_const(b, false)) return a;
    return make_node(Cond::Kind::Or, std::move(a), std::move(b));
}
inline Cond cond_xor(Cond a, Cond b) {
    // This line copies a and b because the next one needs them again. Two plain bits give 9 nodes:
    // an Or over two Ands of 4 nodes each. As both operands are written twice, chained calls
    // roughly double the tree each time.
    Cond left = cond_and(a, cond_not(b));
    Cond right = cond_and(cond_not(std::move(a)), std::move(b));
    return cond_or(std::move(left), std::move(right));
}
inline std::uint64_t cond_size(const Cond& c) {
    if (c.kind == Cond::Kind::Const || c.kind == Cond::Kind::Bit) return 1;
    if (c.kind == Cond::Kind::Not) return 1 + cond_size(*c.left);
    return 1 + cond_size(*c.left) + cond_size(*c.right);
}
inline bool cond_fits(const Cond& c) { return cond_size(c) <= 1024; }

// One step of a program. The alternatives are held by value, and an If owns its two bodies as
// vectors of further statements, which is what lets branches nest.
struct Statement {
    struct Gate {
        // A view, not a copy: the characters it points to must outlive the statement.
        std::string_view name;
        std::vector<double> params;
        std::vector<std::uint32_t> controls;
        std::vector<std::uint32_t> targets;
        bool inverse = false;
        std::uint32_t power = 1;
    };
    struct Measure {
        std::uint32_t qubit = 0;
        std::uint32_t bit = 0;
    };
    struct Reset {
        std::uint32_t qubit = 0;
    };
    struct If {
        Cond condition;
        std::vector<Statement> then_statements;
        std::vector<Statement> else_statements;
    };
    std::variant<Gate, Measure, Reset, If> kind;
};

struct ImportedProgram {
    std::vector<Statement> statements;
    std::uint32_t qubits = 0;
    std::uint32_t bits = 0;
};

inline std::vector<Statement> gate_steps_from_name(std::string_view name, const std::vector<double>& angles,
                                                   const std::vector<std::uint32_t>& qubits, bool inverse) {
    std::vector<Statement> out;
    // The gate becomes a single statement with all its qubits as targets, no controls and a power
    // of 1.
    out.push_back(Statement{Statement::Gate{name, angles, {}, qubits, inverse, 1}});
    return out;
}

inline std::string write_imported_qasm(const ImportedProgram& program, std::string_view header) {
    return std::string("// ") + std::string(header) + "\nqubit[" + std::to_string(program.qubits) + "] q;\n";
}

}  // namespace vop::formats
