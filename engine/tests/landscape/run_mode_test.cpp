// Run modes from the run line and the request's temperature, temperature checks, sweep
// temperatures and schedules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "landscape/program/run_mode.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

using testing::must_read;

TEST(LandscapeRunMode, TemperatureChecks) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double t;
        const char* refusal;
    };
    for (const Case& c : std::vector<Case>{
             {inf, "A temperature must be an ordinary number."},
             {std::nan(""), "A temperature must be an ordinary number."},
             {-1, "A temperature cannot be negative. Use 0 for the deterministic mode."},
             {0.0000001, "A temperature above 0 must be at least 0.000001. Use 0 for the deterministic mode."},
             {0.000001, nullptr},
             {0.0, nullptr},
             {-0.0, nullptr},
             {5.0, nullptr}}) {
        const auto refused = check_temperature(c.t);
        // value_or turns a missing refusal into an empty text, so a temperature wrongly let
        // through fails the comparison instead of reading an empty optional.
        if (c.refusal) EXPECT_EQ(refused.value_or(""), c.refusal) << c.t;
        else EXPECT_FALSE(refused) << c.t;
    }
}

// The request's temperature comes first, then t0 on the run line, then the landscape's own. At 0 a
// minimize settles and a solve quenches; above 0 both sample. A minimize with no temperature at
// all settles.
TEST(LandscapeRunMode, JobRunModeTable) {
    const auto minimize = must_read("vars 2\nagree 0 1\nfield 0 1\nminimize steps=7\n");
    const auto solve_t0 = must_read("vars 2\nagree 0 1\nsolve t0=2.5 restarts=3 steps=9\n");
    const auto solve_t0_zero = must_read("vars 2\nagree 0 1\nsolve t0=0 restarts=3 steps=9\n");
    const auto solve_plain = must_read("vars 2\nagree 0 1\nsolve restarts=3 steps=9\n");

    auto settle = job_run_mode(minimize, std::nullopt);
    ASSERT_TRUE(settle.ok());
    EXPECT_EQ(std::get<SettleMode>(*settle).sweeps, 7u);
    ASSERT_TRUE(std::holds_alternative<SettleMode>(*job_run_mode(minimize, 0.0)));
    // This minimize line gives no restarts, so sampling takes 8, and steps=7 becomes the sweeps of
    // one start.
    const auto hot_minimize = std::get<SampleMode>(*job_run_mode(minimize, 1.5));
    EXPECT_EQ(hot_minimize.restarts, 8u);
    EXPECT_EQ(hot_minimize.steps, 7u);
    EXPECT_EQ(hot_minimize.temperature_from, "request");

    const auto quench = std::get<QuenchMode>(*job_run_mode(solve_t0, 0.0));  // the request wins over t0
    EXPECT_EQ(quench.restarts, 3u);
    EXPECT_EQ(quench.temperature_from, "request");
    const auto from_program = std::get<SampleMode>(*job_run_mode(solve_t0, std::nullopt));
    EXPECT_EQ(from_program.temperature, 2.5);
    EXPECT_EQ(from_program.temperature_from, "program");
    // A t0 of 0 counts as given: the result is a quench from the program, not sampling at the
    // default temperature.
    EXPECT_EQ(std::get<QuenchMode>(*job_run_mode(solve_t0_zero, std::nullopt)).temperature_from, "program");
    const auto from_landscape = std::get<SampleMode>(*job_run_mode(solve_plain, std::nullopt));
    // Two variables joined by one pair have a mean of 1 coupling, and sqrt(1) is 1.
    EXPECT_EQ(from_landscape.temperature, 1.0);
    EXPECT_EQ(from_landscape.temperature_from, "landscape");
    EXPECT_EQ(std::get<SampleMode>(*job_run_mode(solve_plain, 3.0)).temperature, 3.0);
    EXPECT_EQ(job_run_mode(solve_plain, -2.0).error(),
              "A temperature cannot be negative. Use 0 for the deterministic mode.");
    EXPECT_STREQ(run_mode_name(*job_run_mode(solve_plain, 0.0)), "quench");
}

