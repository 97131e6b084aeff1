/*
 * Writes a circuit layout as TikZ drawing commands in one string. A program is first laid out by
 * layout_columns and a JSON layout is first read back by layout_from_json, and both then take the
 * same path. Wires come first, then each column's links and marks, then the notes below the
 * circuit; TikZ paints in that order, so white gate boxes hide the lines behind them. Column c
 * stands at x = 1.1(c + 1) and row q at y = -0.8q.
 */
#include "draw/latex.hpp"

#include <algorithm>

#include "draw/layout.hpp"
#include "draw/layout_reading.hpp"
#include "draw/svg.hpp"

namespace vop::draw {

namespace {

// The search resumes behind the inserted text. That matters for "," replaced by a text that itself
// contains commas, which would otherwise be found again without end. The pattern must not be
// empty, since an empty one matches at every position.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

// Whole names are compared, so the order of the tests does not matter. Names starting with R put
// the rest in a subscript: "Rx" gives "R_{x}" and "Rxx" gives "R_{xx}". Names such as "H" pass
// through unchanged.
std::string gate_name_tex(const std::string& name) {
    if (name == "√X†") return "\\sqrt{X}^\\dagger";
    if (name == "√X") return "\\sqrt{X}";
    if (name == "S†") return "S^\\dagger";
    if (name == "T†") return "T^\\dagger";
    if (name == "iSWAP") return "i\\mathrm{SWAP}";
    if (name.size() >= 2 && name[0] == 'R') return "R_{" + name.substr(1) + "}";
    return name;
}

// A label whose name ends in a superscript is braced before another superscript goes on it.
std::string gate_label_tex(const std::string& base, bool superscript_follows) {
    // Splits at the first bracket, so that only the name is looked up and only the angles are
    // rewritten: "Rz(π/2)" becomes "R_{z}(\pi/2)".
    const auto open = base.find('(');
    if (open == std::string::npos) {
        std::string name = gate_name_tex(base);
        // TeX rejects two superscripts on one base, so a conditioned "S†" becomes
        // "{S^\dagger}^{?1}".
        if (superscript_follows && name.find('^') != std::string::npos) name = "{" + name + "}";
        return name;
    }
    // Closing brackets are stripped from the end here, and the return below adds one back.
    std::string params = base.substr(open + 1);
    while (!params.empty() && params.back() == ')') params.pop_back();
    params = replace_all(std::move(params), "π", "\\pi");
    params = replace_all(std::move(params), ",", ",\\,");
    return gate_name_tex(base.substr(0, open)) + "(" + params + ")";
}

// True for "M" followed by a decimal that fits 32 bits, the width of a bit index: "M12" passes, a
// lone "M" does not.
bool measure_index(const std::string& base) {
    if (base.size() < 2 || base[0] != 'M') return false;
    const auto value = unsigned_decimal(std::string_view(base).substr(1));
    return value && *value <= 0xFFFFFFFFull;
}

// Here `at` is a finished coordinate such as "(1.1,-0.8)", pasted in wherever the mark needs its
// centre.
void write_mark(std::string& out, const std::string& text, const std::string& at) {
    std::string base = text;
    std::string style, sup;
    // A condition is the last "?" followed by a number: "X?1" splits into base "X" and superscript
    // "^{?1}", with a dashed outline. If no number follows, the text stays whole.
    const auto question = text.rfind('?');
    if (question != std::string::npos && unsigned_decimal(std::string_view(text).substr(question + 1))) {
        base = text.substr(0, question);
        style = ", dashed";
        sup = "^{?" + text.substr(question + 1) + "}";
    }
    if (base == "×") {
        out += "  \\draw " + at + " +(-4pt,-4pt) -- +(4pt,4pt) " + at + " +(-4pt,4pt) -- +(4pt,-4pt);\n";
    } else if (base == "●") {
        out += "  \\fill " + at + " circle (2.5pt);\n";
    } else if (base == "⊕") {
        out += "  \\draw[fill=white" + style + "] " + at + " circle (6pt);\n";
        // The plus goes on after the filled disc, which would otherwise cover it.
        out += "  \\draw " + at + " +(-6pt,0) -- +(6pt,0) " + at + " +(0,-6pt) -- +(0,6pt);\n";
    } else if (base == "|0⟩") {
        // \vert rather than amsmath's \lvert: the picture needs the TikZ package alone.
        out += "  \\node[gate" + style + "] at " + at + " {$\\vert 0\\rangle" + sup + "$};\n";
    } else if (measure_index(base)) {
        out += "  \\node[gate" + style + "] at " + at + " {$M_{" + base.substr(1) + "}" + sup + "$};\n";
    } else {
        out += "  \\node[gate" + style + "] at " + at + " {$" + gate_label_tex(base, !sup.empty()) + sup + "$};\n";
    }
}

}  // namespace

std::string latex_layout_picture(std::uint32_t qubits, const CircuitLayout& layout) {
    const auto& columns = layout.columns;
    const std::uint64_t column_count = columns.size();
    // The wire length follows the columns drawn, not the full count, which is kept for the closing
    // note.
    const std::uint64_t drawn = std::min<std::uint64_t>(column_count, picture_column_limit);
    const auto n = picture_number;

    std::string out;
    out += "% The circuit, drawn by vop-quantum; it needs \\usepackage{tikz}.\n";
    out += "\\begin{tikzpicture}[x=1cm, y=1cm, every node/.style={font=\\small}, gate/.style={draw, fill=white, "
           "minimum height=0.55cm, minimum width=0.55cm, inner sep=2pt}]\n";
    // Wires run one column step past the last column: three columns end at x = 3.3 and the wires
    // at 4.4.
    const std::string e = n(1.1 * static_cast<double>(drawn + 1));
    for (std::uint32_t q = 0; q < qubits; ++q) {
        const std::string y = n(-0.8 * q);
        out += "  \\draw (0," + y + ") -- (" + e + "," + y + ");\n";
        out += "  \\node[left] at (0," + y + ") {$q_{" + std::to_string(q) + "}$};\n";
    }
    for (std::uint64_t c = 0; c < drawn; ++c) {
        const std::string x = n(1.1 * static_cast<double>(c + 1));
        for (const auto& cell : columns[c]) {
            const auto& marks = cell.cells;
            if (cell.joined && marks.size() >= 2) {
                // Marks are in gate order, not row order, so both ends are searched for: control 3
                // with target 1 links rows 1 to 3.
                std::uint32_t lo = marks[0].qubit, hi = lo;
                for (const auto& m : marks) {
                    lo = std::min(lo, m.qubit);
                    hi = std::max(hi, m.qubit);
                }
                out += "  \\draw (" + x + "," + n(-0.8 * static_cast<double>(lo)) + ") -- (" + x + "," +
                       n(-0.8 * static_cast<double>(hi)) + ");\n";
            }
            for (const auto& mark : marks) {
                write_mark(out, mark.text, "(" + x + "," + n(-0.8 * static_cast<double>(mark.qubit)) + ")");
            }
        }
    }
    // Notes start one row below the last wire, and zero qubits count as one row. With two qubits
    // the first note is at -1.6 and the second at -2.05.
    const double first_note = -0.8 * std::max<double>(qubits, 1);
    const auto note_y = [&](std::size_t i) { return n(first_note - 0.45 * static_cast<double>(i)); };
    const auto& legend = layout.legend;
    for (std::size_t i = 0; i < legend.size(); ++i) {
        out += "  \\node[right] at (0," + note_y(i) + ") {\\footnotesize $?" + std::to_string(i + 1) + "$: " +
               replace_all(legend[i], "≠", "$\\neq$") + "};\n";
    }
    // The index legend.size() puts this note on the line after the last legend entry.
    if (column_count > picture_column_limit) {
        out += "  \\node[right] at (0," + note_y(legend.size()) + ") {\\footnotesize the first " + std::to_string(drawn) + " of " +
               std::to_string(column_count) + " columns};\n";
    }
    out += "\\end{tikzpicture}\n";
    return out;
}

std::string latex_layout_picture(std::uint32_t qubits, const nlohmann::ordered_json& layout) {
    return latex_layout_picture(qubits, layout_from_json(layout));
}

std::string latex_picture(const qasm::Program& program) {
    return latex_layout_picture(program.num_qubits, layout_columns(program));
}

}  // namespace vop::draw
