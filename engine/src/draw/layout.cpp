/*
 * Places a program's gates, measurements and resets in columns and writes the result as JSON.
 * layout_columns picks the path by whether the program has a step list; either way cells are built
 * in program order and handed to one Packer, whose counters remember how far each row and bit is
 * filled. With steps, the conditions are worked through first, because a cell's label and the bits
 * it reads must be known before it is placed. The two JSON writers only read the finished layout
 * and must agree on keys and their order.
 */
#include "draw/layout.hpp"

#include <algorithm>
#include <unordered_map>

#include "draw/conditions.hpp"
#include "draw/labels.hpp"
#include "receipt/receipt.hpp"

namespace vop::draw {

namespace {

using qasm::Step;

// A cell on its way into a column, with the bits it writes or reads (a measurement's bit, the
// bits of the conditions it runs under).
struct PendingCell {
    LayoutCell cell;
    std::vector<std::uint32_t> bits;
    // When false, the bits neither hold the cell back nor move their counters.
    bool ordered_by_bits = false;
};

// The cell stays unjoined and without a gate index, as measurements and resets need.
PendingCell single_mark(std::uint32_t qubit, std::string text) {
    PendingCell p;
    p.cell.cells.push_back(CellMark{qubit, std::move(text)});
    return p;
}

// rows_[q] is the first column still free on row q, and bits_ holds the same for each bit.
// Counters only grow, so cells must be placed in program order.
class Packer {
public:
    explicit Packer(std::uint32_t qubits) : rows_(qubits, 0) {}

    // Takes the first column free on the whole span. On three rows, H on 0 goes to column 0; CX on
    // 0 and 2 spans all rows and goes to column 1; X on 1 then goes to column 2, as the link
    // crosses its row.
    void place(PendingCell pending, CircuitLayout& layout) {
        const auto& marks = pending.cell.cells;
        std::uint32_t lo = marks.empty() ? 0 : marks[0].qubit;
        std::uint32_t hi = lo;
        for (const auto& m : marks) {
            lo = std::min(lo, m.qubit);
            if (pending.cell.joined) hi = std::max(hi, m.qubit);
        }
        // An unjoined cell takes up a single row, its lowest.
        if (!pending.cell.joined) hi = lo;
        std::uint64_t col = 0;
        // The size check skips rows beyond the program's qubits instead of reading past the
        // vector.
        for (std::uint32_t q = lo; q <= hi && q < rows_.size(); ++q) col = std::max(col, rows_[q]);
        if (pending.ordered_by_bits) {
            // The column must be settled over all bits before any counter is written. After a
            // measurement of bit 0 in column 0 the counter is 1, so a gate conditioned on that bit
            // starts at column 1 or later, even on another qubit.
            for (const auto bit : pending.bits) col = std::max(col, bit_counter(bit));
            for (const auto bit : pending.bits) bits_[bit] = col + 1;
        }
        for (std::uint32_t q = lo; q <= hi && q < rows_.size(); ++q) rows_[q] = col + 1;
        // A counter never exceeds the number of columns so far, so this adds at most one column
        // and leaves no empty gaps. It relies on one packer filling one layout from the start.
        if (layout.columns.size() <= col) layout.columns.resize(col + 1);
        layout.columns[col].push_back(std::move(pending.cell));
    }

private:
    // A bit not seen yet counts as free from column 0, and looking it up adds no entry.
    std::uint64_t bit_counter(std::uint32_t bit) const {
        const auto it = bits_.find(bit);
        return it == bits_.end() ? 0 : it->second;
    }

