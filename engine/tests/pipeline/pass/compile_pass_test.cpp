#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pipeline/pass/compile_pass.hpp"
#include "pipeline/pass/equivalence.hpp"
#include "synth/mat.hpp"

namespace {

using vop::PassArgs;
using vop::PassBasis;
using vop::qasm::GateKind;
using vop::qasm::Op;

TEST(BuiltinPasses, TheEightRecordsInOrder) {
    struct Row {
        const char* name;
        PassBasis takes;
        PassBasis gives;
        std::optional<double> bound;
    };
    const Row rows[] = {
        {"lower", PassBasis::Any, PassBasis::Basis, 1e-12},
        {"simplify", PassBasis::Any, PassBasis::Any, std::nullopt},
        {"phase_fold", PassBasis::Any, PassBasis::Any, std::nullopt},
        {"resynth_1q", PassBasis::Any, PassBasis::Any, 1e-12},
        {"resynth_2q", PassBasis::Any, PassBasis::Any, 1e-9},
        {"approximate", PassBasis::Basis, PassBasis::CliffordT, 0.5},
        {"twirl", PassBasis::Any, PassBasis::Any, std::nullopt},
        {"dd", PassBasis::Any, PassBasis::Any, std::nullopt},
    };
    const auto passes = vop::builtin_passes();
    ASSERT_EQ(passes.size(), std::size(rows));
    for (std::size_t i = 0; i < passes.size(); ++i) {
        EXPECT_EQ(passes[i].name(), rows[i].name);
        EXPECT_EQ(passes[i].version(), "0.9.0");
        EXPECT_EQ(passes[i].takes(), rows[i].takes) << rows[i].name;
        EXPECT_EQ(passes[i].gives(), rows[i].gives) << rows[i].name;
        EXPECT_EQ(passes[i].fidelity_bound(), rows[i].bound) << rows[i].name;
        const auto descriptor = passes[i].descriptor();
        ASSERT_EQ(descriptor.size(), 1u) << rows[i].name;
        EXPECT_TRUE(descriptor.at("does").is_string());
    }
    EXPECT_EQ(vop::pass_descriptor("dd").at("does"),
              "a dynamical-decoupling sequence (xx or xy4) in each window where a qubit idles long enough, spread "
              "across the window");
    EXPECT_STREQ(vop::pass_basis_name(PassBasis::Any), "any");
    EXPECT_STREQ(vop::pass_basis_name(PassBasis::Basis), "basis");
    EXPECT_STREQ(vop::pass_basis_name(PassBasis::CliffordT), "clifford_t");
}

TEST(RunBuiltinPass, UnknownNamesFailNamingThem) {
    const std::vector<Op> ops = {Op{GateKind::H, {0}, {}}};
    PassArgs args;
    args.ops = ops;
    args.qubits = 1;
    for (const char* name : {"Lower", "fold", "", "lower "}) {
        const auto out = vop::run_builtin_pass(name, args);
        ASSERT_FALSE(out.ok()) << name;
        EXPECT_EQ(out.error(), std::string("no pass ") + name);
    }
}

TEST(SkipPass, AnswersTheGatesUnchanged) {
    const std::vector<Op> ops = {Op{GateKind::H, {0}, {}}, Op{GateKind::Cx, {0, 1}, {}}};
    const auto out = vop::skip_pass(ops, "too big");
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->ops, ops);
    EXPECT_EQ(out->check.dump(), R"({"how":"none","verdict":"skipped","why":"too big"})");
    EXPECT_EQ(out->distance, 0.0);
}

