/*
 * Checks check_native, which takes a native circuit, the program it came from and the device map,
 * and reports the first broken rule or a difference between the two states. The early tests build
 * circuits by hand with an empty program to reach the rules on gates, angles, resonators and
 * width. Later ones compile a real program with compile_native, expect it to pass, then damage the
 * result and expect a mismatch. check_text and prx_text are compared as exact program text, and
 * the last tests cover rounding in wide circuits.
 */
#include "targets/native/check.hpp"

#include <gtest/gtest.h>

#include "native_support.hpp"
#include "targets/native/compile.hpp"
#include "targets/native/exact_state.hpp"

#include <cmath>

namespace vop::targets {
namespace {

using test::circuit;
using test::op;
using CG = CompactGate;
using G = NativeGateKind;

// layout lists the places that hold the logical qubits at the start and the end.
NativeCircuit native(NativeBasis basis, std::vector<NativeGate> gates, std::vector<std::uint16_t> layout) {
    return test::native_circuit(basis, std::move(gates), std::move(layout));
}

// b comes before the angles here, so a cz or a move can leave them out; for one-place gates its 0
// is only a filler.
NativeGate g(G kind, std::uint16_t a, std::uint16_t b = 0, Dyadic first = {}, Dyadic second = {}) {
    return {kind, a, b, first, second};
}

// Success becomes the word "passes", so one string comparison covers both outcomes and a failed
// test prints the reason.
std::string failure(const NativeStatus& status) { return status ? "passes" : status.error().display(); }

TEST(CheckNative, GateLegality) {
    const DeviceMap line = test::line_map(3);
    const DeviceMap star = test::resonator_star();
    const std::vector<CompactOp> none;
    // Gate numbers in the messages count from 0. The first case has a legal sx, then a cz on
    // places 0 and 2, which are not neighbours on the line. Others use a gate outside the basis, a
    // place beyond the map, or a resonator pair that takes no such gate. The two angle cases
    // exceed their limits: 3/4 is above the 1/2 turn of prx, and 3/8 is above the 1/4 turn of xx.
    const std::pair<NativeStatus, std::string> cases[] = {
        {check_native(native(NativeBasis::rzsxxcz, {g(G::Sx, 0), g(G::Cz, 0, 2)}, {0, 2}), none, line),
         "gate 1 is not native to the program's processor"},
        {check_native(native(NativeBasis::gpizz, {g(G::Cz, 0, 1)}, {0, 1}), none, line),
         "gate 0 is not native to the program's processor"},
        {check_native(native(NativeBasis::prxcz, {g(G::Rz, 0, 0, {1, 2})}, {0}), none, line),
         "gate 0 is not native to the program's processor"},
        {check_native(native(NativeBasis::rzsxxcz, {g(G::X, 7)}, {0}), none, line),
         "gate 0 is not native to the program's processor"},
        {check_native(native(NativeBasis::prxrzxx, {g(G::Prx, 0, 0, {3, 2}, {})}, {0}), none, line),
         "gate 0 has an angle its basis does not take (in prx rz xx, xx takes 0 to \u00bc turn and prx 0 to \u00bd turn)"},
        {check_native(native(NativeBasis::prxrzxx, {g(G::Xx, 0, 1, {3, 3})}, {0, 1}), none, line),
         "gate 0 has an angle its basis does not take (in prx rz xx, xx takes 0 to \u00bc turn and prx 0 to \u00bd turn)"},
        {check_native(native(NativeBasis::prxcz, {g(G::Move, 3, 6), g(G::Move, 3, 6)}, {3}), none, star),
         "gate 0 is not native to the program's processor"},
        {check_native(native(NativeBasis::gpizz, {g(G::Zz, 0, 6, {1, 2})}, {0}), none, star),
         "gate 0 is not native to the program's processor"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(failure(status), text);
}

// The 3/4 turn refused for prx rz xx above is legal here, because the angle limit belongs to that
// basis and not to prx itself.
TEST(CheckNative, PrxOfThreeQuartersPassesInPrxCz) {
    // Rx of three quarters of a turn is H Sdg H up to a phase.
    const std::vector<CompactOp> ops = {op(CG::H, 0), op(CG::Sdg, 0), op(CG::H, 0)};
    EXPECT_EQ(failure(check_native(native(NativeBasis::prxcz, {g(G::Prx, 0, 0, {3, 2}, {})}, {0}), ops, test::line_map(2))),
              "passes");
}

TEST(CheckNative, ResonatorOccupancy) {
    const DeviceMap star = test::resonator_star();
    const std::vector<CompactOp> none;
    // A first move puts the qubit's state in the resonator and a second one takes it back. Until
    // then the qubit takes no other gate and the resonator no other state. A state still in the
    // resonator at the end is reported with the number after the last gate, so two gates give
    // "gate 2".
    const std::pair<NativeStatus, std::string> cases[] = {
        {check_native(native(NativeBasis::prxcz, {g(G::Move, 0, 6), g(G::Prx, 0, 0, {1, 2}), g(G::Move, 0, 6)}, {0}),
                      none, star),
         "gate 1: a gate on qubit 0, whose state is in resonator 6"},
        {check_native(native(NativeBasis::prxcz, {g(G::Move, 0, 6), g(G::Move, 1, 6)}, {0, 1}), none, star),
         "gate 1: qubit 1 moves into resonator 6, which holds qubit 0's state"},
        {check_native(native(NativeBasis::prxcz, {g(G::Cz, 3, 6), g(G::Move, 2, 6)}, {2, 3}), none, star),
         "gate 2: the program ends with qubit 2's state in resonator 6"},
        {check_native(native(NativeBasis::prxcz, {}, {6}), none, star),
         "gate 0: resonator 6 holds a logical qubit at the start or the end; only qubits are measured"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(failure(status), text);
    // The layout is valid here, so the rotation left on place 6 is the only thing to refuse.
    NativeCircuit owed = native(NativeBasis::prxcz, {}, {0});
    owed.residual = {{6, {1, 2}}};
    EXPECT_EQ(failure(check_native(owed, none, star)), "gate 0: a rotation is owed on resonator 6, which takes none");
}

// The layout has only two logical qubits, but the 27 sx gates touch 27 places. The limit of 26
// applies to places touched, since those are what must be simulated.
TEST(CheckNative, CountsEveryTouchedPlace) {
    std::vector<NativeGate> gates;
    for (std::uint16_t p = 0; p < 27; ++p) gates.push_back(g(G::Sx, p));
    auto status = check_native(native(NativeBasis::rzsxxcz, gates, {0, 1}), {}, test::line_map(27));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind, NativeCheckError::Kind::TooWideToVerify);
    EXPECT_EQ(status.error().number, 27u);
    EXPECT_EQ(status.error().display(), "the program touches 27 qubits; at most 26 are simulated");
}

TEST(CheckNative, ProvesTheCompiledCircuitAndCatchesOneChangedAngle) {
    const CompactCircuit program = circuit(3, {op(CG::H, 0), op(CG::X, 1, {0}), op(CG::T, 1), op(CG::P, 2, {1}, 4),
                                               op(CG::Z, 2, {0})});
    const DeviceMap line = test::line_map(4);
    // The same program has to pass in every basis before the altered circuit below means anything.
    for (NativeBasis basis : kNativeBases) {
        auto compiled = compile_native(program, basis, line);
        ASSERT_TRUE(compiled);
        EXPECT_EQ(failure(check_native(*compiled, program.ops, line)), "passes") << native_basis_name(basis);
    }
    auto compiled = compile_native(program, NativeBasis::rzsxxcz, line);
    ASSERT_TRUE(compiled);
    // A quarter turn more on one rotation: one that acts on a superposition is caught.
    bool caught = false;
    // The index counts down from the last gate with the test before the decrement, so it never
    // goes below 0 and an empty circuit is skipped.
    for (std::size_t i = compiled->gates.size(); i-- > 0 && !caught;) {
        if (compiled->gates[i].kind != G::Rz) continue;
        // Starting from a new copy each time keeps exactly one angle changed.
        NativeCircuit changed = *compiled;
        changed.gates[i].first = dyadic_add(changed.gates[i].first, {1, 2});
        auto status = check_native(changed, program.ops, line);
        // On a qubit in a basis state, a z rotation changes only the global phase. Such a change
        // still passes, so the search moves on to an earlier gate.
        if (status) continue;
        EXPECT_EQ(status.error().kind, NativeCheckError::Kind::Mismatch);
        // Fidelity is fixed point with 2^30 as one. The bound is 1 - 2^-16, since 2^14 / 2^30 =
        // 2^-16, the tolerance of small circuits.
        EXPECT_LT(status.error().fidelity, (std::int64_t{1} << 30) - (std::int64_t{1} << 14));
        caught = true;
    }
    // Without this the test would also pass if no rotation had been caught.
    EXPECT_TRUE(caught);
}

TEST(CheckNative, TheResidualBelongsToTheComparedState) {
    const CompactCircuit program = circuit(1, {op(CG::H, 0), op(CG::T, 0)});
    const DeviceMap line = test::line_map(1);
    auto compiled = compile_native(program, NativeBasis::gpizz, line);
    ASSERT_TRUE(compiled);
    // An empty residual would make the second half of the test meaningless, as clearing it would
    // change nothing.
    ASSERT_FALSE(compiled->residual.empty());
    EXPECT_EQ(failure(check_native(*compiled, program.ops, line)), "passes");
    NativeCircuit forgot = *compiled;
    // The qubit is in a superposition after the h, so a missing z rotation changes its relative
    // phase and the states differ.
    forgot.residual.clear();
    auto status = check_native(forgot, program.ops, line);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind, NativeCheckError::Kind::Mismatch);
}

TEST(CheckNative, MovesPassBothReadings) {
    const DeviceMap star = test::resonator_star();
    const CompactCircuit program = circuit(2, {op(CG::H, 0), op(CG::X, 1, {0}), op(CG::S, 1)});
    auto compiled = compile_native(program, NativeBasis::prxcz, star);
    ASSERT_TRUE(compiled);
    // A compiled circuit without moves would pass and show nothing about them.
    bool moves = false;
    for (const NativeGate& gate : compiled->gates) moves = moves || gate.kind == G::Move;
    ASSERT_TRUE(moves);
    EXPECT_EQ(failure(check_native(*compiled, program.ops, star)), "passes");
    // Qubits in the text are numbered by position in this list, so place 6 is q[2], and place 3 is
    // declared although no gate uses it.
    const std::vector<std::uint16_t> places = {0, 3, 6};
    // The last argument picks how a move is written: 0 gives a plain swap, 1 adds opposite phases
    // after it. Moving in and back out gives the state -pi/4 in q[2] and then +pi/4 in q[0], so
    // they cancel.
    const std::string one = check_text(native(NativeBasis::prxcz, {g(G::Move, 0, 6)}, {0}), places, 1);
    EXPECT_EQ(one, "OPENQASM 3.0;\nqubit[3] q;\nswap q[0],q[2];\np(pi/4) q[0];\np(-pi/4) q[2];\n");
    EXPECT_EQ(check_text(native(NativeBasis::prxcz, {g(G::Move, 0, 6)}, {0}), places, 0),
              "OPENQASM 3.0;\nqubit[3] q;\nswap q[0],q[2];\n");
}

TEST(CheckNative, TextPieces) {
    // A prx is an rx between two z rotations, first by minus the phase and then by plus the phase.
    // 1/4 turn is pi/2 and 1/8 turn is pi/4.
    EXPECT_EQ(prx_text(2, {1, 2}, {1, 3}), "rz(-pi/4) q[2];\nrx(pi/2) q[2];\nrz(pi/4) q[2];\n");
    EXPECT_EQ(reread_error("x [Q001]").display(), "coupling map: re-reading the program: x [Q001]");
    NativeCircuit zz = native(NativeBasis::gpizz, {g(G::Zz, 1, 0, {1, 2}), g(G::Gpi, 0, 0, {1, 3})}, {0, 1});
    zz.residual = {{1, {3, 2}}};
    const std::vector<std::uint16_t> places = {0, 1};
    // The zz becomes a z rotation between two cx, and the gpi is a prx of half a turn. The
    // residual comes after the gates: 3/4 turn is 3pi/2, written as -pi/2, which differs only by a
    // global phase.
    EXPECT_EQ(check_text(zz, places, 0),
              "OPENQASM 3.0;\nqubit[2] q;\ncx q[1],q[0];\nrz(pi/2) q[0];\ncx q[1],q[0];\n"
              "rz(-pi/4) q[0];\nrx(pi) q[0];\nrz(pi/4) q[0];\nrz(-pi/2) q[1];\n");
}

// Wide programs: the fixed-point states lose a little with every gate and qubit, which is
// never a difference between the program and its circuit.
TEST(CheckNative, WallsOfHAndRandomCircuitsOfEveryWidthPass) {
    // The map has exactly n places, and 24 stays under the limit of 26 simulated places.
    for (std::uint8_t n = 1; n <= 24; ++n) {
        std::vector<CompactOp> ops;
        for (std::uint8_t q = 0; q < n; ++q) ops.push_back(op(CG::H, q));
        const CompactCircuit wall = circuit(n, ops);
        const DeviceMap line = test::line_map(n);
        auto compiled = compile_native(wall, NativeBasis::rzsxxcz, line);
        ASSERT_TRUE(compiled) << int(n);
        EXPECT_EQ(failure(check_native(*compiled, wall.ops, line)), "passes") << "a wall of h on " << int(n);
    }
    // The seed is fixed, so the circuits are the same in each run and a failure can be repeated.
    // It must not be 0, because xorshift would then return 0 forever.
    std::uint64_t seed = 0x9e3779b97f4a7c15ULL;
    auto next = [&seed](std::uint64_t below) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed % below;
    };
    const CG singles[] = {CG::H, CG::S, CG::T, CG::X, CG::Tdg};
    // The width starts at 2: with one qubit, (q + 1) % n would make the target equal to its
    // control.
    for (std::uint8_t n = 2; n <= 18; n += 2) {
        std::vector<CompactOp> ops;
        for (std::uint8_t q = 0; q < n; ++q) ops.push_back(op(CG::H, q));
        for (int k = 0; k < 3 * n; ++k) {
            const auto q = static_cast<std::uint8_t>(next(n));
            // About one gate in three is a controlled x from q to the next qubit. The last qubit
            // wraps round to 0, which for n above 2 asks for a pair that the ends of a line do not
            // have.
            if (next(3) == 0) ops.push_back(op(CG::X, static_cast<std::uint8_t>((q + 1) % n), {q}));
            else ops.push_back(op(singles[next(5)], q));
        }
        const CompactCircuit random = circuit(n, ops);
        const DeviceMap line = test::line_map(n);
        auto compiled = compile_native(random, NativeBasis::rzsxxcz, line);
        ASSERT_TRUE(compiled) << int(n);
        EXPECT_EQ(failure(check_native(*compiled, random.ops, line)), "passes") << "a random circuit on " << int(n);
    }
}

TEST(CheckNative, FidelityToleranceGrowsWithWidthAndGates) {
    // By the formula in the next comment this would be about 2^-48, so the result is the floor of
    // 2^-16.
    EXPECT_EQ(fidelity_tolerance(2, 10), std::ldexp(1.0L, -16));
    // 2^10 gates on 26 qubits: 4 * (2^10 * 2^-30 * sqrt(2^27))^2 = 2^-11.
    EXPECT_NEAR(static_cast<double>(fidelity_tolerance(26, std::uint64_t{1} << 10)), std::ldexp(1.0, -11), 1e-12);
    // At 24 qubits, 48 gates give about 2^-22 by the same formula, still under the floor, so both
    // sides can be equal and the test asks for no strict growth.
    EXPECT_GE(fidelity_tolerance(24, 48), fidelity_tolerance(24, 24));
}

}  // namespace
}  // namespace vop::targets
