#include "draw/text_drawing.hpp"

#include <algorithm>
#include <optional>

#include "draw/layout.hpp"
#include "core/utf8.hpp"

namespace vop::draw {

namespace {

const char* const wire = "─";
const char* const crossing = "┼";
const char* const link = "│";

// One layout column as drawn: each row's content (a mark's text, a crossing or the bare wire)
// and whether a link runs from the row to the one below.
struct TextColumn {
    std::vector<const std::string*> texts;  // null: no mark on the row
    std::vector<bool> crossed;
    std::vector<bool> links;
    std::uint64_t w = 1;        // the widest mark, at least 1
    std::uint64_t width = 3;    // the field width, w + 2
};

void repeat(std::string& out, const char* piece, std::uint64_t times) {
    for (std::uint64_t i = 0; i < times; ++i) out += piece;
}

TextColumn text_column(const std::vector<LayoutCell>& cells, std::uint32_t n) {
    TextColumn column;
    for (const auto& cell : cells) {
        for (const auto& mark : cell.cells) column.w = std::max(column.w, utf8_code_points(mark.text));
    }
    column.width = column.w + 2;
    column.texts.assign(n, nullptr);
    column.crossed.assign(n, false);
    column.links.assign(n, false);
    for (const auto& cell : cells) {
        for (const auto& mark : cell.cells) column.texts[mark.qubit] = &mark.text;
        if (!cell.joined || cell.cells.empty()) continue;
        std::uint32_t lo = cell.cells[0].qubit, hi = lo;
        for (const auto& mark : cell.cells) {
            lo = std::min(lo, mark.qubit);
            hi = std::max(hi, mark.qubit);
        }
        for (std::uint32_t q = lo + 1; q < hi; ++q) {
            if (!column.texts[q]) column.crossed[q] = true;
        }
        for (std::uint32_t q = lo; q < hi; ++q) column.links[q] = true;
    }
    return column;
}

// The field of row q: "─", the content centred in w with "─" around it, "─".
void write_field(std::string& out, const TextColumn& column, std::uint32_t q) {
    const std::string* text = column.texts[q];
    const std::uint64_t c = text ? utf8_code_points(*text) : 1;
    const std::uint64_t left = (column.w - c) / 2;
    const std::uint64_t right = column.w - c - left;
    repeat(out, wire, 1 + left);
    if (text) {
        out += *text;
    } else {
        out += column.crossed[q] ? crossing : wire;
    }
    repeat(out, wire, right + 1);
}

}  // namespace

std::string draw_text(const qasm::Program& program, std::uint64_t width) {
    const std::uint32_t n = program.num_qubits;
    if (n == 0) return "(no qubits)\n";
    const CircuitLayout layout = layout_columns(program);
    const std::uint64_t o = 1 + std::to_string(n - 1).size();
    const std::uint64_t effective = std::max<std::uint64_t>(width, 20);
    std::uint64_t available = effective >= o + 4 ? effective - o - 4 : 0;
    if (available < 8) available = 8;

    std::vector<std::string> labels(n);
    for (std::uint32_t q = 0; q < n; ++q) {
        const std::string name = 'q' + std::to_string(q);
        labels[q] = std::string(o - name.size(), ' ') + name + ": ";
    }

    std::string out;
    const std::size_t count = layout.columns.size();
    std::size_t s = 0;
    bool first_block = true;
    std::optional<TextColumn> carried;  // built for a block it did not fit
    do {
        // Columns are built block by block, so a wide drawing never holds all its fields.
        std::vector<TextColumn> block;
        std::uint64_t used = 0;
        while (s < count) {
            TextColumn column = carried ? std::move(*carried) : text_column(layout.columns[s], n);
            carried.reset();
            if (!block.empty() && used + column.width > available) {
                carried = std::move(column);
                break;
            }
            used += column.width;
            block.push_back(std::move(column));
            ++s;
        }
        if (!first_block) out += '\n';
        first_block = false;
        for (std::uint32_t r = 0; r < n; ++r) {
            out += labels[r];
            out += wire;
            for (const auto& column : block) write_field(out, column, r);
            out += wire;
            out += '\n';
            if (r + 1 == n) continue;
            // Blanks are written only before a link, so the spacer has no trailing blanks.
            std::uint64_t blanks = o + 3;
            for (const auto& column : block) {
                const std::uint64_t at = 1 + (column.w - 1) / 2;
                if (column.links[r]) {
                    out.append(blanks + at, ' ');
                    out += link;
                    blanks = column.width - at - 1;
                } else {
                    blanks += column.width;
                }
            }
            out += '\n';
        }
    } while (s < count);
    for (std::size_t i = 0; i < layout.legend.size(); ++i) {
        out += '?' + std::to_string(i + 1) + "  " + layout.legend[i] + "\n";
    }
    return out;
}

}  // namespace vop::draw
