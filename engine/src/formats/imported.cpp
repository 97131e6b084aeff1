/*
 * Builds conditions on measured bits, measures them, and turns a statement tree into OpenQASM 3
 * text. The condition builders fold constants as they go, so in a tree made only by them a
 * constant can stand at the root but never below another node. Writing starts in
 * write_imported_qasm, which puts out the header and registers and then hands the statements to a
 * writer that calls itself for the bodies of a branch. Gates that need several steps are split
 * into statements beforehand, so the writer prints each gate statement as one line. Qubit and bit
 * numbers are written as given, without a check against the register sizes.
 */
#include "formats/imported.hpp"

#include <algorithm>

#include "core/double_text.hpp"

namespace vop::formats {

Cond Cond::constant(bool v) {
    Cond c;
    c.kind = Kind::Const;
    c.value = v;
    return c;
}

Cond Cond::bit_of(std::uint32_t index) {
    Cond c;
    c.kind = Kind::Bit;
    c.bit = index;
    return c;
}

Cond::Cond(const Cond& other)
    : kind(other.kind),
      value(other.value),
      bit(other.bit),
      left(other.left ? std::make_unique<Cond>(*other.left) : nullptr),
      right(other.right ? std::make_unique<Cond>(*other.right) : nullptr) {}

// The copy is complete before the old tree is released, so assigning a node from its own subtree,
// as in c = *c.left, works. The temporary selects the defaulted move assignment, so this does not
// call itself.
Cond& Cond::operator=(const Cond& other) {
    if (this != &other) *this = Cond(other);
    return *this;
}

Cond::~Cond() {
    // Right spines are taken apart in a loop, so a long run does not recurse once per node.
    while (right) {
        // The rest of the spine is detached before its node is freed, so that node's own
        // destructor finds no right child and its loop ends at once. For a && (b && (c && d)) the
        // loop frees the node holding b, then the one holding c, then d. Left children are still
        // freed by recursion.
        std::unique_ptr<Cond> next = std::move(right->right);
        right.reset();
        right = std::move(next);
    }
}

bool operator==(const Cond& a, const Cond& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Cond::Kind::Const: return a.value == b.value;
        case Cond::Kind::Bit: return a.bit == b.bit;
        // Children are followed without a null check: a Not must own its left child, and an And or
        // Or both. Order counts, so c[0] && c[1] is not equal to c[1] && c[0].
        case Cond::Kind::Not: return *a.left == *b.left;
        case Cond::Kind::And:
        case Cond::Kind::Or: return *a.left == *b.left && *a.right == *b.right;
    }
    return false;
}

namespace {

Cond node(Cond::Kind kind, Cond a, Cond b) {
    Cond c;
    c.kind = kind;
    c.left = std::make_unique<Cond>(std::move(a));
    c.right = std::make_unique<Cond>(std::move(b));
    return c;
}

}  // namespace

Cond cond_not(Cond a) {
    if (a.kind == Cond::Kind::Const) return Cond::constant(!a.value);
    // A double negation gives back the inner condition, so cond_not never puts a Not directly on a
    // Not.
    if (a.kind == Cond::Kind::Not) return std::move(*a.left);
    Cond c;
    c.kind = Cond::Kind::Not;
    c.left = std::make_unique<Cond>(std::move(a));
    return c;
}

// Only constants are folded: true && c[0] becomes c[0], while c[0] && c[0] stays a tree of three
// nodes.
Cond cond_and(Cond a, Cond b) {
    if (a.is_const(false) || b.is_const(false)) return Cond::constant(false);
    if (a.is_const(true)) return b;
    if (b.is_const(true)) return a;
    return node(Cond::Kind::And, std::move(a), std::move(b));
}

Cond cond_or(Cond a, Cond b) {
    if (a.is_const(true) || b.is_const(true)) return Cond::constant(true);
    if (a.is_const(false)) return b;
    if (b.is_const(false)) return a;
    return node(Cond::Kind::Or, std::move(a), std::move(b));
}

// Spelled out as (a && !b) || (!a && b), so each operand appears twice: the first half takes
// copies, the second takes the originals. Two plain bits give 9 nodes, and joining that result
// with a third bit gives 25, so long chains grow fast towards cond_max_terms. A constant folds
// away: a with true leaves !a.
Cond cond_xor(Cond a, Cond b) {
    Cond left = cond_and(Cond(a), cond_not(Cond(b)));
    Cond right = cond_and(cond_not(std::move(a)), std::move(b));
    return cond_or(std::move(left), std::move(right));
}

