// One case's verdict turned into findings: a program the reader refused, one read but not
// run, and each intent that does not hold (a distribution past its tolerance with its largest
// gaps, a different circuit or state, inconsistent samples, an undecided check).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "course/check/findings.hpp"

namespace vop::course {

// `inputs` is the case's inputs in words ("a = 0, b = 1", empty when none): the refusal
// without a line names them. A refusal because no method here takes a job this size is kind
// "undecided", like a run that did not end.
std::vector<Finding> verdict_feedback(const Json& verdict, std::optional<std::uint64_t> case_index,
                                      std::string_view locale, std::string_view inputs = "");

// The finding of a case whose run ended without a verdict (cancelled, or a worker that died):
// kind "undecided", which is nothing the learner did wrong, with the reason.
Finding undecided_finding(const std::string& reason, std::optional<std::uint64_t> case_index, std::string_view locale);

// The verdict with every basis state its equivalence checks name (their `why`, and the
// statement that quotes one) written highest qubit first, as the course writes bit strings.
Json in_course_order(Json verdict);

// "{outcome}: your program gives {program}, the exercise asks for {intent}", the figures in the
// decimals the tolerance needs, so rounding noise reads as the figure it rounds to.
std::string gap_wording(const Json& gap, double tolerance, std::string_view locale);

}  // namespace vop::course
