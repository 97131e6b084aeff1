/*
 * Walks two JSON trees together, recursing into containers and stopping at the first difference.
 */
#include "json/json_equal.hpp"

namespace vop {

bool json_values_equal(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
    // Must precede the type test, which would tell integer 1000 from floating-point 1000.0.
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!json_values_equal(a[i], b[i])) return false;
        }
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        // Sizes match, so with names unique in each object, finding each of a's in b leaves none
        // over.
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !json_values_equal(it.value(), *other)) return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace vop
