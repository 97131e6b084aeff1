// Samples, expectations and amplitudes read from the chain, and the simulation loop.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/mps/readouts.hpp"
#include "sim/mps/simulate.hpp"
#include "sim/mps/mps_test_support.hpp"

namespace vop::mps {
namespace {

// Both the Hadamard entries and the amplitudes of the Bell pair below have this size, so each
// outcome of that pair has probability r2 * r2 = 0.5.
const double r2 = 1.0 / std::sqrt(2.0);

SvOp h_op(std::uint32_t q) { return {{q}, {{r2, 0}, {r2, 0}, {r2, 0}, {-r2, 0}}}; }
SvOp x_op(std::uint32_t q) { return {{q}, {{0, 0}, {1, 0}, {1, 0}, {0, 0}}}; }
// The first listed qubit is the high bit of the matrix index, so rows run 00, 01, 10, 11 over
// control and target. Rows 2 and 3 are exchanged: the ones sit at entry 11 (row 2, column 3) and
// entry 14 (row 3, column 2).
SvOp cx_op(std::uint32_t c, std::uint32_t t) {
    return {{c, t}, {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0},
                     {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}}};
}

// The work budget is the largest 64-bit value, so it does not cut a run short here. The check is
// an EXPECT because an ASSERT returns without a value and would not compile in a function that
// returns a chain.
Mps run(std::uint32_t n, const std::vector<SvOp>& ops, std::uint64_t bond = 64, double cutoff = 0.0) {
    auto done = mps_simulate(n, ops, bond, cutoff, ~std::uint64_t{0});
    EXPECT_TRUE(done);
    return std::move(done).value();
}

// The state is (|00> + |11>) / sqrt(2). ZZ and XX leave it unchanged, YY negates it, and a single
// Z averages +1 and -1 to 0. An empty product gives the norm, 1, and lower-case letters count as
// their capitals.
TEST(MpsReadouts, BellPairExpectations) {
    const Mps bell = run(2, {h_op(0), cx_op(0, 1)});
    const std::pair<std::vector<MpsFactor>, double> cases[] = {
        {{{0, U'Z'}, {1, U'Z'}}, 1.0}, {{{0, U'X'}, {1, U'X'}}, 1.0}, {{{0, U'Y'}, {1, U'Y'}}, -1.0},
        {{{0, U'Z'}}, 0.0},            {{}, 1.0},                     {{{0, U'x'}, {1, U'x'}}, 1.0},
        {{{0, U'I'}}, 1.0},
    };
    for (const auto& [factors, value] : cases) EXPECT_NEAR(mps_expectation(bell, factors).value(), value, 1e-12);
}

// The order of the checks matters for the text: qubit 2 with the letter q is refused for its
// qubit, not its letter. Naming a qubit twice is refused even when both factors are the identity.
TEST(MpsReadouts, Refusals) {
    const Mps bell = run(2, {h_op(0), cx_op(0, 1)});
    const std::pair<std::vector<MpsFactor>, std::string> cases[] = {
        {{{0, U'Z'}, {0, U'Z'}}, "qubit 0 is outside the chain or named twice"},
        {{{1, U'I'}, {1, U'I'}}, "qubit 1 is outside the chain or named twice"},
        {{{2, U'q'}}, "qubit 2 is outside the chain or named twice"},
        {{{0, U'q'}}, "Q is not a Pauli factor"},
        {{{0, U'W'}}, "W is not a Pauli factor"},
    };
    for (const auto& [factors, message] : cases) {
        auto value = mps_expectation(bell, factors);
        ASSERT_FALSE(value);
        EXPECT_EQ(chain_error_text(value.error()), message);
    }
    // One value out of range, then one bit too few and one too many for the two-qubit chain; all
    // three share one message.
    for (const std::vector<std::uint8_t>& bits : {std::vector<std::uint8_t>{0, 2}, {0}, {0, 0, 0}}) {
        auto amplitude = mps_amplitude(bell, bits);
        ASSERT_FALSE(amplitude);
        EXPECT_EQ(chain_error_text(amplitude.error()), "a bit string of 2 bits, each 0 or 1");
    }
}

// The two CNOTs from qubit 2 to qubit 1 cancel, which leaves 101 and also exercises a pair given
// in descending order. With a single possible outcome, every shot must be the same for whatever
// the seed draws.
TEST(MpsReadouts, BasisStateSamplesAndAmplitudes) {
    Mps basis = run(3, {x_op(0), x_op(2), cx_op(2, 1), cx_op(2, 1)});
    for (const auto& shot : mps_sample(basis, 50, 9)) EXPECT_EQ(shot, (std::vector<std::uint8_t>{1, 0, 1}));
    // Sampling takes the chain as a mutable object and has to leave its centre at site 0.
    EXPECT_EQ(basis.centre, 0u);
    for (std::uint64_t i = 0; i < 8; ++i) {
        const double expected = i == 0b101 ? 1.0 : 0.0;
        EXPECT_NEAR(std::abs(mps_amplitude(basis, mps_test::bits_of(i, 3)).value()), expected, 1e-14);
    }
}

// The copy is taken before any sampling, so both chains start from the same form. Qubits 0 and 1
// agree in each shot, while qubit 2 is an independent fair bit: 200 ones expected in 400 shots
// with a standard deviation of 10, so the bounds lie five deviations out.
TEST(MpsReadouts, SamplesFollowTheSeed) {
    Mps a = run(3, {h_op(0), cx_op(0, 1), h_op(2)});
    Mps b = a;
    const auto first = mps_sample(a, 400, 5);
    EXPECT_EQ(first, mps_sample(b, 400, 5));
    EXPECT_NE(first, mps_sample(b, 400, 6));
    std::uint64_t ones = 0;
    for (const auto& shot : first) {
        EXPECT_EQ(shot[0], shot[1]);
        ones += shot[2];
    }
    EXPECT_GT(ones, 150u);
    EXPECT_LT(ones, 250u);
}

// The number in a gate's message is its zero-based place in the list: the valid Hadamard before
// cx_op(1, 1) makes that one gate 1. A matrix whose size does not fit its qubits is refused like a
// bad qubit, and so is a three-qubit gate with a full 64-entry matrix.
TEST(MpsSimulate, Refusals) {
    struct Case {
        std::uint32_t n;
        std::vector<SvOp> ops;
        std::string message;
    };
    const Case cases[] = {
        {0, {}, "0 qubits; a chain holds at most 4096"},
        {4097, {}, "4097 qubits; a chain holds at most 4096"},
        {3, {h_op(0), cx_op(1, 1)}, "gate 1 is not a one- or two-qubit gate on the chain"},
        {3, {cx_op(0, 3)}, "gate 0 is not a one- or two-qubit gate on the chain"},
        {3, {h_op(3)}, "gate 0 is not a one- or two-qubit gate on the chain"},
        {3, {{{0, 1}, {{1, 0}}}}, "gate 0 is not a one- or two-qubit gate on the chain"},
        {3, {{{0}, {{1, 0}}}}, "gate 0 is not a one- or two-qubit gate on the chain"},
        {3, {{{0, 1, 2}, std::vector<SvComplex>(64)}}, "gate 0 is not a one- or two-qubit gate on the chain"},
    };
    for (const Case& k : cases) {
        auto done = mps_simulate(k.n, k.ops, 8, 0.0, ~std::uint64_t{0});
        ASSERT_FALSE(done);
        EXPECT_EQ(chain_error_text(std::get<ChainError>(done.error())), k.message);
    }
    // The largest permitted chain is accepted, and a circuit without gates does no work, so even a
    // budget of 0 is enough.
    EXPECT_TRUE(mps_simulate(4096, {}, 8, 0.0, 0));
}

TEST(MpsSimulate, BudgetStopsAtTheGateThatPassesIt) {
    auto done = mps_simulate(2, std::vector<SvOp>{h_op(0), cx_op(0, 1)}, 8, 0.0, 0);
    ASSERT_FALSE(done);
    const MpsBudgetStop stop = std::get<MpsBudgetStop>(done.error());
    EXPECT_EQ(stop.gate, 1u);
    EXPECT_EQ(stop.gates, 2u);
    // These are the Hadamard's figures: its work is 4 and the bond is still 1, whereas the CNOT
    // would entangle the pair and need a bond of 2.
    EXPECT_EQ(stop.work, 4u);
    EXPECT_EQ(stop.bond, 1u);
    // A budget equal to the work passes.
    EXPECT_TRUE(mps_simulate(1, std::vector<SvOp>{h_op(0)}, 8, 0.0, 4));
}

TEST(MpsSimulate, DistantCnotIsRoutedBySwaps) {
    const Mps chain = run(4, {h_op(0), h_op(1), x_op(2), cx_op(0, 3)});
    // Two SWAPs bring the distant qubits together, the gate acts, and two SWAPs restore the order:
    // 2 + 1 + 2 = 5 splits. The one-qubit gates add none.
    EXPECT_EQ(mps_bond_summary(chain).splits, 5u);
    const std::vector<SvOp> ops{h_op(0), h_op(1), x_op(2), cx_op(0, 3)};
    const StateVector dense = mps_test::dense_state(4, ops);
    for (std::uint64_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(std::abs(mps_amplitude(chain, mps_test::bits_of(i, 4)).value() - mps_test::dense_amplitude(dense, i)),
                    0.0, 1e-14);
    }
}

TEST(MpsSimulate, ReversedPairIsTheReindexedMatrix) {
    std::uint64_t state = 3;
    const auto g = mps_test::random_unitary(4, state);
    std::vector<SvComplex> swapped(16);
    // Exchanging the two qubits exchanges the two bits of each row and column index, so 1 and 2
    // trade places while 0 and 3 stay. For example, g[6] (row 1, column 2) moves to swapped[9]
    // (row 2, column 1).
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) swapped[((r & 1) << 1 | r >> 1) * 4 + ((c & 1) << 1 | c >> 1)] = g[r * 4 + c];
    const Mps a = run(3, {h_op(0), h_op(2), {{2, 0}, g}});
    const Mps b = run(3, {h_op(0), h_op(2), {{0, 2}, swapped}});
    for (std::uint64_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(std::abs(mps_amplitude(a, mps_test::bits_of(i, 3)).value() -
                             mps_amplitude(b, mps_test::bits_of(i, 3)).value()),
                    0.0, 1e-14);
    }
}

