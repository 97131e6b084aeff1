// Zero-noise extrapolation: folded programs, their exact noisy points against (1 − 4p/3)^f,
// the streams of the shot noise, the raw point, the folding check and repeatability.
#include <cmath>

#include "mitigate/arms.hpp"
#include "mitigate/evaluations.hpp"
#include "mitigate_test_support.hpp"

namespace vop::mitigate {
namespace {

using mitigate_test::depolarizing;
using mitigate_test::mitigated;
using mitigate_test::program_of;

TEST(ZeroNoise, FoldedPointsAgainstDepolarizingDecay) {
    // h on one qubit: ⟨X⟩ = 1 ideally; every folded h is followed by depolarizing p, which
    // shrinks X and Z alike, so factor f gives c^f.
    const double p = 0.01;
    const double c = 1 - 4 * p / 3;
    auto ops = program_of("qubit q; h q;").sv_ops();
    ASSERT_TRUE(ops.ok());
    const std::vector<Observable> x = {{"X0", 1, {{0, 'X'}}}};
    for (const double f : {1.0, 3.0, 5.0, 9.0}) {
        const std::vector<SvOp> folded = fold_program(*ops, f);
        EXPECT_EQ(folded.size(), static_cast<std::size_t>(f));
        auto values = noisy_expectations(1, noisy_steps(folded, depolarizing(p)), x);
        ASSERT_TRUE(values.ok());
        EXPECT_NEAR((*values)[0], std::pow(c, f), 1e-14) << f;
    }
    // Through the arm with many shots, each scale's drawn value lies near its exact point.
    const Json m = mitigated("qubit q; h q;", Json::array({"X0"}), Json{{"method", "zne"}, {"shots", 1000000}},
                             depolarizing(p));
    const Json& scales = m["details"]["scales"];
    ASSERT_EQ(scales.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const double f = scales[i]["factor"].get<double>();
        EXPECT_EQ(scales[i]["gates"], static_cast<int>(f));
        const Json& v = scales[i]["values"][0];
        EXPECT_NEAR(v["value"].get<double>(), std::pow(c, f), 5 * v["stderr"].get<double>());
    }
    EXPECT_LT(m["details"]["folding_check"]["largest_difference"].get<double>(), 1e-12);
    EXPECT_EQ(m["details"]["folding_check"]["how"], "each folded program's ideal values against the program's, on the state vector");
    EXPECT_NEAR(m["observables"][0]["mitigated"].get<double>(), 1.0, 5 * m["observables"][0]["stderr"].get<double>());
}

TEST(ZeroNoise, FoldingIsUUdaggerU) {
    auto ops = program_of("qubit[2] q; h q[0]; t q[0]; cx q[0], q[1];").sv_ops();
    ASSERT_TRUE(ops.ok());
    const std::vector<SvOp> three = fold_program(*ops, 3);
    ASSERT_EQ(three.size(), 9u);
    // The middle third is U† : reversed, each matrix the conjugate transpose.
    const SvOp& t = (*ops)[1];
    const SvOp& t_dagger = three[4];
    EXPECT_EQ(t_dagger.qubits, t.qubits);
    EXPECT_EQ(t_dagger.matrix[3].re, t.matrix[3].re);
    EXPECT_EQ(t_dagger.matrix[3].im, -t.matrix[3].im);
    EXPECT_EQ(three[3], (*ops)[2]);  // cx is its own conjugate transpose
    EXPECT_EQ(three[6], (*ops)[0]);
    EXPECT_EQ(fold_program(*ops, 1), *ops);
}

TEST(ZeroNoise, StreamsRawPointAndOrder) {
    const Json options = {{"method", "zne"}, {"factors", {5, 1, 3}}, {"shots", 2000}, {"seed", 9}};
    const Json m = mitigated("qubit q; h q;", Json::array({"X0", "Z0"}), options, depolarizing(0.02));
    const Json& scales = m["details"]["scales"];
    EXPECT_EQ(scales[0]["factor"], 5.0);
    EXPECT_EQ(scales[1]["factor"], 1.0);
    // Stream j = 1 is factor 5's first observable, j = 4 factor 3's second.
    auto ops = program_of("qubit q; h q;").sv_ops();
    const std::vector<Observable> both = {{"X0", 1, {{0, 'X'}}}, {"Z0", 1, {{0, 'Z'}}}};
    auto at5 = noisy_expectations(1, noisy_steps(fold_program(*ops, 5), depolarizing(0.02)), both);
    auto at3 = noisy_expectations(1, noisy_steps(fold_program(*ops, 3), depolarizing(0.02)), both);
    const std::uint64_t mixed = mixed_seed(9);
    EXPECT_EQ(scales[0]["values"][0]["value"], shot_estimate((*at5)[0], 2000, mixed, 1).first);
    EXPECT_EQ(scales[2]["values"][1]["value"], shot_estimate((*at3)[1], 2000, mixed, 6).first);
    // The raw point is factor 1's.
    EXPECT_EQ(m["observables"][0]["raw"], scales[1]["values"][0]["value"]);
    EXPECT_EQ(m["observables"][0]["raw_stderr"], scales[1]["values"][0]["stderr"]);
    EXPECT_EQ(m["cost"], (Json{{"circuits", 3}, {"shots", 6000}}));

    const Json no_one = mitigated("qubit q; h q;", Json::array({"X0"}), Json{{"method", "zne"}, {"factors", {3, 5, 7}}},
                                  depolarizing(0.02));
    EXPECT_EQ(no_one["observables"][0]["raw"], no_one["details"]["scales"][0]["values"][0]["value"]);

    // Repeatable; another seed moves the draws but not the gates or the check.
    const Json again = mitigated("qubit q; h q;", Json::array({"X0", "Z0"}), options, depolarizing(0.02));
    EXPECT_EQ(again, m);
    Json other_seed = options;
    other_seed["seed"] = 10;
    const Json other = mitigated("qubit q; h q;", Json::array({"X0", "Z0"}), other_seed, depolarizing(0.02));
    EXPECT_NE(other["details"]["scales"], m["details"]["scales"]);
    EXPECT_EQ(other["details"]["folding_check"], m["details"]["folding_check"]);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(other["details"]["scales"][i]["gates"], m["details"]["scales"][i]["gates"]);
}

TEST(ZeroNoise, Failures) {
    // An operation that is not unitary: its fold is not the program.
    SvOp stretch = one_qubit_op(0, {1, 0}, {0, 0}, {0, 0}, {0.5, 0});
    const std::vector<SvOp> ops = {one_qubit_op(0, {M_SQRT1_2, 0}, {M_SQRT1_2, 0}, {M_SQRT1_2, 0}, {-M_SQRT1_2, 0}), stretch};
    const std::vector<Observable> x = {{"X0", 1, {{0, 'X'}}}};
    const MitigateOptions options = mitigate_test::options_of(Json{{"method", "zne"}});
    auto ideal = ideal_expectations(1, ops, x);
    ArmInput in;
    in.n = 1;
    in.ops = ops;
    in.observables = x;
    in.options = &options;
    in.ideal = *ideal;
    Json out = Json::object();
    auto failed = run_zne(in, out);
    ASSERT_FALSE(failed.ok());
    const std::string& message = failed.error();
    EXPECT_EQ(message.rfind("mitigate: a folded program differs from the program by 0.", 0), 0u) << message;
    ASSERT_TRUE(message.ends_with(" without noise"));
    const std::string number = message.substr(52, message.size() - 52 - 14);
    EXPECT_EQ(number.find('e'), std::string::npos) << number;  // plain decimal, no exponent

    // Shot noise alone can make a value exactly 0: one shot of ⟨Z⟩ = 0 on 2 shots.
    const std::string exponential = mitigate_test::refusal(
        "qubit q; h q;", Json::array({"Z0"}),
        Json{{"method", "zne"}, {"extrapolation", "exponential"}, {"shots", 2}, {"seed", 3}}, depolarizing(0.01));
    EXPECT_EQ(exponential,
              "mitigate: exponential extrapolation needs the values to keep one sign and never be zero: use linear or "
              "richardson");
}

}  // namespace
}  // namespace vop::mitigate
