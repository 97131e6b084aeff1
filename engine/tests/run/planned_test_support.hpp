// Jobs run end to end through the planner, as the worker runs them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "planner/planner.hpp"

namespace run_test {

// {"plan": {"method", "why"}, "result"} of a job that must run; an empty object otherwise.
inline vop::Json run_planned_ok(const vop::Json& request, std::uint64_t bytes = std::uint64_t{1} << 30) {
    auto run = vop::planner::run_planned_job(request, bytes);
    EXPECT_TRUE(run) << run.error();
    if (!run) return vop::Json::object();
    return vop::Json{{"plan", {{"method", run->plan.method}, {"why", run->plan.why}}}, {"result", run->result}};
}

}  // namespace run_test
