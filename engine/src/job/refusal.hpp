// Refusal messages as records a page or a program can act on: the codes a message cites, the
// last one's outcome kind and meaning; and the catalogue of job codes they are looked up in.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop {

enum class JobOutcome : std::uint8_t { Refused = 0, Retry = 1, Dropped = 2, Defaulted = 3, Warned = 4 };

// "refused", "retry", "dropped", "defaulted", "warned".
std::string_view job_outcome_word(JobOutcome outcome);

struct JobCodeEntry {
    std::string_view code;     // "J" and three digits
    JobOutcome outcome;
    std::string_view meaning;  // one sentence
};

// Every row, in ascending code order.
std::span<const JobCodeEntry> job_code_catalog();
const JobCodeEntry* find_job_code(std::string_view code);

// The codes a message cites as "[J010]" or "[Q003]", in order, repeats kept; a bracketed code
// neither catalogue holds is skipped. The views point into the message.
std::vector<std::string_view> cited_codes(std::string_view message);

// {"message", "code", "codes", "outcome", "meaning"} of a refusal message; never fails.
nlohmann::ordered_json refusal_json(std::string_view message);

}  // namespace vop
