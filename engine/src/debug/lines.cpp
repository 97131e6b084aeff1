/*
 * Finds the source line of each step and describes single steps as JSON. find_markers works out
 * where to insert `id` statements after measurements and resets, and measurement_lines reads the
 * marked copy and takes the lines recorded for those gates. step_line_table then merges them with
 * the gates' own lines into a table parallel to the steps. current_step_line and debug_step_text
 * look that table up in the session, and treat an index beyond its end as a step without a line.
 */
#include "debug/lines.hpp"


#include "draw/angle_text.hpp"
#include "editor/lex.hpp"
#include "qasm/elab.hpp"

namespace vop::debug {

namespace {

using qasm::Step;

// An insertion into the source: place is the byte offset just past the statement's semicolon, and
// text holds no line break, so later lines keep their numbers.
struct Marker {
    std::uint64_t place = 0;
    std::string text;
};

std::string_view token_text(std::string_view text, const editor::EditorToken& token) {
    return text.substr(token.start, token.end - token.start);
}

// The operand as written; one that spans lines is rebuilt from its tokens on one line so that
// the marked text keeps the source's line numbers.
std::string operand_text(std::string_view text, const std::vector<editor::EditorToken>& tokens, std::size_t first,
                         std::size_t last) {
    // The slice runs from the first token's start to the last one's end, so spacing and block
    // comments inside a one-line operand are kept.
    const std::string_view written = text.substr(tokens[first].start, tokens[last].end - tokens[first].start);
    if (written.find('\n') == std::string_view::npos) return std::string(written);
    std::string out;
    for (std::size_t i = first; i <= last; ++i) {
        // A gap of any size between two tokens, even a line break or a dropped comment, becomes a
        // single space; tokens that touched stay joined.
        if (i > first && tokens[i].start > tokens[i - 1].end) out += ' ';
        out += token_text(text, tokens[i]);
    }
    return out;
}

// For example, `measure q[0] -> c[0];` gets ` id q[0];` after its semicolon, and `reset r;` gets `
// id r;`. Comment tokens are left out first, so a keyword inside a comment makes no marker.
std::vector<Marker> find_markers(std::string_view text) {
    std::vector<editor::EditorToken> tokens;
    for (const editor::EditorToken& token : editor::editor_lex(text).tokens) {
        if (token.cls != editor::EditorTokenClass::LineComment && token.cls != editor::EditorTokenClass::BlockComment) {
            tokens.push_back(token);
        }
    }
    std::vector<Marker> markers;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].cls != editor::EditorTokenClass::Word) continue;
        const std::string_view word = token_text(text, tokens[k]);
        const bool measure = word == "measure";
        if (!measure && word != "reset") continue;
        std::size_t w = k + 1;
        while (w < tokens.size() && token_text(text, tokens[w]) != ";") ++w;
        // A statement without a semicolon has no place for a marker and is passed over.
        if (w >= tokens.size()) continue;
        // The operand ends at the semicolon unless a measurement has an arrow, in which case it
        // ends there. A form such as `c = measure q;` has no arrow and keeps everything after the
        // keyword.
        std::size_t e = w;
        if (measure) {
            for (std::size_t i = k + 1; i < w; ++i) {
                if (token_text(text, tokens[i]) == "->") {
                    e = i;
                    break;
                }
            }
        }
        // Nothing stands between the keyword and the end of the operand, so there is nothing to
        // put after `id`.
        if (e == k + 1) continue;
        markers.push_back(Marker{tokens[w].end, " id " + operand_text(text, tokens, k + 1, e - 1) + ";"});
    }
    return markers;
}

std::uint64_t id_count(const qasm::Program& program) {
    std::uint64_t count = 0;
    for (const qasm::Op& op : program.ops) count += op.kind == qasm::GateKind::Id ? 1 : 0;
    return count;
}

Json lines_qubit_list(const std::vector<std::uint32_t>& qubits) {
    Json out = Json::array();
    for (std::uint32_t q : qubits) out.push_back(q);
    return out;
}

}  // namespace

