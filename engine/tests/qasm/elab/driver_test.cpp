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

// A program in which holding controlled gates whole was never consulted reads the same either
// way; any control, written or of a library gate, says it was.
TEST(QasmElabDriver, SaysWhetherHoldingControlsWholeWasConsulted) {
    struct Case {
        const char* program;
        bool consulted;
    };
    const Case cases[] = {
        {"qubit[3] q; h q; cx q[0], q[1]; rz(0.25) q[2]; bit[3] c = measure q;", false},
        {"gate g a, b { cz a, b; } qubit[2] q; g q[0], q[1];", false},
        {"qubit[2] q; ctrl @ x q[0], q[1];", true},
        {"qubit[3] q; negctrl @ ctrl @ h q[0], q[1], q[2];", true},
        {"qubit[4] q; c3x q[0], q[1], q[2], q[3];", true},
        {"gate g a, b { ctrl @ z a, b; } qubit[2] q; g q[0], q[1];", true},
        {"qubit[18] q; ctrl(17) @ x q;", true},
    };
    for (const Case& c : cases) {
        bool whole_used = !c.consulted;
        bool standard_used = !c.consulted;
        auto whole = qasm_front_end(c.program, {}, true, &whole_used);
        auto standard = qasm_front_end(c.program, {}, false, &standard_used);
        EXPECT_EQ(whole_used, c.consulted) << c.program;
        EXPECT_EQ(standard_used, c.consulted) << c.program;
        if (!c.consulted) {
            ASSERT_TRUE(whole && standard) << c.program;
            EXPECT_EQ(*whole, *standard) << c.program;
        }
    }
    bool used = true;
    EXPECT_FALSE(qasm_front_end("qubit q\nx q;", {}, true, &used));
    EXPECT_FALSE(used);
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
        {"qasm2_gates.qasm", ""},
        {"qasm2_teleport.qasm", ""},
        {"qasm3_arrays.qasm", "Q110"},  // `cube[1][0][1] = …`: a target indexes a name once
        {"qasm3_calibration.qasm", ""},
        {"qasm3_control_flow.qasm", "Q116"},  // a `switch` on a count the measured `while` changed
        {"qasm3_modifiers.qasm", "Q115"},
        {"qasm3_subroutines.qasm", "Q125"},  // a call of an `extern`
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

// Each OpenQASM example program reads, or fails with the refusal of the construct it uses.
TEST(QasmElabDriver, OpenQasmExamples) {
    const auto folder = vop_test::vectors_path("openqasm-examples");
    if (!folder) GTEST_SKIP() << "the OpenQASM example programs are absent (openqasm-examples under VOP_VECTORS_DIR)";
    struct Case {
        const char* file;
        const char* outcomes;  // the codes it may end with, "|" between them; "" when it reads
    };
    const Case cases[] = {
        {"adder.qasm", ""},
        {"alignment.qasm", ""},
        {"arrays.qasm", "Q107"},  // `my_defined_uints[a - 1]` with a = 5 indexes past the end
        {"cphase.qasm", "Q102"},  // uses a register it never declares
        {"dd.qasm", "Q405"},      // `durationof` without gate durations
        {"defcal.qasm", "Q100"},  // calibrations only, no qubits
        {"gateteleport.qasm", "Q125"},
        {"inverseqft1.qasm", ""},
        {"inverseqft2.qasm", ""},
        {"ipe.qasm", "Q128"},   // measures into an angle
        {"msd.qasm", "Q107"},   // `scratch[3]` of a 3-qubit register
        {"qec.qasm", ""},
        {"qft.qasm", ""},
        {"qpt.qasm", ""},
        {"rb.qasm", ""},
        {"rus.qasm", "Q310"},  // a `while` on measured bits without a bound
        {"scqec.qasm", "Q125"},
        {"t1.qasm", "Q405"},
        {"teleport.qasm", ""},
        {"varteleport.qasm", "Q101"},  // `let` of a name the enclosing block holds
        {"vqe.qasm", "Q125"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = *folder / c.file;
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        auto program = gate_test::read(vop_test::read_file(path));
        const std::string code = program ? "" : std::string(program.diagnostic().code);
        const std::string allowed = std::string("|") + c.outcomes + "|";
        EXPECT_NE(allowed.find("|" + code + "|"), std::string::npos)
            << c.file << ": " << (program ? "reads" : program.diagnostic().message);
    }
}

}  // namespace
