/*
 * Answers whether an offered accuracy class meets a required one by looking the required class up
 * in a fixed table.
 */
#include "targets/accuracy_class.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vop::targets {

bool class_satisfies(std::string_view required, std::string_view offered) {
    using Row = std::pair<std::string_view, std::vector<std::string_view>>;
    // Each row pairs a required class with all the classes that meet it. Nothing is chained at
    // lookup, so a new class must be added to every row it satisfies.
    static const Row rows[] = {
        {"bit-exact", {"bit-exact"}},
        {"exact", {"exact", "bit-exact"}},
        {"single", {"single", "exact", "bit-exact"}},
        {"bounded", {"bounded", "exact", "bit-exact"}},
        {"estimate", {"estimate", "bounded", "exact", "bit-exact"}},
        {"heuristic", {"heuristic", "estimate", "bounded", "single", "exact", "bit-exact"}},
        {"measured", {"measured"}},
        {"simulated", {"simulated"}},
    };
    // Tested before the table, so even an unlisted offer passes.
    if (required == "any") return true;
    for (const auto& [name, met] : rows) {
        if (name == required) return std::find(met.begin(), met.end(), offered) != met.end();
    }
    // An unknown required class is met by nothing.
    return false;
}

}  // namespace vop::targets