    std::vector<std::uint64_t> rows_;
    std::unordered_map<std::uint32_t, std::uint64_t> bits_;
};

// Measurements are placed after all gates, each right of what its row already holds. Two
// measurements into the same bit land in different columns even on different qubits.
void layout_without_steps(const qasm::Program& program, CircuitLayout& layout) {
    Packer packer(program.num_qubits);
    for (std::size_t i = 0; i < program.ops.size(); ++i) {
        PendingCell p;
        p.cell = gate_cell(program.ops[i]);
        p.cell.op = i;
        packer.place(std::move(p), layout);
    }
    for (const auto& m : program.measurements) {
        PendingCell p = single_mark(m.qubit, 'M' + std::to_string(m.bit));
        p.bits.push_back(m.bit);
        p.ordered_by_bits = true;
        packer.place(std::move(p), layout);
    }
}

// Works in two passes: the conditions fill labels and read_bits for each step, then the steps are
// turned into cells.
void layout_with_steps(const qasm::Program& program, std::span<const Step> steps, CircuitLayout& layout) {
    const std::uint64_t n = steps.size();
    std::vector<std::uint64_t> labels(n, 0);  // 0: none
    std::vector<std::vector<std::uint32_t>> read_bits(n);
    // Marks the half-open range [from, to). The first label to reach a step stays, so a step under
    // nested conditions shows just one, but it collects the bits of all of them and is drawn after
    // each.
    const auto guard = [&](std::uint64_t from, std::uint64_t to, std::uint64_t label,
                           const std::vector<std::uint32_t>& bits) {
        for (std::uint64_t s = from; s < to; ++s) {
            if (labels[s] == 0) labels[s] = label;
            if (steps[s].kind() == Step::Kind::JumpIf || steps[s].kind() == Step::Kind::Goto) continue;
            // Unrolled loops nest many conditions on the same bits: keep each bit once.
            for (const auto bit : bits) {
                auto& list = read_bits[s];
                if (std::find(list.begin(), list.end(), bit) == list.end()) list.push_back(bit);
            }
        }
    };
    for (const auto& condition : step_conditions(steps)) {
        layout.legend.push_back(condition.text);
        // Taken after the push, so labels count from 1 and 0 can mean none. The else line must
        // follow at once to get label + 1: a first condition with an else uses 1 and 2, and the
        // next one gets 3.
        const std::uint64_t label = layout.legend.size();
        const auto ranges = guarded_ranges(steps, condition);
        guard(ranges.body_start, ranges.body_end, label, condition.bits);
        if (ranges.has_else) {
            layout.legend.push_back("else of ?" + std::to_string(label));
            guard(ranges.else_start, ranges.else_end, label + 1, condition.bits);
        }
    }

    Packer packer(program.num_qubits);
    for (std::uint64_t s = 0; s < n; ++s) {
        PendingCell p;
        if (const auto* gate = std::get_if<Step::Gate>(&steps[s].payload)) {
            p.cell = gate_cell(program.ops[gate->op]);
            p.cell.op = gate->op;
        } else if (const auto* m = std::get_if<Step::Measure>(&steps[s].payload)) {
            p = single_mark(m->qubit, 'M' + std::to_string(m->bit));
            p.bits.push_back(m->bit);
            p.ordered_by_bits = true;
        } else if (const auto* r = std::get_if<Step::Reset>(&steps[s].payload)) {
            p = single_mark(r->qubit, "|0⟩");
        } else {
            // Jumps draw nothing; they show only through the labels of the steps they guard.
            continue;
        }
        if (labels[s] != 0) {
            // Every mark gets the suffix, so a conditioned CX reads "●?1" and "⊕?1". The LaTeX
            // writer splits it off again at the last "?".
            const std::string suffix = '?' + std::to_string(labels[s]);
            for (auto& mark : p.cell.cells) mark.text += suffix;
        }
        if (!read_bits[s].empty()) {
            // A measurement already holds the bit it writes. If its condition reads that same bit
            // it would be listed twice, so the list is sorted, which unique needs, and cut to
            // distinct bits.
            p.bits.insert(p.bits.end(), read_bits[s].begin(), read_bits[s].end());
            std::sort(p.bits.begin(), p.bits.end());
            p.bits.erase(std::unique(p.bits.begin(), p.bits.end()), p.bits.end());
            p.ordered_by_bits = true;
        }
        packer.place(std::move(p), layout);
    }
}

}  // namespace

CircuitLayout layout_columns(const qasm::Program& program) {
    CircuitLayout layout;
    if (program.steps) {
        layout_with_steps(program, *program.steps, layout);
    } else {
        layout_without_steps(program, layout);
    }
    return layout;
}

// Members are appended straight to the object's list, which does no check for repeated keys and
// keeps this order in the output.
nlohmann::ordered_json circuit_layout_json(std::uint32_t qubits, const CircuitLayout& layout) {
    // Built through the containers themselves: the layout of a large program holds tens of
    // thousands of cells, and initializer lists copy every value twice.
    using Json = nlohmann::ordered_json;
    Json columns(Json::value_t::array);
    auto& column_list = columns.get_ref<Json::array_t&>();
    column_list.reserve(layout.columns.size());
    for (const auto& column : layout.columns) {
        Json cells(Json::value_t::array);
        auto& cell_list = cells.get_ref<Json::array_t&>();
        cell_list.reserve(column.size());
        for (const auto& cell : column) {
            Json marks(Json::value_t::array);
            auto& mark_list = marks.get_ref<Json::array_t&>();
            mark_list.reserve(cell.cells.size());
            for (const auto& mark : cell.cells) {
                Json pair(Json::value_t::array);
                auto& items = pair.get_ref<Json::array_t&>();
                items.reserve(2);
                items.emplace_back(mark.qubit);
                items.emplace_back(mark.text);
                mark_list.push_back(std::move(pair));
            }
            Json object(Json::value_t::object);
            auto& members = object.get_ref<Json::object_t&>();
            members.reserve(3);
            members.emplace_back("cells", std::move(marks));
            members.emplace_back("joined", cell.joined);
            // Null marks a measurement or reset, which has no place in the gate list.
            members.emplace_back("op", cell.op ? Json(*cell.op) : Json(nullptr));
            cell_list.push_back(std::move(object));
        }
        column_list.push_back(std::move(cells));
    }
    Json out(Json::value_t::object);
    auto& members = out.get_ref<Json::object_t&>();
    members.emplace_back("qubits", qubits);
    members.emplace_back("columns", std::move(columns));
    members.emplace_back("legend", layout.legend);
    return out;
}

// Commas go before every item but the first, so empty lists come out as "[]". Only labels and
// legend lines go through canonical_string; the rest is numbers and fixed keys. H as gate 0 on
// qubit 0 gives {"cells":[[0,"H"]],"joined":false,"op":0}.
std::string circuit_layout_text(std::uint32_t qubits, const CircuitLayout& layout) {
    std::string out = "{\"qubits\":" + std::to_string(qubits) + ",\"columns\":[";
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
        if (c > 0) out += ',';
        out += '[';
        const auto& column = layout.columns[c];
        for (std::size_t i = 0; i < column.size(); ++i) {
            if (i > 0) out += ',';
            out += "{\"cells\":[";
            for (std::size_t m = 0; m < column[i].cells.size(); ++m) {
                if (m > 0) out += ',';
                out += '[';
                out += std::to_string(column[i].cells[m].qubit);
                out += ',';
                canonical_string(column[i].cells[m].text, out);
                out += ']';
            }
            out += column[i].joined ? "],\"joined\":true,\"op\":" : "],\"joined\":false,\"op\":";
            out += column[i].op ? std::to_string(*column[i].op) : "null";
            out += '}';
        }
        out += ']';
    }
    out += "],\"legend\":[";
    for (std::size_t i = 0; i < layout.legend.size(); ++i) {
        if (i > 0) out += ',';
        canonical_string(layout.legend[i], out);
    }
    out += "]}";
    return out;
}

nlohmann::ordered_json circuit_layout(const qasm::Program& program) {
    return circuit_layout_json(program.num_qubits, layout_columns(program));
}

}  // namespace vop::draw
