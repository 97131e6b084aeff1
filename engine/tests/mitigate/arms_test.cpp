// The arms that learn or train: pec, pea, cdr and vd, each on small programs whose values the
// test knows exactly, with their members, streams, costs and refusals.
#include <cmath>

#include "mitigate/arms.hpp"
#include "mitigate_test_support.hpp"

namespace vop::mitigate {
namespace {

using mitigate_test::depolarizing;
using mitigate_test::keys_of;
using mitigate_test::mitigated;
using mitigate_test::refusal;

const char* ghz3 = "qubit[3] q; h q[0]; cx q[0], q[1]; cx q[1], q[2];";

TEST(Cancellation, ZeroRatesGiveTheNoiseFreeValue) {
    // Without noise nothing is learned, every draw is the identity and each sample's value is
    // the shot estimate of the noise-free ±1, so exactly 1.
    const Json m = mitigated(ghz3, Json::array({"Z0 Z1", "X0 X1 X2"}), Json{{"method", "pec"}, {"samples", 20}}, {});
    const Json& d = m["details"];
    EXPECT_EQ(d["gamma"], 1.0);
    EXPECT_EQ(d["gamma_per_gate"], (Json{{"one_qubit", 1.0}, {"two_qubit", 1.0}}));
    EXPECT_EQ(d["samples"], 20);
    for (const Json& record : m["observables"]) {
        EXPECT_EQ(record["mitigated"], 1.0);
        EXPECT_EQ(record["stderr"], 0.0);
        EXPECT_EQ(record["raw"], 1.0);
    }
    EXPECT_NEAR(d["converges_to"][1]["converges_to"].get<double>(), 1.0, 1e-14);
    EXPECT_EQ(d["converges_to"][1]["observable"], "X0 X1 X2");
    ASSERT_EQ(d["learned"].size(), 2u);
    EXPECT_EQ(d["learned"][0]["total_rate"], 0.0);
    EXPECT_EQ(d["learned"][1]["qubits"], 2);
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"gamma", "gamma_per_gate", "samples", "converges_to", "learned", "learning"}));
    EXPECT_EQ(m["cost"], (Json{{"circuits", 22}, {"shots", 40000}}));
}

TEST(Cancellation, NoisyJob) {
    const Json options = {{"method", "pec"}, {"samples", 200}, {"shots", 2000}, {"seed", 4}};
    const Json m = mitigated(ghz3, Json::array({"Z0 Z1"}), options, depolarizing(0.01, 0.01));
    EXPECT_EQ(m["cost"], (Json{{"circuits", 202}, {"shots", 400000}}));
    const Json& d = m["details"];
    // γ: γ₁ once for h, γ₂ for each cx.
    EXPECT_NEAR(d["gamma"].get<double>(),
                d["gamma_per_gate"]["one_qubit"].get<double>() * std::pow(d["gamma_per_gate"]["two_qubit"].get<double>(), 2),
                1e-14);
    EXPECT_GT(d["gamma_per_gate"]["two_qubit"].get<double>(), 1.0);
    const Json& record = m["observables"][0];
    EXPECT_LT(record["raw"].get<double>(), 0.99);
    // The limit is near the ideal, and the estimate near the limit.
    const double limit = d["converges_to"][0]["converges_to"].get<double>();
    EXPECT_NEAR(limit, 1.0, 0.01);
    EXPECT_NEAR(record["mitigated"].get<double>(), limit, 5 * record["stderr"].get<double>());
    EXPECT_EQ(mitigated(ghz3, Json::array({"Z0 Z1"}), options, depolarizing(0.01, 0.01)), m);
    // Two samples: the variance divides by one.
    const Json two = mitigated(ghz3, Json::array({"Z0 Z1"}), Json{{"method", "pec"}, {"samples", 2}}, depolarizing(0.01, 0.01));
    EXPECT_TRUE(two["observables"][0]["stderr"].is_number());
    // No gates: γ 1 and the initial state's value.
    const Json none = mitigated("qubit q;", Json::array({"Z0"}), Json{{"method", "pec"}, {"samples", 3}}, depolarizing(0.1));
    EXPECT_EQ(none["details"]["gamma"], 1.0);
    EXPECT_EQ(none["observables"][0]["mitigated"], 1.0);
}

