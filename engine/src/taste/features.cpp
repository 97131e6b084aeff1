/*
 * Measures a program as ten numbers, partly from its text and partly from its parsed form. The
 * text yields only the counts of statement and comment lines; the critique of the parsed program
 * yields the gate, depth and error figures, and its op list yields the repetition.
 * program_feature_values does the work once, and program_features copies the result into a map
 * under the feature names. Nothing checks that text and program belong together, so a mismatched
 * pair gives numbers that describe neither.
 */
#include "taste/features.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <utility>
#include <vector>

#include "core/unicode_props.hpp"
#include "equiv/critique/figures.hpp"
#include "taste/converge/design_distance.hpp"

namespace vop::taste {
namespace {

struct LineCounts {
    std::uint64_t comments = 0;
    std::uint64_t statements = 0;
};

// Counts lines, not semicolons: two gates on one line are one statement, and a gate followed by a
// // remark is a statement too. Blank lines and lone braces count as neither, while "} else {"
// counts as a statement.
LineCounts count_text_lines(std::string_view text) {
    LineCounts counts;
    std::size_t start = 0;
    // The <= lets the piece after the last newline be looked at. Empty text makes one pass with an
    // empty line and stops, since start then becomes 1.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trim_white_space(text.substr(start, end - start));
        if (!line.empty()) {
            if (line.size() >= 2 && line.substr(0, 2) == "//") {
                ++counts.comments;
            } else if (line != "{" && line != "}") {
                ++counts.statements;
            }
        }
        start = end + 1;
    }
    return counts;
}

// The share of adjacent pairs that repeat an earlier pair. Shapes A B A B give the pairs AB, BA,
// AB: two distinct out of three, so 1 - 2/3 = 1/3. Below two shapes there is no pair, and size() -
// 1 would give zero or wrap.
double repetition_of(const std::vector<std::string>& shapes) {
    if (shapes.size() < 2) return 0.0;
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    pairs.reserve(shapes.size() - 1);
    for (std::size_t i = 0; i + 1 < shapes.size(); ++i) pairs.emplace_back(shapes[i], shapes[i + 1]);
    std::sort(pairs.begin(), pairs.end());
    const auto distinct = static_cast<double>(std::unique(pairs.begin(), pairs.end()) - pairs.begin());
    return 1.0 - distinct / static_cast<double>(shapes.size() - 1);
}

// Each kind's name as the smallest kind of the same name (six bits of a packed shape).
static_assert(qasm::gate_kind_count <= 64);
const std::array<std::uint32_t, qasm::gate_kind_count>& feature_name_ids() {
    static const auto ids = [] {
        std::array<std::uint32_t, qasm::gate_kind_count> out{};
        for (std::uint32_t k = 0; k < qasm::gate_kind_count; ++k) {
            out[k] = k;
            for (std::uint32_t j = 0; j < k; ++j) {
                if (qasm::gate_kind_qasm_name(qasm::gate_kind_at(j)) == qasm::gate_kind_qasm_name(qasm::gate_kind_at(k))) {
                    out[k] = j;
                    break;
                }
            }
        }
        return out;
    }();
    return ids;
}

// What repetition_of gives for the ops' shapes, without writing them: each shape packed in 32
// bits (its name, its qubit count and the two offsets after the first, which is always 0), so
// two packed shapes are equal exactly when their texts are, and a pair is one word. Ops of more
// than three qubits or offsets past 2,047 take the texts.
double repetition_of_ops(const std::vector<qasm::Op>& ops) {
    if (ops.size() < 2) return 0.0;
    const auto& ids = feature_name_ids();
    std::vector<std::uint32_t> shapes;
    shapes.reserve(ops.size());
    for (const qasm::Op& op : ops) {
        // One op that does not fit sends the whole list to the text form, because packed and
        // written shapes cannot be compared with each other.
        if (op.qubits.size() > 3) return repetition_of(op_shapes(ops));
        std::uint32_t packed = ids[qasm::gate_kind_code(op.kind)] | static_cast<std::uint32_t>(op.qubits.size()) << 6;
        for (std::size_t i = 1; i < op.qubits.size(); ++i) {
            // Offsets are relative to the first qubit, so the same gate moved along the register
            // keeps its shape: qubits 3,4 and 7,8 both give 1.
            const std::int64_t offset = static_cast<std::int64_t>(op.qubits[i]) - static_cast<std::int64_t>(op.qubits[0]);
            if (offset < -2047 || offset > 2047) return repetition_of(op_shapes(ops));
            // The first offset takes bits 8 to 19 and the second bits 20 to 31, each as 12-bit
            // two's complement, so -1 is stored as 0xfff and stays distinct from 1.
            packed |= (static_cast<std::uint32_t>(offset) & 0xfffu) << (8 + 12 * (i - 1));
        }
        shapes.push_back(packed);
    }
    std::vector<std::uint64_t> pairs;
    pairs.reserve(shapes.size() - 1);
    for (std::size_t i = 0; i + 1 < shapes.size(); ++i) pairs.push_back(std::uint64_t{shapes[i]} << 32 | shapes[i + 1]);
    std::sort(pairs.begin(), pairs.end());
    const auto distinct = static_cast<double>(std::unique(pairs.begin(), pairs.end()) - pairs.begin());
    return 1.0 - distinct / static_cast<double>(shapes.size() - 1);
}

}  // namespace

FeatureValues program_feature_values(std::string_view text, const qasm::Program& program) {
    const equiv::CritiqueFigures critique = equiv::critique_figures(program);
    const LineCounts lines = count_text_lines(text);
    const auto count = [](std::uint64_t n) { return std::log1p(static_cast<double>(n)); };
    FeatureValues out;
    out.comments = std::log1p(static_cast<double>(lines.comments));
    out.depth = count(critique.depth);
    // The floor is the smallest normal double, so an estimate of zero gives about 708.4 instead of
    // infinity.
    out.error = -std::log(std::max(critique.estimate, 2.2250738585072014e-308));
    out.gates = count(critique.gates);
    out.kinds = static_cast<double>(critique.by_gate.size());
    out.repetition = repetition_of_ops(program.ops);
    out.statements = std::log1p(static_cast<double>(lines.statements));
    out.t_count = count(critique.t_count);
    out.two_qubit = count(critique.two_qubit);
    out.two_qubit_depth = count(critique.two_qubit_depth);
    return out;
}

FeatureMap program_features(std::string_view text, const qasm::Program& program) {
    const FeatureValues v = program_feature_values(text, program);
    FeatureMap out;
    out["comments"] = v.comments;
    out["depth"] = v.depth;
    out["error"] = v.error;
    out["gates"] = v.gates;
    out["kinds"] = v.kinds;
    out["repetition"] = v.repetition;
    out["statements"] = v.statements;
    out["t_count"] = v.t_count;
    out["two_qubit"] = v.two_qubit;
    out["two_qubit_depth"] = v.two_qubit_depth;
    return out;
}

}  // namespace vop::taste