TEST(SimplifyPass, RewritesAndDeclinesLargeCircuits) {
    PassArgs args;
    args.qubits = 2;
    const std::vector<Op> none;
    args.ops = none;
    auto out = vop::run_builtin_pass("simplify", args);
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out->ops.empty());
    EXPECT_EQ(out->check.dump(),
              R"({"how":"rewrites, each checked on the qubits it touches by tableau or on every basis state",)"
              R"("verdict":"exact","steps":0})");

    const std::vector<Op> pair = {Op{GateKind::H, {0}, {}}, Op{GateKind::H, {0}, {}}, Op{GateKind::X, {1}, {}}};
    args.ops = pair;
    out = vop::run_builtin_pass("simplify", args);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->ops, (std::vector<Op>{Op{GateKind::X, {1}, {}}}));
    EXPECT_GE(out->check.at("steps").get<std::uint64_t>(), 1u);
    EXPECT_TRUE(vop::check_local_equivalence(pair, out->ops));

    // 20000 gates are still rewritten; one more is declined unchanged.
    std::vector<Op> many(20000, Op{GateKind::X, {0}, {}});
    args.ops = many;
    out = vop::run_builtin_pass("simplify", args);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->check.at("verdict"), "exact");
    EXPECT_LT(out->ops.size(), many.size());
    many.push_back(Op{GateKind::X, {0}, {}});
    args.ops = many;
    out = vop::run_builtin_pass("simplify", args);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->ops, many);
    EXPECT_EQ(out->check.at("verdict"), "skipped");
    EXPECT_EQ(out->check.at("why"), "20001 gates, more than the rewriting pass takes (20000)");
}

TEST(CheckLocalEquivalence, OnTheQubitsTouched) {
    const std::vector<Op> none;
    const std::vector<Op> two_x = {Op{GateKind::X, {3}, {}}, Op{GateKind::X, {3}, {}}};
    const std::vector<Op> one_x = {Op{GateKind::X, {3}, {}}};
    EXPECT_TRUE(vop::check_local_equivalence(two_x, none));
    EXPECT_FALSE(vop::check_local_equivalence(one_x, none));
    // h z h is x, far up the register.
    const std::vector<Op> hzh = {Op{GateKind::H, {40}, {}}, Op{GateKind::Z, {40}, {}}, Op{GateKind::H, {40}, {}}};
    EXPECT_TRUE(vop::check_local_equivalence(hzh, std::vector<Op>{Op{GateKind::X, {40}, {}}}));
    // A cx is not the same with its qubits swapped.
    EXPECT_FALSE(vop::check_local_equivalence(std::vector<Op>{Op{GateKind::Cx, {2, 9}, {}}},
                                              std::vector<Op>{Op{GateKind::Cx, {9, 2}, {}}}));
    // Equal up to a global phase: rz(θ) and p(θ).
    EXPECT_TRUE(vop::check_local_equivalence(std::vector<Op>{Op{GateKind::Rz, {5}, {0.3}}},
                                             std::vector<Op>{Op{GateKind::P, {5}, {0.3}}}));
}

TEST(CheckWholeCircuit, ReportsTheLaddersVerdict) {
    const std::vector<Op> before = {Op{GateKind::H, {0}, {}}, Op{GateKind::Cx, {0, 1}, {}}};
    const auto same = vop::check_whole_circuit(2, before, before);
    EXPECT_EQ(same.at("verdict"), "equivalent");
    EXPECT_TRUE(same.at("how").is_string());
    const std::vector<Op> after = {Op{GateKind::X, {0}, {}}, Op{GateKind::Cx, {0, 1}, {}}};
    EXPECT_EQ(vop::check_whole_circuit(2, before, after).at("verdict"), "different");
}

