// The built-in course read and checked into memory: the course document, its 21 exercises
// with their lesson texts, and the feedback tables of the two locales. The reading is strict:
// the first problem ends it, and its message names the document, the member and what it must
// be. `built_in_course` reads the embedded texts once per process, on first use, on whichever
// thread comes first, and shares the result (the course or the message) read-only afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "course/sources.hpp"

namespace vop::course {

using Json = nlohmann::ordered_json;

struct CourseLesson {
    Json exercise;  // programs ("starter", "reference", each wrong "qasm") joined into one text
    std::string id;
    std::string lesson_en;
    std::string lesson_zh;
    std::uint64_t unit = 0;  // 0-based index into the course document's "units"
};

struct Course {
    std::vector<CourseLesson> lessons;  // course order
    std::vector<Json> locale_texts;     // [0] English, [1] Simplified Chinese
    Json document;
};

// The course as the embedded texts read, or the message of the reading that failed.
const Result<Course>& built_in_course();

Result<Course> read_course(const CourseSources& sources);

// ["en", "zh-CN"].
Json course_locales();

// The checks of one value each; `context` starts every message ("{context}: ...").
// `value` is null when the member is absent.
Status read_locale_text(const Json* value, std::string_view context);
Result<std::string> read_program_text(const Json* value, std::string_view context);
Status read_bound(const Json& value, std::string_view context);
Status read_max_bound(const Json& value, std::string_view context);
Status check_intents(const Json& value, std::string_view context);
Status check_exercise_rules(const Json& exercise, std::string_view id);

// A JSON number written as a whole number: unsigned, or signed within the signed range.
bool whole_number(const Json& value);
bool signed_whole_number(const Json& value);

}  // namespace vop::course
