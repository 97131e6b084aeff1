// The transmon model: which qubits are simulated, the space, energies, decay and jumps, the
// drive segments, and the refusals of what the simulator does not model.
#include <gtest/gtest.h>

#include <cmath>

#include "pulse/model.hpp"
#include "pulse_support.hpp"

namespace vop::pulse {
namespace {

using testing::read;

// Qubit q sits at 5 GHz plus q times 100 MHz, the same frequency that frames() gives its frame, so
// the two helpers match on resonance. No decay is set; tests that need T1 or T2 fill them in
// afterwards.
PulseDevice device_for(std::initializer_list<std::uint32_t> qubits, std::uint64_t levels = 2) {
    PulseDevice d;
    d.levels = levels;
    for (std::uint32_t q : qubits) d.qubits[q] = PulseQubit{5e9 + 1e8 * q, 5e7, -3e8, std::nullopt, std::nullopt};
    return d;
}

// The delay on each frame matters: it is the instruction that makes the qubit part of the
// simulated space. Four samples are enough, since these tests look at the model and not at its
// evolution.
std::string frames(int n) {
    std::string text = "cal {";
    for (int q = 0; q < n; ++q) {
        const std::string s = std::to_string(q);
        text += " port d" + s + "; frame f" + s + " = newframe(d" + s + ", " + std::to_string(5000 + 100 * q) + "e6, 0); delay[4dt] f" + s + ";";
    }
    return text + " }";
}

TEST(TransmonModel, EnergiesOfACoupling) {
    auto s = read(frames(2));
    ASSERT_TRUE(s) << s.diagnostic().message;
    PulseDevice d = device_for({0, 1});
    d.couplings.push_back({0, 1, 1e6});
    auto m = build_transmon_model(*s, d);
    ASSERT_TRUE(m) << m.error();
    const double zeta = angular(1e6);
    // The coupling shifts a state just when both qubits are excited, and that is the last index, 1
    // + 2·1 = 3.
    EXPECT_EQ(m->energies, (std::vector<double>{0, 0, 0, zeta}));
    EXPECT_EQ(m->drift_bound, std::fabs(zeta));
}

TEST(TransmonModel, DecayAndLoweringOfOneQubit) {
    auto s = read(frames(1));
    ASSERT_TRUE(s);
    PulseDevice d = device_for({0});
    d.qubits[0].t1_ns = 1000;
    d.qubits[0].t2_ns = 800;
    auto m = build_transmon_model(*s, d);
    ASSERT_TRUE(m) << m.error();
    // Two levels give a 2×2 density matrix, stored as four rates in row order: 00, 01, 10, 11. The
    // coherences decay at 1/T2 and the excited population at 1/T1. The ground state itself loses
    // nothing.
    ASSERT_EQ(m->coherence_decay.size(), 4u);
    EXPECT_EQ(m->coherence_decay[0], 0.0);
    EXPECT_NEAR(m->coherence_decay[1], -1.0 / 800, 1e-18);
    EXPECT_NEAR(m->coherence_decay[2], -1.0 / 800, 1e-18);
    EXPECT_NEAR(m->coherence_decay[3], -1.0 / 1000, 1e-18);
    ASSERT_EQ(m->lowerings.size(), 1u);
    ASSERT_EQ(m->lowerings[0].size(), 1u);
    EXPECT_EQ(m->lowerings[0][0].to, 0u);
    EXPECT_EQ(m->lowerings[0][0].from, 1u);
    // The jump carries the square root of the rate, since it acts on both sides of the density
    // matrix.
    EXPECT_EQ(m->lowerings[0][0].amplitude, std::sqrt(1.0 / 1000));
}

TEST(TransmonModel, ThreeLevelsAndDigits) {
    auto s = read(frames(2));
    ASSERT_TRUE(s);
    PulseDevice d = device_for({0, 1}, 3);
    d.qubits[0].t1_ns = 500;
    auto m = build_transmon_model(*s, d);
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->dim, 9u);
    // Qubit 0 is the least significant digit in base 3, and 5 = 2 + 1·3.
    EXPECT_EQ(m->digit(5, 0), 2u);
    EXPECT_EQ(m->digit(5, 1), 1u);
    // Qubit 0 can drop from two of its levels for each of the three states of qubit 1, hence six
    // entries.
    EXPECT_EQ(m->lowerings[0].size(), 6u);  // 2·3^(n−1)
    // State 2 is qubit 0 in its top level with qubit 1 at rest, so its energy is the anharmonicity
    // alone.
    EXPECT_EQ(m->energies[2], angular(-3e8));
}

TEST(TransmonModel, Refusals) {
    struct Case {
        std::string program;
        PulseDevice device;
        std::string message;
    };
    // T2 is one nanosecond over the limit of 2·T1 = 20 ns.
    PulseDevice t2_long = device_for({0});
    t2_long.qubits[0].t1_ns = 10;
    t2_long.qubits[0].t2_ns = 21;
    PulseDevice self = device_for({0});
    self.couplings.push_back({0, 0, 1});
    // Each device is otherwise valid for its program, so the message names the intended fault. In
    // the last case the play ends at sample 6, two samples of delay plus four of play, while the
    // capture starts at 0.
    const std::vector<Case> cases = {
        {frames(5), device_for({0, 1, 2, 3, 4}), "5 qubits at 2 levels is a space of 32; the simulator holds at most 16"},
        {frames(3), device_for({0, 1, 2}, 3), "3 qubits at 3 levels is a space of 27; the simulator holds at most 16"},
        {frames(1), device_for({}), "qubit 0 has no parameters in the device"},
        {frames(1), t2_long, "qubit 0: T2 (21 ns) is at most 2·T1 (20 ns)"},
        {frames(1), self, "a coupling of qubit 0 with itself"},
        {"cal { port d0; frame f = newframe(d0, 6.5e9, 0); play(f, constant(1, 4dt)); }", device_for({0}),
         "f plays at 6500000000 Hz, 1500 MHz from qubit 0 at 5000000000 Hz: the rotating-wave model holds within 1000 MHz"},
        {"cal { port d0; frame f = newframe(d0, 5e9, 0); frame g = newframe(d0, 5.1e9, 0); play(f, constant(1, 4dt)); "
         "play(g, constant(1, 4dt)); }",
         device_for({0}),
         "two frames at 5000000000 Hz and 5100000000 Hz drive qubit 0 at once (from sample 0): the simulator takes one "
         "tone on a qubit at a time"},
        {"cal { port d0; port a0; frame f = newframe(d0, 5e9, 0); frame r = newframe(a0, 5e9, 0); bit b = capture(r, "
         "4dt); delay[2dt] f; play(f, constant(1, 4dt)); }",
         device_for({0}),
         "a play on qubit 0 that ends at sample 6, after its capture at 0: a capture ends its qubit's schedule here, "
         "since the readout's back-action is not modelled"},
    };
    for (const Case& c : cases) {
        auto s = read(c.program);
        // The program itself must read without error, which shows that the refusal comes from the
        // model and not from the reader.
        ASSERT_TRUE(s) << c.program << ": " << s.diagnostic().message;
        auto m = build_transmon_model(*s, c.device);
        ASSERT_FALSE(m) << c.program;
        EXPECT_EQ(m.error(), c.message);
    }
}

TEST(TransmonModel, CapturesAloneSimulateAQubitAndMeasurePortsDoNot) {
    auto s = read("cal { port a2; port m1; frame r = newframe(a2, 5e9, 0); frame m = newframe(m1, 5e9, 0); "
                  "bit b = capture(r, 4dt); play(m, constant(1, 4dt)); }");
    ASSERT_TRUE(s) << s.diagnostic().message;
    auto m = build_transmon_model(*s, device_for({1, 2}));
    ASSERT_TRUE(m) << m.error();
    // The capture on a2 brings qubit 2 in, while the play on m1 does not bring in qubit 1,
    // although the device describes both. That play must not turn up as a drive on qubit 2 either.
    EXPECT_EQ(m->qubits, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(m->captures.size(), 1u);
    EXPECT_TRUE(m->plays[0].empty());
}

}  // namespace
}  // namespace vop::pulse
