/*
 * Finds wasteful patterns in a program and, where the source text allows it, proposes line edits
 * that remove them. One walk over the gates finds ops that do nothing and neighbouring pairs that
 * cancel or merge; the size estimate for a job reuses that walk. Each finding becomes a message,
 * with a fix only when the gates involved stand alone on their source lines. Qubits that are idle
 * or never measured come last, judged over the whole program and without a fix.
 */
#include "equiv/critique/smells.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/unicode_props.hpp"

namespace vop::equiv {

using qasm::GateKind;
using qasm::Op;

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double four_pi = 12.566370614359172;
// Stands for a qubit with no earlier gate to pair with; no op index can equal it.
constexpr std::uint64_t no_gate = std::numeric_limits<std::uint64_t>::max();

// The remainder is moved into the range from 0 to period and tested at both ends, so an angle just
// below a multiple counts too: -1e-13 becomes period - 1e-13 and passes. A NaN angle fails both
// comparisons and gives false.
bool near_multiple(double angle, double period) {
    double r = std::fmod(angle, period);
    if (r < 0) r += period;
    return r < 1e-12 || period - r < 1e-12;
}

bool same_set(const Op& a, const Op& b) {
    std::vector<std::uint32_t> x = a.qubits, y = b.qubits;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

std::string_view name_of(const Op& op) { return qasm::gate_kind_qasm_name(op.kind); }

// A pair or a single op the walk found.
struct Finding {
    // One of "does_nothing", "cancels" or "merges"; find_smells branches on these exact strings.
    // For "does_nothing", first and second are the same op.
    std::string kind;
    std::uint64_t first = 0;
    std::uint64_t second = 0;  // the later op, for a pair
};

// The walk shared by the smells and the estimate: gate findings in walk order.
std::vector<Finding> walk_findings(const qasm::Program& program) {
    std::vector<Finding> out;
    // The index of the latest gate on each qubit since the last step that was not a gate.
    std::vector<std::uint64_t> last(program.num_qubits, no_gate);
    // Marks ops already used in a finding, so that no op is claimed by two pairs. Of three X gates
    // in a row the first two cancel and the third finds its predecessor taken; a fourth would pair
    // with the third.
    std::vector<char> flagged(program.ops.size(), 0);
    auto visit = [&](std::uint64_t i) {
        if (i >= program.ops.size()) return;
        const Op& op = program.ops[i];
        if (does_nothing(op)) {
            flagged[i] = 1;
            out.push_back({"does_nothing", i, i});
        }
        // Looks for one op p that is the latest gate on every qubit of this op. A qubit without an
        // earlier gate, or with a different one, means something else lies between, and there is
        // no pair.
        std::uint64_t p = no_gate;
        bool pair = !op.qubits.empty();
        for (std::uint32_t q : op.qubits) {
            const std::uint64_t before = q < last.size() ? last[q] : no_gate;
            if (before == no_gate || (p != no_gate && before != p)) {
                pair = false;
                break;
            }
            p = before;
        }
        // The equal operand count rules out a predecessor that also acts on further qubits.
        // Together with the loop above it means that both ops act on the same qubits, which
        // cancels_with and merges_with rely on.
        if (pair && program.ops[p].qubits.size() == op.qubits.size() && !flagged[p] && !flagged[i]) {
            if (cancels_with(program.ops[p], op)) {
                flagged[p] = flagged[i] = 1;
                out.push_back({"cancels", p, i});
            } else if (merges_with(program.ops[p], op)) {
                flagged[p] = flagged[i] = 1;
                out.push_back({"merges", p, i});
            }
        }
        // Done for flagged ops too, so a gate that does nothing still separates its neighbours: X,
        // Id, X reports the Id but no cancelling pair.
        for (std::uint32_t q : op.qubits) {
            if (q < last.size()) last[q] = i;
        }
    };
    if (program.steps) {
        for (const qasm::Step& step : *program.steps) {
            if (const auto* gate = std::get_if<qasm::Step::Gate>(&step.payload)) {
                visit(gate->op);
            } else {
                // A step that is not a gate clears the history of all qubits, so no pair is formed
                // across it.
                std::fill(last.begin(), last.end(), no_gate);
            }
        }
    } else {
        for (std::uint64_t i = 0; i < program.ops.size(); ++i) visit(i);
    }
    return out;
}

// Gives 0 for an op without a recorded line; source lines count from 1, so 0 never names a real
// one.
std::uint64_t line_of(const std::vector<std::uint64_t>& op_lines, std::uint64_t op) {
    return op < op_lines.size() ? op_lines[op] : 0;
}

bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool does_nothing(const Op& op) {
    // A missing angle becomes NaN, which near_multiple rejects, so a rotation without parameters
    // is not reported.
    const double angle = op.params.empty() ? std::nan("") : op.params[0];
    switch (op.kind) {
        case GateKind::Id: return true;
        case GateKind::Rx: case GateKind::Ry: case GateKind::Rz: case GateKind::P: case GateKind::Cp:
        case GateKind::Rxx: case GateKind::Ryy: case GateKind::Rzz:
            return near_multiple(angle, two_pi);
        // These need the double period: at 2 pi the rotation is minus the identity, and under a
        // control that sign is a relative phase and not a global one.
        case GateKind::Crx: case GateKind::Cry: case GateKind::Crz: return near_multiple(angle, four_pi);
        case GateKind::U:
            // With the first angle a multiple of 2 pi only the sum of the other two matters, so
            // U(0, 0.5, -0.5) does nothing.
            return op.params.size() >= 3 && near_multiple(op.params[0], two_pi) &&
                   near_multiple(op.params[1] + op.params[2], two_pi);
        default: return false;
    }
}

// Tells whether i undoes p. Both must act on the same set of qubits with nothing in between, as
// walk_findings ensures; only the roles of the qubits are checked here.
bool cancels_with(const Op& p, const Op& i) {
    switch (p.kind) {
        case GateKind::X: case GateKind::Y: case GateKind::Z: case GateKind::H: return i.kind == p.kind;
        case GateKind::S: return i.kind == GateKind::Sdg;
        case GateKind::Sdg: return i.kind == GateKind::S;
        case GateKind::T: return i.kind == GateKind::Tdg;
        case GateKind::Tdg: return i.kind == GateKind::T;
        case GateKind::Sx: return i.kind == GateKind::Sxdg;
        case GateKind::Sxdg: return i.kind == GateKind::Sx;
        // Control and target are not interchangeable, so the operand order has to match: Cx on 0,
        // 1 followed by Cx on 1, 0 does not cancel.
        case GateKind::Cx: case GateKind::Cy: case GateKind::Ch: return i.kind == p.kind && i.qubits == p.qubits;
        // These gates are symmetric in their qubits, so the operand order is left out.
        case GateKind::Cz: case GateKind::Swap: case GateKind::Ccz: return i.kind == p.kind;
        case GateKind::Ccx:
            // The two controls may trade places, so only the target is compared.
            return i.kind == GateKind::Ccx && i.qubits.size() == 3 && p.qubits.size() == 3 && i.qubits[2] == p.qubits[2];
        case GateKind::Cswap:
            // The swapped pair may come in either order, so only the control is compared.
            return i.kind == GateKind::Cswap && i.qubits.size() == 3 && p.qubits.size() == 3 && i.qubits[0] == p.qubits[0];
        default: return false;
    }
}

// Tells whether two gates of one kind can become one with the angles added. As in cancels_with,
// the caller has already made sure that they are neighbours on the same qubits.
bool merges_with(const Op& p, const Op& i) {
    if (p.kind != i.kind || p.params.empty() || i.params.empty()) return false;
    switch (p.kind) {
        case GateKind::Rx: case GateKind::Ry: case GateKind::Rz: case GateKind::P: return true;
        case GateKind::Cp: case GateKind::Crx: case GateKind::Cry: case GateKind::Crz: return p.qubits == i.qubits;
        case GateKind::Rxx: case GateKind::Ryy: case GateKind::Rzz: return same_set(p, i);
        default: return false;
    }
}

std::string qubit_list_text(const std::vector<std::uint32_t>& qubits) {
    std::string out = qubits.size() == 1 ? "qubit " : "qubits ";
    for (std::size_t k = 0; k < qubits.size(); ++k) out += (k ? ", " : "") + std::to_string(qubits[k]);
    return out;
}

// Splits the source line of an op into indent, name, parameters, operands and comment, or returns
// nothing when the line cannot be edited on its own. For "rx(0.5) q[0]; // a" the name is rx, the
// parameters 0.5, the operands q[0] and the comment "// a".
std::optional<GateLine> read_gate_line(std::uint64_t op, const std::vector<std::uint64_t>& op_lines,
                                       const std::vector<std::uint64_t>& line_counts,
                                       const std::vector<std::string_view>& text_lines) {
    const std::uint64_t line = line_of(op_lines, op);
    // A count other than 1 means the line yielded several ops, and an edit made for one of them
    // would change the others as well.
    if (line == 0 || line > text_lines.size() || line >= line_counts.size() || line_counts[line] != 1) {
        return std::nullopt;
    }
    const std::string_view whole = text_lines[line - 1];
    const std::size_t slashes = whole.find("//");
    const std::string_view code = slashes == std::string_view::npos ? whole : whole.substr(0, slashes);
    GateLine out;
    out.comment = slashes == std::string_view::npos ? std::string() : std::string(whole.substr(slashes));
    out.indent = std::string(code.substr(0, leading_white_space(code)));
    const std::string_view trimmed = trim_white_space(code);
    // Exactly one semicolon, at the end, rules out lines with a second statement and statements
    // that run over several lines.
    if (std::count(trimmed.begin(), trimmed.end(), ';') != 1 || !trimmed.ends_with(';')) return std::nullopt;
    const std::string_view body = trim_end(trimmed.substr(0, trimmed.size() - 1));
    std::size_t name_end = 0;
    while (name_end < body.size() && name_char(body[name_end])) ++name_end;
    if (name_end == 0 || (body[0] >= '0' && body[0] <= '9')) return std::nullopt;
    out.name = std::string(body.substr(0, name_end));
    const std::string_view rest = trim_start(body.substr(name_end));
    if (rest.empty()) return std::nullopt;
    if (rest.front() == '(') {
        const std::size_t close = closing_parenthesis(rest);
        if (close == std::string_view::npos) return std::nullopt;
        out.params = std::string(trim_white_space(rest.substr(1, close - 1)));
        const std::string_view operands = trim_start(rest.substr(close + 1));
        if (operands.empty()) return std::nullopt;
        out.operands = std::string(operands);
    } else {
        // Without parentheses params stays unset, which later keeps the line from being merged.
        out.operands = std::string(rest);
    }
    return out;
}

std::vector<Smell> find_smells(std::string_view text, const qasm::Program& program,
                               const std::vector<std::uint64_t>& op_lines) {
    std::vector<Smell> out;
    const std::vector<std::string_view> lines = split_lines(text);
    std::uint64_t highest = 0;
    for (std::uint64_t line : op_lines) highest = std::max(highest, line);
    // Indexed by line number, so slot 0 collects ops without a line. The size is capped by the
    // text: 10 lines and a highest op line of 7 give 8 slots, while a highest line of 500 gives
    // 11.
    std::vector<std::uint64_t> counts(std::min<std::uint64_t>(highest, lines.size()) + 1, 0);
    for (std::uint64_t line : op_lines) {
        if (line < counts.size()) ++counts[line];
    }
    auto gate_line = [&](std::uint64_t op) { return read_gate_line(op, op_lines, counts, lines); };
    for (const Finding& f : walk_findings(program)) {
        const Op& first = program.ops[f.first];
        const std::uint64_t l1 = line_of(op_lines, f.first);
        const std::uint64_t l2 = line_of(op_lines, f.second);
        Smell smell;
        smell.kind = f.kind;
        smell.qubits = first.qubits;
        const std::string qubits = qubit_list_text(first.qubits);
        if (f.kind == "does_nothing") {
            smell.message = std::string(name_of(first)) + " on " + qubits + " (line " + std::to_string(l1) +
                            ") does nothing, up to a global phase";
            smell.lines = {l1};
            smell.ops = {f.first};
            // A line edit without text stands for a line that is dropped. If the line cannot be
            // edited on its own, the smell is still reported, only without a fix.
            if (gate_line(f.first)) smell.fix = std::vector<LineEdit>{{l1, std::nullopt}};
            out.push_back(std::move(smell));
            continue;
        }
        const Op& second = program.ops[f.second];
        const std::string lines_text = " (lines " + std::to_string(l1) + " and " + std::to_string(l2) + ")";
        smell.lines = {l1, l2};
        smell.ops = {f.first, f.second};
        const auto a = gate_line(f.first);
        const auto b = gate_line(f.second);
        // Both gates have to be editable and on separate lines, since the fix holds one edit for
        // each line.
        const bool both = a && b && l1 != l2;
        if (f.kind == "cancels") {
            // Cancelling pairs come in two forms: a self-inverse gate repeated, as X and X, or a
            // gate and its inverse, as S and Sdg, where both names are given.
            const std::string head = first.kind == second.kind
                                         ? std::string(name_of(first)) + " on " + qubits + " twice in a row"
                                         : std::string(name_of(first)) + " then " + std::string(name_of(second)) +
                                               " on " + qubits;
            smell.message = head + lines_text + ": together they do nothing";
            if (both) smell.fix = std::vector<LineEdit>{{l1, std::nullopt}, {l2, std::nullopt}};
        } else {
            smell.message = std::string(name_of(first)) + " on " + qubits + " twice in a row" + lines_text + ": one " +
                            std::string(name_of(first)) + " with the angles added";
            // The same gate kind can be spelled with different names, so the names in the text are
            // compared too; the merged line has room for one.
            if (both && a->name == b->name && a->params && b->params && !a->params->empty() && !b->params->empty()) {
                // Takes the place of the first line: "rx(0.1) q[0];" and "rx(0.2) q[0];" become
                // "rx(0.1 + 0.2) q[0];". The expressions are joined as written, not evaluated, and
                // the indent, operands and comment are those of the first.
                std::string merged = a->indent + a->name + "(" + *a->params + " + " + *b->params + ") " + a->operands + ";";
                if (!a->comment.empty()) merged += " " + a->comment;
                smell.fix = std::vector<LineEdit>{{l1, std::move(merged)}, {l2, std::nullopt}};
            }
        }
        out.push_back(std::move(smell));
    }
    std::vector<char> touched(program.num_qubits, 0), measured(program.num_qubits, 0);
    for (const Op& op : program.ops) {
        for (std::uint32_t q : op.qubits) {
            if (q < touched.size()) touched[q] = 1;
        }
    }
    for (const qasm::MeasurementPair& m : program.measurements) {
        if (m.qubit < measured.size()) measured[m.qubit] = 1;
    }
    // Looks for the word in the text itself. Without it no qubit is reported as unmeasured, as
    // there is then no measurement to compare with.
    const bool measures = text.find("measure") != std::string_view::npos;
    std::vector<std::uint32_t> idle, unmeasured;
    for (std::uint32_t q = 0; q < program.num_qubits; ++q) {
        // A qubit that is measured but has no gate is not idle, provided the text measures at all.
        // The two lists cannot share a qubit, as one needs it untouched and the other touched.
        if (!touched[q] && (!measures || !measured[q])) idle.push_back(q);
        if (measures && touched[q] && !measured[q]) unmeasured.push_back(q);
    }
    if (!idle.empty()) {
        out.push_back({"idle",
                       qubit_list_text(idle) + " declared, and no gate or measurement uses " +
                           (idle.size() == 1 ? "it" : "them"),
                       {}, {}, idle, std::nullopt});
    }
    if (!unmeasured.empty()) {
        out.push_back({"unmeasured",
                       qubit_list_text(unmeasured) + " acted on but never measured: " +
                           (unmeasured.size() == 1 ? "its" : "their") +
                           " gates change the counts only through gates shared with measured qubits",
                       {}, {}, unmeasured, std::nullopt});
    }
    return out;
}

// Estimates a size in bytes from the qubit count and the gate findings alone, without needing the
// text. With 5 qubits and one finding on a two-qubit gate it is 512 + 120 + 256 + 24 = 912.
std::uint64_t critique_for_job(const qasm::Program& program) {
    unsigned __int128 bytes = 512 + static_cast<unsigned __int128>(24) * program.num_qubits;
    for (const Finding& f : walk_findings(program)) bytes += 256 + 12 * program.ops[f.first].qubits.size();
    // The sum is kept in 128 bits so that it can be capped at the 64-bit maximum here instead of
    // wrapping to a small figure.
    return bytes > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                             : static_cast<std::uint64_t>(bytes);
}

}  // namespace vop::equiv
