// The cohort analysis of a study: the sealed protocol opened, the records taken in, every
// condition summarised, each condition but the control compared with it by an interval of the
// difference of means from seeded resampling of participants, and the reliability (Cronbach's
// alpha) of the ownership answers. The same inputs give the same answer, bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/stop.hpp"

namespace vop::study {

using Json = nlohmann::ordered_json;

struct Interval {
    double difference = 0.0;  // unrounded
    double low = 0.0;
    double high = 0.0;
};

// The position of a quantile p among R sorted values, halves away from zero.
std::uint64_t quantile_index(double p, std::uint64_t resamples);
// Control a, condition b: one SplitMix64 stream from the seed, the control's draws first.
Interval resample_interval(const std::vector<double>& a, const std::vector<double>& b, std::uint64_t resamples,
                           std::uint64_t seed, double level);
// NaN with fewer than two rows or totals without variance.
double cronbach_alpha(const std::vector<std::vector<double>>& rows);

// The most versions the histories of one cohort call's records hold between them: a record of a
// few thousand versions takes about a minute to measure (its edits, its latest 2,000 designs
// compared, its convergence), so the bound keeps a call to some minutes.
inline constexpr std::uint64_t max_cohort_versions = 12000;

// The versions of a sealed record's history, as listed (0 when it has none).
std::uint64_t cohort_record_versions(const Json& element);

// "cancelled" when `stop_asked` answers true while the records are measured; refused before any
// record is measured when their histories hold more than max_cohort_versions versions. The
// answer states the versions it was admitted for under "versions", after "records".
Result<Json> analyse_cohort(const Json& sealed, std::vector<Json> records, const StopAsked& stop_asked = {});

}  // namespace vop::study
