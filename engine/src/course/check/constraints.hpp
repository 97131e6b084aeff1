// The constraints of an exercise measured on the programs of the course check's cases: one
// result per constraint line (whether it holds and what was measured), the findings that
// explain a constraint that does not hold, and the summary of the first case's resource
// estimate when a constraint needed one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "course/check/findings.hpp"
#include "qasm/elab/context.hpp"
#include "qasm/elab/program.hpp"

namespace vop::course {

using Json = nlohmann::ordered_json;

// One case of a course check that reached planning.
struct CaseProgram {
    bool defines_cases = false;
    std::size_t case_index = 0;
    std::optional<std::string> name;  // in the locale; absent when the case has none
    std::string text;                 // the program with the case's inputs bound
    qasm::ProgramInputs inputs;
    Json critique;                          // filled after all cases have run
    std::optional<qasm::Program> program;  // the text read without inputs
};

struct ConstraintResult {
    std::string rule;
    std::string subject;
    std::string text;
    bool holds = false;
    Json found;
};

Json constraint_result_json(const ConstraintResult& result);

struct ConstraintOutcome {
    std::vector<ConstraintResult> results;
    Json first_estimate;  // null unless an "estimate" line was evaluated
};

// Appends the findings of the lines that do not hold to `findings`.
ConstraintOutcome evaluate_constraints(const Json& constraints, const std::vector<CaseProgram>& programs,
                                       std::string_view locale, std::vector<Finding>& findings);

// The estimate of a program summarised: its counts, physical qubits, runtime, distance and a
// sentence; or {"error", "codes"} when the estimate does not run.
Json estimate_summary(std::string_view text, std::string_view locale);

}  // namespace vop::course
