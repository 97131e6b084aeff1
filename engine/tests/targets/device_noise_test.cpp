/*
 * Checks the noise model derived from a target's calibration and a placed native circuit. A test
 * builds a target, gets its gate costs through `costs_of`, and passes both with a circuit from
 * `placed` to `target_noise_model`. The result holds one more channel list than it has operations:
 * list 0 comes before the first operation and list i + 1 follows operation i, which is how the
 * indices below are to be read. Expected probabilities are worked out from T1, T2 and gate time in
 * the tests themselves. The last test covers the gate matrices on their own.
 */
#include "targets/device_noise.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "native/native_support.hpp"
#include "target_support.hpp"
#include "targets/costing.hpp"
#include "targets/gate_errors.hpp"

namespace vop::targets {
namespace {

using Kind = DeviceChannel::Kind;
using test::calibrated;
using G = NativeGateKind;

// Gates and `layout` use the device's qubit numbers: the first test runs on qubit 4 with layout
// {4}.
NativeCircuit placed(std::vector<NativeGate> gates, std::vector<std::uint16_t> layout,
                     std::vector<std::uint16_t> final_layout = {}) {
    return test::native_circuit(NativeBasis::rzsxxcz, std::move(gates), std::move(layout), std::move(final_layout));
}

// A refused target is recorded as a failure and yields an empty cost list, so the caller can go on
// without reading a missing value.
std::vector<GateCost> costs_of(const Target& t) {
    auto set = target_gate_set(t);
    EXPECT_TRUE(set) << (set ? "" : set.error());
    return set ? set->costs : std::vector<GateCost>{};
}

// One gate on the highest of five qubits shows that just the qubit in use is simulated, and that
// its noise comes as depolarizing, then amplitude damping, then dephasing.
TEST(DeviceNoise, OneSxOnQubitFour) {
    std::vector<TargetQubit> qubits(5);
    qubits[4].t1_us = 100;
    qubits[4].t2_us = 80;
    auto target = make_target("five", {"test", std::nullopt}, {}, qubits,
                              {{"cz", {3, 4}, 0.01, 300.0}, {"sx", {4}, 0.001, 35.0}, {"x", {4}, 0.001, 35.0}},
                              {{3, 4}});
    ASSERT_TRUE(target);
    const DeviceNoiseModel model = target_noise_model(*target, costs_of(*target), placed({{G::Sx, 4, 0, {}, {}}}, {4}));
    EXPECT_EQ(model.simulated_qubits, (std::vector<std::uint16_t>{4}));
    ASSERT_EQ(model.channels.size(), 2u);
    EXPECT_TRUE(model.channels[0].empty());
    ASSERT_EQ(model.channels[1].size(), 3u);
    const DeviceChannel& depolarizing = model.channels[1][0];
    EXPECT_EQ(depolarizing.kind, Kind::OneQubitDepolarizing);
    // The error less relaxation's share, as depolarizing: plainly from T1 = 100 µs, T2 = 80 µs.
    const double gamma = 1 - std::exp(-35.0 / 100000.0);
    // 1/T2 − 1/(2·T1) is the rate of pure dephasing, what is left of T2 once T1's part is removed.
    // T1 and T2 are given in µs and gate times in ns, hence 80000 and 200000. The halved result is
    // the probability of a phase flip, here about 0.00013.
    const double p = (1 - std::exp(-35.0 * (1 / 80000.0 - 1 / 200000.0))) / 2;
    const double s = std::sqrt(1 - gamma);
    // Process fidelity of damping followed by a phase flip: the squared traces of the Kraus
    // operators over 4. The no-decay operator is diag(1, s) with trace 1 + s, the flip turns that
    // into 1 − s, and the decay operator has trace 0.
    const double f = (p * (1 - s) * (1 - s) + (1 - p) * (1 + s) * (1 + s)) / 4;
    // Turns process infidelity into average gate error with the factor d/(d + 1), 2/3 for one
    // qubit. It comes to about 0.000204 of the reported 0.001.
    const double relaxation = (1 - f) * 2 / 3;
    // Solves for the depolarizing share that, together with relaxation, gives back the reported
    // error: about 0.00159. A fully depolarized qubit is hit by I, X, Y and Z equally, so 3/4 of
    // that share, about 0.00119, is the chance of an actual Pauli error.
    const double fraction = (0.001 - relaxation) * 2 / ((1 - relaxation) * 2 - 1);
    EXPECT_NEAR(depolarizing.p, 0.75 * fraction, 1e-12);
    EXPECT_NEAR(depolarizing.p, 0.00119, 0.00001);
    // 0.0015 is 0.001 · 3/2, the value if the whole error were taken as depolarizing. Staying
    // below it shows that relaxation is not counted twice.
    EXPECT_LT(depolarizing.p, 0.0015);
    EXPECT_EQ(model.channels[1][1].kind, Kind::AmplitudeDamping);
    EXPECT_NEAR(model.channels[1][1].p, gamma, 1e-15);
    EXPECT_EQ(model.channels[1][2].kind, Kind::Dephasing);
    EXPECT_NEAR(model.channels[1][2].p, p, 1e-15);
    EXPECT_EQ(model.duration_ns, 35.0);
    EXPECT_EQ(model.channel_count, 3u);
    EXPECT_EQ(model.description["one_qubit_depolarizing"]["gates"], 1);
}

// Relaxation cannot be made smaller to fit a reported error, so nothing is left for depolarizing
// in either case. The note is due only strictly below the limit: an error equal to relaxation
// passes silently, half of it is noted.
TEST(DeviceNoise, AnErrorAtOrBelowRelaxationKeepsRelaxationAlone) {
    std::vector<TargetQubit> qubits(2);
    qubits[0].t1_us = 50;
    qubits[1].t1_us = 50;
    const std::uint16_t q0[] = {0};
    auto probe = make_target("p", {"test", std::nullopt}, {}, qubits, {{"sx", {0}, std::nullopt, 60.0}}, {});
    ASSERT_TRUE(probe);
    // The limit comes from the library's own function, so the equal case hits it exactly instead
    // of missing it by rounding.
    const double relaxation = relaxation_error(*probe, q0, 60.0);
    for (const auto& [error, below] : {std::pair{relaxation, 0}, std::pair{relaxation / 2, 1}}) {
        auto target = make_target("p", {"test", std::nullopt}, {}, qubits,
                                  {{"sx", {0}, error, 60.0}, {"sx", {1}, 0.01, 60.0}, {"x", {0}, 0.0, 60.0}}, {});
        ASSERT_TRUE(target);
        const DeviceNoiseModel model = target_noise_model(*target, costs_of(*target), placed({{G::Sx, 0, 0, {}, {}}}, {0}));
        for (const DeviceChannel& c : model.channels[1]) EXPECT_NE(c.kind, Kind::OneQubitDepolarizing);
        const bool noted = std::any_of(model.notes.begin(), model.notes.end(), [](const std::string& n) {
            return n == "1 gates report an error below what relaxation over their duration gives; relaxation alone is "
                        "applied to them";
        });
        EXPECT_EQ(noted, below == 1);
    }
}

// Follows one clock per qubit. Qubit 0 runs two sx to 70 ns, qubit 1 one x to 35 ns; the cz waits
// for the later of the two and ends at 370 ns, and qubit 1 idles 35 ns meanwhile.
TEST(DeviceNoise, ClocksAndIdling) {
    test::Calibration c;
    c.one_error = 0.001;
    c.one_ns = 35.0;
    c.two_error = 0.01;
    c.two_ns = 300.0;
    c.t1_us = 100;
    c.t2_us = 100;
    const Target target = calibrated(3, test::line_pairs(3), c);
    // Two gates on different qubits start together; then a cz idles its second qubit 35 ns
    // before it (qubit 2 has no gate before); qubit 2 ends early and idles to the end.
    const NativeCircuit circuit = placed({{G::Sx, 0, 0, {}, {}}, {G::X, 1, 0, {}, {}}, {G::Sx, 0, 0, {}, {}},
                                          {G::Cz, 0, 1, {}, {}}, {G::X, 2, 0, {}, {}}},
                                         {0, 1, 2});
    // The same circuit with a residual operation must give the same times and the same noise, with
    // one more operation at the end that carries none.
    NativeCircuit with_residual = circuit;
    with_residual.residual = {{2, {1, 3}}};
    for (const NativeCircuit* nc : std::initializer_list<const NativeCircuit*>{&circuit, &with_residual}) {
        const DeviceNoiseModel model = target_noise_model(target, costs_of(target), *nc);
        ASSERT_EQ(model.channels.size(), model.ops.size() + 1);
        EXPECT_TRUE(model.channels[0].empty());
        EXPECT_TRUE(model.channels[1].empty() == false);  // the first gate's own noise
        // List 3 holds the second sx's own noise, then the idling of qubit 1 before the cz: its
        // clock is 35, the cz starts at 70.
        ASSERT_EQ(model.channels[3].size(), 5u);
        EXPECT_EQ(model.channels[3][0].kind, Kind::OneQubitDepolarizing);
        EXPECT_EQ(model.channels[3][3].kind, Kind::AmplitudeDamping);
        EXPECT_EQ(model.channels[3][3].a, 1u);
        EXPECT_NEAR(model.channels[3][3].p, 1 - std::exp(-35.0 / 100000.0), 1e-15);
        EXPECT_EQ(model.channels[3][4].kind, Kind::Dephasing);
        EXPECT_EQ(model.duration_ns, 370.0);
        // Qubit 2 ends at 35 and idles 335 ns into the list after the last native gate.
        const auto& final = model.channels[5];
        ASSERT_EQ(final.size(), 5u);  // the last x's own noise, then the idling
        EXPECT_EQ(final[3].kind, Kind::AmplitudeDamping);
        EXPECT_EQ(final[3].a, 2u);
        EXPECT_NEAR(final[3].p, 1 - std::exp(-335.0 / 100000.0), 1e-15);
        // Idle time is summed over the qubits. That it equals the duration of 370 ns is a
        // coincidence of these numbers.
        EXPECT_EQ(model.description["idle_ns"], 35.0 + 335.0);
        if (nc == &with_residual) {
            ASSERT_EQ(model.ops.size(), 6u);
            EXPECT_TRUE(model.channels[6].empty());
        }
    }
}

// Gaps in the calibration must lead to notes in a fixed order and to missing channels, not to a
// failure. The circuit has rz, sx on qubit 0, sx on qubit 1 and cz, whose noise is in lists 1 to
// 4.
TEST(DeviceNoise, NotesForWhatTheTargetDoesNotReport) {
    std::vector<TargetQubit> qubits(2);
    qubits[0].t1_us = 100;
    qubits[0].t2_us = 200;
    qubits[0].readout = TargetReadout{0.01, 0.03};
    auto target = make_target("n", {"test", std::nullopt}, {}, qubits,
                              {{"cz", {0, 1}, std::nullopt, 200.0}, {"sx", {0}, 0.001, 35.0}, {"sx", {1}, 0.001, std::nullopt},
                               {"x", {0}, 0.001, 35.0}, {"x", {1}, 0.001, 35.0}},
                              {{0, 1}});
    ASSERT_TRUE(target);
    // Documents and imports refuse a T2 past 2·T1; a record made in code may still hold one.
    target->qubits[0].t2_us = 300;
    const NativeCircuit circuit = placed({{G::Rz, 0, 0, {1, 2}, {}}, {G::Sx, 0, 0, {}, {}}, {G::Sx, 1, 0, {}, {}},
                                          {G::Cz, 0, 1, {}, {}}},
                                         {0, 1});
    const DeviceNoiseModel model = target_noise_model(*target, costs_of(*target), circuit);
    EXPECT_EQ(model.notes, (std::vector<std::string>{
                               "qubits [0] report a T2 past 2\u00b7T1, which no qubit can have; it is taken as 2\u00b7T1",
                               "the target reports no error for cz: relaxation alone is applied to them",
                               "the target reports no duration for sx: no relaxation is counted while they run"}));
    // The free rz carries no channel and takes no time.
    EXPECT_TRUE(model.channels[1].empty());
    for (const DeviceChannel& c : model.channels[4]) EXPECT_NE(c.kind, Kind::Dephasing);  // rate 0 at T2 = 2·T1
    // A qubit without readout figures counts as read without error, and the description must show
    // the same zeros.
    EXPECT_EQ(model.readout, (std::vector<std::pair<double, double>>{{0.01, 0.03}, {0.0, 0.0}}));
    EXPECT_EQ(model.description["readout"][1]["p01"], 0.0);
    EXPECT_EQ(model.description["two_qubit_depolarizing"]["gates"], 0);

    // Without T1 and T2 the whole gate error becomes depolarizing, which allows the plain
    // conversions checked at the end.
    const Target bare = calibrated(2, test::line_pairs(2), {0.001, 35.0, 0.01, 300.0, std::nullopt, std::nullopt, std::nullopt});
    const DeviceNoiseModel plain = target_noise_model(bare, costs_of(bare), circuit);
    EXPECT_EQ(plain.notes, (std::vector<std::string>{"the target reports no T1 or T2: no relaxation is modelled"}));
    for (const auto& list : plain.channels) {
        for (const DeviceChannel& c : list) {
            EXPECT_TRUE(c.kind == Kind::OneQubitDepolarizing || c.kind == Kind::TwoQubitDepolarizing);
        }
    }
    // Average error to Pauli probability is a factor (d + 1)/d: 5/4 for two qubits, giving 0.0125,
    // and 3/2 for one, giving 0.0015.
    EXPECT_NEAR(plain.channels[4][0].p, 0.01 * 5 / 4, 1e-15);
    EXPECT_NEAR(plain.channels[2][0].p, 0.001 * 3 / 2, 1e-15);
}

// With no native gates the one operation is the residual, so there are two lists, both empty, and
// no time passes. Program qubit 0 sits on device qubit 1 but has index 0 among the simulated
// qubits.
TEST(DeviceNoise, ACircuitWithoutGates) {
    const Target target = calibrated(2, test::line_pairs(2), {0.001, 35.0, 0.01, 300.0, 50.0, 50.0, std::nullopt});
    NativeCircuit circuit = placed({}, {1});
    circuit.residual = {{1, {1, 2}}};
    const DeviceNoiseModel model = target_noise_model(target, costs_of(target), circuit);
    EXPECT_EQ(model.ops.size(), 1u);
    EXPECT_EQ(model.duration_ns, 0.0);
    EXPECT_EQ(model.channels.size(), 2u);
    EXPECT_EQ(model.channel_count, 0u);
    EXPECT_EQ(model.program_qubits, (std::vector<std::uint32_t>{0}));
    // Members are compared in the order they come out, which is not alphabetical, so the
    // description must keep the order in which it was filled.
    std::vector<std::string> members;
    for (const auto& [key, value] : model.description.items()) members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"model", "simulated_qubits", "duration_ns", "idle_ns", "channels",
                                                 "one_qubit_depolarizing", "two_qubit_depolarizing", "readout",
                                                 "notes"}));
}

