/*
 * Builds the JSON answer that the rungs return and reads it back for callers. The builders layer
 * on one another, each appending its key last, and the ordered JSON type keeps that order. The
 * readers accept a malformed outcome and fall back to a default instead of throwing.
 */
#include "equiv/ladder/outcome.hpp"

#include <cmath>
#include <cstdio>

namespace vop::equiv {

Json equivalence_outcome(std::string_view verdict, std::string_view how, std::string why) {
    Json out = Json::object();
    out["verdict"] = std::string(verdict);
    out["how"] = std::string(how);
    out["why"] = std::move(why);
    return out;
}

Json equivalence_outcome(std::string_view verdict, std::string_view how, std::string why, double global_phase) {
    Json out = equivalence_outcome(verdict, how, std::move(why));
    // JSON has no NaN or infinity, so null is stored explicitly.
    out["global_phase"] = std::isfinite(global_phase) ? Json(global_phase) : Json(nullptr);
    return out;
}

Json with_distance(Json outcome, double distance) {
    outcome["distance"] = std::isfinite(distance) ? Json(distance) : Json(nullptr);
    return outcome;
}

std::string outcome_verdict(const Json& outcome) {
    if (!outcome.is_object()) return {};
    const auto it = outcome.find("verdict");
    return it != outcome.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string outcome_how(const Json& outcome) {
    if (!outcome.is_object()) return "none";
    const auto it = outcome.find("how");
    return it != outcome.end() && it->is_string() ? it->get<std::string>() : std::string("none");
}

// Both fields count: "equivalent" by "random" gives false, as does "approximately equivalent" by
// "exact".
bool outcome_proves_equal(const Json& outcome) {
    if (outcome_verdict(outcome) != "equivalent") return false;
    const std::string how = outcome_how(outcome);
    return how == "tableau" || how == "exact" || how == "rewrites" || how == "state";
}

// The buffer holds 63 characters and the terminator; snprintf cuts longer text there.
std::string fixed_text(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

}  // namespace vop::equiv
