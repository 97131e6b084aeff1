// What the course tests share: the job services a check's runs need, a budget, and the check
// of a program against one built-in lesson through the in-process runner.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "course/check/check.hpp"
#include "course/summaries.hpp"
#include "equiv/job_services.hpp"
#include "verdict/job_services.hpp"

namespace vop::course::test {

inline constexpr std::uint64_t test_budget = std::uint64_t{1} << 30;

inline void install_course_job_services() {
    equiv::install_job_services();
    verdict::install_job_services();
}

// The check of `program` against the built-in lesson `lesson`.
inline Json check_lesson(std::string_view lesson, std::string_view program, std::string_view locale = "en") {
    auto found = find_lesson(lesson);
    EXPECT_TRUE(found) << found.error();
    if (!found) return nullptr;
    return check_exercise_answer(found->lesson().exercise, lesson, program, test_budget, locale, engine_case_runner());
}

}  // namespace vop::course::test
