/*
 * Checks the "dd" pass, which fills windows where a qubit idles with X or Y pulses, against
 * hand-computed circuits and against a slow reference. The dd helper packs ops, qubit count and
 * sequence into PassArgs, runs the pass by name and unwraps the result, so each test reads out.ops
 * and the JSON in out.check. The expected circuits depend on op_layers: the pass writes ops layer
 * by layer, so the output order can differ from the input order even apart from the pulses. The
 * random test removes the pulses again and compares the rest with layer_by_scanning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pipeline/pass/compile_pass.hpp"
#include "pipeline/pass/dd.hpp"
#include "pipeline/pass/equivalence.hpp"

namespace {

using vop::DecouplingSequence;
using vop::qasm::GateKind;
using vop::qasm::Op;

Op dd_g(GateKind kind, std::vector<std::uint32_t> qubits) { return Op{kind, std::move(qubits), {}}; }

vop::PassResult dd(const std::vector<Op>& ops, std::uint32_t qubits, DecouplingSequence sequence) {
    vop::PassArgs args;
    args.ops = ops;
    args.qubits = qubits;
    args.options.dd = sequence;
    auto out = vop::run_builtin_pass("dd", args);
    EXPECT_TRUE(out.ok());
    return std::move(out).value();
}

// In the tight circuit q[0] is busy in layers 0, 1 and 2, while q[1] idles in layers 0 and 1 but
// has had no gate yet, so that stretch does not count. The None sequence reports the same reason
// as Xx, and a skipped run must hand back the ops unchanged, the empty list included.
TEST(DdPass, NoWindowIsSkipped) {
    const std::vector<Op> tight = {dd_g(GateKind::H, {0}), dd_g(GateKind::H, {0}), dd_g(GateKind::Cx, {0, 1})};
    for (const auto& [sequence, why] : {std::pair{DecouplingSequence::Xx, "no qubit idles for 2 layers or more"},
                                        std::pair{DecouplingSequence::None, "no qubit idles for 2 layers or more"},
                                        std::pair{DecouplingSequence::Xy4, "no qubit idles for 4 layers or more"}}) {
        for (const auto& ops : {std::vector<Op>{}, tight}) {
            const auto out = dd(ops, 2, sequence);
            EXPECT_EQ(out.ops, ops);
            EXPECT_EQ(out.check.at("verdict"), "skipped");
            EXPECT_EQ(out.check.at("why"), why);
        }
    }
}

// The h on q[0] is in layer 0 and the cx in layer 3, so q[0] idles in layers 1 and 2. That window
// of 2 takes exactly one X per layer, and within a layer the pulse is written before the h on
// q[1]. The same window is too short for Xy4, which wants 4 layers.
TEST(DdPass, XxInTheMiddleOfAWindow) {
    const std::vector<Op> ops = {dd_g(GateKind::H, {0}), dd_g(GateKind::H, {1}), dd_g(GateKind::H, {1}), dd_g(GateKind::H, {1}),
                                 dd_g(GateKind::Cx, {0, 1})};
    EXPECT_EQ(vop::op_layers(ops, 2), (std::vector<std::uint64_t>{0, 0, 1, 2, 3}));
    const auto out = dd(ops, 2, DecouplingSequence::Xx);
    EXPECT_EQ(out.ops, (std::vector<Op>{dd_g(GateKind::H, {0}), dd_g(GateKind::H, {1}), dd_g(GateKind::X, {0}), dd_g(GateKind::H, {1}),
                                        dd_g(GateKind::X, {0}), dd_g(GateKind::H, {1}), dd_g(GateKind::Cx, {0, 1})}));
    EXPECT_EQ(out.check.at("verdict"), "proof");
    EXPECT_EQ(out.check.at("sequence"), "xx");
    EXPECT_EQ(out.check.at("windows"), 1);
    EXPECT_EQ(out.check.at("pulses"), 2);
    EXPECT_EQ(out.check.at("whole").at("verdict"), "equivalent");
    EXPECT_EQ(out.check.at("note"),
              "decoupling suppresses coherent noise on idle qubits; the engine's noise models follow gates, so in its "
              "simulations the sequence only adds gates");
    EXPECT_EQ(dd(ops, 2, DecouplingSequence::Xy4).check.at("verdict"), "skipped");
}

// After its h in layer 0, q[0] idles in layers 1 to 8 with no later gate to close the window, and
// still gets its four pulses. X·Y is iZ, so X, Y, X, Y multiplies to -1, a global phase only. q[2]
// has no gate in the list, and the count of one window shows that it receives nothing.
TEST(DdPass, Xy4InATrailingWindowAndNoneBeforeTheFirstGate) {
    // q[0]: one gate in layer 0; q[1]: nine gates, depth 9; q[2]: its first gate in layer 5... of q[1]'s chain.
    std::vector<Op> ops = {dd_g(GateKind::H, {0})};
    for (int i = 0; i < 9; ++i) ops.push_back(dd_g(GateKind::H, {1}));
    const auto out = dd(ops, 3, DecouplingSequence::Xy4);
    EXPECT_EQ(out.check.at("windows"), 1);
    EXPECT_EQ(out.check.at("pulses"), 4);
    // The pulses on q[0] stand at layers 2, 4, 6, 8: after the 2nd, 4th, 6th and 8th h on q[1].
    std::vector<Op> expected = {dd_g(GateKind::H, {0}), dd_g(GateKind::H, {1}), dd_g(GateKind::H, {1})};
    const GateKind pulses[] = {GateKind::X, GateKind::Y, GateKind::X, GateKind::Y};
    for (int k = 0; k < 4; ++k) {
        expected.push_back(dd_g(pulses[k], {0}));
        expected.push_back(dd_g(GateKind::H, {1}));
        // The last pulse stands in the final layer, so only one h follows it: 2 + 3·2 + 1 makes
        // the nine on q[1].
        if (k < 3) expected.push_back(dd_g(GateKind::H, {1}));
    }
    EXPECT_EQ(out.ops, expected);
    // A qubit idle from layer 0 until its first gate in layer 5 gets nothing there.
    std::vector<Op> late;
    for (int i = 0; i < 5; ++i) late.push_back(dd_g(GateKind::H, {0}));
    late.push_back(dd_g(GateKind::Cx, {0, 1}));
    EXPECT_EQ(dd(late, 2, DecouplingSequence::Xx).check.at("verdict"), "skipped");
}

// The plain writer: every layer scans every op.
std::vector<Op> layer_by_scanning(const std::vector<Op>& ops, const std::vector<std::uint64_t>& layers,
                                  std::uint64_t depth) {
    // Ops of one layer keep their input order, because the inner loop runs over the indices in
    // order. layers must hold one entry per op.
    std::vector<Op> out;
    for (std::uint64_t layer = 0; layer < depth; ++layer) {
        for (std::size_t i = 0; i < ops.size(); ++i) {
            if (layers[i] == layer) out.push_back(ops[i]);
        }
    }
    return out;
}

TEST(DdPass, BucketedWritingMatchesScanningOnRandomCircuits) {
    // The fixed seed makes each run draw the same circuits. The multiplication wraps modulo 2^64
    // by design, and the shift drops the low bits, which are the least random ones in such a
    // generator.
    std::uint64_t state = 99;
    auto next = [&state](std::uint64_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % bound;
    };
    for (int round = 0; round < 30; ++round) {
        std::vector<Op> ops;
        for (int i = 0; i < 30; ++i) {
            const auto a = static_cast<std::uint32_t>(next(4));
            if (next(3) == 0) {
                // The offset 1 + next(3) is 1 to 3, so modulo 4 the target never equals the
                // control: a = 3 with offset 3 gives 2.
                ops.push_back(dd_g(GateKind::Cx, {a, static_cast<std::uint32_t>((a + 1 + next(3)) % 4)}));
            } else {
                ops.push_back(dd_g(next(2) == 0 ? GateKind::H : GateKind::S, {a}));
            }
        }
        const auto out = dd(ops, 4, DecouplingSequence::Xx);
        if (out.check.at("verdict") == "skipped") continue;
        EXPECT_EQ(out.check.at("verdict"), "proof");
        EXPECT_TRUE(vop::check_local_equivalence(ops, out.ops));
        // Taking the pulses out leaves the input written layer by layer, as the scan writes it.
        std::vector<Op> without;
        std::size_t pulses = 0;
        // Pulses are the only x gates, since the input holds none.
        for (const Op& op : out.ops) {
            if (op.kind == GateKind::X) {
                ++pulses;
            } else {
                without.push_back(op);
            }
        }
        EXPECT_EQ(pulses, out.check.at("pulses").get<std::size_t>());
        const auto layers = vop::op_layers(ops, 4);
        // Layers count from 0, so the depth is the largest layer plus one. Each round has 30 ops,
        // so max_element has an element to return.
        const std::uint64_t depth = *std::max_element(layers.begin(), layers.end()) + 1;
        EXPECT_EQ(without, layer_by_scanning(ops, layers, depth));
    }
}

}  // namespace
