/*
 * Turns gate lists into sorted count tables and compares two tables in one merge pass. Each gate
 * becomes a shape text, design_counts tallies the shapes and their neighbouring pairs, and
 * counts_distance walks two tables side by side. The byte order of the keys is what the halves
 * agree on: an unsorted table would make equal keys miss each other.
 */
#include "taste/converge/design_distance.hpp"

#include <algorithm>
#include <unordered_map>

namespace vop::taste {

std::string op_shape(const qasm::Op& op) {
    std::string out(qasm::gate_kind_qasm_name(op.kind));
    out += ':';
    for (std::size_t i = 0; i < op.qubits.size(); ++i) {
        if (i) out += ',';
        // Both sides are widened to signed before subtracting, so a lower qubit gives a negative
        // offset: qubits 5,2 become "0,-3".
        const std::int64_t offset = static_cast<std::int64_t>(op.qubits[i]) - static_cast<std::int64_t>(op.qubits[0]);
        out += std::to_string(offset);
    }
    return out;
}

std::vector<std::string> op_shapes(std::span<const qasm::Op> ops) {
    std::vector<std::string> shapes;
    shapes.reserve(ops.size());
    for (const qasm::Op& op : ops) shapes.push_back(op_shape(op));
    return shapes;
}

DesignCounts design_counts(std::span<const qasm::Op> ops) {
    const std::vector<std::string> shapes = op_shapes(ops);
    // Counted by hash first, so only the distinct keys are sorted.
    std::unordered_map<std::string, std::uint64_t> tally;
    tally.reserve(2 * shapes.size());
    for (const std::string& s : shapes) ++tally[s];
    std::string pair;
    // Writing the bound as i + 1 keeps an empty list from wrapping below zero; n shapes give n - 1
    // pairs.
    for (std::size_t i = 0; i + 1 < shapes.size(); ++i) {
        pair.assign(shapes[i]).append(1, ' ').append(shapes[i + 1]);
        ++tally[pair];
    }
    DesignCounts counts(std::make_move_iterator(tally.begin()), std::make_move_iterator(tally.end()));
    std::sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return counts;
}

// A key held by one side adds to `high` alone. For {h:0 twice, x:0 once} against {h:0 once}, low
// is 1 and high is 2 + 1 = 3, so the distance is 2/3.
double counts_distance(const DesignCounts& a, const DesignCounts& b) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && a[i].first < b[j].first)) {
            high += a[i++].second;
        } else if (i == a.size() || b[j].first < a[i].first) {
            high += b[j++].second;
        } else {
            low += std::min(a[i].second, b[j].second);
            high += std::max(a[i].second, b[j].second);
            ++i;
            ++j;
        }
    }
    // Two empty designs count as identical, which also avoids dividing zero by zero.
    if (high == 0) return 0.0;
    return 1.0 - static_cast<double>(low) / static_cast<double>(high);
}

double design_distance(std::span<const qasm::Op> a, std::span<const qasm::Op> b) {
    return counts_distance(design_counts(a), design_counts(b));
}

}  // namespace vop::taste
