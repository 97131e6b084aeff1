// Programs read from QIR and jeff: a small statement tree over one qubit register q and one bit
// register c, with branches on conditions over measured bits, written out as OpenQASM 3 text
// that is fully determined by the tree and its header. Conditions are folded as they are built
// and a reader keeps only those that `cond_fits`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vop::formats {

// A condition on measured bits. Inner nodes are made only by cond_not, cond_and, cond_or and
// cond_xor; each node owns its children, and copying copies the whole tree.
struct Cond {
    enum class Kind : std::uint8_t { Const = 0, Bit = 1, Not = 2, And = 3, Or = 4 };

    Kind kind = Kind::Const;
    bool value = false;      // Const
    std::uint32_t bit = 0;   // Bit
    std::unique_ptr<Cond> left;   // Not, And, Or
    std::unique_ptr<Cond> right;  // And, Or

    static Cond constant(bool value);
    static Cond bit_of(std::uint32_t bit);

    Cond() = default;
    Cond(const Cond& other);
    Cond& operator=(const Cond& other);
    Cond(Cond&&) noexcept = default;
    Cond& operator=(Cond&&) noexcept = default;
    ~Cond();

    bool is_const(bool v) const { return kind == Kind::Const && value == v; }
};

// Structural equality: same variant, equal payloads, children in order.
bool operator==(const Cond& a, const Cond& b);

Cond cond_not(Cond a);
Cond cond_and(Cond a, Cond b);
Cond cond_or(Cond a, Cond b);
Cond cond_xor(Cond a, Cond b);
// Node count, and nesting depth with a run of one operator counted as one level.
std::uint64_t cond_size(const Cond& c);
std::uint64_t cond_depth(const Cond& c);
// At most 1024 nodes and, then, depth at most 30.
bool cond_fits(const Cond& c);
inline constexpr std::uint64_t cond_max_terms = 1024;
inline constexpr std::uint64_t cond_max_depth = 30;

// The operands of an And (or Or) node, runs of the same operator flattened, left to right.
std::vector<const Cond*> flatten_condition(const Cond& c);

struct Statement {
    struct Gate {
        std::string name;  // a gate of stdgates.inc
        std::vector<double> params;
        std::vector<std::uint32_t> controls;
        std::vector<std::uint32_t> targets;
        bool inverse = false;
        std::uint32_t power = 1;  // applied that many times when above 1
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
        std::vector<Statement> then_body;
        std::vector<Statement> else_body;
    };

    std::variant<Gate, Measure, Reset, If> payload;
};

struct ImportedProgram {
    std::vector<Statement> statements;
    std::uint32_t qubits = 0;
    std::uint32_t bits = 0;
};

// The header as "// " comment lines, the two fixed lines, the registers and the statements.
std::string write_imported_qasm(const ImportedProgram& program, std::string_view header);
void write_statements(std::string& out, const std::vector<Statement>& statements, std::uint32_t depth);
void write_condition(const Cond& c, std::string& out);
// A gate parameter: shortest digits, with ".0" for whole numbers, exponent form from 1e16 and
// below 1e-4.
std::string imported_number_text(double value);

// One gate named in QIR or jeff as statements: ccz as z under two controls; rxx, ryy and rzz
// in cx and rz with their basis changes (the angle negated for the inverse); any other name as
// itself on its qubits. Callers check the counts of angles and qubits first.
std::vector<Statement> gate_steps_from_name(std::string_view name, const std::vector<double>& angles,
                                            const std::vector<std::uint32_t>& qubits, bool inverse);

}  // namespace vop::formats
