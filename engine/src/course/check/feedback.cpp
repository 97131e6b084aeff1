/*
 * Turns the verdict of one case into findings worded for a locale. verdict_feedback walks the
 * verdict in a fixed order, first the reading of the program, then a refusal to run it, then its
 * intents; a failure in either of the first two gives one finding and ends the walk. Each intent
 * that does not hold goes through intent_finding, which picks sentence and pointer by outcome and
 * kind and words the gaps of a distribution with gap_wording. undecided_finding serves a run that
 * gave no verdict, and in_course_order rewrites a verdict rather than reading it. No state is kept
 * between calls.
 */
#include "course/check/feedback.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "answer/basis_labels.hpp"
#include "course/texts.hpp"

namespace vop::course {

namespace {

std::string text_or(const Json& value, std::string_view otherwise) {
    return value.is_string() ? value.get<std::string>() : std::string(otherwise);
}

double number_or_zero(const Json& value) { return value.is_number() ? value.get<double>() : 0.0; }

// An empty string counts as nothing, like a value that is no string, so a finding's `engine` stays
// unset and finding_json leaves the member out.
std::optional<std::string> nonempty_text(const Json& value) {
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) return std::nullopt;
    return value.get<std::string>();
}

// The basis state a `why` names: from its first "|" through the first "⟩" after it.
std::optional<std::string> named_state(const std::optional<std::string>& why) {
    if (!why) return std::nullopt;
    const std::size_t bar = why->find('|');
    if (bar == std::string::npos) return std::nullopt;
    const std::string_view ket = "⟩";
    const std::size_t end = why->find(ket, bar);
    if (end == std::string::npos) return std::nullopt;
    // The closing ket takes several bytes in UTF-8, so its whole size is added; adding 1 would cut
    // the character apart. In "on |01⟩ only" the bar is at 3 and the ket at 6, which gives 6 + 3 -
    // 3 = 6 bytes, "|01⟩".
    return why->substr(bar, end + ket.size() - bar);
}

// The outcome is tested before the kind, so an intent the engine could not check is "unchecked"
// whatever its kind. A missing or unknown kind ends the same way in the last branch, which keeps
// it from counting against the program. The caller fills in `case_index`.
Finding intent_finding(const Json& result, std::string_view locale) {
    Finding item;
    item.engine = nonempty_text(json_member(result, "why"));
    const Json& outcome = json_member(result, "outcome");
    const std::string kind = text_or(json_member(result, "kind"), "");
    auto unchecked = [&] {
        item.kind = "unchecked";
        item.text = course_text(locale, "wrong.unchecked");
        item.pointer = course_text(locale, "pointer.unchecked");
    };
    if (outcome == "unchecked") {
        unchecked();
    } else if (kind == "sampled") {
        item.kind = kind;
        item.text = course_text(locale, "wrong.sampled");
        item.pointer = course_text(locale, "pointer.equivalent");
    } else if (kind == "prepares") {
        item.kind = kind;
        item.text = course_text(locale, "wrong.prepares");
        item.pointer = course_text(locale, "pointer.prepares");
    } else if (kind == "equivalent") {
        item.kind = kind;
        item.text = course_text(locale, "wrong.equivalent");
        // The kets are turned before named_state reads them, so the state in the pointer and the
        // one in the quoted engine words are written in the same order.
        if (item.engine) item.engine = answer::kets_highest_qubit_first(std::move(*item.engine));
        if (auto state = named_state(item.engine)) {
            item.pointer = course_text(locale, "pointer.equivalent_on", {{"state", *state}});
        } else {
            item.pointer = course_text(locale, "pointer.equivalent");
        }
    } else if (kind == "distribution") {
        item.kind = kind;
        item.text = course_text(locale, "wrong.distribution",
                                {{"distance", course_number_text(number_or_zero(json_member(result, "distance")))},
                                 {"tolerance", course_number_text(number_or_zero(json_member(result, "tolerance")))}});
        const Json& gaps = json_member(result, "largest_gaps");
        // A missing tolerance reads as 0: then each gap of non-zero size is named, and gap_wording
        // uses its full seventeen decimals.
        const double tolerance = number_or_zero(json_member(result, "tolerance"));
        std::string gap_texts;
        if (gaps.is_array()) {
            // Rounding noise is no gap: only the outcomes past the tolerance are named, and the
            // largest always is.
            bool first_gap = true;
            for (const Json& gap : gaps) {
                const double size = std::fabs(number_or_zero(json_member(gap, "program")) -
                                              number_or_zero(json_member(gap, "intent")));
                // The first element passes whatever its size, so the list has to arrive with its
                // largest gap first. With tolerance 0.05, a first gap of 0.5 against 0.25 is named
                // and a second of 0.3 against 0.28 is skipped. The negated comparison skips a NaN
                // size as well.
                if (!first_gap && !(size > tolerance)) continue;
                first_gap = false;
                if (!gap_texts.empty()) gap_texts += locale == "zh-CN" ? "；" : "; ";
                gap_texts += gap_wording(gap, tolerance, locale);
            }
        }
        if (!gap_texts.empty()) item.text += " " + gap_texts;
        // The pointer sends the learner to the outcome of the first gap; when there is no gap to
        // take it from, text_or supplies an empty text.
        const Json& first = gaps.is_array() && !gaps.empty() ? json_member(gaps[0], "outcome") : json_member(gaps, "");
        item.pointer = course_text(locale, "pointer.distribution", {{"outcome", text_or(first, "")}});
    } else {
        unchecked();
    }
    return item;
}

}  // namespace