// A rewrite the check's floor lets through with a small angle spends what it changed, measured on
// its qubits: the pair that nearly cancels, the tiny rotation dropped, the phase carried past an
// h it nearly commutes with. Exact rewrites spend nothing.
TEST(SimplifyPass, WhatTheRewritesLetGoIsSpent) {
    struct Case {
        const char* name;
        std::vector<Op> ops;
        double truth;
    };
    const Case cases[] = {
        {"near pair", {Op{GateKind::Rz, {0}, {0.3}}, Op{GateKind::Rz, {0}, {-0.2999999}}}, 2 * std::sin(1e-7 / 4)},
        {"tiny drop", {Op{GateKind::Rx, {1}, {4e-10}}}, 2 * std::sin(4e-10 / 4)},
        // Carried past the h, which it nearly commutes with, into the rz it merges with: measured only.
        {"carried", {Op{GateKind::Rz, {0}, {2e-7}}, Op{GateKind::H, {0}, {}}, Op{GateKind::Rz, {0}, {-1e-7}}}, -1.0},
        {"exact", {Op{GateKind::Rz, {0}, {0.3}}, Op{GateKind::Cx, {0, 1}, {}}, Op{GateKind::Rz, {0}, {-0.3}}}, 0.0},
    };
    for (const Case& c : cases) {
        PassArgs args;
        args.qubits = 2;
        args.ops = c.ops;
        auto out = vop::run_builtin_pass("simplify", args);
        ASSERT_TRUE(out.ok()) << c.name;
        // What the output lost against the input, on their 2×2 or 4×4 matrices.
        const double lost = vop::synth::distance_up_to_phase(*vop::synth::circuit_unitary(2, out->ops),
                                                             *vop::synth::circuit_unitary(2, c.ops));
        if (c.truth >= 0.0) { EXPECT_NEAR(lost, c.truth, 1e-12) << c.name; }
        EXPECT_GE(out->distance + 1e-15, lost) << c.name;
        if (c.truth == 0.0) {
            EXPECT_EQ(out->distance, 0.0) << c.name;
            EXPECT_EQ(out->check.at("verdict"), "exact") << c.name;
            EXPECT_FALSE(out->check.contains("distance")) << c.name;
        } else {
            EXPECT_GT(lost, 1e-11) << c.name;
            EXPECT_LE(out->distance, 4 * std::max(c.truth, lost)) << c.name;
            EXPECT_EQ(out->check.at("verdict"), "approximate") << c.name;
            EXPECT_EQ(out->check.at("distance"), out->distance) << c.name;
        }
    }
}


// What a pass that rounds, drops or merges angles may spend: ε less what was spent, and in the
// basis "clifford_t" less the half kept for the approximate pass; a hair (1e-9·ε) under that.
TEST(PassAllowance, WhatIsLeftForThePasses) {
    struct Row {
        vop::CompileBasis basis;
        double epsilon, spent, allowance;
    };
    const Row rows[] = {
        {vop::CompileBasis::Standard, 1e-6, 0.0, 1e-6},
        {vop::CompileBasis::Standard, 1e-6, 4e-7, 6e-7},
        {vop::CompileBasis::CliffordT, 1e-6, 0.0, 5e-7},
        {vop::CompileBasis::CliffordT, 1e-6, 2e-7, 3e-7},
        {vop::CompileBasis::Standard, 1e-6, 2e-6, -1e-6},
        {vop::CompileBasis::Standard, 0.0, 0.0, 0.0},
    };
    for (const Row& r : rows) {
        PassArgs args;
        args.options.basis = r.basis;
        args.options.epsilon = r.epsilon;
        args.spent = r.spent;
        const double got = vop::pass_allowance(args);
        EXPECT_LE(got, r.allowance) << r.epsilon << " " << r.spent;
        EXPECT_NEAR(got, r.allowance, 2e-9 * r.epsilon + 1e-22) << r.epsilon << " " << r.spent;
    }
}

