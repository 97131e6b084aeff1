/*
 * Turns a circuit layout into one SVG string. The program and JSON entry points both end in the
 * CircuitLayout overload, which measures first and writes second: column widths and notes fix the
 * picture's size, which the opening tag needs. mark_glyph decides what a mark's text is drawn as
 * and is called in both passes, so the room reserved and the shape drawn agree. Later elements
 * paint over earlier ones, so the order is background, wires, join lines, then glyphs. Output is
 * appended to a single string, and coordinates that are computed go through picture_number.
 */
#include "draw/svg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/utf8.hpp"
#include "draw/layout.hpp"
#include "draw/layout_reading.hpp"

namespace vop::draw {

namespace {

// These rules win over the fill and stroke attributes written on the elements, which serve as a
// fallback where the stylesheet is not applied. Order matters for equal selectors: qc-note first
// gets 9px together with qc-sub, and the later rule raises it to 11px.
const char* const fixed_rules[] = {
    ".vq-circuit{font-family:ui-sans-serif,system-ui,-apple-system,'Segoe UI',sans-serif}",
    ".vq-circuit .qc-bg{fill:var(--jp-layout-color0,#fff)}",
    ".vq-circuit .qc-wire{stroke:currentColor;stroke-opacity:.45;stroke-width:1.5}",
    ".vq-circuit .qc-name{fill:currentColor;fill-opacity:.7;font-size:11px}",
    ".vq-circuit .qc-join{stroke:currentColor;stroke-opacity:.8;stroke-width:1.5}",
    ".vq-circuit .qc-box{fill:var(--jp-layout-color0,#fff);stroke:currentColor;stroke-width:1.3}",
    ".vq-circuit .qc-cond .qc-box{stroke-dasharray:3 2}",
    ".vq-circuit .qc-label{fill:currentColor;font-size:12px}",
    ".vq-circuit .qc-sub,.vq-circuit .qc-note{fill:currentColor;fill-opacity:.65;font-size:9px}",
    ".vq-circuit .qc-note{font-size:11px}",
    ".vq-circuit .qc-dot{fill:currentColor}",
    ".vq-circuit .qc-ring{fill:var(--jp-layout-color0,#fff);stroke:currentColor;stroke-width:1.5}",
    ".vq-circuit .qc-stroke{stroke:currentColor;stroke-width:1.5}",
    ".vq-circuit .qc-meter{fill:none;stroke:currentColor;stroke-width:1.4}",
    ".vq-circuit .qc-item:hover .qc-box,.vq-circuit .qc-item:hover .qc-ring{stroke-width:2.2}",
};

struct AuthorStyle {
    const char* key;
    const char* colour;
};

// Each key becomes the end of two class names, qc-by- for outlines and qc-key- for fills, so it
// must stay a valid piece of a CSS class name.
const AuthorStyle author_styles[] = {
    {"person", "#d4a574"},
    {"assistant", "#7aa0ff"},
    {"agent", "#10b981"},
    {"engine", "#9aa0a6"},
    {"origin", "#5a5f66"},
    {"assistant_then_person", "#d4a574"},
    {"agent_then_person", "#d4a574"},
};

// Indexed by the numeric value of GlyphKind, so the order here must follow the enum.
const char* const group_classes[] = {"qc-control", "qc-target", "qc-swap", "qc-measure", "qc-reset", "qc-gate"};

constexpr double glyph_fixed_width = 28;

// An estimate, since no font is measured: 7.4 per character plus 14 of padding, and at least 28.
// "H" gives 21.4 and is raised to 28; an eight-character label gives 73.2. Code points are counted
// because a sign such as "⟩" takes three bytes but one place.
double box_width(std::string_view text) {
    return std::max(28.0, 7.4 * static_cast<double>(utf8_code_points(text)) + 14);
}

bool ascii_digits(std::string_view text) {
    // all_of is true on an empty range, so without this test "X?" would count as having a
    // condition.
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string plural(std::uint64_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

void write_stylesheet(std::string& out) {
    out += "<style>";
    for (const char* rule : fixed_rules) out += rule;
    for (const auto& style : author_styles) {
        const std::string key = style.key;
        // Three classes in the selector outrank the two of the plain qc-box and qc-ring rules, so
        // the author's colour replaces currentColor wherever a qc-by- class encloses the shape.
        out += ".vq-circuit .qc-by-" + key + " .qc-box,.vq-circuit .qc-by-" + key + " .qc-ring{stroke:" +
               style.colour + ";stroke-width:2.2";
        if (key.ends_with("_then_person")) out += ";stroke-dasharray:3 2";
        out += "}";
        out += ".vq-circuit .qc-key-" + key + "{fill:" + style.colour + "}";
    }
    out += "</style>";
}

// Draws one glyph centred on (xc, y). Shapes other than the Reset and Gate boxes have fixed sizes
// that fit within glyph_fixed_width: the ring is 20 wide, the meter box 28.
void write_glyph(std::string& out, const MarkGlyph& g, double xc, double y) {
    const auto n = picture_number;
    switch (g.kind) {
        case GlyphKind::Control:
            out += "<circle cx=\"" + n(xc) + "\" cy=\"" + n(y) +
                   "\" r=\"5\" class=\"qc-dot\" fill=\"currentColor\"/>";
            break;
        case GlyphKind::Target:
            out += "<circle cx=\"" + n(xc) + "\" cy=\"" + n(y) +
                   "\" r=\"10\" class=\"qc-ring\" fill=\"none\" stroke=\"currentColor\"/>";
            svg_line(out, xc - 10, y, xc + 10, y, "qc-stroke");
            svg_line(out, xc, y - 10, xc, y + 10, "qc-stroke");
            break;
        case GlyphKind::Swap:
            svg_line(out, xc - 6, y - 6, xc + 6, y + 6, "qc-stroke");
            svg_line(out, xc - 6, y + 6, xc + 6, y - 6, "qc-stroke");
            break;
        case GlyphKind::Measure:
            out += "<rect x=\"" + n(xc - 14) + "\" y=\"" + n(y - 12) +
                   "\" width=\"28\" height=\"24\" rx=\"4\" class=\"qc-box\" fill=\"none\" stroke=\"currentColor\"/>";
            // The dial is an arc of radius 9 between two points 16 apart, bulging upwards; the
            // needle starts midway between them.
            out += "<path d=\"M " + n(xc - 8) + " " + n(y + 5) + " A 9 9 0 0 1 " + n(xc + 8) + " " + n(y + 5) +
                   "\" class=\"qc-meter\" fill=\"none\" stroke=\"currentColor\"/>";
            svg_line(out, xc, y + 5, xc + 6, y - 5, "qc-meter");
            // Drops the leading M, so "M2" shows 2 beside the meter. substr(1) relies on
            // mark_glyph giving Measure just to an M followed by digits, hence to a text of at
            // least two bytes.
            svg_text(out, xc + 13, y + 15, std::string_view(g.text).substr(1), "qc-sub");
            break;
        case GlyphKind::Reset:
        case GlyphKind::Gate:
            out += "<rect x=\"" + n(xc - g.width / 2) + "\" y=\"" + n(y - 13) + "\" width=\"" + n(g.width) +
                   "\" height=\"26\" rx=\"5\" class=\"qc-box\" fill=\"none\" stroke=\"currentColor\"/>";
            svg_text(out, xc, y, g.text, "qc-label");
            break;
    }
}

}  // namespace

MarkGlyph mark_glyph(std::string_view text) {
    MarkGlyph g;
    g.text = std::string(text);
    // The search runs from the end, so "a?b?2" splits into "a?b" and "2". When what follows the
    // last question mark is not all digits, the whole text stays as the label and there is no
    // condition.
    const auto question = text.rfind('?');
    if (question != std::string_view::npos && ascii_digits(text.substr(question + 1))) {
        g.text = std::string(text.substr(0, question));
        g.condition = std::string(text.substr(question + 1));
    }
    // This view points into g.text, so it is taken after the suffix has been cut off, and g.text
    // must not change while it is in use.
    const std::string_view base = g.text;
    if (base == "×") {
        g.kind = GlyphKind::Swap;
    } else if (base == "|0⟩") {
        g.kind = GlyphKind::Reset;
    } else if (base == "●") {
        g.kind = GlyphKind::Control;
    } else if (base == "⊕") {
        // "M0" is a measurement, while "M" alone or "Mx" falls through to a gate box with that
        // label.
        g.kind = GlyphKind::Target;
    } else if (base.size() >= 2 && base[0] == 'M' && ascii_digits(base.substr(1))) {
        g.kind = GlyphKind::Measure;
    } else {
        g.kind = GlyphKind::Gate;
    }
    g.width = (g.kind == GlyphKind::Reset || g.kind == GlyphKind::Gate) ? box_width(base) : glyph_fixed_width;
    return g;
}

std::string picture_number(double x) {
    const double r = std::round(x * 100) / 100;
    // The largest double has 309 digits before the point; with a sign, the point, two decimals and
    // the closing null it still fits in 400.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", r);
    // Two decimals are always printed for a finite number, so stripping zeros stops at the point:
    // "40.00" becomes "40." and then "40", never "4". A tiny negative such as -0.001 rounds to
    // minus zero, which ends as "-0" and is mapped to "0" below.
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

std::string svg_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte is sound for UTF-8, because the four replaced characters are ASCII and
    // never occur inside a longer sequence.
    for (const char c : text) {
        switch (c) {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

void svg_line(std::string& out, double x1, double y1, double x2, double y2, std::string_view css_class) {
    out += "<line x1=\"" + picture_number(x1) + "\" y1=\"" + picture_number(y1) + "\" x2=\"" +
           picture_number(x2) + "\" y2=\"" + picture_number(y2) + "\" class=\"";
    out += css_class;
    out += "\" stroke=\"currentColor\"/>";
}

void svg_text(std::string& out, double x, double y, std::string_view content, std::string_view css_class) {
    out += "<text x=\"" + picture_number(x) + "\" y=\"" + picture_number(y) + "\" class=\"";
    out += css_class;
    out += "\" fill=\"currentColor\" text-anchor=\"middle\" dominant-baseline=\"central\">";
    out += svg_escape(content);
    out += "</text>";
}

// Row q lies at y = 25 + 40q and the columns start at x = 54, side by side without gaps. The
// wires, join lines, glyphs and height below all rest on these numbers and must change together.
std::string svg_layout_picture(std::uint32_t qubits, const CircuitLayout& layout) {
    const auto& columns = layout.columns;
    const std::uint64_t column_count = columns.size();
    const std::uint64_t drawn = std::min<std::uint64_t>(column_count, picture_column_limit);

    // A glyph is at least 28 wide and gets 12 of spacing, so a column with a mark is at least 40
    // wide; 36 remains just for a column without marks. A label box of 73.2 widens its column to
    // 85.2.
    std::vector<double> widths(drawn, 36);
    for (std::uint64_t c = 0; c < drawn; ++c) {
        for (const auto& cell : columns[c]) {
            for (const auto& mark : cell.cells) widths[c] = std::max(widths[c], mark_glyph(mark.text).width + 12);
        }
    }
    // Counts the cells of all columns, also those past the drawing limit, so the aria-label
    // describes the whole circuit.
    std::uint64_t operations = 0;
    for (const auto& column : columns) operations += column.size();
    const auto& legend = layout.legend;
    std::vector<std::string> notes;
    // Notes are numbered from 1: the first legend entry is written as ?1.
    for (std::size_t i = 0; i < legend.size(); ++i) notes.push_back("?" + std::to_string(i + 1) + "  " + legend[i]);
    if (column_count > picture_column_limit) {
        notes.push_back("the first " + std::to_string(drawn) + " of " + std::to_string(column_count) +
                        " columns are drawn");
    }
    std::uint64_t longest = 0;
    for (const auto& note : notes) longest = std::max(longest, utf8_code_points(note));
    // Notes can be wider than the circuit, so their width is estimated at 6.6 per character: a
    // longest note of 20 characters needs 54 + 132 = 186. The picture takes the larger of this and
    // the columns' right edge.
    const double notes_right = notes.empty() ? 54 : 54 + 6.6 * static_cast<double>(longest);
    double columns_right = 54;
    for (const double w : widths) columns_right += w;
    columns_right += 14;
    const double W = std::max(notes_right, columns_right);
    // Three qubits and two notes give 120 + 10 + 36 = 166; the notes then sit at y = 137 and 155.
    // The factor is a double, so a large qubit count does not wrap in 32 bits.
    const double H = 40.0 * qubits + 10 + 18.0 * static_cast<double>(notes.size());

    std::string out;
    out.reserve(4096 + drawn * 512);
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + picture_number(W) + "\" height=\"" +
           picture_number(H) + "\" viewBox=\"0 0 " + picture_number(W) + " " + picture_number(H) +
           "\" class=\"qc vq-circuit\" role=\"img\" aria-label=\"The circuit: " + plural(qubits, "qubit") + ", " +
           plural(operations, "operation") + " in " + plural(column_count, "column") + "\">";
    write_stylesheet(out);
    out += "<rect class=\"qc-bg\" fill=\"none\" x=\"0\" y=\"0\" width=\"" + picture_number(W) + "\" height=\"" +
           picture_number(H) + "\"/>";
    // Wires are written before any operation, so that the filled boxes and rings cover them. They
    // end where the last column ends, 14 short of the right margin.
    for (std::uint32_t q = 0; q < qubits; ++q) {
        const std::string y = picture_number(25 + 40.0 * q);
        const std::string index = std::to_string(q);
        out += "<text x=\"26\" y=\"" + y +
               "\" class=\"qc-name\" fill=\"currentColor\" text-anchor=\"middle\" dominant-baseline=\"central\" "
               "data-q=\"" + index + "\">q" + index + "</text>";
        out += "<line x1=\"40\" y1=\"" + y + "\" x2=\"" + picture_number(columns_right - 14) + "\" y2=\"" + y +
               "\" class=\"qc-wire\" stroke=\"currentColor\" data-q=\"" + index + "\"/>";
    }
    double left = 54;
    for (std::uint64_t c = 0; c < drawn; ++c) {
        // The centre is taken before left moves on to the next column's edge.
        const double xc = left + widths[c] / 2;
        left += widths[c];
        for (const auto& cell : columns[c]) {
            const auto& marks = cell.cells;
            out += "<g class=\"qc-item\"";
            if (cell.op) out += " data-op=\"" + std::to_string(*cell.op) + "\"";
            out += ">";
            // The tooltip lists the marks with their condition suffix still on, as in "X?3 on q1",
            // and is escaped as one text.
            std::string title;
            for (std::size_t i = 0; i < marks.size(); ++i) {
                if (i > 0) title += ", ";
                title += marks[i].text + " on q" + std::to_string(marks[i].qubit);
            }
            out += "<title>" + svg_escape(title) + "</title>";
            // Marks may come in any row order, so the line runs from the lowest to the highest row
            // found. The size test also guards marks[0], since a layout read from JSON can be
            // joined and have no marks.
            if (cell.joined && marks.size() >= 2) {
                std::uint32_t lo = marks[0].qubit, hi = lo;
                for (const auto& m : marks) {
                    lo = std::min(lo, m.qubit);
                    hi = std::max(hi, m.qubit);
                }
                svg_line(out, xc, 25 + 40.0 * static_cast<double>(lo), xc, 25 + 40.0 * static_cast<double>(hi),
                         "qc-join");
            }
            for (const auto& mark : marks) {
                const MarkGlyph g = mark_glyph(mark.text);
                const double y = 25 + 40.0 * static_cast<double>(mark.qubit);
                out += "<g class=\"";
                out += group_classes[static_cast<int>(g.kind)];
                if (g.condition) out += " qc-cond";
                out += "\">";
                write_glyph(out, g, xc, y);
                // The condition's number stands just outside the box's upper right corner: for a
                // box 28 wide, 16 to the right of the centre and 15 above it.
                if (g.condition) svg_text(out, xc + g.width / 2 + 2, y - 15, *g.condition, "qc-sub");
                out += "</g>";
            }
            out += "</g>";
        }
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        out += "<text x=\"40\" y=\"" + picture_number(40.0 * qubits + 17 + 18.0 * static_cast<double>(i)) +
               "\" class=\"qc-note\" fill=\"currentColor\" dominant-baseline=\"central\">" + svg_escape(notes[i]) +
               "</text>";
    }
    out += "</svg>";
    return out;
}

std::string svg_layout_picture(std::uint32_t qubits, const nlohmann::ordered_json& layout) {
    // Reading into a CircuitLayout first makes this call pick the other overload, which does the
    // drawing.
    return svg_layout_picture(qubits, layout_from_json(layout));
}

std::string svg_picture(const qasm::Program& program) {
    return svg_layout_picture(program.num_qubits, layout_columns(program));
}

}  // namespace vop::draw
