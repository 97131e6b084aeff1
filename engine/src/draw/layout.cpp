#include "draw/layout.hpp"

#include <algorithm>
#include <unordered_map>

#include "draw/conditions.hpp"
#include "draw/labels.hpp"

namespace vop::draw {

namespace {

using qasm::Step;

// A cell on its way into a column, with the bits it writes or reads (a measurement's bit, the
// bits of the conditions it runs under).
struct PendingCell {
    LayoutCell cell;
    std::vector<std::uint32_t> bits;
    bool ordered_by_bits = false;
};

PendingCell single_mark(std::uint32_t qubit, std::string text) {
    PendingCell p;
    p.cell.cells.push_back(CellMark{qubit, std::move(text)});
    return p;
}

class Packer {
public:
    explicit Packer(std::uint32_t qubits) : rows_(qubits, 0) {}

    void place(PendingCell pending, CircuitLayout& layout) {
        const auto& marks = pending.cell.cells;
        std::uint32_t lo = marks.empty() ? 0 : marks[0].qubit;
        std::uint32_t hi = lo;
        for (const auto& m : marks) {
            lo = std::min(lo, m.qubit);
            if (pending.cell.joined) hi = std::max(hi, m.qubit);
        }
        if (!pending.cell.joined) hi = lo;
        std::uint64_t col = 0;
        for (std::uint32_t q = lo; q <= hi && q < rows_.size(); ++q) col = std::max(col, rows_[q]);
        if (pending.ordered_by_bits) {
            for (const auto bit : pending.bits) col = std::max(col, bit_counter(bit));
            for (const auto bit : pending.bits) bits_[bit] = col + 1;
        }
        for (std::uint32_t q = lo; q <= hi && q < rows_.size(); ++q) rows_[q] = col + 1;
        if (layout.columns.size() <= col) layout.columns.resize(col + 1);
        layout.columns[col].push_back(std::move(pending.cell));
    }

private:
    std::uint64_t bit_counter(std::uint32_t bit) const {
        const auto it = bits_.find(bit);
        return it == bits_.end() ? 0 : it->second;
    }

    std::vector<std::uint64_t> rows_;
    std::unordered_map<std::uint32_t, std::uint64_t> bits_;
};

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

void layout_with_steps(const qasm::Program& program, std::span<const Step> steps, CircuitLayout& layout) {
    const std::uint64_t n = steps.size();
    std::vector<std::uint64_t> labels(n, 0);  // 0: none
    std::vector<std::vector<std::uint32_t>> read_bits(n);
    const auto guard = [&](std::uint64_t from, std::uint64_t to, std::uint64_t label,
                           const std::vector<std::uint32_t>& bits) {
        for (std::uint64_t s = from; s < to; ++s) {
            if (labels[s] == 0) labels[s] = label;
            if (steps[s].kind() == Step::Kind::JumpIf || steps[s].kind() == Step::Kind::Goto) continue;
            read_bits[s].insert(read_bits[s].end(), bits.begin(), bits.end());
        }
    };
    for (const auto& condition : step_conditions(steps)) {
        layout.legend.push_back(condition.text);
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
            continue;
        }
        if (labels[s] != 0) {
            const std::string suffix = '?' + std::to_string(labels[s]);
            for (auto& mark : p.cell.cells) mark.text += suffix;
        }
        if (!read_bits[s].empty()) {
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

nlohmann::ordered_json circuit_layout_json(std::uint32_t qubits, const CircuitLayout& layout) {
    using Json = nlohmann::ordered_json;
    Json columns = Json::array();
    for (const auto& column : layout.columns) {
        Json cells = Json::array();
        for (const auto& cell : column) {
            Json marks = Json::array();
            for (const auto& mark : cell.cells) marks.push_back(Json::array({mark.qubit, mark.text}));
            Json object = Json::object();
            object["cells"] = std::move(marks);
            object["joined"] = cell.joined;
            object["op"] = cell.op ? Json(*cell.op) : Json(nullptr);
            cells.push_back(std::move(object));
        }
        columns.push_back(std::move(cells));
    }
    Json out = Json::object();
    out["qubits"] = qubits;
    out["columns"] = std::move(columns);
    out["legend"] = layout.legend;
    return out;
}

nlohmann::ordered_json circuit_layout(const qasm::Program& program) {
    return circuit_layout_json(program.num_qubits, layout_columns(program));
}

std::string compact_json(const nlohmann::ordered_json& value) {
    // Replacement rather than a throw for text that is not UTF-8: an answer must always go out.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vop::draw
