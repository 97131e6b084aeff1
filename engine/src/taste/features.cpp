#include "taste/features.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/unicode_props.hpp"
#include "equiv/critique/figures.hpp"
#include "taste/converge/design_distance.hpp"

namespace vop::taste {
namespace {

using Json = nlohmann::ordered_json;

double critique_count(const Json& critique, const char* name) {
    const auto it = critique.find(name);
    if (it == critique.end() || !it->is_number_unsigned()) return 0.0;
    return static_cast<double>(it->get<std::uint64_t>());
}

struct LineCounts {
    std::uint64_t comments = 0;
    std::uint64_t statements = 0;
};

LineCounts count_text_lines(std::string_view text) {
    LineCounts counts;
    std::size_t start = 0;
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

double repetition_of(const std::vector<std::string>& shapes) {
    if (shapes.size() < 2) return 0.0;
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    pairs.reserve(shapes.size() - 1);
    for (std::size_t i = 0; i + 1 < shapes.size(); ++i) pairs.emplace_back(shapes[i], shapes[i + 1]);
    std::sort(pairs.begin(), pairs.end());
    const auto distinct = static_cast<double>(std::unique(pairs.begin(), pairs.end()) - pairs.begin());
    return 1.0 - distinct / static_cast<double>(shapes.size() - 1);
}

}  // namespace

FeatureMap program_features(std::string_view text, const qasm::Program& program) {
    const Json critique = equiv::critique_analyse(program);
    const LineCounts lines = count_text_lines(text);
    double kinds = 0.0;
    if (const auto it = critique.find("by_gate"); it != critique.end() && it->is_object()) {
        kinds = static_cast<double>(it->size());
    }
    double error = -0.0;
    if (const auto fm = critique.find("fidelity_model"); fm != critique.end() && fm->is_object()) {
        if (const auto est = fm->find("estimate"); est != fm->end() && est->is_number()) {
            error = -std::log(std::max(est->get<double>(), 2.2250738585072014e-308));
        }
    }
    FeatureMap out;
    out["comments"] = std::log1p(static_cast<double>(lines.comments));
    out["depth"] = std::log1p(critique_count(critique, "depth"));
    out["error"] = error;
    out["gates"] = std::log1p(critique_count(critique, "gates"));
    out["kinds"] = kinds;
    out["repetition"] = repetition_of(op_shapes(program.ops));
    out["statements"] = std::log1p(static_cast<double>(lines.statements));
    out["t_count"] = std::log1p(critique_count(critique, "t_count"));
    out["two_qubit"] = std::log1p(critique_count(critique, "two_qubit"));
    out["two_qubit_depth"] = std::log1p(critique_count(critique, "two_qubit_depth"));
    return out;
}

}  // namespace vop::taste
