// The driver: the members every method writes and their order, the options it echoes, the
// cost, the coefficient carried into the records, readout's own road, and the statistics of
// zne and pec over seeds on GHZ-3.
#include <cmath>

#include "mitigate_test_support.hpp"

namespace vop::mitigate {
namespace {

using mitigate_test::depolarizing;
using mitigate_test::keys_of;
using mitigate_test::mitigated;
using mitigate_test::refusal;

const char* driver_bell = "qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

TEST(MitigationDriver, MembersAndOptions) {
    const Json zne = mitigated(driver_bell, Json::array({"Z0 Z1"}), Json{{"method", "zne"}, {"factors", {5, 1, 3}}},
                               depolarizing(0.01, 0.01));
    EXPECT_EQ(keys_of(zne), (std::vector<std::string>{"method", "options", "assumptions", "noise", "note", "observables",
                                                      "details", "cost"}));
    EXPECT_EQ(zne["method"], "zne");
    EXPECT_EQ(zne["options"], (Json{{"method", "zne"}, {"shots", 10000}, {"seed", 1}, {"factors", {5.0, 1.0, 3.0}},
                                    {"extrapolation", "richardson"}}));
    EXPECT_EQ(keys_of(zne["assumptions"]), (std::vector<std::string>{"bias", "variance"}));
    EXPECT_EQ(zne["note"], "ideal is known here because the engine simulates the program; a device does not know it");
    EXPECT_NEAR(zne["observables"][0]["ideal"].get<double>(), 1.0, 1e-15);
    EXPECT_EQ(zne["cost"], (Json{{"circuits", 3}, {"shots", 30000}}));

    const Json vd = mitigated(driver_bell, Json::array({"Z0 Z1"}), "vd", depolarizing(0.01));
    EXPECT_EQ(vd["options"], (Json{{"method", "vd"}, {"shots", 10000}, {"seed", 1}}));
    EXPECT_EQ(vd["cost"], (Json{{"circuits", 2}, {"shots", 20000}}));
    const Json pec = mitigated(driver_bell, Json::array({"Z0 Z1"}), Json{{"method", "pec"}, {"samples", 5}}, depolarizing(0.01));
    EXPECT_EQ(pec["options"], (Json{{"method", "pec"}, {"shots", 2000}, {"seed", 1}, {"samples", 5}, {"learn_shots", 60000}}));
    EXPECT_EQ(pec["cost"], (Json{{"circuits", 7}, {"shots", 10000}}));
    EXPECT_EQ(pec["assumptions"]["bias"].get<std::string>().rfind("Unbiased when the learned model is the noise", 0), 0u);
}

TEST(MitigationDriver, CoefficientScalesTheRecord) {
    const Json unit = mitigated(driver_bell, Json::array({"Z0 Z1"}), "zne", depolarizing(0.02, 0.02));
    const Json half = mitigated(driver_bell, Json::array({Json{{"pauli", "Z0 Z1"}, {"coeff", -0.5}}}), "zne", depolarizing(0.02, 0.02));
    const Json& u = unit["observables"][0];
    const Json& h = half["observables"][0];
    EXPECT_EQ(h["coeff"], -0.5);
    for (const char* value : {"raw", "mitigated", "ideal"}) EXPECT_EQ(h[value].get<double>(), -0.5 * u[value].get<double>()) << value;
    for (const char* bar : {"raw_stderr", "stderr"}) EXPECT_EQ(h[bar].get<double>(), 0.5 * u[bar].get<double>()) << bar;
}

TEST(MitigationDriver, Readout) {
    noisy::NoiseStrengths noise;
    noise.readout = 0.1;
    const Json counts = {{"00", 450}, {"11", 430}, {"01", 60}, {"10", 60}};
    const Json m = mitigated(driver_bell, Json::array(), "readout", noise, &counts);
    EXPECT_EQ(keys_of(m), (std::vector<std::string>{"method", "options", "assumptions", "distribution", "details", "cost"}));
    EXPECT_EQ(m["options"], (Json{{"method", "readout"}, {"shots", 10000}, {"seed", 1}}));
    EXPECT_EQ(m["details"]["flip"], 0.1);

    EXPECT_EQ(refusal(driver_bell, Json::array(), "readout", noise, nullptr), "mitigate: readout mitigation needs the job's counts");
    const Json not_object = Json::array();
    EXPECT_EQ(refusal(driver_bell, Json::array(), "readout", noise, &not_object),
              "mitigate: readout mitigation needs the job's counts");
    EXPECT_EQ(refusal("qubit q; bit[17] c; c[0] = measure q;", Json::array(), "readout", noise, &counts),
              "mitigate: 17 classical bits; readout inversion takes up to 16");
    const Json sixteen = {{std::string(16, '0'), 10}};
    EXPECT_EQ(mitigated("qubit q; bit[16] c; c[0] = measure q;", Json::array(), "readout", noise, &sixteen)["details"]["bits"], 16);
}

// Over 20 seeds on GHZ-3 under depolarizing 0.005, zne's and pec's mitigated values lie within
// five error bars of the ideal at least 19 times.
TEST(MitigationDriver, StatisticsOverSeeds) {
    const char* ghz = "qubit[3] q; h q[0]; cx q[0], q[1]; cx q[1], q[2];";
    const Json observables = Json::array({"Z0 Z1", "X0 X1 X2"});
    // γ is about 1.03 here, so a sampled circuit draws a negative quasi-probability about once in
    // a hundred: with the default 200 samples a run often draws none, and the spread of its
    // samples is then their shot noise alone. pec takes 2000 samples of 500 shots.
    const Json runs[] = {Json{{"method", "zne"}}, Json{{"method", "pec"}, {"samples", 2000}, {"shots", 500}}};
    for (const Json& run : runs) {
        const std::string method = run["method"];
        int within[2] = {0, 0};
        for (int seed = 1; seed <= 20; ++seed) {
            Json options = run;
            options["seed"] = seed;
            const Json m = mitigated(ghz, observables, options, depolarizing(0.005, 0.005));
            for (int k = 0; k < 2; ++k) {
                const Json& r = m["observables"][k];
                EXPECT_NEAR(r["ideal"].get<double>(), 1.0, 1e-15);
                if (std::fabs(r["mitigated"].get<double>() - 1.0) <= 5 * r["stderr"].get<double>()) ++within[k];
            }
        }
        EXPECT_GE(within[0], 19) << method;
        EXPECT_GE(within[1], 19) << method;
    }
}

}  // namespace
}  // namespace vop::mitigate
