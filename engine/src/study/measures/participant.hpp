// Every measure of one participant from their record: from the version history (quality,
// diversity, novelty, authorship, convergence; only with a history) and from their answers
// (selection, calibration, unassisted, ownership; always). Fails only on bad "inputs", a bad
// "history" or a failed diversity measurement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/stop.hpp"
#include "versions/authorship.hpp"
#include "versions/records.hpp"

namespace vop::study {

using Json = nlohmann::ordered_json;

struct Design {
    std::string name;
    std::string text;
    std::uint64_t at = 0;
};

// The person's versions with distinct texts (trimmed of white space to compare), first wins.
std::vector<Design> distinct_designs(const std::vector<versions::Version>& versions);

// The most designs a participant's diversity compares: as many as one cohort call takes.
inline constexpr std::size_t max_diversity_designs = 2000;

// The person's share of the attributed gates; an edited assistant or agent line counts half.
double authorship_share(const versions::HandCounts& gates, std::uint64_t total);

// `stop_asked` reaches the diversity and convergence steps; when it answers true the call
// fails with "cancelled". A history of more distinct designs than `most_designs` (one cohort's
// bound unless a caller asks fewer) has its diversity measured over its latest `most_designs`,
// with "measured" and "over" saying so.
Result<Json> measure_participant(const Json& record, const StopAsked& stop_asked = {},
                                 std::size_t most_designs = max_diversity_designs);

}  // namespace vop::study
