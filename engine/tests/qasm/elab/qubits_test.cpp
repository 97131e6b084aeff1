// Qubit declarations, aliases and barriers.
#include <gtest/gtest.h>

#include "qasm/elab.hpp"
#include "qasm/elab/gate_test_support.hpp"

namespace {

using namespace vop::qasm;
using gate_test::read;

// Qubits are numbered in order of declaration across registers: q takes 0, so r[0] to r[2] are 1
// to 3, and a gate on a whole register becomes one gate per qubit. Bits and qubits share one set
// of names. The limit of 65536 counts all registers together, which is why a single extra qubit is
// refused.
TEST(QasmElabQubits, Declarations) {
    gate_test::expect_outcomes({
        {"qubit q; qubit[3] r; x r;", "X[1] X[2] X[3]"},
        {"qreg a[2]; qreg b; x b; x a;", "X[2] X[0] X[1]"},
        {"qubit q; { qubit r; }", "[Q105] declare `qubit` at the top level, outside `if` blocks, loops and subroutines"},
        {"x $0; qubit q;", "[Q124] a program that names physical qubits (`$0`) declares none of its own"},
        {"qubit q; qubit q;", "[Q101] q is declared twice"},
        {"bit q; qubit q;", "[Q101] q is declared twice"},
        {"qubit[65536] a; qubit b;", "[Q111] 65537 qubits; this service reads programs of at most 65536"},
        {"qubit[1.5] a;", "[Q110] 1.5 is not a register size or index"},
    });
    // Exactly 65536 in total is still accepted.
    auto largest = read("qubit[65535] a; qubit b;");
    ASSERT_TRUE(largest) << largest.diagnostic().message;
    EXPECT_EQ(largest->num_qubits, 65536u);
}

TEST(QasmElabQubits, TheSecondDeclarationIsRefusedAtItsName) {
    auto program = read("qubit q;\nqubit  q;");
    ASSERT_FALSE(program);
    ASSERT_TRUE(program.diagnostic().position);
    EXPECT_EQ(program.diagnostic().position->line, 2u);
    // The two spaces put the name at column 8, so a position at the keyword or one space after it
    // would fail.
    EXPECT_EQ(program.diagnostic().position->column, 8u);
}

TEST(QasmElabQubits, Aliases) {
    // Ranges include both ends, and an index set keeps its written order, so {3, 1} acts on qubit
    // 3 first. Inside a block, an alias may hide a classical variable such as r, but not a name
    // that already stands for qubits or bits.
    gate_test::expect_outcomes({
        {"qubit[3] q; let a = q[0:1]; h a;", "H[0] H[1]"},
        {"qubit[2] q; qubit[2] r; let b = q ++ r; x b;", "X[0] X[1] X[2] X[3]"},
        {"qubit[4] q; let b = q[{3, 1}]; x b;", "X[3] X[1]"},
        {"qubit q; let x = 3;", "[Q110] `let` names qubits or bits"},
        {"qubit q; let pi = q;", "[Q106] `pi` is a word of the language; give the alias another name"},
        {"qubit q; qubit r; let q = r;", "[Q101] q is declared twice"},
        {"qubit q; qubit r; { let q = r; }",
         "[Q101] `q` already names qubits or bits outside this block: a `let` here makes a new name for this block "
         "alone, so give it another"},
        {"qubit q; int r = 1; { let r = q; x r; }", "X[0]"},
        {"qubit q; let a = nothing;", "[Q102] unknown name nothing"},
    });
    // A bit alias shares the register's bits: measuring through it writes them.
    auto program = read("qubit[2] q; bit[3] c; let d = c[1:2]; measure q -> d;");
    ASSERT_TRUE(program) << program.diagnostic().message;
    ASSERT_EQ(program->measurements.size(), 2u);
    // Each pair is a qubit and the bit it writes. The alias starts at c[1], so qubit 0 goes to bit
    // 1 and c[0] is untouched.
    EXPECT_EQ(program->measurements[0], (MeasurementPair{0, 1}));
    EXPECT_EQ(program->measurements[1], (MeasurementPair{1, 2}));
}

TEST(QasmElabQubits, BarriersAreTimingOnly) {
    auto program = read("qubit[3] q; x q[2]; barrier q[0], q, q[1]; h q[0]; barrier;");
    ASSERT_TRUE(program) << program.diagnostic().message;
    EXPECT_FALSE(program->steps);
    ASSERT_EQ(program->timing.size(), 2u);
    // Repeated operands collapse to one entry per qubit. The last number is how many gates precede
    // the barrier: one here, two for the bare barrier, which covers every declared qubit.
    EXPECT_EQ(program->timing[0], (TimingEntry{TimingKind::Barrier, {0, 1, 2}, std::nullopt, 1}));
    EXPECT_EQ(program->timing[1], (TimingEntry{TimingKind::Barrier, {0, 1, 2}, std::nullopt, 2}));
}

}  // namespace
