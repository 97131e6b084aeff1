// Every measure of one participant from their record: from the version history (quality,
// diversity, novelty, authorship, convergence; only with a history) and from their answers
// (selection, calibration, unassisted, ownership; always). Fails only on bad "inputs", a bad
// "history" or a failed diversity measurement.
#pragma once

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

// The person's share of the attributed gates; an edited assistant or agent line counts half.
double authorship_share(const versions::HandCounts& gates, std::uint64_t total);

// `stop_asked` reaches the diversity and convergence steps; when it answers true the call
// fails with "cancelled".
Result<Json> measure_participant(const Json& record, const StopAsked& stop_asked = {});

}  // namespace vop::study
