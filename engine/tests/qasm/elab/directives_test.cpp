// The `OPENQASM` line, `include`, `pragma`, calibrations, `delay` and `box`.
#include <gtest/gtest.h>

#include "qasm/elab.hpp"
#include "qasm/elab/gate_test_support.hpp"

namespace {

using namespace vop::qasm;
using gate_test::read;

// Each row pairs a program with the exact text of its warnings, and an empty string means that it
// reads without one. Version 20 passes as quietly as 2.0 and 3 do, while 4 warns and is still
// read.
TEST(QasmElabDirectives, Warnings) {
    struct Case {
        const char* program;
        const char* warnings;
    };
    const Case cases[] = {
        {"OPENQASM 2.0; qubit q;", ""},
        {"OPENQASM 3; qubit q;", ""},
        {"OPENQASM 20; qubit q;", ""},
        {"OPENQASM 4; qubit q;", "[Q010] `OPENQASM 4`: read as OpenQASM 3"},
        {"include \"stdgates.inc\"; include \"qelib1.inc\"; qubit q;", ""},
        {"include \"mylib.inc\"; qubit q;",
         "[Q011] `mylib.inc` is not one of the standard libraries; its definitions are not read"},
        {"qubit q;\npragma vop.note keep this\n", "[Q013] `pragma vop.note keep this` is kept, not applied"},
        {"qubit q; cal { x; }", "[Q451] a `cal` block is kept for export, not executed"},
        {"defcalgrammar \"openpulse\"; qubit q;", "[Q452] the `defcalgrammar` is kept for export, not executed"},
        {"defcal x $0 { } x $0;", "[Q450] a `defcal` is kept for export, not executed"},
    };
    for (const Case& c : cases) EXPECT_EQ(gate_test::warnings(c.program), c.warnings) << c.program;
}

// A library outside the standard ones costs only a warning, so reading goes on past the include.
// The refusal comes later, at the first use of a gate that the library would have defined.
TEST(QasmElabDirectives, IncludesAreNeverRead) {
    EXPECT_EQ(gate_test::outcome("include \"mylib.inc\"; qubit q; mygate q;"), "[Q103] unknown gate mygate");
}

// Calibrations are stored as their source text, in program order. The `defcal` for `rz` does not
// replace the gate: `rz(0.5) $0` still becomes an ordinary Rz operation on qubit 0.
TEST(QasmElabDirectives, CalibrationsAreKeptAndNameTheirGate) {
    auto program = read("defcal rz(angle[20] t) $0 { }\ncal { }\nrz(0.5) $0;");
    ASSERT_TRUE(program) << program.diagnostic().message;
    ASSERT_EQ(program->calibrations.size(), 2u);
    EXPECT_EQ(program->calibrations[0], "defcal rz(angle[20] t) $0 { }");
    EXPECT_EQ(program->calibrations[1], "cal { }");
    EXPECT_EQ(gate_test::ops_text(*program), "Rz[0](0.5)");
    // A gate with a calibration and no definition has no matrix.
    EXPECT_EQ(gate_test::outcome("defcal flip $0 { } flip $0;"),
              "[Q126] flip has a calibration but no `gate` definition: its matrix is not known, so it cannot run");
}

TEST(QasmElabDirectives, Delays) {
    gate_test::expect_outcomes({
        {"qubit q; delay[-5ns] q;", "[Q406] a negative duration"},
        {"qubit q; delay[5] q;", "[Q406] a duration has a unit (`100ns`, `2us`, `20dt`), and this is an integer"},
        {"qubit q; delay[durationof({x q;})] q;", "[Q405] `durationof` needs the duration of each gate, which the program does not give the reader"},
    });
    // `x q[0]` is the one operation before both delays, so the last field of each timing entry is
    // 1. The second delay names the whole register and therefore lists qubits 0 and 1 in a single
    // entry.
    auto program = read("qubit[2] q; x q[0]; delay[100ns] q[1]; stretch s; delay[s + 10ns] q;");
    ASSERT_TRUE(program) << program.diagnostic().message;
    // Delays go into `timing` alone, so a program with gates and delays stays static and has no
    // step list.
    EXPECT_FALSE(program->steps);
    ASSERT_EQ(program->timing.size(), 2u);
    EXPECT_EQ(program->timing[0],
              (TimingEntry{TimingKind::Delay, {1}, TimingDuration{TimingDuration::Unit::Nanoseconds, 100, {}}, 1}));
    // A duration that holds a stretch has no number yet: its amount stays 0 and the expression is
    // carried as it was written.
    EXPECT_EQ(program->timing[1],
              (TimingEntry{TimingKind::Delay, {0, 1}, TimingDuration{TimingDuration::Unit::Symbolic, 0, "s + 10ns"}, 1}));
    EXPECT_EQ(gate_test::warnings("qubit[2] q; stretch s; delay[s + 10ns] q;"),
              "[Q403] `s + 10ns` holds a stretch: carried as written, for a scheduler to solve");
}

// The last field of an entry is the number of operations emitted before it. The first box starts
// at 0 and ends at 1 because `h q` lies between, and the empty box still adds its own two entries,
// which makes four.
TEST(QasmElabDirectives, BoxesMarkTheirGates) {
    auto program = read("qubit q; box[200ns] { h q; } box { }");
    ASSERT_TRUE(program) << program.diagnostic().message;
    ASSERT_EQ(program->timing.size(), 4u);
    const TimingDuration ns200{TimingDuration::Unit::Nanoseconds, 200, {}};
    EXPECT_EQ(program->timing[0], (TimingEntry{TimingKind::BoxStart, {}, ns200, 0}));
    // The length of a box is held by its start entry alone. An end entry has none, and neither has
    // the start of a box written without a duration.
    EXPECT_EQ(program->timing[1], (TimingEntry{TimingKind::BoxEnd, {}, std::nullopt, 1}));
    EXPECT_EQ(program->timing[2], (TimingEntry{TimingKind::BoxStart, {}, std::nullopt, 1}));
    EXPECT_EQ(gate_test::ops_text(*program), "H[0]");
    // A box's names stay inside it.
    EXPECT_EQ(gate_test::outcome("qubit q; box { int k = 1; } rx(k) q;"), "[Q102] unknown name k");
}

}  // namespace