TEST(Amplification, ModelsAndScales) {
    const Json pairs = mitigated("qubit[2] q; cx q[0], q[1];", Json::array({"Z0 Z1"}), Json{{"method", "pea"}},
                                 depolarizing(0.01, 0.02));
    ASSERT_EQ(pairs["details"]["learned"].size(), 1u);
    EXPECT_EQ(pairs["details"]["learned"][0]["qubits"], 2);
    EXPECT_EQ(pairs["cost"], (Json{{"circuits", 3}, {"shots", 30000}}));
    EXPECT_EQ(pairs["options"], (Json{{"method", "pea"}, {"shots", 10000}, {"seed", 1}, {"factors", {1.0, 1.5, 2.0}},
                                      {"extrapolation", "exponential"}, {"learn_shots", 60000}}));
    const Json ones = mitigated("qubit q; h q;", Json::array({"X0"}), Json{{"method", "pea"}}, depolarizing(0.01));
    ASSERT_EQ(ones["details"]["learned"].size(), 1u);
    EXPECT_EQ(ones["details"]["learned"][0]["qubits"], 1);
    // Factor 1 carries the plain twirled noise and is the raw point.
    EXPECT_EQ(ones["observables"][0]["raw"], ones["details"]["scales"][0]["values"][0]["value"]);
    EXPECT_EQ(keys_of(ones["details"]), (std::vector<std::string>{"scales", "learned", "learning"}));
    const Json none = mitigated("qubit q;", Json::array({"Z0"}), Json{{"method", "pea"}}, depolarizing(0.01));
    EXPECT_TRUE(none["details"]["learned"].empty());
    EXPECT_EQ(none["observables"][0]["mitigated"], 1.0);
    // Without 1.0 the first factor is raw; without noise every point is the exact ±1.
    const Json shifted = mitigated("qubit q; h q;", Json::array({"X0"}),
                                   Json{{"method", "pea"}, {"factors", {1.5, 2, 3}}, {"extrapolation", "linear"}}, {});
    EXPECT_EQ(shifted["observables"][0]["raw"], 1.0);
    EXPECT_EQ(shifted["details"]["scales"][0]["factor"], 1.5);
    EXPECT_NEAR(shifted["observables"][0]["mitigated"].get<double>(), 1.0, 1e-12);
    // Amplified noise: the value falls with the factor, and the extrapolation comes back up.
    const Json bell = mitigated("qubit[2] q; h q[0]; cx q[0], q[1];", Json::array({"Z0 Z1"}),
                                Json{{"method", "pea"}, {"factors", {1, 3, 5}}, {"shots", 100000}}, depolarizing(0.02, 0.02));
    const Json& s = bell["details"]["scales"];
    EXPECT_GT(s[0]["values"][0]["value"].get<double>(), s[2]["values"][0]["value"].get<double>());
    EXPECT_GT(bell["observables"][0]["mitigated"].get<double>(), bell["observables"][0]["raw"].get<double>());
}

TEST(Amplification, FactorsTooCloseForTheFitAreRefused) {
    // The points do not depend on the fit: a linear run gives them, and the exponential fit
    // through them, computed here plainly, leaves what a double holds.
    const char* body = "qubit[2] q; h q[0]; cx q[0], q[1];";
    const Json close = {{"method", "pea"}, {"factors", {1, 1.0000000001}}, {"extrapolation", "linear"}};
    const Json linear = mitigated(body, Json::array({"Z0 Z1"}), close, depolarizing(0.02, 0.02));
    const Json& scales = linear["details"]["scales"];
    ASSERT_EQ(scales.size(), 2u);
    const double x1 = 1.0, x2 = 1.0000000001;
    const double y1 = scales[0]["values"][0]["value"].get<double>(), y2 = scales[1]["values"][0]["value"].get<double>();
    ASSERT_GT(y1, 0.0);
    ASSERT_GT(y2, 0.0);
    ASSERT_NE(y1, y2);
    const double mean = (x1 + x2) / 2, spread = (x1 - mean) * (x1 - mean) + (x2 - mean) * (x2 - mean);
    const double c1 = 0.5 - (x1 - mean) * mean / spread, c2 = 0.5 - (x2 - mean) * mean / spread;
    const double exponential = std::exp(c1 * std::log(y1) + c2 * std::log(y2));
    EXPECT_TRUE(!std::isfinite(exponential) || exponential == 0.0) << exponential;

    EXPECT_EQ(refusal(body, Json::array({"Z0 Z1"}), Json{{"method", "pea"}, {"factors", {1, 1.0000000001}}},
                      depolarizing(0.02, 0.02)),
              "mitigate: the factors 1, 1.0000000001 lie too close for the exponential extrapolation of Z0 Z1 to noise "
              "zero: its weights carry the shot noise past what a double holds; give factors further apart, such as "
              "1, 1.5, 2");
    // Factors apart, the same fit is made.
    const Json apart = mitigated(body, Json::array({"Z0 Z1"}), Json{{"method", "pea"}, {"factors", {1, 1.5}}},
                                 depolarizing(0.02, 0.02));
    EXPECT_TRUE(apart["observables"][0]["mitigated"].is_number());
    EXPECT_TRUE(apart["observables"][0]["stderr"].is_number());
}