// Not children and right children are followed in the loop and only left children recurse, so a
// long right spine costs no stack. !(c[0] && c[1]) counts 4.
std::uint64_t cond_size(const Cond& c) {
    std::uint64_t total = 0;
    const Cond* at = &c;
    while (at != nullptr) {
        ++total;
        if (at->kind == Cond::Kind::Not) {
            at = at->left.get();
        } else if (at->kind == Cond::Kind::And || at->kind == Cond::Kind::Or) {
            total += cond_size(*at->left);
            at = at->right.get();
        } else {
            at = nullptr;
        }
    }
    return total;
}

namespace {

// The node c must itself be of kind op. From (a && b) && (d && e) the left And recurses for a and
// b, and the right one continues the loop for d and e. An Or under an And stays a single operand.
// The pointers refer into the tree and last only as long as it does.
void collect_operands(const Cond& c, Cond::Kind op, std::vector<const Cond*>& out) {
    // The right spine runs in a loop; left children of the same operator recurse.
    const Cond* at = &c;
    while (true) {
        const Cond& l = *at->left;
        if (l.kind == op) {
            collect_operands(l, op, out);
        } else {
            out.push_back(&l);
        }
        const Cond& r = *at->right;
        if (r.kind == op) {
            at = &r;
            continue;
        }
        out.push_back(&r);
        break;
    }
}

}  // namespace

// A constant, a bit or a Not gives an empty list, not a list holding itself.
std::vector<const Cond*> flatten_condition(const Cond& c) {
    std::vector<const Cond*> out;
    if (c.kind == Cond::Kind::And || c.kind == Cond::Kind::Or) collect_operands(c, c.kind, out);
    return out;
}

// Each Not adds one level and so does each run of one operator. c[0] && c[1] && c[2] is 1 deep;
// c[0] && (c[1] || !c[2]) is 3: the And, the Or and the Not.
std::uint64_t cond_depth(const Cond& c) {
    std::uint64_t nots = 0;
    const Cond* at = &c;
    while (at->kind == Cond::Kind::Not) {
        ++nots;
        at = at->left.get();
    }
    if (at->kind == Cond::Kind::Const || at->kind == Cond::Kind::Bit) return nots;
    std::uint64_t deepest = 0;
    for (const Cond* operand : flatten_condition(*at)) deepest = std::max(deepest, cond_depth(*operand));
    return nots + 1 + deepest;
}

// The size test comes first, so the recursive depth count runs only on trees of at most 1024
// nodes. A run of 512 bits has 1023 nodes and fits; 513 bits make 1025 and do not.
bool cond_fits(const Cond& c) { return cond_size(c) <= cond_max_terms && cond_depth(c) <= cond_max_depth; }

// Each And or Or run gets its own parentheses, so the text does not lean on operator precedence.
// Since runs are flattened, (a && b) && d and a && (b && d) give the same text.
void write_condition(const Cond& c, std::string& out) {
    switch (c.kind) {
        case Cond::Kind::Const: out += c.value ? "true" : "false"; return;
        case Cond::Kind::Bit:
            out += "c[";
            out += std::to_string(c.bit);
            out += ']';
            return;
        case Cond::Kind::Not:
            out += "!(";
            write_condition(*c.left, out);
            out += ')';
            return;
        case Cond::Kind::And:
        case Cond::Kind::Or: {
            const char* joint = c.kind == Cond::Kind::And ? " && " : " || ";
            out += '(';
            bool first = true;
            for (const Cond* operand : flatten_condition(c)) {
                if (!first) out += joint;
                first = false;
                write_condition(*operand, out);
            }
            out += ')';
            return;
        }
    }
}

std::string imported_number_text(double value) { return double_debug_text(value); }

