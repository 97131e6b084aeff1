// The estimate document's repeated parts: the entry written for one estimate (the chosen one and
// every point of the frontier), the export a later request reads back (a logical-counts or a
// routine document), and the order in which records are drawn into the frontier. Counts are
// JSON unsigned integers; times, error rates, fractions and shares are numbers, null when not
// finite.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "estimate/count/outcome.hpp"
#include "estimate/model/physical.hpp"
#include "estimate/request/read.hpp"

namespace vop::estimate {

inline constexpr const char* estimate_format = "vop.rodavar.estimate/1";

// One successful run of the physical model.
struct EstimateRecord {
    CodeScheme scheme;
    PhysicalEstimate estimate;
    std::uint64_t slowdown = 1;
};

// The entry of one estimate made at slowdown s; on the reaction-limited clock with its `clock`.
Json write_estimate_entry(const PhysicalEstimate& estimate, std::uint64_t slowdown, bool reaction_limited,
                          double reaction_us, std::uint64_t toffolis);

// The logical-counts document (counts) or the routine document (routine) of the counts.
Json write_export(const CountOutcome& counts, ExportKind kind, std::string_view name);

// Stable: by runtime in the IEEE total order, then by physical qubits.
void sort_records(std::vector<EstimateRecord>& records);

}  // namespace vop::estimate
