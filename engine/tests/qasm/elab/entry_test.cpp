// The elaborator's entry: the work before and after the statement walk.
#include <gtest/gtest.h>

#include <string>

#include "qasm/elab.hpp"
#include "qasm/elab/gate_test_support.hpp"

namespace {

using namespace vop::qasm;
using gate_test::outcome;
using gate_test::pairs_text;
using gate_test::read;

// In `"010"` the rightmost character is bit 0, so the 1 sits in bit 1, the one the refusal names.
// A bit set to 1 is accepted once a later measurement writes it.
TEST(QasmElabEntry, RefusalsBeforeAndAfterTheWalk) {
    gate_test::expect_outcomes({
        {"OPENQASM 3; include \"stdgates.inc\"; bit[2] c;", "[Q100] the program declares no qubits"},
        {"", "[Q100] the program declares no qubits"},
        {"qubit q; x $70000;", "[Q111] $70000: this service reads programs of at most 65536 qubits"},
        {"bit[1] c; c = 1; qubit q;",
         "[Q319] bit 0 of the program holds 1 from a declaration or an assignment and no measurement writes it: "
         "the results carry what measurement writes; measure into it, or give it 0"},
        {"bit[3] c = \"010\"; qubit q;",
         "[Q319] bit 1 of the program holds 1 from a declaration or an assignment and no measurement writes it: "
         "the results carry what measurement writes; measure into it, or give it 0"},
        // Measured afterwards, the bit is what the measurement writes.
        {"bit[1] c; c = 1; qubit q; measure q -> c;", ""},
    });
}

TEST(QasmElabEntry, PhysicalQubitRefusalComesBeforeAnyStatement) {
    auto program = read("qubit q; foo q;\nx $70000;");
    ASSERT_FALSE(program);
    EXPECT_EQ(program.diagnostic().code, "Q111");
    ASSERT_TRUE(program.diagnostic().position);
    EXPECT_EQ(program.diagnostic().position->line, 2u);
    EXPECT_EQ(program.diagnostic().position->column, 3u);
    EXPECT_EQ(program.diagnostic().position->length, 6u);
}

// The highest physical number sets the size: `$3` gives four qubits, 0 to 3, although only one is
// used. As no measurement is written, all four appear in the final map.
TEST(QasmElabEntry, PhysicalQubitsSetTheQubitCount) {
    auto program = read("x $3;");
    ASSERT_TRUE(program) << program.diagnostic().message;
    EXPECT_EQ(program->num_qubits, 4u);
    EXPECT_EQ(pairs_text(*program), "0>0 1>1 2>2 3>3");
    EXPECT_EQ(gate_test::ops_text(*program), "X[3]");
}

TEST(QasmElabEntry, ImplicitFinalMeasurementCoversEveryQubit) {
    auto program = read("qubit[2] q; bit[5] c; h q; cx q[0], q[1];");
    ASSERT_TRUE(program) << program.diagnostic().message;
    EXPECT_EQ(program->num_qubits, 2u);
    EXPECT_EQ(program->num_bits, 2u);
    EXPECT_EQ(gate_test::ops_text(*program), "H[0] H[1] Cx[0,1]");
    EXPECT_EQ(pairs_text(*program), "0>0 1>1");
    EXPECT_FALSE(program->steps);
    EXPECT_EQ(program->op_lines, (std::vector<std::uint64_t>{1, 1, 1}));
}

// Only `a` is at fault here, since `b` is declared. The name comes from the caller and not from
// the program text, so the refusal has no position.
TEST(QasmElabEntry, InputsGivenMustBeDeclared) {
    auto refused = qasm_front_end("input int b; qubit q;", {{"a", 1}, {"b", 2}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.diagnostic().code, "Q114");
    EXPECT_EQ(refused.diagnostic().message, "the program declares no `input a`");
    EXPECT_FALSE(refused.diagnostic().position);

    auto read_ok = qasm_front_end("input int b; qubit[2] q; rx(b) q[1];", {{"b", 2}});
    ASSERT_TRUE(read_ok) << read_ok.diagnostic().message;
    EXPECT_EQ(gate_test::ops_text(*read_ok), "Rx[1](2)");
}

// Outputs keep their order of declaration, and their type text keeps a width only where one was
// written.
TEST(QasmElabEntry, OutputsAfterTheWalk) {
    auto program = read(
        "qubit[2] q; bit[2] c; output float r = 1.5; output float[32] s = 0.5; output bit[2] m;\n"
        "output uint[64] big = 18446744073709551615; measure q -> m;");
    ASSERT_TRUE(program) << program.diagnostic().message;
    ASSERT_EQ(program->outputs.size(), 4u);
    EXPECT_EQ(program->outputs[0].name, "r");
    EXPECT_EQ(program->outputs[0].type_text, "float");
    EXPECT_EQ(std::get<nlohmann::ordered_json>(program->outputs[0].value), nlohmann::ordered_json(1.5));
    EXPECT_EQ(program->outputs[1].type_text, "float[32]");
    EXPECT_EQ(program->outputs[2].name, "m");
    EXPECT_EQ(program->outputs[2].type_text, "bit[2]");
    // A bit output holds the numbers of its bits, not their values. `c` takes bits 0 and 1, so `m`
    // gets 2 and 3.
    EXPECT_EQ(std::get<std::vector<std::uint32_t>>(program->outputs[2].value), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(program->outputs[3].type_text, "uint[64]");
    // The largest 64-bit unsigned value is given as a JSON string, because a reader that holds
    // numbers as doubles would round it.
    EXPECT_EQ(std::get<nlohmann::ordered_json>(program->outputs[3].value),
              nlohmann::ordered_json("18446744073709551615"));
    // The measurements into m are the final map; c is never written.
    EXPECT_EQ(pairs_text(*program), "0>2 1>3");
    EXPECT_EQ(program->num_bits, 4u);
}

// Nothing after `end` is checked, so the unknown gate `foo` brings no refusal. An `end` inside a
// nested block stops the whole program, not just that block.
TEST(QasmElabEntry, EndAtTheTopLevelStopsReading) {
    gate_test::expect_outcomes({
        {"qubit q; x q; end; foo q;", "X[0]"},
        {"qubit q; x q; { end; } y q;", "X[0]"},
    });
}

// `c` holds bits 0 and 1, so the local `b` becomes bit 2. It appears in the steps but is left out
// of both the final map and `num_bits`, which stays 2.
TEST(QasmElabEntry, LocalBitsAreNumberedAfterTheProgramBits) {
    auto program = read("qubit[2] q; bit[2] c; { bit b; measure q[0] -> b; } measure q[1] -> c[0];");
    ASSERT_TRUE(program) << program.diagnostic().message;
    ASSERT_TRUE(program->steps);  // a measurement into a local bit makes the run dynamic
    const std::vector<Step>& steps = *program->steps;
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(std::get<Step::Measure>(steps[0].payload).bit, 2u);
    EXPECT_EQ(std::get<Step::Measure>(steps[1].payload).bit, 0u);
    EXPECT_EQ(pairs_text(*program), "1>0");
    EXPECT_EQ(program->num_bits, 2u);
}

}  // namespace
