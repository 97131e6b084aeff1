#include "targets/native/exact_state.hpp"

#include <gtest/gtest.h>

#include <random>
#include <variant>

#include "native_support.hpp"

namespace vop::targets {
namespace {

using test::circuit;
using test::op;
using ExactStateG = CompactGate;

ExactState plain(const CompactCircuit& c) {
    auto state = exact_statevector(c);
    EXPECT_TRUE(std::holds_alternative<ExactState>(state));
    return std::get<ExactState>(state);
}

SparseExactState sparse(const CompactCircuit& c, std::size_t threads, std::uint8_t local_bits = 14) {
    auto state = sparse_exact_state(c, threads, local_bits);
    EXPECT_TRUE(std::holds_alternative<SparseExactState>(state));
    return std::get<SparseExactState>(state);
}

// The check's own sum, written out over the whole states.
std::int64_t plain_fidelity(const ExactState& a, const ExactState& b) {
    using I = __int128;
    const auto rounded = [](I x, I y) { return (x * y + (I{1} << 29)) >> 30; };
    I re = 0, im = 0;
    for (std::size_t k = 0; k < a.amplitudes.size(); ++k) {
        re += rounded(a.amplitudes[k].re, b.amplitudes[k].re) + rounded(a.amplitudes[k].im, b.amplitudes[k].im);
        im += rounded(a.amplitudes[k].im, b.amplitudes[k].re) - rounded(a.amplitudes[k].re, b.amplitudes[k].im);
    }
    return static_cast<std::int64_t>((re * re + im * im) >> 30);
}

// Gates of every kind with up to three controls; `spread` of them touch a fresh qubit, so that
// many qubits stay held for a while and diagonal gates and controls meet held qubits.
CompactCircuit random_circuit(std::mt19937_64& rng, std::uint8_t n, std::size_t gates, bool revised) {
    CompactCircuit c;
    c.n_qubits = n;
    c.revised = revised;
    std::uniform_int_distribution<int> gate(0, 9), qubit(0, n - 1), controls(0, 3), phase(1, 32);
    for (std::size_t i = 0; i < gates; ++i) {
        CompactOp o;
        o.gate = static_cast<ExactStateG>(gate(rng));
        o.target = static_cast<std::uint8_t>(qubit(rng));
        const int count = controls(rng) == 3 ? controls(rng) : 0;
        for (int k = 0; k < count; ++k) {
            const auto q = static_cast<std::uint8_t>(qubit(rng));
            if (q != o.target && std::find(o.controls.begin(), o.controls.end(), q) == o.controls.end()) {
                o.controls.push_back(q);
            }
        }
        if (o.gate == ExactStateG::P) o.param = static_cast<std::uint16_t>(phase(rng));
        c.ops.push_back(std::move(o));
    }
    return c;
}

TEST(SparseExactState, EqualsTheWholeStateBitForBit) {
    std::mt19937_64 rng(38);
    struct Case {
        std::uint8_t qubits;
        std::size_t gates;
        std::size_t threads;
        std::uint8_t local_bits;
    };
    // One block; small blocks, so that gates meet top bits as targets (an exchange), as
    // controls and as diagonal targets; from 18 stored qubits on, blocks over threads.
    for (const Case& k : {Case{1, 20, 1, 14}, Case{3, 40, 1, 14}, Case{6, 80, 1, 14}, Case{6, 120, 2, 1},
                          Case{9, 160, 4, 3}, Case{12, 200, 1, 5}, Case{19, 90, 4, 14}, Case{20, 70, 3, 9}}) {
        for (bool revised : {false, true}) {
            const CompactCircuit c = random_circuit(rng, k.qubits, k.gates, revised);
            const ExactState want = plain(c);
            for (std::size_t threads : {std::size_t{1}, k.threads}) {
                const SparseExactState got = sparse(c, threads, k.local_bits);
                EXPECT_EQ(full_exact_state(got).amplitudes, want.amplitudes)
                    << int(k.qubits) << " qubits, revised " << revised << ", " << threads << " threads, blocks of 2^"
                    << int(k.local_bits);
            }
        }
    }
}

TEST(SparseExactState, HeldQubitsTakeNoBits) {
    // x; then a phase on the qubit held at 1, with and without a stored control; a control held
    // at 0 leaves the gate out.
    const CompactCircuit c = circuit(5, {op(ExactStateG::X, 0), op(ExactStateG::H, 1), op(ExactStateG::T, 0), op(ExactStateG::S, 0, {1}),
                                         op(ExactStateG::H, 3, {2}), op(ExactStateG::X, 4, {0}), op(ExactStateG::Z, 2, {4})});
    const SparseExactState got = sparse(c, 1);
    EXPECT_EQ(got.qubit_at, (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(got.fixed_ones, 0b10001u);
    EXPECT_EQ(full_exact_state(got).amplitudes, plain(c).amplitudes);

    // A phase on a qubit held at 1 with nothing stored: the state takes the bit.
    const CompactCircuit lone = circuit(2, {op(ExactStateG::X, 1), op(ExactStateG::P, 1, {}, 3)});
    EXPECT_EQ(full_exact_state(sparse(lone, 1)).amplitudes, plain(lone).amplitudes);
}

TEST(SparseExactState, AChainLeavesBlocksOfZerosAlone) {
    // GHZ on 12 qubits in blocks of 4 amplitudes: each cx takes a new top bit and exchanges it
    // low; then phases, on held-free and top bits alike, and a few h, with most blocks zeros.
    std::vector<CompactOp> ops{op(ExactStateG::H, 0)};
    for (std::uint8_t q = 0; q + 1 < 12; ++q) ops.push_back(op(ExactStateG::X, q + 1, {q}));
    for (std::uint8_t q = 0; q < 12; ++q) ops.push_back(op(q % 2 ? ExactStateG::T : ExactStateG::P, q, {}, q % 2 ? 0 : 5));
    ops.push_back(op(ExactStateG::H, 11));
    ops.push_back(op(ExactStateG::S, 3, {11, 7}));
    ops.push_back(op(ExactStateG::H, 5, {0}));
    const CompactCircuit c = circuit(12, ops);
    for (std::size_t threads : {std::size_t{1}, std::size_t{3}}) {
        EXPECT_EQ(full_exact_state(sparse(c, threads, 2)).amplitudes, plain(c).amplitudes) << threads << " threads";
    }
}

TEST(SparseExactState, AnswersTheFaultsOfTheWholeState) {
    CompactCircuit bad = circuit(2, {op(ExactStateG::H, 0), op(ExactStateG::X, 1, {1})});
    auto refused = sparse_exact_state(bad, 2);
    ASSERT_TRUE(std::holds_alternative<CompactCircuitError>(refused));
    EXPECT_EQ(std::get<CompactCircuitError>(refused).display(), "control 1 equals target");

    CompactCircuit wide = circuit(27, {op(ExactStateG::H, 0)});
    auto too_wide = sparse_exact_state(wide, 2);
    ASSERT_TRUE(std::holds_alternative<CompactCircuitError>(too_wide));
    EXPECT_EQ(std::get<CompactCircuitError>(too_wide).display(), "too many qubits: 27");
}

TEST(ExactFidelity, EqualsTheSumOverTheWholeStates) {
    std::mt19937_64 rng(7);
    for (std::uint8_t n : {std::uint8_t{2}, std::uint8_t{7}, std::uint8_t{18}}) {
        const CompactCircuit a = random_circuit(rng, n, 8u * n, true);
        const CompactCircuit b = a;
        // The same circuit, one with a changed phase, and one on other qubits entirely.
        CompactCircuit changed = a;
        changed.ops.push_back(op(ExactStateG::H, 0));
        changed.ops.push_back(op(ExactStateG::T, 0));
        const CompactCircuit other = random_circuit(rng, n, 3, true);
        for (const CompactCircuit* c : std::vector<const CompactCircuit*>{&b, &changed, &other}) {
            for (std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
                EXPECT_EQ(exact_fidelity(sparse(a, threads), sparse(*c, threads), threads),
                          plain_fidelity(plain(a), plain(*c)))
                    << int(n) << " qubits";
            }
        }
    }
}

// The normalised fidelity against one computed plainly in doubles over the whole states.
TEST(NormalisedFidelity, EqualsThePlainRatio) {
    const auto plain_ratio = [](const ExactState& a, const ExactState& b) {
        long double re = 0, im = 0, na = 0, nb = 0;
        for (std::size_t k = 0; k < a.amplitudes.size(); ++k) {
            const long double ar = a.amplitudes[k].re, ai = a.amplitudes[k].im;
            const long double br = b.amplitudes[k].re, bi = b.amplitudes[k].im;
            re += ar * br + ai * bi;
            im += ai * br - ar * bi;
            na += ar * ar + ai * ai;
            nb += br * br + bi * bi;
        }
        return (re * re + im * im) / (na * nb);
    };
    std::mt19937_64 rng(11);
    for (std::uint8_t n : {std::uint8_t{1}, std::uint8_t{6}, std::uint8_t{17}}) {
        const CompactCircuit a = random_circuit(rng, n, 6u * n, true);
        CompactCircuit changed = a;
        changed.ops.push_back(op(ExactStateG::H, 0));
        changed.ops.push_back(op(ExactStateG::T, 0));
        for (const CompactCircuit* c : std::vector<const CompactCircuit*>{&a, &changed}) {
            const long double got = normalised_fidelity(sparse(a, 2), sparse(*c, 2));
            EXPECT_NEAR(static_cast<double>(got), static_cast<double>(plain_ratio(plain(a), plain(*c))), 1e-12) << int(n);
        }
        EXPECT_NEAR(static_cast<double>(normalised_fidelity(sparse(a, 1), sparse(a, 1))), 1.0, 1e-15) << int(n);
    }
    // A wall of h on 17 qubits: the plain sums say 1, where rounding each term said more.
    std::vector<CompactOp> wall;
    for (std::uint8_t q = 0; q < 17; ++q) wall.push_back(op(ExactStateG::H, q));
    const CompactCircuit h17 = circuit(17, wall);
    EXPECT_NEAR(static_cast<double>(normalised_fidelity(sparse(h17, 2), sparse(h17, 2))), 1.0, 1e-15);
}

}  // namespace
}  // namespace vop::targets
