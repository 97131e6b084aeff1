/*
 * Words the constraints of an exercise in a locale. constraint_texts looks for the members in a
 * fixed order and appends a ConstraintLine for those it finds, taking each sentence from
 * course_text. Bounds are read through bound_member, which treats a malformed value as absent, so
 * odd input gives a "?" or an empty text and not an error. The wording functions can also be
 * called on their own for a single bound.
 */
#include "course/constraint_texts.hpp"

#include <optional>

#include "course/texts.hpp"

namespace vop::course {

namespace {

// A bound that is no object, a missing name and a value that is no count all give the same empty
// result, so callers need only one test.
std::optional<std::uint64_t> bound_member(const Json& bound, std::string_view name) {
    if (!bound.is_object()) return std::nullopt;
    auto found = bound.find(name);
    if (found == bound.end()) return std::nullopt;
    return count_of(*found);
}

// With `look_up` each item is the end of a text key: the prefix "smell." and the item "idle" look
// up "smell.idle". Without it the items are joined as they are. Items that are no strings leave no
// stray separator.
std::string joined_texts(const Json& list, std::string_view separator, const std::string& prefix, std::string_view locale,
                         bool look_up) {
    std::string out;
    if (!list.is_array()) return out;
    // A flag and not a test of `out`, so that an empty first text is still followed by its
    // separator.
    bool first = true;
    for (const Json& item : list) {
        if (!item.is_string()) continue;
        if (!first) out += separator;
        first = false;
        out += look_up ? course_text(locale, prefix + item.get<std::string>()) : item.get<std::string>();
    }
    return out;
}

}  // namespace

std::string max_text(const Json& bound) {
    auto max = bound_member(bound, "max");
    return max ? std::to_string(*max) : "?";
}

std::string count_bound_wording(const Json& bound, std::string_view gate, std::string_view locale) {
    const auto min = bound_member(bound, "min");
    const auto max = bound_member(bound, "max");
    const std::string g(gate);
    // Unequal ends are handled first, so the next test for both means they are equal. A min of 1
    // with a max of 3 gives "between", 2 with 2 gives "exactly", and a max of 4 alone gives "at
    // most".
    if (min && max && *min != *max) {
        return course_text(locale, "constraint.between",
                           {{"min", std::to_string(*min)}, {"max", std::to_string(*max)}, {"gate", g}});
    }
    if (min && max) return course_text(locale, "constraint.exactly", {{"n", std::to_string(*min)}, {"gate", g}});
    if (min) return course_text(locale, "constraint.at_least", {{"n", std::to_string(*min)}, {"gate", g}});
    if (max) return course_text(locale, "constraint.at_most", {{"n", std::to_string(*max)}, {"gate", g}});
    return {};
}

// The count comes as text and only "1" picks the singular: "toffolis" with "1" looks up
// "estimate.toffolis.one". The "?" of an unreadable bound takes the plural.
std::string estimate_what_text(std::string_view locale, const std::string& what, std::string_view count) {
    return course_text(locale, "estimate." + what + (count == "1" ? ".one" : ""));
}

// The order of the blocks is the order of the lines, whatever order the exercise uses. "counts",
// "estimate", "inject" and "keeps" are skipped when their type is wrong, while "allow" and
// "no_smells" then give a sentence with an empty list.
std::vector<ConstraintLine> constraint_texts(const Json& constraints, std::string_view locale) {
    std::vector<ConstraintLine> lines;
    if (!constraints.is_object()) return lines;
    // Gives a pointer into `constraints`, or null when the name is missing. A member whose value
    // is JSON null is still found.
    auto member = [&](std::string_view name) -> const Json* {
        auto found = constraints.find(name);
        return found == constraints.end() ? nullptr : &*found;
    };
    if (const Json* allow = member("allow")) {
        lines.push_back({"allow", "", course_text(locale, "constraint.allow", {{"gates", joined_texts(*allow, ", ", "", locale, false)}})});
    }
    if (const Json* counts = member("counts"); counts != nullptr && counts->is_object()) {
        // Gates come in the order the exercise lists them, since ordered_json keeps insertion
        // order.
        for (const auto& [gate, bound] : counts->items()) {
            lines.push_back({"count", gate, count_bound_wording(bound, gate, locale)});
        }
    }
    if (const Json* t_count = member("t_count")) {
        lines.push_back({"t_count", "", course_text(locale, "constraint.t_count", {{"n", max_text(*t_count)}})});
    }
    if (const Json* two_qubit = member("two_qubit")) {
        lines.push_back({"two_qubit", "", course_text(locale, "constraint.two_qubit", {{"n", max_text(*two_qubit)}})});
    }
    if (const Json* smells = member("no_smells")) {
        const std::string_view separator = locale == "zh-CN" ? "、" : ", ";
        lines.push_back({"no_smells", "",
                         course_text(locale, "constraint.no_smells",
                                     {{"kinds", joined_texts(*smells, separator, "smell.", locale, true)}})});
    }
    if (const Json* estimate = member("estimate"); estimate != nullptr && estimate->is_object()) {
        for (const auto& [what, bound] : estimate->items()) {
            // The same max supplies both the figure and the choice between singular and plural, so
            // the two agree.
            lines.push_back({"estimate", what,
                             course_text(locale, "constraint.estimate",
                                         {{"n", max_text(bound)}, {"what", estimate_what_text(locale, what, max_text(bound))}})});
        }
    }
    if (const Json* qubits = member("qubits")) {
        lines.push_back({"qubits", "", course_text(locale, "constraint.qubits", {{"n", max_text(*qubits)}})});
    }
    if (const Json* inject = member("inject"); inject != nullptr && inject->is_string()) {
        const std::string input = inject->get<std::string>();
        lines.push_back({"inject", input, course_text(locale, "constraint.inject", {{"input", input}})});
    }
    if (const Json* keeps = member("keeps"); keeps != nullptr && keeps->is_array()) {
        std::string kept;
        for (const Json& line : *keeps) {
            if (!line.is_string()) continue;
            // Testing `kept` is enough here: each line adds at least its two backquotes, so the
            // text is empty only before the first.
            if (!kept.empty()) kept += " ";
            kept += "`" + line.get<std::string>() + "`";
        }
        lines.push_back({"keeps", "", course_text(locale, "constraint.keeps", {{"lines", kept}})});
    }
    // A "unitary" of false is no constraint and gets no line.
    if (const Json* unitary = member("unitary"); unitary != nullptr && *unitary == Json(true)) {
        lines.push_back({"unitary", "", course_text(locale, "constraint.unitary")});
    }
    return lines;
}

}  // namespace vop::course
