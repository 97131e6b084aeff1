#include "taste/converge/design_distance.hpp"

#include <algorithm>

namespace vop::taste {

std::string op_shape(const qasm::Op& op) {
    std::string out(qasm::gate_kind_qasm_name(op.kind));
    out += ':';
    for (std::size_t i = 0; i < op.qubits.size(); ++i) {
        if (i) out += ',';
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
    std::vector<std::string> keys = op_shapes(ops);
    const std::size_t n = keys.size();
    for (std::size_t i = 0; i + 1 < n; ++i) keys.push_back(keys[i] + ' ' + keys[i + 1]);
    std::sort(keys.begin(), keys.end());
    DesignCounts counts;
    for (std::string& key : keys) {
        if (!counts.empty() && counts.back().first == key) {
            ++counts.back().second;
        } else {
            counts.emplace_back(std::move(key), 1);
        }
    }
    return counts;
}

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
    if (high == 0) return 0.0;
    return 1.0 - static_cast<double>(low) / static_cast<double>(high);
}

double design_distance(std::span<const qasm::Op> a, std::span<const qasm::Op> b) {
    return counts_distance(design_counts(a), design_counts(b));
}

}  // namespace vop::taste