// Works on its own copy of the verdict, so the caller's stays as the engine wrote it unless it is
// moved in. A verdict without an intent list comes back unchanged.
Json in_course_order(Json verdict) {
    Json* intents = verdict.is_object() && verdict.contains("intent") ? &verdict["intent"] : nullptr;
    if (intents == nullptr || !intents->is_array()) return verdict;
    // Set once some `why` has been rewritten. Without that the statement keeps its order too, so
    // the two do not drift apart.
    bool turned = false;
    for (Json& result : *intents) {
        // `contains` comes before the subscript because subscripting a non-const object inserts a
        // null member when the name is missing.
        if (json_member(result, "kind") != "equivalent" || !result.contains("why") || !result["why"].is_string()) continue;
        result["why"] = answer::kets_highest_qubit_first(result["why"].get<std::string>());
        turned = true;
    }
    // The statement quotes the failing intent's `why`.
    if (turned && verdict.contains("statement") && verdict["statement"].is_string()) {
        verdict["statement"] = answer::kets_highest_qubit_first(verdict["statement"].get<std::string>());
    }
    return verdict;
}

Finding undecided_finding(const std::string& reason, std::optional<std::uint64_t> case_index, std::string_view locale) {
    Finding item;
    item.case_index = case_index;
    item.kind = "undecided";
    // The engine's own reason is quoted as written; the one word the check itself gives is
    // said in the learner's language.
    const std::string said = reason == "cancelled" ? course_text(locale, "reason.cancelled") : reason;
    item.text = course_text(locale, "wrong.undecided", {{"reason", said}});
    item.pointer = course_text(locale, reason == "cancelled" ? "pointer.cancelled" : "pointer.unchecked");
    // The reason stays untranslated here: for "cancelled" the sentence has the locale's wording
    // while this field still says "cancelled".
    item.engine = reason;
    return item;
}

namespace {

// Decimals enough to tell apart two figures that differ by more than the tolerance: one past
// the tolerance's own first digit, at least four and at most seventeen.
int feedback_gap_decimals(double tolerance) {
    // The negated comparison catches zero, negative and NaN tolerances. Their logarithm would be
    // infinite or NaN, and converting that to int is undefined.
    if (!(tolerance > 0) || !std::isfinite(tolerance)) return 17;
    // A tolerance of 0.0002 has -log10 of about 3.7, which rounds up to 4 and gives 5 decimals.
    // For 0.05 the sum is 2 + 1 = 3, raised to 4 by the clamp; tolerances above 1 end at 4 as
    // well.
    const int needed = static_cast<int>(std::ceil(-std::log10(tolerance))) + 1;
    return std::clamp(needed, 4, 17);
}

std::string feedback_fixed_text(double x, int decimals) {
    if (!std::isfinite(x)) return course_number_text(x);
    // The longest finite double has 309 digits before the point; with a sign, the point, 17
    // decimals and the final zero byte that makes 329, so the text is not cut.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, x);
    std::string text(buffer);
    // Zeros are stripped only behind a decimal point, since "100" would otherwise shrink to "1".
    // "0.2500" becomes "0.25", and "1.0000" loses its zeros and then the point.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // A tiny negative figure such as -0.00001 prints as "-0.0000" at four decimals and is stripped
    // to "-0".
    if (text == "-0") text = "0";
    return text;
}

}  // namespace

