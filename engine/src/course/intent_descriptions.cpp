/*
 * Turns an exercise's intents into small JSON objects, each with a "kind", figures copied from the
 * intent where its kind has them, and one sentence in the locale. The list function calls the
 * single-intent function for each value, and that one builds the outcome phrases for its sentence
 * from the distribution it finds. Nothing is kept between calls. Wrongly typed figures fall back
 * to defaults instead of ending the description.
 */
#include "course/intent_descriptions.hpp"

#include <cmath>

#include "course/texts.hpp"
#include "json/json_write.hpp"

namespace vop::course {

std::string outcome_wording(std::string_view outcome, const Json& probability, std::string_view locale) {
    const double p = probability.is_number() ? probability.get<double>() : 0.0;
    return course_text(locale, "intent.outcome", {{"outcome", std::string(outcome)}, {"p", course_number_text(p)}});
}

// Phrases follow the order in which the object holds its outcomes, because ordered_json keeps
// insertion order; the separator goes before each phrase but the first.
std::string outcomes_wording(const Json& distribution, std::string_view locale) {
    std::string out;
    if (!distribution.is_object()) return out;
    bool first = true;
    for (const auto& [outcome, p] : distribution.items()) {
        if (!first) out += phrase_separator(locale);
        first = false;
        out += outcome_wording(outcome, p, locale);
    }
    return out;
}

// The tests run in a fixed order, so an object holding both "distribution" and "sampled" is
// described as a distribution. Whatever matches no test, a non-object included, ends as
// "prepares".
Json describe_intent(const Json& intent, std::string_view locale) {
    Json out = Json::object();
    if (intent.is_object() && intent.contains("distribution")) {
        const Json& tolerance = intent["tolerance"];
        const double t = intent.contains("tolerance") && tolerance.is_number() ? tolerance.get<double>() : 1e-9;
        std::string text =
            course_text(locale, "intent.distribution", {{"outcomes", outcomes_wording(intent["distribution"], locale)}});
        if (intent.contains("tolerance")) {
            text += phrase_separator(locale);
            text += course_text(locale, "intent.tolerance", {{"tolerance", course_number_text(t)}});
        }
        out["kind"] = "distribution";
        out["distribution"] = intent["distribution"];
        // JSON has no notation for infinity or NaN, so such a tolerance is stored as null.
        out["tolerance"] = std::isfinite(t) ? Json(t) : Json(nullptr);
        out["text"] = std::move(text);
        return out;
    }
    if (intent.is_object() && intent.contains("sampled")) {
        std::string test;
        if (const Json& named = json_member(intent, "test"); named.is_string()) {
            test = named.get<std::string>();
            // Only the sentence gets the hyphens: "a_b" reads "a-b" there, while "test" below
            // keeps the original spelling.
            for (char& c : test) {
                if (c == '_') c = '-';
            }
        }
        const Json& alpha = json_member(intent, "alpha");
        const Json& shots = json_member(intent, "shots");
        out["kind"] = "sampled";
        out["sampled"] = intent["sampled"];
        out["test"] = json_member(intent, "test");
        out["alpha"] = alpha;
        out["shots"] = shots;
        // An alpha that is not a number reads as 0 in the sentence, though the copied "alpha"
        // stays as it was. Shots are written as JSON text, so a value of another type still has a
        // wording.
        out["text"] = course_text(locale, "intent.sampled",
                                  {{"outcomes", outcomes_wording(intent["sampled"], locale)},
                                   {"test", test},
                                   {"alpha", course_number_text(alpha.is_number() ? alpha.get<double>() : 0.0)},
                                   {"shots", compact_json_text(shots)}});
        return out;
    }
    if (intent.is_object() && intent.contains("equivalent")) {
        out["kind"] = "equivalent";
        out["text"] = course_text(locale, "intent.equivalent");
        return out;
    }
    out["kind"] = "prepares";
    out["text"] = course_text(locale, "intent.prepares");
    return out;
}

// Null stays null and an empty array gives an empty list, so a caller can tell the two apart.
Json describe_intents(const Json& value, std::string_view locale) {
    if (value.is_null()) return nullptr;
    Json list = Json::array();
    if (value.is_array()) {
        for (const Json& one : value) list.push_back(describe_intent(one, locale));
    } else {
        list.push_back(describe_intent(value, locale));
    }
    return list;
}

}  // namespace vop::course
