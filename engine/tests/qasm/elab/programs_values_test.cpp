// Values computed on reading, seen through whole programs: gate parameters, outputs and
// warnings of the front end's answer.
#include <nlohmann/json.hpp>

#include "qasm/elab/value_test_support.hpp"

namespace vop::qasm {
namespace {

using value_test::diagnostic_short;

// An accepted program yields the word "reads", so a row that should be refused but is not shows up
// as a plain text mismatch.
std::string refusal(std::string_view text) {
    auto program = qasm_front_end(text, {});
    return program ? "reads" : diagnostic_short(program.diagnostic());
}

// A refused program returns its refusal in place of the warnings, so an empty string means both
// that the program was read and that it gave no warning.
std::string warning_texts(std::string_view text) {
    auto program = qasm_front_end(text, {});
    if (!program) return diagnostic_short(program.diagnostic());
    std::string joined;
    for (const Diagnostic& w : program->warnings) joined += qasm_message({joined.empty() ? "" : "; ", diagnostic_short(w)});
    return joined;
}

TEST(ProgramValues, GateParametersAreComputedOnReading) {
    // The caret rows give three answers by version: 8 as a power when none is stated, 125 under
    // version 2 and 6 as exclusive or under version 3. In the alias row r lists qubits 0, 1 and 2,
    // so r[2] is qubit 2. A negative index counts from the end, making q[-1] qubit 3 of four.
    const struct {
        const char* program;
        Op op;
    } cases[] = {
        {"OPENQASM 3; const int a = 3 ** 2; qubit q; rx(a) q;", {GateKind::Rx, {0}, {9.0}}},
        {"qubit q; rx(2.0 ^ 3) q;", {GateKind::Rx, {0}, {8.0}}},
        {"OPENQASM 2.0; include \"qelib1.inc\"; qreg q[1]; rx(5 ^ 3) q[0];", {GateKind::Rx, {0}, {125.0}}},
        {"OPENQASM 3; qubit q; rx(5 ^ 3) q;", {GateKind::Rx, {0}, {6.0}}},
        {"OPENQASM 3; qubit[2] q; rz(pi / 2) q[1];", {GateKind::Rz, {1}, {1.5707963267948966}}},
        {"OPENQASM 3; qubit q; rx(sin(pi / 2)) q;", {GateKind::Rx, {0}, {1.0}}},
        {"OPENQASM 3; qubit[3] q; let r = q[0:1] ++ q[2]; cx r[0], r[2];", {GateKind::Cx, {0, 2}, {}}},
        {"OPENQASM 3; qubit[4] q; cx q[-1], q[{0}];", {GateKind::Cx, {3, 0}, {}}},
        {"OPENQASM 3; array[float[64], 2] t = {0.5, 1.5}; qubit q; rx(t[1] * 2) q;", {GateKind::Rx, {0}, {3.0}}},
    };
    for (const auto& c : cases) {
        auto program = qasm_front_end(c.program, {});
        ASSERT_TRUE(program.ok()) << c.program << ": " << program.diagnostic().message;
        // The complete gate list is compared with a single gate, so an extra gate fails as well as
        // a wrong one.
        EXPECT_EQ(program->ops, std::vector<Op>{c.op}) << c.program;
    }
}

TEST(ProgramValues, Refusals) {
    // Boundary rows sit one past what fits: int[8] ends at 127, and a register of two ends at
    // q[1]. Names are case-sensitive, so PI is unknown although pi is a constant.
    const struct {
        const char* program;
        const char* expected;
    } cases[] = {
        {"OPENQASM 3; qubit q; int[8] x = 128;", "[Q112] 128 does not fit in `int[8]`, the type of x"},
        {"OPENQASM 3; qubit q; rx(1 / 0) q;", "[Q113] division by zero"},
        {"qubit q; rx(5 ^ 3) q;",
         "[Q119] in an integer expression, write `**` for a power (`^` is a power in OpenQASM 2 and exclusive or in "
         "OpenQASM 3)"},
        {"OPENQASM 3; qubit q; rx(2.0 ^ 3) q;",
         "[Q119] OpenQASM 3 reads `^` as exclusive or, which real numbers do not have; write `**` for a power"},
        {"OPENQASM 3; qubit[3] q; rx(q) q[0];", "[Q110] `q` is qubits, not a value"},
        {"OPENQASM 3; qubit q; rx(PI) q;", "[Q102] unknown name PI"},
        {"OPENQASM 3; qubit[2] q; h q[2];", "[Q107] q[2] is outside q, which has 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.program), c.expected) << c.program;
}

TEST(ProgramValues, PowerWarningWithoutVersion) {
    EXPECT_EQ(warning_texts("qubit q; rx(2.0 ^ 3) q;"),
              "[Q120] `^` read as a power, as OpenQASM 2 reads it; OpenQASM 3 writes `**`");
    // Stating version 2 settles the meaning of the caret, so the same power passes without the
    // warning.
    EXPECT_EQ(warning_texts("OPENQASM 2.0; qreg q[1]; U(2.0 ^ 3, 0, 0) q[0];"), "");
}

TEST(ProgramValues, RefusalPosition) {
    auto program = qasm_front_end("OPENQASM 3;\nqubit q;\nrx(1 + 2 / 0) q;", {});
    ASSERT_FALSE(program.ok());
    ASSERT_TRUE(program.diagnostic().position.has_value());
    EXPECT_EQ(program.diagnostic().position->line, 3u);
    // The span covers 2 / 0, the operation that failed, not the sum around it: five characters
    // starting at column 8.
    EXPECT_EQ(program.diagnostic().position->column, 8u);
    EXPECT_EQ(program.diagnostic().position->length, 5u);
}

TEST(ProgramValues, Outputs) {
    auto program = qasm_front_end("OPENQASM 3; qubit q; output float[32] f = 0.1; output int big = 2 ** 62;", {});
    ASSERT_TRUE(program.ok()) << program.diagnostic().message;
    ASSERT_EQ(program->outputs.size(), 2u);
    EXPECT_EQ(program->outputs[0].type_text, "float[32]");
    // The value is rounded to single precision before it is written out as a double, which exposes
    // the digits after 0.1.
    EXPECT_EQ(std::get<nlohmann::ordered_json>(program->outputs[0].value).dump(), "0.10000000149011612");
    EXPECT_EQ(std::get<nlohmann::ordered_json>(program->outputs[1].value).dump(), "4611686018427387904");
    // The count is asserted first so that reading element 0 cannot run past an empty list.
    ASSERT_EQ(program->warnings.size(), 1u);
    EXPECT_EQ(program->warnings[0].code, "Q121");
}

}  // namespace
}  // namespace vop::qasm
