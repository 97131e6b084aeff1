/*
 * Builds the page's document for one lesson from the shared course. The lesson is looked up and
 * the locale chosen first, then the exercise's cases are described, and the requirement sentences
 * are put together from the raw exercise and those described cases. The cases must therefore be
 * ready before the requirements, and may be moved into the result only afterwards. A failed lookup
 * is the one error returned.
 */
#include "course/lessons.hpp"

#include "course/constraint_texts.hpp"
#include "course/intent_descriptions.hpp"
#include "course/summaries.hpp"
#include "course/texts.hpp"

namespace vop::course {

namespace {

// A plain string serves as the name in every locale; other values go through the localized lookup.
std::string lesson_case_name(const Json& name, std::string_view locale) {
    if (name.is_string()) return name.get<std::string>();
    return localized(name, locale);
}

// Expects `cases` as describe_case returns them: "name" is then always a string, and "intent",
// where present, a list of descriptions. Raw cases from the exercise could make the string reads
// throw. The sentences come out in the order intents, cases with their own intent, noise, case
// names, constraints.
std::vector<std::string> requirement_sentences(const Json& exercise, const Json& cases, std::string_view locale) {
    std::vector<std::string> out;
    const Json intents = describe_intents(json_member(exercise, "intent"), locale);
    // describe_intents gives null for a null intent, which this test skips.
    if (intents.is_array()) {
        for (const Json& one : intents) {
            if (one["text"].is_string()) out.push_back(one["text"].get<std::string>());
        }
    }
    for (const Json& one : cases) {
        if (!one.contains("intent")) continue;
        // All intents of a case share one sentence: a case "A" with two of them reads "A: first;
        // second".
        std::string sentence = one["name"].get<std::string>() + ": ";
        bool first = true;
        for (const Json& description : one["intent"]) {
            if (!description["text"].is_string()) continue;
            if (!first) sentence += "; ";
            first = false;
            sentence += description["text"].get<std::string>();
        }
        out.push_back(std::move(sentence));
    }
    // Noise entries are joined into one sentence, so {"a": 0.25, "b": 0.75} is listed as "a =
    // 0.25, b = 0.75"; a value that is not a number is shown as 0.
    if (const Json& noise = json_member(json_member(exercise, "job"), "noise"); noise.is_object()) {
        std::string listed;
        bool first = true;
        for (const auto& [name, value] : noise.items()) {
            if (!first) listed += ", ";
            first = false;
            listed += name + " = " + course_number_text(value.is_number() ? value.get<double>() : 0.0);
        }
        out.push_back(course_text(locale, "intent.noise", {{"noise", listed}}));
    }
    if (!cases.empty()) {
        std::string names;
        // Chinese text takes the full-width semicolon between case names.
        const std::string_view separator = locale == "zh-CN" ? "；" : "; ";
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (i > 0) names += separator;
            names += cases[i]["name"].get<std::string>();
        }
        out.push_back(course_text(locale, "intent.cases", {{"cases", names}}));
    }
    for (const ConstraintLine& line : constraint_texts(json_member(exercise, "constraints"), locale)) {
        out.push_back(line.text);
    }
    return out;
}

}  // namespace

Json describe_case(const Json& one, std::string_view locale) {
    Json out = Json::object();
    out["name"] = lesson_case_name(json_member(one, "name"), locale);
    out["inputs"] = json_member(one, "inputs");
    // The key is left out when there is no intent, and requirement_sentences relies on that: it
    // tests only for the key before walking the list.
    if (const Json& intent = json_member(one, "intent"); !intent.is_null()) out["intent"] = describe_intents(intent, locale);
    return out;
}

Result<Json> build_lesson(std::string_view lesson, std::string_view requested) {
    auto found = find_lesson(lesson);
    if (!found) return std::move(found).take_error();
    const std::string_view locale = pick_locale(requested);
    const Course& course = *found->course;
    const CourseLesson& entry = found->lesson();
    const Json& exercise = entry.exercise;
    const Json& units = json_member(course.document, "units");
    // The index is compared with the size first, since reading a const array past its end is
    // undefined.
    const Json& unit = units.is_array() && entry.unit < units.size() ? units[entry.unit] : json_member(units, "");

    Json cases = Json::array();
    if (const Json& listed = json_member(exercise, "cases"); listed.is_array()) {
        for (const Json& one : listed) cases.push_back(describe_case(one, locale));
    }
    Json hints = Json::array();
    // Entries that are not strings are dropped, by the same filter as in course_hint_reply, so the
    // hints listed here agree with the levels counted there.
    if (const Json& listed = json_member(json_member(exercise, "hints"), locale); listed.is_array()) {
        for (const Json& hint : listed) {
            if (hint.is_string()) hints.push_back(hint);
        }
    }
    const std::size_t index = found->index;
    Json out = Json::object();
    out["id"] = entry.id;
    // The index is 0-based and the number shown is 1-based: index 0 of 21 lessons gives number 1
    // of 21.
    out["number"] = index + 1;
    out["of"] = course.lessons.size();
    out["unit"] = json_member(unit, "id");
    out["unit_title"] = localized(json_member(unit, "title"), locale);
    out["locale"] = locale;
    out["title"] = localized(json_member(exercise, "title"), locale);
    out["task"] = localized(json_member(exercise, "task"), locale);
    out["text"] = locale == "zh-CN" ? entry.lesson_zh : entry.lesson_en;
    out["starter"] = json_member(exercise, "starter");
    out["hints"] = std::move(hints);
    out["intent"] = describe_intents(json_member(exercise, "intent"), locale);
    // Must run before the next line, which moves `cases` away and leaves nothing to read names and
    // intents from.
    std::vector<std::string> requirements = requirement_sentences(exercise, cases, locale);
    out["cases"] = std::move(cases);
    const Json& job = json_member(exercise, "job");
    // An exercise without a job gets an empty object, not null, and the constraints below are
    // treated alike.
    out["job"] = exercise.contains("job") ? job : Json::object();
    out["constraints"] = exercise.contains("constraints") ? json_member(exercise, "constraints") : Json::object();
    out["requirements"] = std::move(requirements);
    // The ends of the course have null neighbours. Testing index > 0 first also keeps the unsigned
    // subtraction from wrapping round.
    out["previous"] = index > 0 ? Json(course.lessons[index - 1].id) : Json(nullptr);
    out["next"] = index + 1 < course.lessons.size() ? Json(course.lessons[index + 1].id) : Json(nullptr);
    if (locale != "en") out["translation"] = json_member(json_member(exercise, "translations"), locale);
    return out;
}

}  // namespace vop::course
