// What went wrong in a course check, one finding per problem: the sentence, where to look
// first, the lines it concerns, the engine's own words where it said something, and a kind.
// Notes from the critique are advice: they never count as problems.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop::course {

using Json = nlohmann::ordered_json;

struct Finding {
    std::optional<std::uint64_t> case_index;  // set only for the findings of a case's verdict
    std::string text;
    std::vector<std::uint64_t> lines;
    std::string pointer;
    std::optional<std::string> engine;
    std::string kind;  // constraint, note, or the kind of a verdict's finding
};

// Whether a finding counts against the program: notes are advice, and "undecided" and
// "unchecked" say only that the engine could not decide.
bool against_program(const Finding& finding);

// The text becomes "With {name}: {text}".
void add_case_prefix(Finding& finding, std::string_view case_name, std::string_view locale);

// One note per smell of the program's critique that the "no_smells" constraint does not
// already report, "idle" and "unmeasured" left out.
std::vector<Finding> critique_notes(std::string_view program_text, const Json& constraints, std::string_view locale);
std::vector<Finding> critique_notes_of(const Json& critique, const Json& constraints, std::string_view locale);

// {"kind", "text"[, "engine"][, "lines"][, "case"]}.
Json finding_json(const Finding& finding);

}  // namespace vop::course
