// The answers of the course's four commands, each a compact JSON text: the course for a
// locale, one lesson, the check of a program against a lesson's exercise, and one hint with
// the check's pointer. A failure (an unknown lesson, a course that did not load) is the text
// {"error": message} in place of the document; none of these fails otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "course/check/check.hpp"

namespace vop::course {

std::string course_reply(std::string_view locale);
std::string lesson_reply(std::string_view lesson, std::string_view locale);
std::string course_check_reply(std::string_view lesson, std::string_view qasm, std::string_view locale,
                               std::uint64_t memory_budget, const CaseRunner& runner);
std::string course_hint_reply(std::string_view lesson, std::string_view qasm, std::uint32_t level,
                              std::string_view locale, std::uint64_t memory_budget, const CaseRunner& runner);

}  // namespace vop::course