// Matrices are stored row by row, so in a two-qubit matrix entry 6 is row 1, column 2. Phases are
// checked as well: a result that is right only up to a global phase fails.
TEST(DeviceNoise, GateMatrices) {
    const auto near = [](Complex a, double re, double im) { return std::abs(a.re - re) < 1e-15 && std::abs(a.im - im) < 1e-15; };
    const SvOp gpi = native_gate_op({G::Gpi, 0, 0, {1, 2}, {}}, 0, 0);  // φ a quarter turn
    EXPECT_TRUE(near(gpi.matrix[0], 0, 0) && near(gpi.matrix[1], 0, -1) && near(gpi.matrix[2], 0, 1) && near(gpi.matrix[3], 0, 0));
    const SvOp rz = native_gate_op({G::Rz, 0, 0, {1, 1}, {}}, 0, 0);  // half a turn
    EXPECT_TRUE(near(rz.matrix[0], 0, -1) && near(rz.matrix[3], 0, 1));
    // The qubits of the operation come from the last two arguments, 3 and 5, not from the 0 and 1
    // held by the gate.
    const SvOp xx = native_gate_op({G::Xx, 0, 1, {1, 2}, {}}, 3, 5);
    EXPECT_EQ(xx.qubits, (std::vector<std::uint32_t>{3, 5}));
    EXPECT_TRUE(near(xx.matrix[0], M_SQRT1_2, 0) && near(xx.matrix[3], 0, -M_SQRT1_2) && near(xx.matrix[6], 0, -M_SQRT1_2));
    const SvOp prx = native_gate_op({G::Prx, 0, 0, {1, 1}, {0, 0}}, 0, 0);  // X up to -i
    EXPECT_TRUE(near(prx.matrix[1], 0, -1) && near(prx.matrix[0], 0, 0));
    // Move swaps 01 and 10 with a factor of plain 1, without the i of an iSWAP.
    const SvOp move = native_gate_op({G::Move, 0, 1, {}, {}}, 0, 1);
    EXPECT_TRUE(near(move.matrix[6], 1, 0) && near(move.matrix[9], 1, 0) && near(move.matrix[5], 0, 0));
}

}  // namespace
}  // namespace vop::targets
