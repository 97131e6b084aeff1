// Learned noise under heavy noise: a decay the benchmarking does not see above its shot noise
// is never learned as a rate of 0. At a fidelity of 0 pec and pea refuse with a sentence; where
// the early depths still show the decay the rates come from them, close to the truth, and pec's
// value lies within its error bar of the ideal one.
#include <cmath>

#include "mitigate/learned.hpp"
#include "mitigate/tables.hpp"
#include "mitigate_test_support.hpp"

namespace vop::mitigate {
namespace {

using mitigate_test::depolarizing;
using mitigate_test::mitigated;
using mitigate_test::refusal;

const char* bell = "qubit[2] q; h q[0]; cx q[0], q[1];";

LearnedNoiseModel learned_pair(double p2, std::uint32_t shots = 60000) {
    return learn_noise_model(twirled_fidelities(depolarizing(0.0, p2), 2).values, 2, shots, 9);
}

TEST(HeavyNoise, ADecayUnderTheShotNoiseIsUnseen) {
    // 0.9375 = 15/16: every Pauli of the pair decays to 0 at depth 1.
    EXPECT_EQ(learned_pair(0.9375).unseen, "ZI");
    // A qubit's full depolarizing (0.75) likewise.
    const auto one = learn_noise_model(twirled_fidelities(depolarizing(0.75), 1).values, 1, 60000, 3);
    EXPECT_EQ(one.unseen, "Z");
    // Moderate noise is seen at every depth, and so is noise at 0.6 with the default shots
    // (fidelity 0.36: 0.36 and 0.13 at depths 1 and 2, far above 5/√60000 ≈ 0.02).
    EXPECT_FALSE(learned_pair(0.01).unseen);
    EXPECT_FALSE(learned_pair(0.6).unseen);
    // With 100 shots the noise width is 0.1: a fidelity of 0.36 is not seen even at depth 1.
    EXPECT_TRUE(learned_pair(0.6, 100).unseen);
}

TEST(HeavyNoise, RatesComeFromTheDepthsSeen) {
    // Two-qubit depolarizing p: every Pauli decays by 1 − 16p/15, and the 15 rates sum to
    // −15 ln(1 − 16p/15)/16. At 0.6 the deep depths are under the shot noise; fitted with them the
    // model came out with less than half the noise.
    struct Case {
        double p;
        double fidelity_within;
    };
    for (const Case c : {Case{0.01, 0.002}, Case{0.3, 0.03}, Case{0.6, 0.1}}) {
        const LearnedNoiseModel model = learned_pair(c.p);
        const double fidelity = 1 - 16 * c.p / 15;
        double total = 0;
        for (int i = 1; i < 16; ++i) total += model.learned_rates[i];
        EXPECT_NEAR(total, -15 * std::log(fidelity) / 16, -0.05 * 15 * std::log(fidelity) / 16) << c.p;
        const std::vector<double> learned = spl_fidelities(2, model.learned_rates);
        for (int i = 1; i < 16; ++i) EXPECT_NEAR(learned[i], fidelity, c.fidelity_within) << c.p << " " << i;
    }
}

TEST(HeavyNoise, CancellationAndAmplificationRefuseNoiseTheyDidNotSee) {
    const std::string message =
        "mitigate: the noise of a pair's gates is too strong to learn: the benchmarked decay of ZI falls under the "
        "shot noise of learn_shots 60000 before depth 2, so its rate was not seen and cannot be cancelled or "
        "amplified; weaken the noise, raise learn_shots (at most 1000000), or use zne";
    EXPECT_EQ(refusal(bell, Json::array({"Z0 Z1"}), Json{{"method", "pec"}}, depolarizing(0.0, 0.9375)), message);
    EXPECT_EQ(refusal(bell, Json::array({"Z0 Z1"}), Json{{"method", "pea"}}, depolarizing(0.0, 0.9375)), message);
    // A qubit's model that no gate uses refuses nothing.
    const Json pairs_only = mitigated("qubit[2] q; cx q[0], q[1];", Json::array({"Z0 Z1"}), Json{{"method", "pea"}},
                                      depolarizing(0.75, 0.01));
    EXPECT_EQ(pairs_only["details"]["learned"].size(), 1u);
    const Json cx_only = mitigated("qubit[2] q; cx q[0], q[1];", Json::array({"Z0 Z1"}),
                                   Json{{"method", "pec"}, {"samples", 20}}, depolarizing(0.75, 0.01));
    EXPECT_TRUE(cx_only["observables"][0]["mitigated"].is_number());
    EXPECT_EQ(refusal("qubit[2] q; h q[0]; cx q[0], q[1];", Json::array({"Z0 Z1"}), Json{{"method", "pec"}},
                      depolarizing(0.75, 0.01)),
              "mitigate: the noise of a qubit's gates is too strong to learn: the benchmarked decay of Z falls under "
              "the shot noise of learn_shots 60000 before depth 2, so its rate was not seen and cannot be cancelled "
              "or amplified; weaken the noise, raise learn_shots (at most 1000000), or use zne");
}

TEST(HeavyNoise, CancellationAtStrongNoiseKeepsItsErrorBarHonest) {
    // Bell's ⟨Z0 Z1⟩ is 1 without noise and 0.36 after the cx at 0.6.
    const Json m = mitigated(bell, Json::array({"Z0 Z1"}), Json{{"method", "pec"}, {"seed", 5}}, depolarizing(0.0, 0.6));
    const Json& record = m["observables"][0];
    EXPECT_NEAR(record["raw"].get<double>(), 0.36, 0.05);
    const double value = record["mitigated"].get<double>();
    const double stderr_ = record["stderr"].get<double>();
    EXPECT_LE(std::fabs(value - 1.0), 3 * stderr_) << m.dump();
    // The limit of the learned model is near the ideal value, not near the raw one.
    EXPECT_NEAR(m["details"]["converges_to"][0]["converges_to"].get<double>(), 1.0, 0.1);
}

}  // namespace
}  // namespace vop::mitigate