TEST(CliffordRegression, TrainsAndFits) {
    const char* body = "qubit[2] q; h q[0]; rz(0.3) q[0]; h q[0]; h q[1]; rz(0.7) q[1]; cx q[0], q[1]; t q[1]; h q[1];";
    const Json options = {{"method", "cdr"}, {"training", 12}, {"keep", 1}, {"seed", 5}};
    const Json m = mitigated(body, Json::array({"Z0", "Z0 Z1"}), options, depolarizing(0.02, 0.02));
    const Json& d = m["details"];
    EXPECT_EQ(d["training"], 12);
    EXPECT_EQ(d["non_clifford_gates"], 3);
    EXPECT_EQ(d["kept_per_circuit"], 1);
    EXPECT_EQ(d["program"], "lowered to the compile basis (h x y z s sdg t tdg cx cz swap rz)");
    EXPECT_EQ(m["cost"], (Json{{"circuits", 13}, {"shots", 130000}}));
    EXPECT_EQ(m["options"], (Json{{"method", "cdr"}, {"shots", 10000}, {"seed", 5}, {"training", 12}, {"keep", 1}}));
    for (std::size_t k = 0; k < 2; ++k) {
        const Json& fit = d["fits"][k];
        const Json& record = m["observables"][k];
        EXPECT_EQ(fit["observable"], record["observable"]);
        EXPECT_NEAR(record["mitigated"].get<double>(),
                    fit["slope"].get<double>() * record["raw"].get<double>() + fit["intercept"].get<double>(), 1e-12);
        EXPECT_NEAR(record["mitigated"].get<double>(), record["ideal"].get<double>(), 0.1);
    }
    EXPECT_EQ(mitigated(body, Json::array({"Z0", "Z0 Z1"}), options, depolarizing(0.02, 0.02)), m);
    Json other = options;
    other["seed"] = 6;
    EXPECT_NE(mitigated(body, Json::array({"Z0", "Z0 Z1"}), other, depolarizing(0.02, 0.02))["details"]["fits"], d["fits"]);
    // keep above M − 1 keeps M − 1.
    Json many = options;
    many["keep"] = 64;
    EXPECT_EQ(mitigated(body, Json::array({"Z0 Z1"}), many, depolarizing(0.02, 0.02))["details"]["kept_per_circuit"], 2);
}

TEST(CliffordRegression, Refusals) {
    const std::string clifford =
        "mitigate: cdr trains on near-Clifford versions of the program, and this program has no non-Clifford gate to "
        "vary: its noisy value is already all a Clifford simulation can say";
    EXPECT_EQ(refusal("qubit[2] q; h q[0]; cx q[0], q[1];", Json::array({"Z0"}), "cdr", depolarizing(0.01)), clifford);
    EXPECT_EQ(refusal("qubit q; rz(pi/2) q; rz(pi) q; rz(-pi/2) q; id q;", Json::array({"Z0"}), "cdr", depolarizing(0.01)),
              clifford);
    // One t: every rounded circuit is diagonal, so Z0's ideal value after h never moves.
    EXPECT_EQ(refusal("qubit q; h q; t q;", Json::array({"Z0"}), "cdr", depolarizing(0.01)),
              "mitigate: Z0: the training circuits' values do not vary, so no line can be fitted; give more training "
              "circuits or keep fewer non-Clifford gates");
    // rz(3π/4) and rz(π/4 + 1e-13) lower to a non-Clifford step, rz(0.3) stays one.
    for (const char* gate : {"rz(3*pi/4) q;", "rz(pi/4 + 1e-13) q;", "rz(0.3) q;", "tdg q;"}) {
        const Json m = mitigated(std::string("qubit q; h q; ") + gate + " h q;", Json::array({"Z0"}),
                                 Json{{"method", "cdr"}, {"keep", 0}}, depolarizing(0.01));
        EXPECT_EQ(m["details"]["non_clifford_gates"], 1) << gate;
    }
}