// A plan takes 0 as no temperature: it falls back to t0, here 2.5, or to the landscape's own, here
// 1. A request above 0 still wins over t0.
TEST(LandscapeRunMode, PlanAlwaysSamples) {
    const auto solve_t0 = must_read("vars 2\nagree 0 1\nsolve t0=2.5 restarts=3 steps=9\n");
    const auto minimize = must_read("vars 2\nagree 0 1\nfield 0 1\nminimize steps=7\n");
    EXPECT_EQ(std::get<SampleMode>(*plan_run_mode(solve_t0, 0.0)).temperature, 2.5);
    EXPECT_EQ(std::get<SampleMode>(*plan_run_mode(solve_t0, 4.0)).temperature, 4.0);
    const auto plan = std::get<SampleMode>(*plan_run_mode(minimize, 0.0));
    EXPECT_EQ(plan.restarts, 8u);
    EXPECT_EQ(plan.steps, 7u);
    EXPECT_EQ(plan.temperature, 1.0);
    // 1e-9 is above 0 but under the least temperature allowed, so it is refused rather than taken
    // as 0.
    EXPECT_FALSE(plan_run_mode(minimize, 1e-9).ok());
}

TEST(LandscapeRunMode, SweepPoints) {
    const auto minimize = must_read("vars 2\nagree 0 1\nfield 0 1\nminimize steps=7\n");
    // Points keep the order of the temperatures. A settle starts from zeros and draws nothing, so
    // one seed is enough for it; the sampling point gets the 5 asked for.
    auto points = sweep_points(minimize, {0.0, 2.0}, 5);
    ASSERT_TRUE(points.ok());
    ASSERT_EQ(points->size(), 2u);
    EXPECT_TRUE(std::holds_alternative<SettleMode>((*points)[0].mode));
    EXPECT_EQ((*points)[0].seeds, 1u);
    EXPECT_EQ((*points)[1].seeds, 5u);
    EXPECT_EQ(std::get<SampleMode>((*points)[1].mode).restarts, 8u);
    // The first bad temperature in the list gives the text: -1 stands before the NaN.
    EXPECT_EQ(sweep_points(minimize, {1.0, -1.0, std::nan("")}, 5).error(),
              "A temperature cannot be negative. Use 0 for the deterministic mode.");
}

TEST(LandscapeRunMode, DensityAndDefaultSweep) {
    auto ring = LandscapeModel::make(4);
    ring.set_coupling(0, 1, 1);
    ring.set_coupling(1, 2, 1);
    ring.set_coupling(2, 3, -1);
    ring.set_coupling(3, 0, 1);
    // Four pairs have 8 ends over 4 variables, a mean of 2, hence sqrt(2). The coupling of -1
    // counts like the others.
    EXPECT_EQ(density_temperature(ring), std::sqrt(2.0));
    const std::vector<double> expected{0, 0.25, 0.5, 1, std::sqrt(2.0), 2, 4, 8};
    EXPECT_EQ(default_sweep_temperatures(ring), expected);
    // With no variables there is no mean to take, and the answer is 1.
    EXPECT_EQ(density_temperature(LandscapeModel::make(0)), 1.0);
    auto star = LandscapeModel::make(6);
    // Five pairs have 10 ends over 6 variables, so the density is about 1.291 and must land
    // between 1 and 2 for the list to be sorted.
    for (std::uint64_t j = 1; j < 6; ++j) star.set_coupling(0, j, 1);
    const auto list = default_sweep_temperatures(star);  // density sqrt(10/6), degree 5
    EXPECT_EQ(list.size(), 9u);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
}

// A schedule covers one start and falls in equal parts to 0: sweep k of n has T * (1 - k / (n -
// 1)), so 2.0 over 3 sweeps gives 2, 1, 0. A single sweep has no such division and runs at 0. The
// quench's 2 restarts do not lengthen its list of 4.
TEST(LandscapeRunMode, Schedules) {
    EXPECT_EQ(temperature_schedule(SampleMode{1, 2, 3.0, "request"}), (std::vector<double>{3.0, 0.0}));
    EXPECT_EQ(temperature_schedule(SampleMode{1, 1, 3.0, "request"}), (std::vector<double>{0.0}));
    EXPECT_TRUE(temperature_schedule(SampleMode{1, 0, 3.0, "request"}).empty());
    EXPECT_EQ(temperature_schedule(SampleMode{1, 3, 2.0, "request"}), (std::vector<double>{2.0, 1.0, 0.0}));
    EXPECT_EQ(temperature_schedule(SettleMode{3}), (std::vector<double>(3, 0.0)));
    EXPECT_EQ(temperature_schedule(QuenchMode{2, 4, "request"}), (std::vector<double>(4, 0.0)));
}

}  // namespace
}  // namespace vop::landscape
