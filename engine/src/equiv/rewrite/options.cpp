/*
 * Lists the rewrites of a program that can be made by editing whole lines of its text. For each
 * gate, rewrite_options takes the candidates, has edits_for turn each into line edits with the
 * help of locate_gate_statement, and applies them. The edited text is then read again, and its
 * gates must match the rewritten gate list in canonical order. A candidate that fails either step
 * is left out, and its lines are remembered if they hold several statements.
 */
#include "equiv/rewrite/options.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/double_text.hpp"
#include "core/unicode_props.hpp"
#include "equiv/rewrite/gate_order.hpp"
#include "equiv/rewrite/line_edits.hpp"
#include "equiv/rewrite/rules.hpp"
#include "qasm/elab.hpp"
#include "qasm/lex.hpp"

namespace vop::equiv {

using Json = nlohmann::ordered_json;
using qasm::GateKind;

namespace {

// "a + b", or "a - c" when b is "-c".
std::string angle_sum(const std::string& a, const std::string& b) {
    const std::string_view trimmed = trim_white_space(b);
    // Only the leading minus moves: "pi/4" and "-pi/8" give "pi/4 - pi/8", and adding "-a + c" to
    // "b" gives "b - a + c", the same value.
    if (trimmed.starts_with('-')) return a + " - " + std::string(trimmed.substr(1));
    return a + " + " + b;
}

// ok stays true here: the text was understood but there is nothing to offer, unlike a text that
// could not be read.
Json note_document(const char* note) {
    Json out = Json::object();
    out["ok"] = true;
    out["options"] = Json::array();
    out["note"] = note;
    return out;
}

// The lines of the text and of the program, and where each gate's line is.
struct Source {
    // The lines are views into the text and the program is held by reference, so both must outlive
    // the Source.
    std::vector<std::string_view> lines;
    const qasm::Program& program;
    std::span<const qasm::Op> ops() const { return program.ops; }
    std::uint64_t line(std::uint64_t gate) const { return gate < program.op_lines.size() ? program.op_lines[gate] : 0; }
};

// The edits that write the candidate into the text, or nothing.
std::optional<std::vector<LineEdit>> edits_for(const Source& source, const Rewrite& r) {
    auto locate = [&](std::uint64_t gate) {
        return locate_gate_statement(source.lines, source.program.op_lines, source.ops(), gate);
    };
    const auto& ops = source.program.ops;
    switch (r.rule) {
        case RewriteRule::Drop:
            if (r.removed.empty()) return std::nullopt;
            // The line is deleted without being parsed; the comparison in rewrite_options rejects
            // the candidate if other gates or measurements went with it.
            return std::vector<LineEdit>{{source.line(r.removed[0]), std::nullopt}};
        case RewriteRule::Move: {
            if (r.removed.size() < 2) return std::nullopt;
            const std::uint64_t p = r.removed[0], q = r.removed[1];
            // Success also proves that both line numbers are within the text, which the indexing
            // below needs.
            if (!locate(p) || !locate(q)) return std::nullopt;
            const std::uint64_t lp = source.line(p), lq = source.line(q);
            // Whole lines trade places, so indentation and trailing comments travel with their
            // gates.
            return std::vector<LineEdit>{{lp, std::string(source.lines[lq - 1])}, {lq, std::string(source.lines[lp - 1])}};
        }
        case RewriteRule::Conjugate: {
            // The removed gates come as outer, middle, outer. The new gate takes the middle one's
            // line and both outer lines go.
            if (r.removed.size() < 3 || r.inserted.empty()) return std::nullopt;
            const std::uint64_t o1 = r.removed[0], m = r.removed[1], o2 = r.removed[2];
            if (!locate(o1) || !locate(o2)) return std::nullopt;
            const auto middle = locate(m);
            if (!middle) return std::nullopt;
            const qasm::Op& made = r.inserted[0].second;
            std::string params;
            if (!made.params.empty()) {
                // The written text is kept where possible, so an unchanged "pi/3" is not turned
                // into decimals.
                if (middle->params && made.params == ops[m].params) {
                    params = "(" + *middle->params + ")";
                } else if (middle->params && made.kind == GateKind::Ry) {
                    // The inner parentheses matter for sums: "a + b" must become "-(a + b)", not
                    // "-a + b".
                    params = "(-(" + *middle->params + "))";
                } else {
                    params = "(";
                    params += double_debug_text(made.params[0]);
                    params += ")";
                }
            }
            std::string operands = middle->operands;
            // A different qubit order is written by reversing the operands as they stand: "q[0],
            // q[1]" becomes "q[1], q[0]". Reusing the text keeps the program's own register names.
            if (made.qubits != ops[m].qubits) {
                std::vector<std::string> pieces;
                std::size_t start = 0;
                while (true) {
                    const std::size_t comma = middle->operands.find(',', start);
                    pieces.emplace_back(trim_white_space(
                        std::string_view(middle->operands).substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
                operands.clear();
                for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) operands += (operands.empty() ? "" : ", ") + *it;
            }
            std::string statement = middle->indent + std::string(qasm::gate_kind_qasm_name(made.kind)) + params + " " + operands + ";";
            return std::vector<LineEdit>{{source.line(o1), std::nullopt},
                                         {source.line(o2), std::nullopt},
                                         {source.line(m), std::move(statement)}};
        }
        case RewriteRule::Cancel:
        case RewriteRule::Merge:
        // The result goes on the later gate's line, with that line's indent and operands, and the
        // earlier line is deleted.
        case RewriteRule::Through: {
            if (r.removed.size() < 2) return std::nullopt;
            const std::uint64_t p = r.removed[0], q = r.removed[1];
            const auto a = locate(p);
            const auto b = locate(q);
            if (!a || !b) return std::nullopt;
            if (r.inserted.empty()) {
                return std::vector<LineEdit>{{source.line(p), std::nullopt}, {source.line(q), std::nullopt}};
            }
            const qasm::Op& made = r.inserted[0].second;
            std::string statement;
            // Two gates of one single-angle kind add their written angles: rz(a) and rz(b) become
            // rz(a + b), still under the name used on the later line.
            if (ops[p].kind == ops[q].kind && gate_is_one_angle(ops[p].kind) && made.kind == ops[p].kind) {
                if (!a->params || !b->params) return std::nullopt;
                statement = b->indent + b->name + "(" + angle_sum(*a->params, *b->params) + ") " + b->operands + ";";
            } else if (made.params.empty()) {
                statement = b->indent + std::string(qasm::gate_kind_qasm_name(made.kind)) + " " + b->operands + ";";
            } else {
                // Different phase gates meet as angles of p: t followed by p(x) becomes p(pi/4 +
                // x). A kind with no phase text ends the attempt.
                const auto first = phase_angle_text(ops[p].kind, a->params);
                const auto second = phase_angle_text(ops[q].kind, b->params);
                if (!first || !second) return std::nullopt;
                statement = b->indent + "p(" + angle_sum(*first, *second) + ") " + b->operands + ";";
            }
            return std::vector<LineEdit>{{source.line(p), std::nullopt}, {source.line(q), std::move(statement)}};
        }
    }
    return std::nullopt;
}

// Whether the line holds more than one statement: a ";" before the last one of its code.
bool holds_several_statements(std::string_view line) {
    // The comment is cut off first, so a semicolon inside it does not count: "h q[0]; // a; b" is
    // one statement, "h q[0]; x q[1];" is two.
    std::string_view code = trim_white_space(line.substr(0, line.find("//")));
    if (code.ends_with(';')) code.remove_suffix(1);
    return code.find(';') != std::string_view::npos;
}

// Why no rewrite of those lines is offered; the options edit whole lines.
std::string shared_lines_note(const std::set<std::uint64_t>& lines) {
    std::string which;
    for (std::uint64_t line : lines) which += (which.empty() ? "" : ", ") + std::to_string(line);
    return std::string(lines.size() == 1 ? "line " : "lines ") + which + (lines.size() == 1 ? " holds" : " hold") +
           " several statements, and an option rewrites whole lines, so none is offered for the gates there; put "
           "each statement on a line of its own to see their rewrites";
}

}  // namespace

std::optional<std::string> phase_angle_text(GateKind kind, const std::optional<std::string>& params) {
    switch (kind) {
        case GateKind::Z: return "pi";
        case GateKind::S: return "pi/2";
        case GateKind::Sdg: return "-pi/2";
        case GateKind::T: return "pi/4";
        case GateKind::Tdg: return "-pi/4";
        case GateKind::P: return params;
        default: return std::nullopt;
    }
}

// Splits "cp(pi/4) q[0], q[1];" into the name cp, the params pi/4 and the operands "q[0], q[1]".
// It gives nothing unless the line holds one complete statement that produced this gate and no
// other, because callers replace or delete the line as a whole.
std::optional<GateStatement> locate_gate_statement(const std::vector<std::string_view>& lines,
                                                   const std::vector<std::uint64_t>& op_lines,
                                                   std::span<const qasm::Op> ops, std::uint64_t gate) {
    if (gate >= ops.size() || gate >= op_lines.size()) return std::nullopt;
    const std::uint64_t line = op_lines[gate];
    if (line == 0 || line > lines.size()) return std::nullopt;
    const std::string_view whole = lines[line - 1];
    GateStatement out;
    out.indent = std::string(whole.substr(0, leading_white_space(whole)));
    std::string_view s = trim_white_space(whole.substr(0, whole.find("//")));
    if (!s.ends_with(';')) return std::nullopt;
    s = trim_end(s.substr(0, s.size() - 1));
    std::size_t name_end = 0;
    while (name_end < s.size() && s[name_end] != '(' && leading_white_space(s.substr(name_end)) == 0) ++name_end;
    out.name = std::string(s.substr(0, name_end));
    const std::string_view rest = s.substr(name_end);
    if (rest.starts_with('(')) {
        const std::size_t close = closing_parenthesis(rest);
        if (close == std::string_view::npos) return std::nullopt;
        out.params = std::string(rest.substr(1, close - 1));
        out.operands = std::string(trim_white_space(rest.substr(close + 1)));
    } else {
        out.operands = std::string(trim_white_space(rest));
    }
    // A semicolon left in the operands means that a second statement follows on the line.
    if (out.operands.empty() || out.operands.find(';') != std::string::npos) return std::nullopt;
    // One statement can yield several gates; editing its line for the sake of one would change the
    // others too.
    if (std::count(op_lines.begin(), op_lines.end(), line) != 1) return std::nullopt;
    // The leading word must name the very kind recorded for the gate, or the pieces cut from the
    // line do not describe it.
    const auto name = qasm::gate_kind_from_name(out.name);
    if (!name || name->kind != ops[gate].kind) return std::nullopt;
    return out;
}

Json rewrite_options(std::string_view text) {
    // Comes before the full read, which is given no input values.
    if (auto inputs = qasm::integer_inputs(text); inputs && !inputs->empty()) {
        return note_document(
            "a generator: its gates are written by its loops, so a rewrite applies to the circuit it writes out; write "
            "one out to rewrite it");
    }
    auto program = qasm::qasm_read_with_inputs(text, {});
    if (!program) {
        Json out = Json::object();
        out["ok"] = false;
        out["unread"] = program.error();
        return out;
    }
    if (program->steps) {
        return note_document(
            "this program measures in the middle or acts on what it measured; the rewrites keep a unitary, so they "
            "take programs whose measurements all come at the end");
    }
    const Source source{split_lines(text), *program};
    const std::vector<qasm::Op>& ops = program->ops;
    const QubitPositions where(ops);
    // One memo serves all gates of the program, so a local pattern that recurs on other qubits is
    // checked once.
    RewriteMemo memo;
    std::set<std::string> used;
    std::set<std::uint64_t> shared;  // lines of several statements whose gates a dropped candidate touches
    Json options = Json::array();
    for (std::uint64_t r = 0; r < ops.size(); ++r) {
        for (const Rewrite& candidate : rewrite_candidates(ops, where, r, memo, true)) {
            std::vector<std::uint64_t> lines;
            // The id is the rule's name, a colon and the lines of the removed gates, such as
            // ":4,7" after the name.
            std::string id(rewrite_rule_name(candidate.rule));
            for (std::size_t k = 0; k < candidate.removed.size(); ++k) {
                lines.push_back(source.line(candidate.removed[k]));
                id += k ? ',' : ':';
                id += std::to_string(lines.back());
            }
            // Only lines with several statements are recorded, so a candidate that fails for
            // another reason adds nothing to the note.
            const auto dropped = [&] {
                for (std::uint64_t line : lines) {
                    if (line >= 1 && line <= source.lines.size() && holds_several_statements(source.lines[line - 1])) {
                        shared.insert(line);
                    }
                }
            };
            const auto edits = edits_for(source, candidate);
            if (!edits) {
                dropped();
                continue;
            }
            // An id enters used only once its option is accepted, so a failed candidate does not
            // block a later one with the same id.
            if (used.contains(id)) continue;
            std::string result = apply_line_edits(text, *edits);
            auto reread = qasm::qasm_front_end(result, {});
            if (!reread || reread->measurements != program->measurements ||
                !same_gates(canonical_gate_order(reread->ops), canonical_gate_order(apply_rewrite(ops, candidate)))) {
                dropped();
                continue;
            }
            used.insert(id);
            Json option = Json::object();
            option["id"] = id;
            option["rule"] = std::string(rewrite_rule_name(candidate.rule));
            option["why"] = candidate.why;
            option["gates"] = candidate.removed;
            option["lines"] = lines;
            option["result"] = std::move(result);
            options.push_back(std::move(option));
        }
    }
    Json out = Json::object();
    out["ok"] = true;
    out["options"] = std::move(options);
    // The note accompanies whatever options were found; it does not replace them.
    if (!shared.empty()) out["note"] = shared_lines_note(shared);
    return out;
}

}  // namespace vop::equiv