// ρ after h under depolarizing p is (I + cX)/2 with c = 1 − 4p/3: Tr ρ² = (1 + c²)/2.
TEST(VirtualDistillation, PurityOfAWrittenDensityMatrix) {
    const double p = 0.1;
    const double c = 1 - 4 * p / 3;
    const Json m = mitigated("qubit q; h q;", Json::array({"X0"}), "vd", depolarizing(p));
    EXPECT_NEAR(m["details"]["purity"].get<double>(), (1 + c * c) / 2, 1e-15);
    EXPECT_EQ(m["details"]["copies"], 2);
    EXPECT_EQ(m["details"]["estimated"], "Tr(ρ² O) and Tr(ρ²), each with the shots given");
    // Tr(ρ² X) / Tr(ρ²) = 2c / (1 + c²), closer to 1 than c.
    const double distilled = 2 * c / (1 + c * c);
    EXPECT_NEAR(m["observables"][0]["mitigated"].get<double>(), distilled, 5 * m["observables"][0]["stderr"].get<double>());
    EXPECT_EQ(m["cost"], (Json{{"circuits", 2}, {"shots", 20000}}));
    // A Bell pair under two-qubit depolarizing: ρ = d|Φ⟩⟨Φ| + (1 − d) I/4.
    const double p2 = 0.06;
    const double d = 1 - 16 * p2 / 15;
    const Json bell = mitigated("qubit[2] q; h q[0]; cx q[0], q[1];", Json::array({"Z0 Z1"}), "vd", depolarizing(0, p2));
    EXPECT_NEAR(bell["details"]["purity"].get<double>(), d * d + 2 * d * (1 - d) / 4 + (1 - d) * (1 - d) / 4, 1e-15);
}

TEST(VirtualDistillation, ExactCasesAndStreams) {
    const Json x = mitigated("qubit q; x q;", Json::array({"Z0"}), "vd", {});
    EXPECT_EQ(x["details"]["purity"], 1.0);
    EXPECT_EQ(x["observables"][0]["raw"], -1.0);
    EXPECT_EQ(x["observables"][0]["raw_stderr"], 0.0);
    EXPECT_EQ(x["observables"][0]["mitigated"], -1.0);
    EXPECT_EQ(x["observables"][0]["stderr"], 0.0);
    // Y follows the row's bit in Tr(ρ² Y): +1 after h then s.
    EXPECT_EQ(mitigated("qubit q; h q; s q;", Json::array({"Y0"}), "vd", {})["observables"][0]["mitigated"], 1.0);
    // Observable j draws from streams 3j + 1 to 3j + 3 whatever follows it.
    const Json one = mitigated("qubit q; h q;", Json::array({"X0"}), "vd", depolarizing(0.1));
    const Json two = mitigated("qubit q; h q;", Json::array({"X0", "Z0"}), "vd", depolarizing(0.1));
    EXPECT_EQ(two["observables"][0], one["observables"][0]);
    // One shot: a purity draw of −1 ends the method.
    bool refused = false;
    for (int seed = 1; seed < 40 && !refused; ++seed) {
        const vop::qasm::Program program = mitigate_test::program_of("qubit q; h q;");
        const auto list = mitigate_test::observables_of(Json::array({"X0", "X0", "X0"}), 1);
        auto out = run_mitigation(program, depolarizing(0.75), list,
                                  mitigate_test::options_of(Json{{"method", "vd"}, {"shots", 1}, {"seed", seed}}), nullptr);
        if (!out.ok()) {
            EXPECT_EQ(out.error(), "mitigate: the estimated purity is not positive with these shots: give more shots");
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace vop::mitigate
