#include "course/check/feedback.hpp"

#include <algorithm>
#include <cstdio>

#include "course/texts.hpp"

namespace vop::course {

namespace {

std::string text_or(const Json& value, std::string_view otherwise) {
    return value.is_string() ? value.get<std::string>() : std::string(otherwise);
}

double number_or_zero(const Json& value) { return value.is_number() ? value.get<double>() : 0.0; }

std::optional<std::string> nonempty_text(const Json& value) {
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) return std::nullopt;
    return value.get<std::string>();
}

// The equivalence engine writes a basis state qubit 0 first; the course writes every bit string
// with the highest qubit on the left, as its distributions are. Every ket of 0s and 1s in the
// text is turned around.
std::string in_course_bit_order(std::string text) {
    const std::string_view ket = "⟩";
    for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', bar + 1)) {
        const std::size_t end = text.find(ket, bar);
        if (end == std::string::npos) break;
        const auto first = text.begin() + static_cast<std::ptrdiff_t>(bar + 1);
        const auto last = text.begin() + static_cast<std::ptrdiff_t>(end);
        if (first == last || !std::all_of(first, last, [](char c) { return c == '0' || c == '1'; })) continue;
        std::reverse(first, last);
    }
    return text;
}

// The basis state a `why` names: from its first "|" through the first "⟩" after it.
std::optional<std::string> named_state(const std::optional<std::string>& why) {
    if (!why) return std::nullopt;
    const std::size_t bar = why->find('|');
    if (bar == std::string::npos) return std::nullopt;
    const std::string_view ket = "⟩";
    const std::size_t end = why->find(ket, bar);
    if (end == std::string::npos) return std::nullopt;
    return why->substr(bar, end + ket.size() - bar);
}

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
        if (item.engine) item.engine = in_course_bit_order(std::move(*item.engine));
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
        std::string gap_texts;
        if (gaps.is_array()) {
            for (const Json& gap : gaps) {
                if (!gap_texts.empty()) gap_texts += locale == "zh-CN" ? "；" : "; ";
                gap_texts += gap_wording(gap, locale);
            }
        }
        if (!gap_texts.empty()) item.text += " " + gap_texts;
        const Json& first = gaps.is_array() && !gaps.empty() ? json_member(gaps[0], "outcome") : json_member(gaps, "");
        item.pointer = course_text(locale, "pointer.distribution", {{"outcome", text_or(first, "")}});
    } else {
        unchecked();
    }
    return item;
}

}  // namespace

Finding undecided_finding(const std::string& reason, std::optional<std::uint64_t> case_index, std::string_view locale) {
    Finding item;
    item.case_index = case_index;
    item.kind = "undecided";
    item.text = course_text(locale, "wrong.undecided", {{"reason", reason}});
    item.pointer = course_text(locale, reason == "cancelled" ? "pointer.cancelled" : "pointer.unchecked");
    item.engine = reason;
    return item;
}

std::string gap_wording(const Json& gap, std::string_view locale) {
    const double program = number_or_zero(json_member(gap, "program"));
    const double intent = number_or_zero(json_member(gap, "intent"));
    std::string program_text = course_number_text(program);
    std::string intent_text = course_number_text(intent);
    // A gap the usual rounding hides is written with the digits that tell the two apart.
    for (int digits = 5; program_text == intent_text && program != intent && digits <= 17; ++digits) {
        char a[64];
        char b[64];
        std::snprintf(a, sizeof a, "%.*g", digits, program);
        std::snprintf(b, sizeof b, "%.*g", digits, intent);
        program_text = a;
        intent_text = b;
    }
    return course_text(locale, "wrong.gap",
                       {{"outcome", text_or(json_member(gap, "outcome"), "")}, {"program", program_text}, {"intent", intent_text}});
}

std::vector<Finding> verdict_feedback(const Json& verdict, std::optional<std::uint64_t> case_index,
                                      std::string_view locale, std::string_view inputs) {
    std::vector<Finding> items;
    const Json& parsed = json_member(verdict, "parsed");
    if (json_member(parsed, "ok") != Json(true)) {
        Finding item;
        item.case_index = case_index;
        item.kind = "refused";
        const std::string code = text_or(json_member(parsed, "code"), "?");
        if (auto line = count_of(json_member(parsed, "line"))) {
            item.text = course_text(locale, "wrong.refused", {{"line", std::to_string(*line)}, {"code", code}});
            item.pointer = course_text(locale, "pointer.refused", {{"line", std::to_string(*line)}});
            item.lines.push_back(*line);
        } else {
            // A case without inputs has none to name.
            item.text = inputs == "{}" ? course_text(locale, "wrong.refused_plain", {{"code", code}})
                                       : course_text(locale, "wrong.refused_case", {{"inputs", std::string(inputs)}, {"code", code}});
            item.pointer = course_text(locale, "pointer.refused_any");
        }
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
        item.kind = "not_run";
        item.text = course_text(locale, "wrong.not_run", {{"code", text_or(json_member(refusal, "code"), "?")}});
        item.pointer = course_text(locale, "pointer.unchecked");
        if (const Json& message = json_member(refusal, "message"); message.is_string()) item.engine = message.get<std::string>();
        items.push_back(std::move(item));
        return items;
    }
    const Json& intents = json_member(verdict, "intent");
    if (!intents.is_array()) return items;
    for (const Json& result : intents) {
        if (json_member(result, "outcome") == "holds") continue;
        Finding item = intent_finding(result, locale);
        item.case_index = case_index;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace vop::course
