/*
 * Keeps one constant table of flags with their descriptions and answers name listings and
 * membership tests by scanning it, so a new entry reaches both without further edits.
 */
#include "study/features.hpp"

namespace vop::study {

// Built on the first call and then shared by reference; the views point at string literals, so
// callers may keep them.
const std::vector<AssistanceFeature>& feature_table() {
    static const std::vector<AssistanceFeature> table{
        {"critique", "the engine's critique on the live diagram"},
        {"assistant_asks", "the assistant asks before it proposes, and speaks only when asked"},
        {"alternatives", "Alternatives: improve and explore, laid out on the engine's axes"},
        {"predict_first", "predict before a run"},
        {"workbench", "the Workbench: a family searched, every proposal judged"},
        {"rules", "the person's rules for proposals"},
        {"shortcuts", "the classical-shortcut lens"},
        {"novelty", "what is new: labels, Found"},
        {"taste", "the taste profile: comparisons, ranking"},
        {"rewrites", "the rewrite lens"},
        {"convergence", "your own way: convergence and exploring on your own"},
    };
    return table;
}

std::vector<std::string_view> feature_names() {
    std::vector<std::string_view> names;
    for (const AssistanceFeature& f : feature_table()) names.push_back(f.flag);
    return names;
}

// The match is exact and case-sensitive: "rules" is a flag, "Rules" is not.
bool is_flag_name(std::string_view name) {
    for (const AssistanceFeature& f : feature_table()) {
        if (f.flag == name) return true;
    }
    return false;
}

}  // namespace vop::study