// Each pass that rounds, drops or merges angles makes, in order, only the changes that fit what is
// left of the budget and keeps the other gates as they were: it spends at most that, and what its
// output lost against its input (on the dense unitaries) is covered. Changes of distance 0 are made
// whatever is left; the lowering in "clifford_t" rounds onto the words whatever it costs.
TEST(PassAllowance, ChangesThatDoNotFitAreNotMade) {
    const double pi = 3.141592653589793;
    const double near = pi / 4 + 1e-13;  // rounding it onto t costs 5e-14
    struct Case {
        const char* pass;
        vop::CompileBasis basis;
        double epsilon;
        std::vector<Op> ops;
        double each;     // what one change lets go
        unsigned made;   // the changes that fit
        bool bounded;    // whether the pass keeps to the allowance
    };
    const Op h0{GateKind::H, {0}, {}};
    const std::vector<Op> pairs = {Op{GateKind::Rz, {0}, {0.3}}, Op{GateKind::Rz, {0}, {-0.2999999}},
                                   Op{GateKind::Rz, {1}, {0.4}}, Op{GateKind::Rz, {1}, {-0.3999999}}};
    const std::vector<Op> exact_and_pairs = {h0, h0, pairs[0], pairs[1]};
    const std::vector<Op> near_pairs = {Op{GateKind::Rz, {0}, {near}}, Op{GateKind::P, {0}, {near}},
                                        Op{GateKind::Rz, {1}, {near}}, Op{GateKind::P, {1}, {near}}};
    const std::vector<Op> near_single = {Op{GateKind::Rz, {0}, {near}}, Op{GateKind::Rz, {1}, {near}}};
    const std::vector<Op> near_runs = {Op{GateKind::Rz, {0}, {near}}, Op{GateKind::T, {0}, {}},
                                       Op{GateKind::Rz, {1}, {near}}, Op{GateKind::T, {1}, {}}};
    const double cancel = 2 * std::sin(1e-7 / 4);
    const Case cases[] = {
        {"simplify", vop::CompileBasis::Standard, 1e-6, pairs, cancel, 2, true},
        {"simplify", vop::CompileBasis::Standard, 7e-8, pairs, cancel, 1, true},
        {"simplify", vop::CompileBasis::CliffordT, 1.5e-7, pairs, cancel, 1, true},
        {"simplify", vop::CompileBasis::Standard, 0.0, exact_and_pairs, cancel, 0, true},
        {"phase_fold", vop::CompileBasis::Standard, 1.5e-13, near_pairs, 1e-13, 1, true},
        {"phase_fold", vop::CompileBasis::Standard, 1e-12, near_pairs, 1e-13, 2, true},
        {"lower", vop::CompileBasis::Standard, 7e-14, near_single, 5e-14, 1, true},
        {"lower", vop::CompileBasis::Standard, 0.0, near_single, 5e-14, 0, true},
        // In "clifford_t" lowering may spend all that is left of ε, not only its half; what does
        // not fit is left to the approximate pass.
        {"lower", vop::CompileBasis::CliffordT, 0.0, near_single, 5e-14, 0, true},
        {"lower", vop::CompileBasis::CliffordT, 7e-14, near_single, 5e-14, 1, false},
        {"lower", vop::CompileBasis::CliffordT, 1.2e-13, near_single, 5e-14, 2, false},
        {"resynth_1q", vop::CompileBasis::CliffordT, 1.4e-13, near_runs, 5e-14, 1, true},
        {"resynth_1q", vop::CompileBasis::CliffordT, 1e-12, near_runs, 5e-14, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pass) + " " + vop::compile_basis_name(c.basis) + " ε " + std::to_string(c.epsilon));
        PassArgs args;
        args.qubits = 2;
        args.ops = c.ops;
        args.options.basis = c.basis;
        args.options.epsilon = c.epsilon;
        auto out = vop::run_builtin_pass(c.pass, args);
        ASSERT_TRUE(out.ok()) << out.error();
        const double lost = vop::synth::distance_up_to_phase(*vop::synth::circuit_unitary(2, out->ops),
                                                             *vop::synth::circuit_unitary(2, c.ops));
        EXPECT_GE(out->distance + 1e-15, lost);
        if (c.bounded) { EXPECT_LE(out->distance, std::max(0.0, vop::pass_allowance(args))); }
        EXPECT_NEAR(out->distance, c.made * c.each, 1e-3 * c.each);
        EXPECT_EQ(out->check.at("verdict") == "approximate", c.made > 0) << out->check.dump();
    }
    // The exact cancel is made with nothing left; the near pair is merged, not cancelled.
    PassArgs args;
    args.qubits = 2;
    args.ops = exact_and_pairs;
    args.options.basis = vop::CompileBasis::Standard;
    args.options.epsilon = 0.0;
    auto out = vop::run_builtin_pass("simplify", args);
    ASSERT_TRUE(out.ok());
    ASSERT_EQ(out->ops.size(), 1u);
    EXPECT_EQ(out->ops[0].kind, GateKind::Rz);
    EXPECT_NEAR(out->ops[0].params.at(0), 1e-7, 1e-15);
    EXPECT_EQ(out->check.at("verdict"), "exact");
}

}  // namespace
