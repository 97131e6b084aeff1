/*
 * Finds a lesson by its id and turns the loaded course into JSON for one locale. Titles and
 * summaries go through localized(), so a text without the chosen locale comes out in English or
 * empty instead of failing. describe_units runs over the units of the course document and lets
 * describe_unit_lessons pick the lessons of each out of the course's one flat lesson list.
 */
#include "course/summaries.hpp"

#include "course/texts.hpp"

namespace vop::course {


Result<FoundLesson> find_lesson(std::string_view id) {
    const auto& course = built_in_course();
    if (!course) return fail(course.error());
    for (std::size_t i = 0; i < course->lessons.size(); ++i) {
        // The result points into the built-in course and copies nothing, so it stays valid as long
        // as that course does.
        if (course->lessons[i].id == id) return FoundLesson{&*course, i};
    }
    return fail(std::string(id) + ": no such lesson; `vop-quantum learn` lists them");
}

Json describe_unit_lessons(const Course& course, std::size_t u, std::string_view locale) {
    Json lessons = Json::array();
    std::uint64_t number = 0;
    for (const CourseLesson& lesson : course.lessons) {
        // Counted before the unit filter, so the number is the lesson's place in the whole course:
        // with three lessons of unit 0 listed first, the first lesson of unit 1 gets 4.
        ++number;
        if (lesson.unit != u) continue;
        Json entry = Json::object();
        entry["id"] = lesson.id;
        entry["number"] = number;
        entry["title"] = localized(json_member(lesson.exercise, "title"), locale);
        lessons.push_back(std::move(entry));
    }
    return lessons;
}

Json describe_units(const Course& course, std::string_view locale) {
    Json units = Json::array();
    const Json& listed = json_member(course.document, "units");
    // json_member answers null for a missing list, which ends here as an empty array.
    if (!listed.is_array()) return units;
    for (std::size_t u = 0; u < listed.size(); ++u) {
        Json entry = Json::object();
        entry["id"] = json_member(listed[u], "id");
        entry["title"] = localized(json_member(listed[u], "title"), locale);
        entry["lessons"] = describe_unit_lessons(course, u, locale);
        units.push_back(std::move(entry));
    }
    return units;
}

Json describe_companions(const Json& document, std::string_view locale) {
    Json companions = Json::array();
    const Json& listed = json_member(document, "companions");
    if (!listed.is_array()) return companions;
    for (const Json& one : listed) {
        Json entry = Json::object();
        entry["id"] = json_member(one, "id");
        entry["title"] = localized(json_member(one, "title"), locale);
        entry["summary"] = localized(json_member(one, "summary"), locale);
        entry["url"] = json_member(one, "url");
        Json modules = Json::array();
        if (const Json& listed_modules = json_member(one, "modules"); listed_modules.is_array()) {
            for (const Json& module : listed_modules) modules.push_back(localized(module, locale));
        }
        entry["modules"] = std::move(modules);
        companions.push_back(std::move(entry));
    }
    return companions;
}

}  // namespace vop::course
