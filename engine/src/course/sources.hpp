// The stored texts of the built-in course, exactly as the program carries them: the course
// document, one row per lesson in course order (its exercise document and its two lesson texts)
// and one row per feedback table. Only the course store reads them; tests read copies.
#pragma once

#include <string>
#include <vector>

namespace vop::course {

struct LessonSource {
    std::string id;
    std::string exercise;   // "{id}/exercise.json"
    std::string lesson_en;  // Markdown
    std::string lesson_zh;
};

struct LocaleSource {
    std::string locale;    // "en", "zh-CN"
    std::string document;  // "locales/{locale}.json"
};

struct CourseSources {
    std::string course;  // "course.json"
    std::vector<LessonSource> lessons;
    std::vector<LocaleSource> locales;
};

// The texts embedded at build time (content/, written into the library by CMake).
const CourseSources& built_in_sources();

}  // namespace vop::course
