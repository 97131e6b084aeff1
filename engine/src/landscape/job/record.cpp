/*
 * Hashes a program's text once for reuse and keeps a job's schedule list free of repeats.
 */
#include "landscape/job/record.hpp"

#include <algorithm>
#include <cstring>

#include "receipt/receipt.hpp"

namespace vop::landscape {

ProgramHashes::ProgramHashes(std::string_view source) : digest(hex_digest(blake3(source))), replay(source) {}

void add_distinct_schedule(std::vector<std::vector<double>>& schedules, const std::vector<double>& schedule) {
    const auto same = [&schedule](const std::vector<double>& other) {
        // Sizes are compared first so memcmp reads equal lengths; comparing bytes makes 0.0 and
        // -0.0 different schedules.
        return other.size() == schedule.size() &&
               (schedule.empty() || std::memcmp(other.data(), schedule.data(), schedule.size() * sizeof(double)) == 0);
    };
    if (std::none_of(schedules.begin(), schedules.end(), same)) schedules.push_back(schedule);
}

}  // namespace vop::landscape
