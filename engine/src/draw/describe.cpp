/*
 * Puts a circuit into English sentences. describe_layout opens with the counts and then takes one
 * of two ways: a program with a step list is told in step order through step_texts, with labels
 * from its conditions, and one without is told column by column through layout_item_texts. Both
 * word their gates with describe_gate and pass phrases to a sink, which here is a PhraseList that
 * joins them and cuts off long lists. The layout must belong to the program given, since its cells
 * hold indexes into program.ops.
 */
#include "draw/describe.hpp"

#include "draw/angle_text.hpp"
#include "draw/conditions.hpp"
#include "draw/layout.hpp"
#include "draw/layout_reading.hpp"

namespace vop::draw {

namespace {

using qasm::GateKind;
using qasm::Step;

// Bounds on the text for very large circuits: columns told in the column form, phrases told in the
// step form. The remainder is given as a number.
constexpr std::uint64_t column_limit = 400;
constexpr std::uint64_t step_limit = 1600;

// Only 1 is singular: "1 qubit", "0 gates", "3 columns".
std::string counted(std::uint64_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// A missing operand reads "?", so a gate with too few qubits still gets a phrase and no read goes
// past the span.
std::string qubit_at(std::span<const std::uint32_t> qubits, std::size_t i) {
    return i < qubits.size() ? std::to_string(qubits[i]) : "?";
}

// Joins phrases with "; " up to a limit and counts the rest.
struct PhraseList {
    std::uint64_t limit = 0;
    std::uint64_t count = 0;
    std::string text;

    // Past the limit the text stops growing but `count` goes on, so count - limit is the number
    // left out: 1650 phrases against 1600 leave 50.
    void add(std::string phrase) {
        if (count < limit) {
            if (count > 0) text += "; ";
            text += phrase;
        }
        ++count;
    }
};

}  // namespace

// Starts with its own blank, and is empty without angles, so callers can append it directly to a
// gate name.
std::string angle_phrase(std::span<const double> angles) {
    if (angles.empty()) return "";
    std::string text = " by ";
    for (std::size_t i = 0; i < angles.size(); ++i) {
        if (i > 0) text += ", ";
        text += angle_text(angles[i]);
    }
    return text;
}

// The last qubit is held back from the loop for the "and": 0, 1, 2 gives "qubits 0, 1 and 2",
// while a single one gives "qubit 0".
std::string qubit_phrase(std::span<const std::uint32_t> qubits) {
    if (qubits.empty()) return "";
    if (qubits.size() == 1) return "qubit " + std::to_string(qubits[0]);
    std::string text = "qubits ";
    for (std::size_t i = 0; i + 1 < qubits.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(qubits[i]);
    }
    return text + " and " + std::to_string(qubits.back());
}

// Takes qubits[0] as the control and qubits[1] as the target, so the order of the operands
// matters.
std::string controlled_phrase(const std::string& name, std::span<const std::uint32_t> qubits,
                              std::span<const double> angles) {
    return "controlled " + name + angle_phrase(angles) + ", control qubit " + qubit_at(qubits, 0) +
           ", target qubit " + qubit_at(qubits, 1);
}

// Gates whose qubits play different parts name each part; those such as cz, rzz and swap, where
// the order makes no difference, list their qubits together. Angles are worded only for the kinds
// that append angles_text or go through controlled_phrase.
std::string describe_gate(GateKind kind, std::span<const std::uint32_t> qubits, std::span<const double> angles) {
    const std::string a = qubit_at(qubits, 0);
    const std::string on_a = " on qubit " + a;
    const std::string angles_text = angle_phrase(angles);
    const std::string all = qubit_phrase(qubits);
    switch (kind) {
        case GateKind::Id: return "identity" + on_a;
        case GateKind::X: return "X" + on_a;
        case GateKind::Y: return "Y" + on_a;
        case GateKind::Z: return "Z" + on_a;
        case GateKind::H: return "Hadamard" + on_a;
        case GateKind::S: return "S" + on_a;
        case GateKind::Sdg: return "S dagger" + on_a;
        case GateKind::T: return "T" + on_a;
        case GateKind::Tdg: return "T dagger" + on_a;
        case GateKind::Sx: return "square root of X" + on_a;
        case GateKind::Sxdg: return "square root of X, dagger" + on_a;
        case GateKind::Rx: return "X rotation" + angles_text + on_a;
        case GateKind::Ry: return "Y rotation" + angles_text + on_a;
        case GateKind::Rz: return "Z rotation" + angles_text + on_a;
        case GateKind::P: return "phase" + angles_text + on_a;
        case GateKind::U: return "U" + angles_text + on_a;
        case GateKind::Cx: return "CNOT, control qubit " + a + ", target qubit " + qubit_at(qubits, 1);
        case GateKind::Cy: return controlled_phrase("Y", qubits, angles);
        case GateKind::Cz: return "controlled Z on " + all;
        case GateKind::Ch: return controlled_phrase("Hadamard", qubits, angles);
        case GateKind::Cp: return "controlled phase" + angles_text + " on " + all;
        case GateKind::Crx: return controlled_phrase("X rotation", qubits, angles);
        case GateKind::Cry: return controlled_phrase("Y rotation", qubits, angles);
        case GateKind::Crz: return controlled_phrase("Z rotation", qubits, angles);
        case GateKind::Cu: return controlled_phrase("U", qubits, angles);
        case GateKind::Swap: return "swap of " + all;
        case GateKind::Iswap: return "iSWAP of " + all;
        case GateKind::Rxx: return "XX rotation" + angles_text + " on " + all;
        case GateKind::Ryy: return "YY rotation" + angles_text + " on " + all;
        case GateKind::Rzz: return "ZZ rotation" + angles_text + " on " + all;
        case GateKind::Ccx:
            return "Toffoli, controls qubits " + a + " and " + qubit_at(qubits, 1) + ", target qubit " +
                   qubit_at(qubits, 2);
        case GateKind::Ccz: return "controlled-controlled Z on " + all;
        case GateKind::Cswap:
            return "controlled swap, control qubit " + a + ", swapping qubits " + qubit_at(qubits, 1) + " and " +
                   qubit_at(qubits, 2);
    }
    // Reached only by a kind value with no case above, as the switch has no default.
    return "gate" + on_a;
}

// Sends a phrase for each gate, measurement and reset in step order. Other steps, such as jumps,
// send nothing and so do not count towards the limit; their effect shows only through the labels.
// `labels` is indexed by step, not by phrase, and may be shorter than the step list.
void step_texts(const qasm::Program& program, std::span<const std::optional<std::string>> labels,
                const PhraseSink& sink) {
    if (!program.steps) return;
    const auto& steps = *program.steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::string phrase;
        if (const auto* gate = std::get_if<Step::Gate>(&steps[i].payload)) {
            // A gate step refers to program.ops by index; one beyond the end is passed over
            // without a phrase.
            if (gate->op >= program.ops.size()) continue;
            const auto& op = program.ops[gate->op];
            phrase = describe_gate(op.kind, op.qubits, op.params);
        } else if (const auto* m = std::get_if<Step::Measure>(&steps[i].payload)) {
            phrase = "measure qubit " + std::to_string(m->qubit) + " into bit " + std::to_string(m->bit);
        } else if (const auto* r = std::get_if<Step::Reset>(&steps[i].payload)) {
            phrase = "reset qubit " + std::to_string(r->qubit) + " to 0";
        } else {
            continue;
        }
        // The condition comes first: "if bit 0 = 1, X on qubit 2".
        if (i < labels.size() && labels[i]) phrase = *labels[i] + ", " + phrase;
        sink(std::move(phrase));
    }
}

// Rebuilds phrases from drawn cells. A cell with a valid op index is worded from the program's
// gate; otherwise the text of its first mark tells a measurement from a reset. That text may end
// in "?" and a number, which refers to a condition in the legend.
void layout_item_texts(std::span<const LayoutCell> column, const qasm::Program& program,
                       std::span<const std::string> legend, const PhraseSink& sink) {
    for (const auto& cell : column) {
        const auto& marks = cell.cells;
        const std::string* condition = nullptr;
        if (!marks.empty()) {
            const std::string& text = marks[0].text;
            const auto question = text.find('?');
            if (question != std::string::npos) {
                const auto n = unsigned_decimal(std::string_view(text).substr(question + 1));
                // Legend numbers start at 1, so "?1" is legend[0]. A number that does not read or
                // is out of range leaves the phrase without a condition.
                if (n && *n >= 1 && *n <= legend.size()) condition = &legend[*n - 1];
            }
        }
        std::string phrase;
        const auto& op = cell.op;
        if (op && *op < program.ops.size()) {
            const auto& gate = program.ops[*op];
            phrase = describe_gate(gate.kind, gate.qubits, gate.params);
        } else {
            const std::uint64_t q = marks.empty() ? 0 : marks[0].qubit;
            std::string text = marks.empty() ? std::string() : marks[0].text;
            const auto question = text.find('?');
            // The suffix is cut before the bit is read: "M3?1" becomes "M3", giving "into bit 3"
            // and not "into bit 3?1".
            if (question != std::string::npos) text.resize(question);
            if (!text.empty() && text[0] == 'M') {
                phrase = "measure qubit " + std::to_string(q) + " into bit " + text.substr(1);
            } else {
                phrase = "reset qubit " + std::to_string(q) + " to 0";
            }
        }
        if (condition) phrase = *condition + ", " + phrase;
        sink(std::move(phrase));
    }
}

std::string describe_layout(const qasm::Program& program, const CircuitLayout& layout) {
    const auto& columns = layout.columns;
    const std::uint64_t c = columns.size();

    std::string out = "A circuit on " + counted(program.num_qubits, "qubit");
    if (program.num_bits != 0) out += " and " + counted(program.num_bits, "classical bit");
    out += ", " + counted(program.ops.size(), "gate") + ", drawn in " + counted(c, "column") +
           ", read left to right.";

    if (program.steps) {
        const auto& steps = *program.steps;
        // One slot a step, empty for a step that runs unconditionally.
        std::vector<std::optional<std::string>> labels(steps.size());
        for (const auto& condition : step_conditions(steps)) {
            const auto ranges = guarded_ranges(steps, condition);
            // guarded_ranges clamps its ends to the step count, so `s` stays inside `labels`. A
            // step keeps the first label it gets: where ranges overlap, the condition that comes
            // earlier in step order names it.
            for (auto s = ranges.body_start; s < ranges.body_end; ++s) {
                if (!labels[s]) labels[s] = condition.text;
            }
            if (ranges.has_else) {
                // The else part runs when the condition fails, hence the negated wording. After a
                // loop body the jump goes backwards, which makes this range empty.
                for (auto s = ranges.else_start; s < ranges.else_end; ++s) {
                    if (!labels[s]) labels[s] = condition.negated;
                }
            }
        }
        PhraseList list{step_limit, 0, {}};
        step_texts(program, labels, [&](std::string phrase) { list.add(std::move(phrase)); });
        out += " It measures in the middle, so it is read in the order it runs: " + list.text + ".";
        // Counts phrases, not raw steps, so skipped jumps are not in the number.
        if (list.count > step_limit) out += " And " + std::to_string(list.count - step_limit) + " more steps.";
        return out;
    }
    const auto& legend = layout.legend;
    const std::uint64_t told = std::min(c, column_limit);
    for (std::uint64_t i = 0; i < told; ++i) {
        // The largest 64-bit value means no limit: a column that is told is told whole, and only
        // the number of columns is bounded.
        PhraseList list{~std::uint64_t{0}, 0, {}};
        layout_item_texts(columns[i], program, legend, [&](std::string phrase) { list.add(std::move(phrase)); });
        out += " Column " + std::to_string(i + 1) + ": " + list.text + ".";
    }
    if (c > column_limit) out += " And " + std::to_string(c - column_limit) + " more columns.";
    return out;
}

// For a layout held as JSON; it is read back into a CircuitLayout first, so both forms give their
// text through the same code.
std::string describe_layout(const qasm::Program& program, const nlohmann::ordered_json& layout) {
    return describe_layout(program, layout_from_json(layout));
}

// Lays the program out itself, so layout and program match by construction.
std::string describe_program(const qasm::Program& program) {
    return describe_layout(program, layout_columns(program));
}

}  // namespace vop::draw
