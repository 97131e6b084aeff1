/*
 * Rebuilds a CircuitLayout from a JSON tree, walking from columns to cells to marks and testing
 * each value's type before reading it, so a misfit is passed over instead of raising a JSON type
 * error.
 */
#include "draw/layout_reading.hpp"

namespace vop::draw {

namespace {

using Json = nlohmann::ordered_json;

std::optional<std::uint64_t> non_negative_integer(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    // Parsed non-negative numbers are stored unsigned and have already returned; a value built
    // from a signed int is tested here, so 3 passes and -1 does not.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

const Json* array_member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return nullptr;
    return &*it;
}

LayoutCell cell_from_json(const Json& cell) {
    LayoutCell out;
    if (const Json* entries = array_member(cell, "cells")) {
        for (const auto& entry : *entries) {
            if (!entry.is_array() || entry.size() != 2 || !entry[1].is_string()) continue;
            const auto qubit = non_negative_integer(entry[0]);
            // The range test must come before the narrowing cast, which would turn 4294967296 into
            // row 0.
            if (!qubit || *qubit > 0xFFFFFFFFull) continue;
            out.cells.push_back(CellMark{static_cast<std::uint32_t>(*qubit), entry[1].get<std::string>()});
        }
    }
    if (cell.is_object()) {
        const auto joined = cell.find("joined");
        // Comparing instead of converting makes 1 or a text simply unequal to true, with no
        // exception.
        out.joined = joined != cell.end() && *joined == true;
        const auto op = cell.find("op");
        if (op != cell.end()) out.op = non_negative_integer(*op);
    }
    return out;
}

}  // namespace

CircuitLayout layout_from_json(const Json& layout) {
    CircuitLayout out;
    if (const Json* columns = array_member(layout, "columns")) {
        out.columns.reserve(columns->size());
        for (const auto& column : *columns) {
            // The column is added before its type is tested, so a misfit keeps its place and later
            // columns keep their numbers.
            auto& cells = out.columns.emplace_back();
            if (!column.is_array()) continue;
            for (const auto& cell : column) cells.push_back(cell_from_json(cell));
        }
    }
    if (const Json* legend = array_member(layout, "legend")) {
        for (const auto& entry : *legend) {
            if (entry.is_string()) out.legend.push_back(entry.get<std::string>());
        }
    }
    return out;
}

}  // namespace vop::draw
