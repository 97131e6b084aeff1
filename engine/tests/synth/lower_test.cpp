/*
 * Checks that lowering a gate yields steps from a small fixed set of kinds, and that their product
 * equals the gate up to a global phase. Random angles exercise the matrices, while a fixed angle
 * of 0.3 and multiples of π/4 pin step counts and exact lists. The matrix check multiplies the
 * steps out with circuit_unitary and measures the result against the gate's own dense matrix.
 * Malformed gates must throw instead of being lowered.
 */
#include "synth/lower.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "core/splitmix.hpp"
#include "forms/gate_matrices.hpp"
#include "synth/mat.hpp"

namespace vop::synth {
namespace {

using G = qasm::GateKind;
using qasm::Op;

constexpr double synth_lower_pi = 3.141592653589793;

// The kinds a lowered step may have. A kind added to the lowering's output must be added here as
// well, or EveryKindMatchesItsMatrix fails.
bool in_basis(G kind) {
    switch (kind) {
        case G::H: case G::X: case G::Y: case G::Z: case G::S: case G::Sdg: case G::T: case G::Tdg:
        case G::Cx: case G::Cz: case G::Swap: case G::Rz: return true;
        default: return false;
    }
}

// Places the gate on qubits 0 to arity − 1 in order, so that a unitary over exactly arity qubits
// has the same layout as the gate's own dense matrix and the two can be compared directly.
Op gate_on_own_qubits(G kind, std::vector<double> params) {
    std::vector<std::uint32_t> qubits;
    for (std::uint32_t q = 0; q < qasm::gate_arity(kind); ++q) qubits.push_back(q);
    return Op{kind, qubits, std::move(params)};
}

// Draws one angle per parameter and advances state. The top 53 bits times 2^-53 lie in [0, 1);
// less 0.5 and times 4π that gives [−2π, 2π). A draw of 0.75 becomes 0.25 · 4π = π.
std::vector<double> angles(std::uint64_t& state, G kind) {
    std::vector<double> out;
    for (std::uint32_t i = 0; i < qasm::gate_param_count(kind); ++i) {
        out.push_back((static_cast<double>(splitmix64_next(state) >> 11) * 0x1p-53 - 0.5) * 4 * synth_lower_pi);
    }
    return out;
}

// Every kind at random angles: the product of its steps is its own matrix up to a global phase.
TEST(LowerGate, EveryKindMatchesItsMatrix) {
    std::uint64_t state = 111;
    for (std::uint32_t code = 0; code < qasm::gate_kind_count; ++code) {
        const G kind = qasm::gate_kind_at(code);
        for (int round = 0; round < 20; ++round) {
            const Op op = gate_on_own_qubits(kind, angles(state, kind));
            const std::vector<Op> steps = lower_gate(op);
            for (const Op& s : steps) EXPECT_TRUE(in_basis(s.kind)) << qasm::gate_kind_name(kind);
            const std::uint32_t n = qasm::gate_arity(kind);
            auto lowered = circuit_unitary(n, steps);
            auto dense = qasm::gate_dense_matrix(op);
            ASSERT_TRUE(lowered && dense);
            const qasm::DenseUnitary own{dense->matrix, n};
            EXPECT_LE(distance_up_to_phase(*lowered, own), 1e-12) << qasm::gate_kind_name(kind);
        }
    }
}

// 0.3 is no multiple of π/4, so an Rz of that angle stays one step and is neither renamed nor
// dropped. At special angles the same gate can be shorter, as the next test shows for Rz and P at
// 0.
TEST(LowerGate, StepCountsOffTheQuarterTurns) {
    struct Case {
        G kind;
        std::size_t steps;
    };
    const Case cases[] = {{G::Sx, 3},   {G::Sxdg, 3},  {G::Rx, 3},    {G::Ry, 5},    {G::Rz, 1},   {G::P, 1},
                          {G::U, 7},    {G::Cy, 3},    {G::Ch, 11},   {G::Cp, 5},    {G::Crx, 6},  {G::Cry, 8},
                          {G::Crz, 4},  {G::Cu, 17},   {G::Iswap, 6}, {G::Rxx, 7},   {G::Ryy, 11}, {G::Rzz, 3},
                          {G::Ccx, 15}, {G::Ccz, 17},  {G::Cswap, 17}, {G::Id, 0},   {G::X, 1},    {G::Swap, 1}};
    for (const Case& c : cases) {
        const std::vector<double> params(qasm::gate_param_count(c.kind), 0.3);
        EXPECT_EQ(lower_gate(gate_on_own_qubits(c.kind, params)).size(), c.steps) << qasm::gate_kind_name(c.kind);
    }
}

std::vector<G> kinds(const std::vector<Op>& steps) {
    std::vector<G> out;
    for (const Op& s : steps) out.push_back(s.kind);
    return out;
}

// Multiples of π/4 become named gates: 3π/4 is π/2 + π/4, hence S then T, and 2π vanishes because
// Rz(2π) is −1 times the identity, a global phase. Braced lists carry extra parentheses because
// the macro would otherwise split its arguments at their commas.
TEST(LowerGate, ExactRotationsAndListedLowerings) {
    EXPECT_TRUE(lower_gate(Op{G::Id, {0}, {}}).empty());
    EXPECT_TRUE(lower_gate(Op{G::Rz, {0}, {0.0}}).empty());
    EXPECT_TRUE(lower_gate(Op{G::P, {0}, {0.0}}).empty());
    EXPECT_TRUE(lower_gate(Op{G::Rz, {0}, {2 * synth_lower_pi}}).empty());
    EXPECT_EQ(kinds(lower_gate(Op{G::Rz, {0}, {synth_lower_pi / 2}})), std::vector<G>{G::S});
    EXPECT_EQ(kinds(lower_gate(Op{G::P, {0}, {synth_lower_pi / 4}})), std::vector<G>{G::T});
    EXPECT_EQ(kinds(lower_gate(Op{G::Rz, {0}, {-synth_lower_pi / 4}})), std::vector<G>{G::Tdg});
    EXPECT_EQ(kinds(lower_gate(Op{G::Rz, {0}, {3 * synth_lower_pi / 4}})), (std::vector<G>{G::S, G::T}));
    EXPECT_EQ(kinds(lower_gate(Op{G::Rz, {0}, {synth_lower_pi}})), std::vector<G>{G::Z});
    // An angle 1e-13 off π/4 snaps to T, while 1e-9 off stays an Rz with its angle untouched, so
    // the snapping tolerance lies between these two.
    EXPECT_EQ(kinds(lower_gate(Op{G::Rz, {0}, {synth_lower_pi / 4 + 1e-13}})), std::vector<G>{G::T});
    const auto off = lower_gate(Op{G::Rz, {2}, {synth_lower_pi / 4 + 1e-9}});
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0], (Op{G::Rz, {2}, {synth_lower_pi / 4 + 1e-9}}));
    EXPECT_EQ(lower_gate(Op{G::Rx, {3}, {synth_lower_pi}}), (std::vector<Op>{Op{G::H, {3}, {}}, Op{G::Z, {3}, {}}, Op{G::H, {3}, {}}}));
    // Cp(π) splits into half angles of π/2. For input 11 the two S add π/2 + π/2 = π and the Sdg
    // between the Cx sees parity 0; for input 10 the Sdg sees parity 1 and cancels the first S.
    EXPECT_EQ(lower_gate(Op{G::Cp, {4, 6}, {synth_lower_pi}}),
              (std::vector<Op>{Op{G::S, {4}, {}}, Op{G::Cx, {4, 6}, {}}, Op{G::Sdg, {6}, {}}, Op{G::Cx, {4, 6}, {}},
                               Op{G::S, {6}, {}}}));
    const std::vector<Op> ccx = lower_gate(Op{G::Ccx, {0, 1, 2}, {}});
    const std::vector<Op> expect{
        Op{G::H, {2}, {}},   Op{G::Cx, {1, 2}, {}}, Op{G::Tdg, {2}, {}}, Op{G::Cx, {0, 2}, {}}, Op{G::T, {2}, {}},
        Op{G::Cx, {1, 2}, {}}, Op{G::Tdg, {2}, {}}, Op{G::Cx, {0, 2}, {}}, Op{G::T, {1}, {}},   Op{G::T, {2}, {}},
        Op{G::H, {2}, {}},   Op{G::Cx, {0, 1}, {}}, Op{G::T, {0}, {}},   Op{G::Tdg, {1}, {}},  Op{G::Cx, {0, 1}, {}}};
    EXPECT_EQ(ccx, expect);
    std::size_t t_like = 0;
    for (const Op& s : ccx) t_like += (s.kind == G::T || s.kind == G::Tdg) ? 1 : 0;
    EXPECT_EQ(t_like, 7u);
    const std::vector<Op> cswap = lower_gate(Op{G::Cswap, {5, 6, 7}, {}});
    EXPECT_EQ(cswap.front(), (Op{G::Cx, {7, 6}, {}}));
    EXPECT_EQ(cswap.back(), (Op{G::Cx, {7, 6}, {}}));
    for (const Op& same : {Op{G::X, {3}, {}}, Op{G::Cz, {2, 0}, {}}, Op{G::Swap, {1, 4}, {}}}) {
        EXPECT_EQ(lower_gate(same), std::vector<Op>{same});
    }
    // A rotation that is not a number stays one rz step.
    const auto nan = lower_gate(Op{G::Rx, {0}, {std::nan("")}});
    // NaN compares unequal to itself, so the middle step is checked by kind and not against an
    // expected Op.
    ASSERT_EQ(nan.size(), 3u);
    EXPECT_EQ(nan[1].kind, G::Rz);
}

// Qubit and angle counts must match the kind exactly. X on two qubits is refused too, and is not
// read as a controlled X.
TEST(LowerGate, MalformedStepsAreBrokenPreconditions) {
    EXPECT_THROW(lower_gate(Op{G::Cx, {0}, {}}), std::logic_error);
    EXPECT_THROW(lower_gate(Op{G::U, {0}, {0.1, 0.2}}), std::logic_error);
    EXPECT_THROW(lower_gate(Op{G::Rz, {0}, {}}), std::logic_error);
    EXPECT_THROW(lower_gate(Op{G::X, {0, 1}, {}}), std::logic_error);
}

}  // namespace
}  // namespace vop::synth
