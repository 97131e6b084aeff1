// The host runs a member on no job past what it declares: the job's needs, worked out from its
// problem and schedule, against every declared limit in a fixed order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "landscape/member/capacity.hpp"
#include "landscape/problem.hpp"

namespace vop::landscape {

struct FieldReach {
    std::vector<std::int64_t> offsets;  // entry of field f for cell i: offsets[i] + f
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    std::uint64_t entries = 0;
};

// Nothing, or "past its declared capacity: …". A settle passes an empty schedule.
std::optional<std::string> check_capacity(const DeclaredCapacity& capacity, const LandscapeProblem& problem,
                                          const std::vector<double>& schedule);
FieldReach field_reach(const LandscapeProblem& problem);
// The span of reachable field values whose cut points at T differ from those at 0.
std::uint64_t uncertain_span(const LandscapeProblem& problem, double temperature);

}  // namespace vop::landscape
