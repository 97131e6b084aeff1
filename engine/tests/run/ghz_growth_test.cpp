// How the time of a whole stabilizer job grows with a GHZ state: 10,000 shots of GHZ-2,500,
// GHZ-5,000 and GHZ-10,000, planned and run. A dense row reduction makes each doubling cost
// eight times; the sparse one, whose tableau and answer rows are dense words, about four. The
// limit is five. Each run is made in a fresh child process, as a job runs in the worker; each
// size is run seven times in interleaved rounds and its least processor time kept, so that a
// loaded machine slows every size alike and the check does not flake.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "dispatch/dispatch.hpp"
#include "process_support.hpp"
#include "golden_support.hpp"
#include "planner/planner.hpp"

namespace vop::run {
namespace {

TEST(GhzGrowth, DoublingTheQubitsCostsAtMostFiveTimesTheTime) {
    const std::array<std::uint32_t, 3> sizes = {2500, 5000, 10000};
    std::array<Json, 3> requests;
    std::array<Plan, 3> plans;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        requests[i] = vop_test::stabilizer_request(vop_test::ghz_program(sizes[i]), 10000, false);
        auto plan = planner::plan_job_request(requests[i], std::uint64_t{1} << 32);
        ASSERT_TRUE(plan.ok()) << plan.error();
        plans[i] = *plan;
    }
    std::array<double, 3> best;
    best.fill(1e300);
    for (int round = 0; round < 7; ++round) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const double t = vop_test::fresh_process_seconds([&] {
                return registry::run_job_request(requests[i], plans[i]).ok();
            }).processor;
            ASSERT_GE(t, 0.0) << "the run of GHZ-" << sizes[i] << " failed";
            best[i] = std::min(best[i], t);
        }
    }
    EXPECT_LE(best[1], 5.0 * best[0]) << "2500: " << best[0] << " s, 5000: " << best[1] << " s";
    EXPECT_LE(best[2], 5.0 * best[1]) << "5000: " << best[1] << " s, 10000: " << best[2] << " s";
}

}  // namespace
}  // namespace vop::run
