/*
 * Answers the page's four course requests, each as one compact JSON text. Errors travel the same
 * way: when the course or a lesson cannot be had, the reply is an object with only "error" in it,
 * so a caller has to look for that member first. The course overview reads the built-in course
 * directly, while the other replies start from a lesson lookup. Checking an answer is left to
 * check_exercise_answer, which receives the caller's memory budget and runner.
 */
#include "course/requests.hpp"

#include "core/unicode_props.hpp"
#include "course/documents.hpp"
#include "course/lessons.hpp"
#include "course/summaries.hpp"
#include "course/texts.hpp"
#include "json/json_write.hpp"

namespace vop::course {

namespace {

// Building the text through Json escapes quotes and line breaks in the message, which plain
// joining would not.
std::string course_error_text(const std::string& message) {
    Json out = Json::object();
    out["error"] = message;
    return compact_json_text(out);
}

}  // namespace

std::string course_reply(std::string_view requested) {
    // Held by reference because the result is shared by the whole process; it must be tested
    // before the course in it is read.
    const auto& course = built_in_course();
    if (!course) return course_error_text(course.error());
    const std::string_view locale = pick_locale(requested);
    const Json& document = course->document;
    Json out = Json::object();
    out["schema"] = "vop.rodavar.course/1";
    out["id"] = json_member(document, "id");
    out["locale"] = locale;
    out["locales"] = course_locales();
    out["title"] = localized(json_member(document, "title"), locale);
    out["summary"] = localized(json_member(document, "summary"), locale);
    out["lessons"] = course->lessons.size();
    out["units"] = describe_units(*course, locale);
    out["companions"] = describe_companions(document, locale);
    out["kept"] = course_text(locale, "kept");
    if (locale != "en") out["translation"] = json_member(json_member(document, "translations"), locale);
    return compact_json_text(out);
}

std::string lesson_reply(std::string_view lesson, std::string_view locale) {
    auto built = build_lesson(lesson, locale);
    if (!built) return course_error_text(built.error());
    return compact_json_text(*built);
}

std::string course_check_reply(std::string_view lesson, std::string_view qasm, std::string_view locale,
                               std::uint64_t memory_budget, const CaseRunner& runner) {
    auto found = find_lesson(lesson);
    if (!found) return course_error_text(found.error());
    return compact_json_text(
        check_exercise_answer(found->lesson().exercise, lesson, qasm, memory_budget, locale, runner));
}

// Gives the hint at the requested level and, when a program came along, the outcome of checking
// it. With 3 hints, level 0 counts as 1 and shows the first with "more" true; level 5 shows the
// third with "more" false.
std::string course_hint_reply(std::string_view lesson, std::string_view qasm, std::uint32_t level,
                              std::string_view requested, std::uint64_t memory_budget, const CaseRunner& runner) {
    const std::uint64_t asked = level == 0 ? 1 : level;
    auto found = find_lesson(lesson);
    if (!found) return course_error_text(found.error());
    const std::string_view locale = pick_locale(requested);
    const Json& exercise = found->lesson().exercise;
    std::vector<std::string> hints;
    if (const Json& listed = json_member(json_member(exercise, "hints"), locale); listed.is_array()) {
        for (const Json& hint : listed) {
            if (hint.is_string()) hints.push_back(hint.get<std::string>());
        }
    }
    // Counts only the string hints kept above, so a malformed entry does not use up a level.
    const std::uint64_t of = hints.size();
    const std::uint64_t shown = std::min<std::uint64_t>(asked, of);
    Json check = nullptr;
    // A blank program is not checked at all; "pointer" and "passed" are then null, which keeps
    // "not tried" apart from a failed check.
    if (!trim_white_space(qasm).empty()) {
        check = check_exercise_answer(exercise, lesson, qasm, memory_budget, locale, runner);
    }
    Json out = Json::object();
    out["lesson"] = std::string(lesson);
    out["locale"] = locale;
    out["level"] = shown;
    out["of"] = of;
    out["label"] = course_text(locale, "hint.of", {{"level", std::to_string(shown)}, {"of", std::to_string(of)}});
    // Without hints `shown` is 0, and the lower bound stops shown - 1 from wrapping to a huge
    // index; the hint is then empty.
    out["hint"] = shown >= 1 && shown <= of ? hints[shown - 1] : std::string();
    out["more"] = asked < of;
    // Only these two members of the check are passed on; the rest of its result stays out of the
    // hint reply.
    out["pointer"] = check.is_object() ? json_member(check, "pointer") : Json(nullptr);
    out["passed"] = check.is_object() ? json_member(check, "passed") : Json(nullptr);
    return compact_json_text(out);
}

}  // namespace vop::course
