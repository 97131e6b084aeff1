/*
 * Reads untyped JSON into rows of doubles, testing an element's shape first and its range second,
 * and dropping a misfit instead of failing. Rows keep the order of the elements, but after a drop
 * a row's index no longer matches its element's.
 */
#include "study/measures/rows.hpp"

namespace vop::study {
namespace {

// Both ends count as inside; NaN fails both comparisons and so is outside.
bool within(double x, double low, double high) { return x >= low && x <= high; }

}  // namespace

std::vector<ShareRow> read_share_rows(const Json& elements) {
    std::vector<ShareRow> rows;
    if (!elements.is_array()) return rows;
    for (const Json& e : elements) {
        if (!e.is_object()) continue;
        const auto share = e.find("share");
        const auto got = e.find("got");
        if (share == e.end() || !share->is_number() || got == e.end() || !got->is_number()) continue;
        const auto right = e.find("right");
        // A missing or non-boolean "right" reads as false and does not cost the row.
        ShareRow row{share->get<double>(), got->get<double>(), right != e.end() && right->is_boolean() && right->get<bool>()};
        if (within(row.share, 0.0, 1.0) && within(row.got, 0.0, 1.0)) rows.push_back(row);
    }
    return rows;
}

std::vector<double> collect_numbers(const Json& values) {
    std::vector<double> numbers;
    if (!values.is_array()) return numbers;
    for (const Json& v : values) {
        if (v.is_number()) numbers.push_back(v.get<double>());
    }
    return numbers;
}

std::vector<std::vector<double>> read_item_rows(const Json& elements) {
    std::vector<std::vector<double>> rows;
    if (!elements.is_array()) return rows;
    for (const Json& e : elements) {
        if (!e.is_object()) continue;
        const auto items = e.find("items");
        if (items == e.end() || !items->is_array()) continue;
        std::vector<double> numbers = collect_numbers(*items);
        // Non-numbers are already gone here: [4, 5, null, 6, 7] leaves four numbers and is skipped
        // whole.
        if (numbers.size() != 5) continue;
        bool in_scale = true;
        for (double x : numbers) in_scale = in_scale && within(x, 1.0, 7.0);
        if (in_scale) rows.push_back(std::move(numbers));
    }
    return rows;
}

}  // namespace vop::study