TEST(MpsSimulate, OneQubitGatesKeepBondsAtOne) {
    const MpsBondSummary summary = mps_bond_summary(run(5, {h_op(0), x_op(3), h_op(4)}));
    EXPECT_EQ(summary.bonds, (std::vector<std::uint64_t>(4, 1)));
    EXPECT_EQ(summary.splits, 0u);
    EXPECT_EQ(summary.max_bond_used, 1u);
}

TEST(MpsSimulate, RandomCircuitsMatchTheStateVector) {
    // Exact at full bond; any pairs, so the routing SWAPs are exercised.
    for (const auto& [n, local] : {std::pair{12u, false}, std::pair{20u, true}}) {
        // Neither case needs more than the bond limit of 256. Twelve qubits need at most 2^6 = 64.
        // In the local circuit of 20 qubits, each bond is crossed by two gates in four layers, and
        // each gate multiplies the bond by at most 4, giving 16.
        const auto ops = mps_test::random_circuit(n, n == 20 ? 4 : 5, local, 11 + n);
        const Mps chain = run(n, ops, 256, 0.0);
        const StateVector dense = mps_test::dense_state(n, ops);
        EXPECT_EQ(chain.truncations, 0u);
        std::uint64_t pick = 17;
        for (int k = 0; k < 64; ++k) {
            const std::uint64_t i = splitmix64_next(pick) % (std::uint64_t{1} << n);
            EXPECT_NEAR(std::abs(mps_amplitude(chain, mps_test::bits_of(i, n)).value() -
                                 mps_test::dense_amplitude(dense, i)),
                        0.0, 1e-10);
        }
    }
}

TEST(MpsSimulate, FidelityEstimateBesideTheTrueFidelity) {
    const std::uint32_t n = 10;
    const auto ops = mps_test::random_circuit(n, 8, true, 5);
    // A cut through the middle of 10 qubits can need a bond of 2^5 = 32, so a limit of 4 forces
    // truncation in this deep circuit.
    const Mps chain = run(n, ops, 4, 0.0);
    EXPECT_GT(chain.truncations, 0u);
    const StateVector dense = mps_test::dense_state(n, ops);
    Cd overlap = 0;
    for (std::uint64_t i = 0; i < (1u << n); ++i) {
        overlap += std::conj(mps_test::dense_amplitude(dense, i)) * mps_amplitude(chain, mps_test::bits_of(i, n)).value();
    }
    // std::norm is the squared magnitude, so this is the fidelity itself and not its square root.
    const double fidelity = std::norm(overlap);
    EXPECT_LT(chain.fidelity_estimate, 1.0);
    EXPECT_NEAR(chain.fidelity_estimate, fidelity, 0.15);
}

}  // namespace
}  // namespace vop::mps
