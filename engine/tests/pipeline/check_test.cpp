/*
 * Feeds check_pass made-up passes and pins the circuit, distance, JSON record or error text that
 * comes back. A TestPass is given a name, the gate set it takes, the gate set it gives, an
 * optional distance bound and the function that answers. Input outside the taken set skips the
 * pass, malformed output is an error, and output outside the given set is rejected. What remains
 * is measured on dense unitaries when the pass has a bound and goes to the equivalence ladder when
 * it has none. A rejection is still an ok result and carries the input circuit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/double_text.hpp"
#include "pipeline/check.hpp"
#include "synth/mat.hpp"
#include "compile_support.hpp"
#include "test_pass.hpp"

namespace {

using vop::check_pass;
using vop::PassArgs;
using vop::PassBasis;
using vop::PassOutput;
using vop::qasm::GateKind;
using vop::qasm::Op;
using vop::testing::answering;
using vop::testing::echo;
using vop::testing::TestPass;
using Json = nlohmann::ordered_json;
using vop::testing::member_names;

constexpr double kPipelineCheckPi = std::numbers::pi;

// Nothing is checked here, and some rows rely on that to build an rz with no angle.
Op gate(GateKind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
    return Op{kind, std::move(qubits), std::move(params)};
}

// The budget left to a pass is epsilon less spent, so the defaults leave the whole 1e-6.
PassArgs pipeline_check_args_of(const std::vector<Op>& ops, std::uint32_t n, double epsilon = 1e-6, double spent = 0.0) {
    PassArgs args{ops, {}, spent, n};
    args.options.epsilon = epsilon;
    return args;
}


// The distance the dense check finds between a one-qubit rz(θ) and doing nothing.
double rz_distance(double theta) {
    // rz(θ) is diag(e^{-iθ/2}, e^{iθ/2}), so without the common phase the distance is
    // 2·sin(|θ|/4), about θ/2 for small angles: 4e-9 gives about 2e-9. A test below compares this
    // with the engine's distance for equality, so it has to be the same double, not merely a close
    // one.
    const auto a = vop::synth::circuit_unitary(1, {gate(GateKind::Rz, {0}, {theta})});
    const auto b = vop::synth::circuit_unitary(1, {});
    return vop::synth::distance_up_to_phase(*a, *b);
}

// Basis goes by the kind of gate: an rz with no angle or a NaN angle still belongs. CliffordT also
// looks at the angle; π/4 off by 1e-13 is admitted and off by 1e-9 is not, so the tolerance lies
// between. Id, Rx and U belong to neither, even u(0, 0, 0), which does nothing.
TEST(BasisAdmits, TheThreeSets) {
    struct Row {
        Op op;
        bool basis;
        bool clifford_t;
    } rows[] = {
        {gate(GateKind::H, {0}), true, true},
        {gate(GateKind::Swap, {0, 1}), true, true},
        {gate(GateKind::Rz, {0}, {0.3}), true, false},
        {gate(GateKind::Rz, {0}, {kPipelineCheckPi / 4 + 1e-13}), true, true},
        {gate(GateKind::Rz, {0}, {kPipelineCheckPi / 4 + 1e-9}), true, false},
        {gate(GateKind::Rz, {0}, {}), true, false},
        {gate(GateKind::Rz, {0}, {std::nan("")}), true, false},
        {gate(GateKind::Id, {0}), false, false},
        {gate(GateKind::Rx, {0}, {0.5}), false, false},
        {gate(GateKind::U, {0}, {0, 0, 0}), false, false},
    };
    for (const Row& row : rows) {
        const std::vector<Op> one{row.op};
        EXPECT_TRUE(vop::basis_admits(PassBasis::Any, one));
        EXPECT_EQ(vop::basis_admits(PassBasis::Basis, one), row.basis) << vop::qasm::gate_kind_name(row.op.kind);
        EXPECT_EQ(vop::basis_admits(PassBasis::CliffordT, one), row.clifford_t) << vop::qasm::gate_kind_name(row.op.kind);
    }
}

// A skip hands back the input with distance 0, and the counter proves the pass was not called. One
// gate outside the set is enough to skip the whole circuit, although the H before it is admitted.
TEST(CheckPass, NotRunOnGatesOutsideWhatItTakes) {
    int runs = 0;
    // Captures runs by reference, so one count goes on through both passes below.
    auto counting = [&](const PassArgs& a) {
        ++runs;
        return echo(a);
    };
    const TestPass basis("p", PassBasis::Basis, PassBasis::Any, std::nullopt, counting);
    for (const Op& outside : {gate(GateKind::Rx, {0}, {0.5}), gate(GateKind::Id, {0})}) {
        const std::vector<Op> ops{gate(GateKind::H, {0}), outside};
        const PassOutput out = check_pass(basis, pipeline_check_args_of(ops, 1));
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(out->ops, ops);
        EXPECT_EQ(out->check, (Json{{"how", "none"},
                                    {"verdict", "skipped"},
                                    {"why", "the circuit holds gates outside what the pass takes (basis)"}}));
        EXPECT_EQ(out->distance, 0.0);
    }
    EXPECT_EQ(runs, 0);
    const TestPass ct("p", PassBasis::CliffordT, PassBasis::Any, std::nullopt, counting);
    // An offset of 1e-13 is within the tolerance, so this pass runs, once. The next two circuits
    // leave the count at 1, since an angle off by 1e-9 and a missing angle both fall outside
    // clifford_t.
    EXPECT_NE(check_pass(ct, pipeline_check_args_of({gate(GateKind::Rz, {0}, {kPipelineCheckPi / 4 + 1e-13})}, 1))->check["verdict"], "skipped");
    EXPECT_EQ(runs, 1);
    const auto skipped = check_pass(ct, pipeline_check_args_of({gate(GateKind::Rz, {0}, {kPipelineCheckPi / 4 + 1e-9})}, 1));
    EXPECT_EQ(skipped->check["why"], "the circuit holds gates outside what the pass takes (clifford_t)");
    EXPECT_EQ(check_pass(ct, pipeline_check_args_of({gate(GateKind::Rz, {0}, {})}, 1))->check["verdict"], "skipped");
    EXPECT_EQ(runs, 1);
}

// Output that is no valid circuit gives an error, not a rejection, so there is no record to read.
// The program has three qubits, which makes 0 to 2 the valid indices. The Ccx row repeats qubit 0
// in places that are not neighbours, so comparing adjacent operands alone would miss it.
TEST(CheckPass, MalformedOutputFails) {
    struct Row {
        std::vector<Op> output;
        const char* message;
    } rows[] = {
        {{gate(GateKind::Cx, {1, 1})}, "the pass p gave a Cx on one qubit twice [J064]"},
        {{gate(GateKind::X, {3})}, "the pass p gave a gate on qubit 3 of a 3-qubit program [J064]"},
        // The range comes before the repetition.
        {{gate(GateKind::Cx, {3, 3})}, "the pass p gave a gate on qubit 3 of a 3-qubit program [J064]"},
        {{gate(GateKind::H, {0}), gate(GateKind::Ccx, {0, 1, 0})}, "the pass p gave a Ccx on one qubit twice [J064]"},
        // An rz without its angle writes no text that reads back.
        {{gate(GateKind::Rz, {0}, {})}, "the pass p gave gates that do not read back as the same circuit [J064]"},
    };
    for (const Row& row : rows) {
        const TestPass p("p", PassBasis::Any, PassBasis::Any, 0.5, answering(row.output));
        const PassOutput out = check_pass(p, pipeline_check_args_of({gate(GateKind::H, {0})}, 3));
        ASSERT_FALSE(out.ok());
        EXPECT_EQ(out.error(), row.message);
    }
    // The pass's own error comes through word for word, with no pass name or code added.
    const TestPass failing("p", PassBasis::Any, PassBasis::Any, 0.5,
                           [](const PassArgs&) -> PassOutput { return vop::fail("my own words"); });
    EXPECT_EQ(check_pass(failing, pipeline_check_args_of({}, 1)).error(), "my own words");
}

// The U breaks the declared set although its angles are zero. The "how" shows that the gate sets
// are compared before any distance is measured. The record has no "said", so the {"mine": 1} from
// the pass is left out, unlike in the rejection for width in the next test.
TEST(CheckPass, OutputOutsideWhatItGivesIsRejected) {
    const std::vector<Op> input{gate(GateKind::H, {0}), gate(GateKind::H, {0})};
    const TestPass p("p", PassBasis::Any, PassBasis::Basis, 0.5,
                     answering({gate(GateKind::H, {0}), gate(GateKind::U, {0}, {0, 0, 0})}, Json{{"mine", 1}}));
    const PassOutput out = check_pass(p, pipeline_check_args_of(input, 1));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->ops, input);
    EXPECT_EQ(out->check, (Json{{"how", "the gates it gives, against what it declares"},
                                {"verdict", "rejected"},
                                {"why", "its output holds gates outside what it declares it gives (basis)"},
                                {"by", "engine"}}));
}

TEST(CheckPass, DenseCheckWidthLimit) {
    // 4^8 × 3051 = 199950336 runs; 3052 gates, or 9 qubits, do not.
    auto hs = [](std::size_t count) { return std::vector<Op>(count, gate(GateKind::H, {7})); };
    // An even run of H gates is the identity. Input and output are counted together: 1526 + 1522 +
    // 3 = 3051 gates.
    const std::vector<Op> input = hs(1526);
    std::vector<Op> same = hs(1522);
    // S, S, Z is Z twice, the identity again. It brings the output to 1525 gates, an odd number
    // that H gates alone could not reach while still equal to the input.
    for (const GateKind kind : {GateKind::S, GateKind::S, GateKind::Z}) same.push_back(gate(kind, {7}));
    const TestPass p("p", PassBasis::Any, PassBasis::Any, 1e-9, answering(same));
    EXPECT_EQ(check_pass(p, pipeline_check_args_of(input, 8))->check["verdict"], "exact");
    // 1526 + 1526 = 3052 gates, so one gate more turns the verdict from exact to rejected, even
    // though the output is the input gate for gate.
    const TestPass wider("p", PassBasis::Any, PassBasis::Any, 1e-9, answering(hs(1526)));
    const PassOutput too_many = check_pass(wider, pipeline_check_args_of(input, 8));
    EXPECT_EQ(too_many->ops, input);
    EXPECT_EQ(too_many->check, (Json{{"how", "the dense unitaries of the circuit before and after"},
                                     {"verdict", "rejected"},
                                     {"why", "8 qubits and 3052 gates: wider than the dense check runs (8 qubits)"},
                                     {"by", "engine"},
                                     {"said", Json::object()}}));
    // Without gates the product is zero, so it is the width alone that refuses nine qubits.
    const TestPass nine("p", PassBasis::Any, PassBasis::Any, 1e-9, answering({}));
    EXPECT_EQ(check_pass(nine, pipeline_check_args_of({}, 9))->check["why"],
              "9 qubits and 0 gates: wider than the dense check runs (8 qubits)");
}

TEST(CheckPass, DenseDistanceAgainstBoundAndBudget) {
    // An empty input does nothing, so the distance of each output below is rz_distance of its
    // angle.
    const std::vector<Op> input{};
    auto rz = [](double theta) { return std::vector<Op>{gate(GateKind::Rz, {0}, {theta})}; };
    const double d = rz_distance(4e-9);
    // Equal to the bound passes; the next double below it does not.
    const TestPass at_bound("p", PassBasis::Any, PassBasis::Any, d, answering(rz(4e-9)));
    // An epsilon of 0.5 leaves the budget far above d, so the pass's bound decides here and in the
    // next case.
    const PassOutput kept = check_pass(at_bound, pipeline_check_args_of(input, 1, 0.5));
    EXPECT_EQ(kept->check["verdict"], "approximate");
    EXPECT_EQ(kept->distance, d);
    EXPECT_EQ(kept->ops, rz(4e-9));
    // ordered_json keeps insertion order, so this pins the order of the members as well as their
    // names.
    EXPECT_EQ(member_names(kept->check),
              (std::vector<std::string>{"how", "by", "distance", "max_distance", "verdict", "said"}));
    // d is about 2e-9, twice this bound. The refused output spends nothing: the distance goes back
    // to 0 together with the input circuit.
    const TestPass under("p", PassBasis::Any, PassBasis::Any, 1e-9, answering(rz(4e-9)));
    const PassOutput over = check_pass(under, pipeline_check_args_of(input, 1, 0.5));
    EXPECT_EQ(over->check["verdict"], "rejected");
    EXPECT_EQ(over->check["why"], "the output is " + vop::double_shortest_exponent_text(d) +
                                      " from the circuit before, more than the pass's bound 1e-9");
    EXPECT_EQ(over->ops, input);
    EXPECT_EQ(over->distance, 0.0);
    // At most 1e-12 is exact.
    const TestPass tiny("p", PassBasis::Any, PassBasis::Any, 0.5, answering(rz(1e-12)));
    // rz(1e-12) lies about 5e-13 away and rz(1e-11) about 5e-12, one on each side of the
    // threshold. The ASSERTs guard that premise, so a change in the distance stops the test before
    // the verdicts mislead.
    ASSERT_LE(rz_distance(1e-12), 1e-12);
    EXPECT_EQ(check_pass(tiny, pipeline_check_args_of(input, 1))->check["verdict"], "exact");
    ASSERT_GT(rz_distance(1e-11), 1e-12);
    const TestPass small("p", PassBasis::Any, PassBasis::Any, 0.5, answering(rz(1e-11)));
    EXPECT_EQ(check_pass(small, pipeline_check_args_of(input, 1))->check["verdict"], "approximate");
    // What is left of the budget, as the doubles give it.
    const double big = rz_distance(1.2e-6);
    // The distance is about 6e-7: within the pass's 0.5 and the whole 1e-6, but more than the 5e-7
    // left once 5e-7 is spent.
    const TestPass loose("p", PassBasis::Any, PassBasis::Any, 0.5, answering(rz(1.2e-6)));
    EXPECT_EQ(check_pass(loose, pipeline_check_args_of(input, 1, 1e-6, 5e-7))->check["why"],
              "the output is " + vop::double_shortest_exponent_text(big) +
                  " from the circuit before, more than the 5e-7 left of the compile's budget");
    // 1e-6 less 9.5e-7 is not exactly 5e-8 in doubles, and the message must show the difference as
    // computed.
    EXPECT_EQ(check_pass(loose, pipeline_check_args_of(input, 1, 1e-6, 9.5e-7))->check["why"],
              "the output is " + vop::double_shortest_exponent_text(big) +
                  " from the circuit before, more than the 4.9999999999999945e-8 left of the compile's budget");
}

// With no bound declared, the verdict follows from the rung that answered: the tableau gives
// proof, and the comparison on basis states gives exact, or approximate once the engine measures a
// distance above the exact threshold.
TEST(CheckPass, LadderWithoutABound) {
    // A Clifford rewrite on 12 qubits: the tableau proves it.
    const std::vector<Op> input{gate(GateKind::H, {0}), gate(GateKind::Cx, {0, 11}), gate(GateKind::S, {3}),
                                gate(GateKind::S, {3})};
    const TestPass tableau("p", PassBasis::Any, PassBasis::Any, std::nullopt,
                           answering({gate(GateKind::H, {0}), gate(GateKind::Cx, {0, 11}), gate(GateKind::Z, {3})}));
    const PassOutput proof = check_pass(tableau, pipeline_check_args_of(input, 12));
    EXPECT_EQ(proof->check["verdict"], "proof");
    EXPECT_EQ(proof->check["how"], "the whole circuit against the circuit before, by the equivalence ladder (tableau)");
    EXPECT_EQ(proof->check["ladder"]["verdict"], "equivalent");
    EXPECT_EQ(proof->check["by"], "engine");
    EXPECT_FALSE(proof->check.contains("why"));
    // Small circuits are compared on every basis state.
    const TestPass small("p", PassBasis::Any, PassBasis::Any, std::nullopt,
                         answering({gate(GateKind::Rz, {0}, {0.6})}, Json(nullptr)));
    // Two rz(0.3) on one qubit add up to rz(0.6). The null the pass answers with keeps "said" out
    // of the record.
    const PassOutput exact = check_pass(small, pipeline_check_args_of({gate(GateKind::Rz, {0}, {0.3}), gate(GateKind::Rz, {0}, {0.3})}, 1));
    EXPECT_EQ(exact->check["verdict"], "exact");
    EXPECT_FALSE(exact->check.contains("said"));
    EXPECT_FALSE(exact->check.contains("distance"));
    EXPECT_EQ(exact->distance, 0.0);
    // A pass that drops rz(1e-7) passes the basis-state rung (its floor and phase tolerance let it
    // go); the engine measures the 5e-8 on the dense unitaries and spends it.
    const TestPass dropping("p", PassBasis::Any, PassBasis::Any, std::nullopt, answering({gate(GateKind::H, {1})}));
    const PassOutput dropped =
        check_pass(dropping, pipeline_check_args_of({gate(GateKind::Rz, {0}, {1e-7}), gate(GateKind::H, {1})}, 3));
    EXPECT_EQ(dropped->check["ladder"]["how"], "exact");
    EXPECT_EQ(dropped->check["verdict"], "approximate");
    // About 5e-8: over the 1e-12 of an exact match and within the default budget of 1e-6, hence
    // approximate and kept.
    EXPECT_NEAR(dropped->distance, 2 * std::sin(1e-7 / 4), 1e-15);
    EXPECT_EQ(dropped->check["distance"], dropped->distance);
    EXPECT_EQ(member_names(dropped->check), (std::vector<std::string>{"how", "verdict", "by", "ladder", "distance", "said"}));
    // A different circuit.
    const TestPass wrong("p", PassBasis::Any, PassBasis::Any, std::nullopt, answering({gate(GateKind::X, {0})}, "note"));
    // The note of the pass is a plain string here and is carried into the record although the
    // output is refused.
    const PassOutput different = check_pass(wrong, pipeline_check_args_of(input, 12));
    EXPECT_EQ(different->check["verdict"], "rejected");
    EXPECT_EQ(different->check["why"], "the output is not the circuit before");
    EXPECT_EQ(different->ops, input);
    EXPECT_EQ(member_names(different->check),
              (std::vector<std::string>{"how", "verdict", "by", "ladder", "why", "said"}));
    EXPECT_EQ(different->check["said"], "note");
    EXPECT_EQ(different->check["ladder"]["verdict"], "different");
}

TEST(CheckPass, EqualOnRandomInputsAloneIsEvidenceNotACheck) {
    // Too wide for every basis state, not Clifford, not a rewrite the engine knows.
    const std::vector<Op> input{gate(GateKind::U, {0}, {0.3, 0.2, 0.1}), gate(GateKind::Cx, {0, 9})};
    // U(θ, φ, λ) is rz(λ), then ry(θ), then rz(φ), up to a global phase: 0.1, 0.3 and 0.2 here.
    // The circuits are truly equal, and the input is still kept, because the refusal is about how
    // the equality was found.
    const TestPass p("p", PassBasis::Any, PassBasis::Any, std::nullopt,
                     answering({gate(GateKind::Rz, {0}, {0.1}), gate(GateKind::Ry, {0}, {0.3}),
                                gate(GateKind::Rz, {0}, {0.2}), gate(GateKind::Cx, {0, 9})}));
    const PassOutput out = check_pass(p, pipeline_check_args_of(input, 10));
    // An ASSERT, because if another rung settled this circuit the checks below would no longer be
    // about the random one.
    ASSERT_EQ(out->check["ladder"]["how"], "random") << out->check.dump();
    EXPECT_EQ(out->check["verdict"], "rejected");
    EXPECT_EQ(out->check["why"],
              "the ladder found the two equal on random inputs alone, which is evidence, not a check a compile "
              "certifies");
    EXPECT_EQ(out->ops, input);
}

}  // namespace
