// How the course is shown and reached: a lesson found by its id, and the units (with their
// lessons) and companion courses described in one locale for the `course` reply.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "course/documents.hpp"

namespace vop::course {

struct FoundLesson {
    const Course* course = nullptr;
    std::size_t index = 0;

    const CourseLesson& lesson() const { return course->lessons[index]; }
};

// The lesson whose id equals `id` byte for byte; "{id}: no such lesson; `vop-quantum learn`
// lists them", or the course's load message.
Result<FoundLesson> find_lesson(std::string_view id);

// {"id", "title", "lessons": [{"id", "number", "title"}]} for each unit of the document, and
// the lessons of the unit at index u alone.
Json describe_units(const Course& course, std::string_view locale);
Json describe_unit_lessons(const Course& course, std::size_t u, std::string_view locale);

// {"id", "title", "summary", "url", "modules"} for each companion.
Json describe_companions(const Json& document, std::string_view locale);

}  // namespace vop::course