namespace {

void indent(std::string& out, std::uint32_t depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

void write_qubit(std::string& out, std::uint32_t q) {
    out += "q[";
    out += std::to_string(q);
    out += ']';
}

// Controls are listed before targets because OpenQASM's ctrl modifier puts its control qubits
// first. An inverse s with controls 0 and 1 on target 2 becomes "ctrl(2) @ inv @ s q[0], q[1],
// q[2];".
void write_gate(std::string& out, const Statement::Gate& gate) {
    if (gate.controls.size() == 1) {
        out += "ctrl @ ";
    } else if (gate.controls.size() > 1) {
        out += "ctrl(" + std::to_string(gate.controls.size()) + ") @ ";
    }
    if (gate.inverse) out += "inv @ ";
    if (gate.power > 1) out += "pow(" + std::to_string(gate.power) + ") @ ";
    out += gate.name;
    if (!gate.params.empty()) {
        out += '(';
        for (std::size_t i = 0; i < gate.params.size(); ++i) {
            if (i > 0) out += ", ";
            out += imported_number_text(gate.params[i]);
        }
        out += ')';
    }
    bool first = true;
    for (const auto* list : {&gate.controls, &gate.targets}) {
        for (std::uint32_t q : *list) {
            out += first ? " " : ", ";
            first = false;
            write_qubit(out, q);
        }
    }
    out += ";\n";
}

}  // namespace

void write_statements(std::string& out, const std::vector<Statement>& statements, std::uint32_t depth) {
    for (const Statement& statement : statements) {
        indent(out, depth);
        if (const auto* gate = std::get_if<Statement::Gate>(&statement.payload)) {
            write_gate(out, *gate);
        } else if (const auto* m = std::get_if<Statement::Measure>(&statement.payload)) {
            out += "c[" + std::to_string(m->bit) + "] = measure q[" + std::to_string(m->qubit) + "];\n";
        } else if (const auto* r = std::get_if<Statement::Reset>(&statement.payload)) {
            out += "reset q[" + std::to_string(r->qubit) + "];\n";
        } else {
            // If is the one alternative left at this point. A new kind of statement needs its own
            // test above, or std::get throws here.
            const auto& branch = std::get<Statement::If>(statement.payload);
            out += "if (";
            write_condition(branch.condition, out);
            out += ") {\n";
            write_statements(out, branch.then_body, depth + 1);
            indent(out, depth);
            out += '}';
            if (!branch.else_body.empty()) {
                out += " else {\n";
                write_statements(out, branch.else_body, depth + 1);
                indent(out, depth);
                out += '}';
            }
            out += '\n';
        }
    }
}

// Each header line is made a comment by its own prefix. "a\r\nb" gives "// a" and "// b", an empty
// header gives nothing, and a final line break adds no empty comment.
std::string write_imported_qasm(const ImportedProgram& program, std::string_view header) {
    std::string out;
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find('\n', start);
        std::string_view line = header.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        out += "// ";
        out += line;
        out += '\n';
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    out += "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
    out += "qubit[" + std::to_string(program.qubits) + "] q;\n";
    if (program.bits > 0) out += "bit[" + std::to_string(program.bits) + "] c;\n";
    write_statements(out, program.statements, 0);
    return out;
}

namespace {

Statement gate_statement(std::string name, std::vector<double> params, std::vector<std::uint32_t> targets,
                         bool inverse = false, std::vector<std::uint32_t> controls = {}) {
    // The aggregate follows the field order of Gate, with controls before targets, which is the
    // reverse of the parameters above.
    return Statement{Statement::Gate{std::move(name), std::move(params), std::move(controls), std::move(targets),
                                     inverse, 1}};
}

}  // namespace

std::vector<Statement> gate_steps_from_name(std::string_view name, const std::vector<double>& angles,
                                            const std::vector<std::uint32_t>& qubits, bool inverse) {
    std::vector<Statement> out;
    if (name == "ccz") {
        // The gate is its own inverse and symmetric in its three qubits, so the inverse flag is
        // not needed and the last qubit can serve as target.
        out.push_back(gate_statement("z", {}, {qubits[2]}, false, {qubits[0], qubits[1]}));
        return out;
    }
    if (name == "rxx" || name == "ryy" || name == "rzz") {
        const double theta = inverse ? -angles[0] : angles[0];
        const std::uint32_t a = qubits[0];
        const std::uint32_t b = qubits[1];
        // Into the Z basis before the cx-rz-cx core and back after it: h for rxx, sdg h for ryy.
        const auto change_basis = [&](bool back) {
            if (name == "rzz") return;
            for (const std::uint32_t q : {a, b}) {
                if (name == "rxx") {
                    out.push_back(gate_statement("h", {}, {q}));
                } else {
                    out.push_back(gate_statement(back ? "h" : "sdg", {}, {q}));
                    out.push_back(gate_statement(back ? "s" : "h", {}, {q}));
                }
            }
        };
        change_basis(false);
        // The first cx puts the parity of a and b on b, rz turns by that parity, and the second cx
        // restores b. With the basis changes, rzz takes 3 statements, rxx 7 and ryy 11.
        out.push_back(gate_statement("cx", {}, {a, b}));
        out.push_back(gate_statement("rz", {theta}, {b}));
        out.push_back(gate_statement("cx", {}, {a, b}));
        change_basis(true);
        return out;
    }
    // All qubits go in as targets, even the control of a cx, and the inverse flag is later written
    // as an "inv @" modifier.
    out.push_back(gate_statement(std::string(name), angles, qubits, inverse));
    return out;
}

}  // namespace vop::formats
