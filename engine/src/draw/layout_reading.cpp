#include "draw/layout_reading.hpp"

namespace vop::draw {

namespace {

std::optional<std::uint64_t> non_negative_integer(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

}  // namespace

const Json* json_array_member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return nullptr;
    return &*it;
}

std::vector<ReadMark> cell_marks(const Json& cell) {
    std::vector<ReadMark> marks;
    const Json* entries = json_array_member(cell, "cells");
    if (!entries) return marks;
    for (const auto& entry : *entries) {
        if (!entry.is_array() || entry.size() != 2 || !entry[1].is_string()) continue;
        const auto qubit = non_negative_integer(entry[0]);
        if (!qubit) continue;
        marks.push_back(ReadMark{*qubit, entry[1].get_ptr<const std::string*>()});
    }
    return marks;
}

std::optional<std::uint64_t> cell_op(const Json& cell) {
    if (!cell.is_object()) return std::nullopt;
    const auto it = cell.find("op");
    if (it == cell.end()) return std::nullopt;
    return non_negative_integer(*it);
}

std::vector<std::string> legend_texts(const Json& layout) {
    std::vector<std::string> out;
    const Json* legend = json_array_member(layout, "legend");
    if (!legend) return out;
    for (const auto& entry : *legend) {
        if (entry.is_string()) out.push_back(entry.get<std::string>());
    }
    return out;
}

std::optional<std::uint64_t> unsigned_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (~std::uint64_t{0} - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace vop::draw
