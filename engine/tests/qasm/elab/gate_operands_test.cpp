/*
 * Checks how operands turn into lists of qubits or bits, and how those lists are combined for one
 * call. Programs cover the refusals and the barrier; the broadcast rule is also called directly,
 * because its results for no operands and for empty ones are plain numbers there.
 */
#include "qasm/elab/gate_operands.hpp"

#include <gtest/gtest.h>

#include "qasm/elab/gate_test_support.hpp"

namespace vop::qasm {
namespace {

using gate_test::expect_outcomes;
using gate_test::read;

// An unknown name and a name of the wrong kind get different codes, and the message says whether
// qubits or bits were wanted. A repeat inside one set, as in `q[{0, 2, 0}]`, is refused on the
// reference itself.
TEST(GateOperands, RefusedOperands) {
    expect_outcomes({
        {"qubit q; x r;", "[Q102] no qubit register named r; declare it first, e.g. `qubit[2] r;`"},
        {"qubit q; x r[0];", "[Q102] no qubit register named r; declare it first, e.g. `qubit[2] r;`"},
        {"qubit q; bit c; x c;", "[Q110] `c` is a bit register, not qubits"},
        {"qubit q; int i = 1; x i;", "[Q110] expected qubits"},
        {"qubit[3] q; x q[{0, 2, 0}];", "[Q109] qubit 0 named twice in one reference"},
        {"qubit q; measure q -> c;", "[Q102] no bit register named c; declare it first, e.g. `bit[2] c;`"},
        {"qubit q; int x; measure q -> x;",
         "[Q128] `x` is int, not bits: a measurement writes bits, and the reader holds no other value that a "
         "measurement sets at run time"},
        {"qubit q; qubit r; measure q -> r;", "[Q110] `r` is qubits, not bits"},
    });
}

// `q[1:0]` is an empty range. Alone it means no applications, but a single qubit beside it is not
// stretched down to length 0.
TEST(GateOperands, EmptyAndLengthOneOperands) {
    expect_outcomes({
        // Lengths 0 and 1 do not broadcast together.
        {"qubit[2] q; cx q[0], q[1:0];", "[Q108] registers of different lengths in one gate call"},
        {"qubit[2] q; h q[1:0];", ""},
    });
}

// Unlike a gate, a barrier accepts a repeated qubit and lists it once. Without operands it also
// covers qubits that no gate has touched.
TEST(GateOperands, BarrierCoversOperandsOnceOrEveryQubit) {
    auto named = read("qubit[2] q; qubit r; barrier q, q[0], r;");
    ASSERT_TRUE(named.ok()) << named.diagnostic().message;
    ASSERT_EQ(named->timing.size(), 1u);
    EXPECT_EQ(named->timing[0].qubits, (std::vector<std::uint32_t>{0, 1, 2}));
    auto all = read("qubit[3] q; h q[0]; barrier;");
    ASSERT_TRUE(all.ok()) << all.diagnostic().message;
    ASSERT_EQ(all->timing.size(), 1u);
    EXPECT_EQ(all->timing[0].kind, TimingKind::Barrier);
    EXPECT_EQ(all->timing[0].qubits, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(all->timing[0].place, 1u);
}

// The length is the number of applications: 1 with no operands, so such a gate still runs once,
// and 0 when the operands are empty.
TEST(GateOperands, BroadcastRule) {
    ElabContext context;
    context.scopes.emplace_back();
    const Span span{1, 1, 0, 0};
    const std::vector<std::vector<std::uint32_t>> none;
    EXPECT_EQ(*qasm_broadcast_length(context, none, span), 1u);
    const std::vector<std::vector<std::uint32_t>> mixed = {{4}, {1, 2, 3}};
    EXPECT_EQ(*qasm_broadcast_length(context, mixed, span), 3u);
    // Application 2 counts from 0: {4} has one entry and repeats it, {1, 2, 3} gives its third,
    // hence {4, 3}.
    EXPECT_EQ(broadcast_qubits(mixed, 2), (std::vector<std::uint32_t>{4, 3}));
    const std::vector<std::vector<std::uint32_t>> empty = {{}, {}};
    EXPECT_EQ(*qasm_broadcast_length(context, empty, span), 0u);
    const std::vector<std::vector<std::uint32_t>> uneven = {{1, 2}, {3, 4, 5}};
    auto refused = qasm_broadcast_length(context, uneven, span);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.diagnostic().code, "Q108");
}

}  // namespace
}  // namespace vop::qasm
