// The front-end driver end to end, and the corpus of example programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "qasm/elab.hpp"
#include "qasm/elab/gate_test_support.hpp"
#include "qasm/unroll.hpp"
#include "test_support.hpp"

namespace {

using namespace vop::qasm;

TEST(QasmElabDriver, TheFirstFailingStageAnswers) {
    // Lexing ends before parsing starts: the missing `;` is never reported.
    auto lexed = gate_test::read("qubit q\nx q; \x01");
    ASSERT_FALSE(lexed);
    EXPECT_EQ(lexed.diagnostic().code, "Q001");
    EXPECT_EQ(gate_test::outcome("qubit q;\nx q\ny q;"), "[Q004] expected `;`");
    auto text = qasm_read_with_inputs("qubit q;\nx q\ny q;", {});
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "line 3: expected `;` [Q004]");
    auto no_position = qasm_read_with_inputs("bit c;", {});
    ASSERT_FALSE(no_position);
    EXPECT_EQ(no_position.error(), "the program declares no qubits [Q100]");
}

TEST(QasmElabDriver, ReadWithInputsDropsTheWarnings) {
    auto program = qasm_read_with_inputs("OPENQASM 4; input int n; qubit q; rx(n) q;", {{"n", 3}});
    ASSERT_TRUE(program) << program.error();
    EXPECT_TRUE(program->warnings.empty());
    EXPECT_EQ(gate_test::ops_text(*program), "Rx[0](3)");
}

TEST(QasmElabDriver, VersionlessPowerIsReadAsOpenQasm2ReadsIt) {
    auto program = gate_test::read("qubit q; rx(2.0 ^ 3) q;");
    ASSERT_TRUE(program) << program.diagnostic().message;
    EXPECT_EQ(gate_test::ops_text(*program), "Rx[0](8)");
    ASSERT_EQ(program->warnings.size(), 1u);
    EXPECT_EQ(program->warnings[0].code, "Q120");
    EXPECT_EQ(program->warnings[0].message, "`^` read as a power, as OpenQASM 2 reads it; OpenQASM 3 writes `**`");
}

// Each program of the corpus reads, or fails with the refusal its construct has.
TEST(QasmElabDriver, Corpus) {
    struct Case {
        const char* file;
        const char* outcome;  // "" when it reads; else the code of its refusal
    };
    const Case cases[] = {
        {"qasm2_gates.qasm", "Q324"},
        {"qasm2_teleport.qasm", "Q324"},
        {"qasm3_arrays.qasm", "Q324"},
        {"qasm3_calibration.qasm", ""},
        {"qasm3_control_flow.qasm", "Q324"},
        {"qasm3_modifiers.qasm", "Q115"},
        {"qasm3_subroutines.qasm", "Q125"},
        {"qasm3_timing.qasm", "Q406"},     // `dt` added to seconds
        {"qasm3_versionless.qasm", "Q119"},  // `2 ^ 3` between integers with no version stated
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = std::filesystem::path(VOP_TEST_PROGRAMS_DIR) / c.file;
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        auto program = gate_test::read(vop_test::read_file(path));
        if (std::string(c.outcome).empty()) {
            EXPECT_TRUE(program) << c.file << ": " << program.diagnostic().message;
        } else {
            ASSERT_FALSE(program) << c.file;
            EXPECT_EQ(program.diagnostic().code, c.outcome) << c.file << ": " << program.diagnostic().message;
        }
    }
}

// With its angle input bound, the modifier program reads through every modifier line and stops
// at `pow(1 / 3)`, whose integer quotient OpenQASM 2 and 3 read differently.
TEST(QasmElabDriver, ModifierProgramReadsToItsIntegerQuotient) {
    const std::filesystem::path path = std::filesystem::path(VOP_TEST_PROGRAMS_DIR) / "qasm3_modifiers.qasm";
    auto bound = qasm_bind_inputs(vop_test::read_file(path), {{"theta", 0.3}});
    ASSERT_TRUE(bound) << bound.error();
    auto program = gate_test::read(*bound);
    ASSERT_FALSE(program);
    EXPECT_EQ(program.diagnostic().code, "Q118");
    ASSERT_TRUE(program.diagnostic().position.has_value());
    EXPECT_EQ(program.diagnostic().position->line, 15u);
}

}  // namespace