// Both figures get the same number of decimals, taken from the tolerance. With 0.05, a program
// value of 0.50000001 reads "0.5" beside an intent of "0.25".
std::string gap_wording(const Json& gap, double tolerance, std::string_view locale) {
    const int decimals = feedback_gap_decimals(tolerance);
    return course_text(locale, "wrong.gap",
                       {{"outcome", text_or(json_member(gap, "outcome"), "")},
                        {"program", feedback_fixed_text(number_or_zero(json_member(gap, "program")), decimals)},
                        {"intent", feedback_fixed_text(number_or_zero(json_member(gap, "intent")), decimals)}});
}

// An empty result means that each listed intent holds, or that the verdict has no intent list at
// all; the two look the same to the caller.
std::vector<Finding> verdict_feedback(const Json& verdict, std::optional<std::uint64_t> case_index,
                                      std::string_view locale, std::string_view inputs) {
    std::vector<Finding> items;
    const Json& parsed = json_member(verdict, "parsed");
    // Compared with the boolean itself, so a missing "ok" or one of another type counts as a
    // refused program.
    if (json_member(parsed, "ok") != Json(true)) {
        Finding item;
        item.case_index = case_index;
        item.kind = "refused";
        const std::string code = text_or(json_member(parsed, "code"), "?");
        // Only a refusal with a usable line number fills `lines`; the other branch leaves it empty
        // and uses a pointer that names no line.
        if (auto line = count_of(json_member(parsed, "line"))) {
            item.text = course_text(locale, "wrong.refused", {{"line", std::to_string(*line)}, {"code", code}});
            item.pointer = course_text(locale, "pointer.refused", {{"line", std::to_string(*line)}});
            item.lines.push_back(*line);
        } else {
            // A case without inputs has none to name.
            item.text = inputs.empty() ? course_text(locale, "wrong.refused_plain", {{"code", code}})
                                       : course_text(locale, "wrong.refused_case", {{"inputs", std::string(inputs)}, {"code", code}});
            item.pointer = course_text(locale, "pointer.refused_any");
        }
        // The reader's "text" is preferred over its "message"; with neither, `engine` stays unset.
        if (const Json& text = json_member(parsed, "text"); text.is_string()) {
            item.engine = text.get<std::string>();
        } else if (const Json& message = json_member(parsed, "message"); message.is_string()) {
            item.engine = message.get<std::string>();
        }
        items.push_back(std::move(item));
        return items;
    }
    if (const Json& refusal = json_member(verdict, "refusal"); !refusal.is_null()) {
        Finding item;
        item.case_index = case_index;
        const std::string code = text_or(json_member(refusal, "code"), "?");
        // No method here takes a job this size: that decides nothing about the program.
        item.kind = code == "J011" || code == "J012" ? "undecided" : "not_run";
        // Both kinds share this sentence and pointer. The kind makes the difference later:
        // against_program counts "not_run" and passes over "undecided".
        item.text = course_text(locale, "wrong.not_run", {{"code", code}});
        item.pointer = course_text(locale, "pointer.unchecked");
        if (const Json& message = json_member(refusal, "message"); message.is_string()) item.engine = message.get<std::string>();
        items.push_back(std::move(item));
        return items;
    }
    const Json& intents = json_member(verdict, "intent");
    if (!intents.is_array()) return items;
    for (const Json& result : intents) {
        // Anything but the exact word becomes a finding, a missing outcome included, so an
        // incomplete result is not taken for a success.
        if (json_member(result, "outcome") == "holds") continue;
        Finding item = intent_finding(result, locale);
        item.case_index = case_index;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace vop::course
