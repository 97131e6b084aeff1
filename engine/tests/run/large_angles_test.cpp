// Rotations by angles past 2^20 through the planner on every method that runs them, against
// P(1) = sin²(T/2) computed outside the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "planner/planner.hpp"
#include "run/planned_test_support.hpp"

namespace vop::run {
namespace {

struct Angle {
    const char* text;  // as the program writes it
    double p1;         // sin²(T/2) of the double T nearest the text
};

// By mpmath at 4000 bits: float(sin(mpf(T) / 2) ** 2).
constexpr Angle kAngles[] = {
    {"2.1e6", 0.8655427510412519}, {"3e6", 0.26111968596133883}, {"1e9", 0.08105640931804883},
    {"1e14", 0.9889141439842662},  {"8e15", 0.6952500026147569}, {"1e16", 0.8130840990665431},
    {"1e20", 0.11801479777913584}, {"1e308", 0.9456544688435167}, {"-3e6", 0.26111968596133883},
};

std::string rotation(const char* angle, bool measured) {
    return std::string("OPENQASM 3.0; include \"stdgates.inc\"; qubit q; bit c; rx(") + angle + ") q;" +
           (measured ? " c = measure q;" : "");
}

Json request_of(const char* angle, const char* method, bool measured = false) {
    return Json{{"qasm", rotation(angle, measured)}, {"method", method}};
}

// |amplitude of 1|² of the state, after checking it is a unit vector.
double p1_of_amplitudes(const Json& result) {
    const Json& a = result["amplitudes"];
    const double zero = std::hypot(a[0]["re"].get<double>(), a[0]["im"].get<double>());
    const double one = std::hypot(a[1]["re"].get<double>(), a[1]["im"].get<double>());
    EXPECT_NEAR(zero * zero + one * one, 1.0, 1e-14);
    return one * one;
}

// The share of 1 among the counts lies within 5σ of p.
void expect_counts_near(const Json& counts, double p, std::uint64_t shots, const std::string& what) {
    const double ones = counts.contains("1") ? counts["1"].get<double>() : 0.0;
    const double zeros = counts.contains("0") ? counts["0"].get<double>() : 0.0;
    EXPECT_EQ(ones + zeros, static_cast<double>(shots)) << what;
    const double sigma = std::sqrt(p * (1 - p) / static_cast<double>(shots));
    EXPECT_NEAR(ones / static_cast<double>(shots), p, 5 * sigma) << what;
}

TEST(LargeAngles, AmplitudesOfEveryStateMethod) {
    for (const char* method : {"statevector", "mps", "tensor_network", "cutrank", "auto"}) {
        for (const Angle& t : kAngles) {
            Json request = request_of(t.text, method);
            request["amplitudes"] = {"0", "1"};
            const Json a = run_test::run_planned_ok(request);
            const std::string what = std::string(method) + " rx(" + t.text + ")";
            EXPECT_NEAR(p1_of_amplitudes(a["result"]), t.p1, 1e-13) << what;
            if (std::string(method) == "auto") { EXPECT_EQ(a["plan"]["method"], "statevector") << what; }
        }
    }
}

TEST(LargeAngles, ExpectationsOfTheNoisyAndPauliMethods) {
    // No noise at all: every trajectory is the one noiseless state.
    const Json silent = {{"depolarizing_1q", 0}};
    for (const char* method : {"trajectories", "density_matrix", "pauli", "statevector"}) {
        for (const Angle& t : kAngles) {
            Json request = request_of(t.text, method);
            request["observables"] = {"Z0"};
            if (std::string(method) == "trajectories" || std::string(method) == "density_matrix") request["noise"] = silent;
            const Json a = run_test::run_planned_ok(request);
            const double z = a["result"]["expectations"][0]["value"].get<double>();
            EXPECT_NEAR((1 - z) / 2, t.p1, 1e-12) << method << " rx(" << t.text << ")";
        }
    }
}

TEST(LargeAngles, SampledCountsWithinFiveSigma) {
    const std::uint64_t shots = 20000;
    for (const char* method : {"statevector", "mps", "trajectories", "auto"}) {
        for (const Angle& t : kAngles) {
            Json request = request_of(t.text, method, true);
            request["shots"] = shots;
            request["seed"] = 11;
            if (std::string(method) == "trajectories") request["noise"] = {{"depolarizing_1q", 0}};
            const Json a = run_test::run_planned_ok(request);
            expect_counts_near(a["result"]["counts"], t.p1, shots, std::string(method) + " rx(" + t.text + ")");
        }
    }
}

// None of these angles is a dyadic fraction of a turn once reduced: the bit-exact method says so
// rather than running a rounded gate, and auto passes it by.
TEST(LargeAngles, TheExactMethodRefusesAnglesThatAreNotDyadic) {
    for (const Angle& t : kAngles) {
        auto run = planner::run_planned_job(request_of(t.text, "exact", true), std::uint64_t{1} << 30);
        ASSERT_FALSE(run) << t.text;
        EXPECT_NE(run.error().find("is not a dyadic multiple of 2\u03c0"), std::string::npos) << run.error();
        EXPECT_NE(run.error().find("[Q500]"), std::string::npos) << run.error();
    }
}

// rx(8e15) was taken for a Clifford gate (its quotient by π/2 is a whole double) and run on the
// tableau; 6134899525417045 is -π modulo 4π within 1e-16 (mpmath), a Clifford angle that the
// stabilizer and the bit-exact method run, with P(1) = 1 - 2.3e-33.
TEST(LargeAngles, CliffordOnlyWhenTheReducedAngleIs) {
    Json eight = request_of("8e15", "auto", true);
    eight["shots"] = 100;
    const Json a = run_test::run_planned_ok(eight);
    EXPECT_NE(a["plan"]["method"], "stabilizer");
    auto refused = planner::run_planned_job(request_of("8e15", "stabilizer", true), std::uint64_t{1} << 30);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "stabilizer needs a Clifford circuit: Rx(4.311214322201728) is not a Clifford gate [J011]");

    for (const char* method : {"auto", "stabilizer", "exact"}) {
        Json request = request_of("6134899525417045", method, true);
        request["shots"] = 100;
        const Json b = run_test::run_planned_ok(request);
        if (std::string(method) == "auto") { EXPECT_EQ(b["plan"]["method"], "stabilizer"); }
        EXPECT_EQ(b["result"]["counts"], Json::parse(R"({"1": 100})")) << method;
    }
}

}  // namespace
}  // namespace vop::run