std::vector<StepLine> measurement_lines(std::string_view text, const qasm::ProgramInputs& inputs, std::uint64_t m,
                                        std::uint64_t ids) {
    // The answer for every disagreement: m absent lines, so the caller still gets one entry per
    // measurement or reset.
    const std::vector<StepLine> none(m);
    if (m == 0) return {};
    const std::vector<Marker> markers = find_markers(text);
    std::string marked(text);
    // Insertion runs from the last marker to the first, because each one shifts the text behind it
    // and would make later offsets wrong.
    for (std::size_t i = markers.size(); i-- > 0;) marked.insert(markers[i].place, markers[i].text);

    auto program = qasm::qasm_read_with_inputs(marked, inputs);
    if (!program || !program->steps) return none;
    const std::vector<Step>& steps = *program->steps;
    std::vector<StepLine> lines;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        if (steps[s].kind() != Step::Kind::Measure && steps[s].kind() != Step::Kind::Reset) continue;
        StepLine found;
        // The nearest following `id` step gives the line. When one statement measures several
        // qubits, its steps may all find the same `id`, which is right because they share one
        // line.
        for (std::size_t t = s + 1; t < steps.size(); ++t) {
            const auto* gate = std::get_if<Step::Gate>(&steps[t].payload);
            if (gate == nullptr || gate->op >= program->ops.size()) continue;
            if (program->ops[gate->op].kind != qasm::GateKind::Id || gate->op >= program->op_lines.size()) continue;
            found = program->op_lines[gate->op];
            break;
        }
        lines.push_back(found);
    }
    // The program's own `id` gates are taken off the count: with ids = 2 and m = 3 the marked copy
    // must hold 5. The comparison before the subtraction keeps the unsigned difference from
    // wrapping.
    const std::uint64_t marked_ids = id_count(*program);
    const std::uint64_t added = marked_ids < ids ? 0 : marked_ids - ids;
    // Both counts must match, one line per step and one added gate per step; otherwise the whole
    // result is dropped rather than risk pairing lines with the wrong steps.
    if (lines.size() != m || added != m) return none;
    return lines;
}

// Every case pushes exactly one entry, which keeps the table's index equal to the step's index.
std::vector<StepLine> step_line_table(const std::vector<Step>& steps, const qasm::Program& program,
                                      const std::vector<StepLine>& measurement) {
    std::vector<StepLine> out;
    out.reserve(steps.size());
    std::size_t next = 0;
    for (const Step& step : steps) {
        switch (step.kind()) {
            case Step::Kind::Gate: {
                const std::uint64_t op = std::get<Step::Gate>(step.payload).op;
                out.push_back(op < program.op_lines.size() ? StepLine(program.op_lines[op]) : StepLine());
                break;
            }
            case Step::Kind::Measure:
            case Step::Kind::Reset:
                out.push_back(next < measurement.size() ? measurement[next] : StepLine());
                // The position advances even when no line was found, so an absent entry does not
                // shift the ones after it.
                ++next;
                break;
            case Step::Kind::JumpIf:
            case Step::Kind::Goto:
                out.push_back(StepLine());
                break;
        }
    }
    return out;
}

StepLine current_step_line(const DebugSession& session) {
    if (session.next_step >= session.steps.size() || session.next_step >= session.step_lines.size()) return {};
    return session.step_lines[session.next_step];
}

Json debug_step_text(const DebugSession& session, std::uint64_t i) {
    const Step& step = session.steps[i];
    // Stays null when the step has no line, so the "line" key is present for every kind.
    Json line = nullptr;
    if (i < session.step_lines.size() && session.step_lines[i].has_value()) line = *session.step_lines[i];
    Json out = Json::object();
    out["step"] = i;
    switch (step.kind()) {
        case Step::Kind::Gate: {
            const std::uint64_t op = std::get<Step::Gate>(step.payload).op;
            out["kind"] = "gate";
            out["op"] = op;
            out["line"] = line;
            // The gate's index is used directly, so session.program must be the program these
            // steps came from.
            const qasm::Op& gate = session.program.ops[op];
            out["label"] = draw::gate_line_text(gate);
            out["qubits"] = lines_qubit_list(gate.qubits);
            break;
        }
        case Step::Kind::Measure: {
            const auto& m = std::get<Step::Measure>(step.payload);
            out["kind"] = "measure";
            out["line"] = line;
            out["label"] = "measure q" + std::to_string(m.qubit) + " into bit " + std::to_string(m.bit);
            out["qubits"] = lines_qubit_list({m.qubit});
            out["bit"] = m.bit;
            // A missing flag counts as not final.
            out["final"] = i < session.final_flags.size() && session.final_flags[i];
            break;
        }
        case Step::Kind::Reset: {
            const std::uint32_t q = std::get<Step::Reset>(step.payload).qubit;
            out["kind"] = "reset";
            out["line"] = line;
            out["label"] = "reset q" + std::to_string(q);
            out["qubits"] = lines_qubit_list({q});
            break;
        }
        case Step::Kind::JumpIf:
        case Step::Kind::Goto:
            // A jump acts on no qubit, so its entry carries no label and no qubit list.
            out["kind"] = "jump";
            out["line"] = line;
            break;
    }
    return out;
}

}  // namespace vop::debug
