/*
 * Checks the words that describe a circuit, from a whole program down to one gate, one condition
 * and one item of a layout column. A plain program is told column by column, while one with a step
 * list is told in running order, with conditions put before the gates they guard. Long circuits
 * are cut at a fixed length and the rest is counted. Angles inside the phrases are written as
 * multiples of π where they fit.
 */
#include <gtest/gtest.h>

#include "draw/conditions.hpp"
#include "draw/describe.hpp"
#include "draw/layout_reading.hpp"
#include "draw_support.hpp"

namespace {

using Json = nlohmann::ordered_json;
using vop::draw::condition_text;
using vop::draw::describe_gate;
using vop::draw::describe_program;
using vop::draw::qubit_phrase;
using vop::qasm::GateKind;
using vop::qasm::Op;
using vop::qasm::Program;
using vop::qasm::Step;

constexpr double describe_pi = 3.141592653589793;

using draw_test::gates;

// Wraps one item as the sole column of a layout, reads it through the JSON reader and collects the
// phrases that the callback receives. This lets a test use labels that no drawn program has to
// produce.
std::vector<std::string> cell_phrases(const std::string& cell, const Program& program,
                                      std::vector<std::string> legend) {
    std::vector<std::string> out;
    const auto layout = vop::draw::layout_from_json(Json::parse("{\"columns\":[[" + cell + "]]}"));
    vop::draw::layout_item_texts(layout.columns[0], program, legend, [&](std::string p) { out.push_back(std::move(p)); });
    return out;
}

TEST(DescribeProgram, WorkedExample) {
    EXPECT_EQ(describe_program(gates(2, {Op{GateKind::H, {0}, {}}, Op{GateKind::Cx, {0, 1}, {}}})),
              "A circuit on 2 qubits, 2 gates, drawn in 2 columns, read left to right. Column 1: Hadamard on qubit 0. "
              "Column 2: CNOT, control qubit 0, target qubit 1.");
}

TEST(DescribeProgram, CountsBitsAndPlurals) {
    Program p = gates(1, {Op{GateKind::X, {0}, {}}});
    // The bit count is set along with the measurement that writes bit 0; without classical bits
    // the opening leaves them out, as in the 3-qubit case below.
    p.num_bits = 1;
    p.measurements = {{0, 0}};
    EXPECT_EQ(describe_program(p),
              "A circuit on 1 qubit and 1 classical bit, 1 gate, drawn in 2 columns, read left to right. Column 1: X on "
              "qubit 0. Column 2: measure qubit 0 into bit 0.");
    EXPECT_EQ(describe_program(gates(3, {})), "A circuit on 3 qubits, 0 gates, drawn in 0 columns, read left to right.");
}

TEST(DescribeProgram, TellsAtMost400Columns) {
    // Gates on the same qubit cannot share a column, so 401 of them fill 401 columns, one more
    // than is told.
    std::vector<Op> ops(401, Op{GateKind::H, {0}, {}});
    const auto text = describe_program(gates(1, ops));
    // 75 is the length of the opening sentence with its closing space.
    EXPECT_EQ(text.substr(0, 75), "A circuit on 1 qubit, 401 gates, drawn in 401 columns, read left to right. ");
    EXPECT_NE(text.find(" Column 400: Hadamard on qubit 0. And 1 more columns."), std::string::npos);
    EXPECT_EQ(text.find("Column 401"), std::string::npos);
}

TEST(DescribeProgram, StepListsReadInRunningOrder) {
    const auto text = describe_program(draw_test::read(
        "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\nif (c[0] == 1) { x q[0]; } else { z "
        "q[0]; }\nreset q[1];\n"));
    // The else branch is told as the opposite condition, with ≠ in place of =. Both branches count
    // as gates, which makes 3 with the first Hadamard.
    EXPECT_EQ(text,
              "A circuit on 2 qubits and 2 classical bits, 3 gates, drawn in 4 columns, read left to right. It measures "
              "in the middle, so it is read in the order it runs: Hadamard on qubit 0; measure qubit 0 into bit 0; if "
              "bit 0 = 1, X on qubit 0; if bit 0 ≠ 1, Z on qubit 0; reset qubit 1 to 0.");
}

TEST(DescribeProgram, CompoundConditionsAreOneCondition) {
    const std::string head = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nc[0] = measure q[0];\nc[1] = measure q[1];\n";
    const auto text = describe_program(draw_test::read(head + "if (c[0] == 1 || c[1] == 1) x q[0]; else z q[1];\n"));
    // Negating the whole condition for the else branch turns "or" into "and" and each = into ≠.
    EXPECT_NE(text.find("if bit 0 = 1 or bit 1 = 1, X on qubit 0; if bit 0 ≠ 1 and bit 1 ≠ 1, Z on qubit 1."),
              std::string::npos)
        << text;
}

TEST(DescribeProgram, NestedConditionsCarryTheOuterOne) {
    const auto text = describe_program(draw_test::read(
        "OPENQASM 3.0;\nqubit[1] q;\nbit[2] c;\nc[0] = measure q[0];\nc[1] = measure q[0];\nif (c[0]) { x q[0]; if "
        "(c[1]) z q[0]; }\n"));
    EXPECT_NE(text.find("if bit 0 = 1, X on qubit 0; if bit 0 = 1, Z on qubit 0."), std::string::npos) << text;
}

TEST(DescribeProgram, StepListLimitsAndEmptyRuns) {
    Program p = gates(1, {Op{GateKind::X, {0}, {}}});
    p.num_bits = 1;
    std::vector<Step> steps;
    // With 1601 steps and 1 left over in the closing words, 1600 are told.
    for (int i = 0; i < 1601; ++i) steps.push_back(Step{Step::Reset{0}});
    p.steps = steps;
    const auto text = describe_program(p);
    EXPECT_TRUE(text.ends_with("; reset qubit 0 to 0. And 1 more steps.")) << text.substr(text.size() - 60);
    Program jumps = gates(1, {});
    // A jump has no words of its own, so the list is empty and the full stop directly follows the
    // colon.
    jumps.steps = std::vector<Step>{Step{Step::Goto{1}}};
    const auto only_jumps = describe_program(jumps);
    EXPECT_TRUE(only_jumps.ends_with("read left to right. It measures in the middle, so it is read in the order it runs: ."));
}

TEST(DescribeGate, EveryKind) {
    // The same three qubits go to each kind, so the words show how many it uses: X names the
    // first, CNOT the first two, and kinds without a separate target, such as swap, list whatever
    // they are given.
    const std::uint32_t q[] = {0, 1, 2};
    const double a[] = {describe_pi / 2};
    const double u[] = {describe_pi / 2, 0, describe_pi};
    // The last angle, 1, is no small multiple of π and is written as a plain number.
    const double cu[] = {describe_pi, 0, describe_pi / 4, 1};
    struct Case {
        GateKind kind;
        std::vector<double> angles;
        const char* words;
    };
    const std::vector<double> one(a, a + 1);
    // Rx appears twice, since a rotation without angles must drop the "by" part instead of leaving
    // it empty.
    const Case cases[] = {
        {GateKind::Id, {}, "identity on qubit 0"},
        {GateKind::X, {}, "X on qubit 0"},
        {GateKind::Y, {}, "Y on qubit 0"},
        {GateKind::Z, {}, "Z on qubit 0"},
        {GateKind::H, {}, "Hadamard on qubit 0"},
        {GateKind::S, {}, "S on qubit 0"},
        {GateKind::Sdg, {}, "S dagger on qubit 0"},
        {GateKind::T, {}, "T on qubit 0"},
        {GateKind::Tdg, {}, "T dagger on qubit 0"},
        {GateKind::Sx, {}, "square root of X on qubit 0"},
        {GateKind::Sxdg, {}, "square root of X, dagger on qubit 0"},
        {GateKind::Rx, one, "X rotation by π/2 on qubit 0"},
        {GateKind::Rx, {}, "X rotation on qubit 0"},
        {GateKind::Ry, one, "Y rotation by π/2 on qubit 0"},
        {GateKind::Rz, one, "Z rotation by π/2 on qubit 0"},
        {GateKind::P, one, "phase by π/2 on qubit 0"},
        {GateKind::U, {u, u + 3}, "U by π/2, 0, π on qubit 0"},
        {GateKind::Cx, {}, "CNOT, control qubit 0, target qubit 1"},
        {GateKind::Cy, {}, "controlled Y, control qubit 0, target qubit 1"},
        {GateKind::Cz, {}, "controlled Z on qubits 0, 1 and 2"},
        {GateKind::Ch, {}, "controlled Hadamard, control qubit 0, target qubit 1"},
        {GateKind::Cp, one, "controlled phase by π/2 on qubits 0, 1 and 2"},
        {GateKind::Crx, one, "controlled X rotation by π/2, control qubit 0, target qubit 1"},
        {GateKind::Cry, one, "controlled Y rotation by π/2, control qubit 0, target qubit 1"},
        {GateKind::Crz, one, "controlled Z rotation by π/2, control qubit 0, target qubit 1"},
        {GateKind::Cu, {cu, cu + 4}, "controlled U by π, 0, π/4, 1, control qubit 0, target qubit 1"},
        {GateKind::Swap, {}, "swap of qubits 0, 1 and 2"},
        {GateKind::Iswap, {}, "iSWAP of qubits 0, 1 and 2"},
        {GateKind::Rxx, one, "XX rotation by π/2 on qubits 0, 1 and 2"},
        {GateKind::Ryy, one, "YY rotation by π/2 on qubits 0, 1 and 2"},
        {GateKind::Rzz, one, "ZZ rotation by π/2 on qubits 0, 1 and 2"},
        {GateKind::Ccx, {}, "Toffoli, controls qubits 0 and 1, target qubit 2"},
        {GateKind::Ccz, {}, "controlled-controlled Z on qubits 0, 1 and 2"},
        {GateKind::Cswap, {}, "controlled swap, control qubit 0, swapping qubits 1 and 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe_gate(c.kind, q, c.angles), c.words);
}

TEST(DescribeWords, QubitPhrasesAndConditions) {
    EXPECT_EQ(qubit_phrase({}), "");
    const std::uint32_t one[] = {3};
    EXPECT_EQ(qubit_phrase(one), "qubit 3");
    const std::uint32_t four[] = {4, 2, 7, 1};
    // The qubits stay in the order given and are not sorted; the last one is joined with "and".
    EXPECT_EQ(qubit_phrase(four), "qubits 4, 2, 7 and 1");
    const std::uint32_t bit2[] = {2};
    EXPECT_EQ(condition_text(bit2, 1, true), "if bit 2 = 1");
    const std::uint32_t bits[] = {0, 1, 2};
    // Several bits are listed highest first and compared as one number: 5 is binary 101, so bits 2
    // and 0 are 1 and bit 1 is 0. The last argument chooses between = and ≠.
    EXPECT_EQ(condition_text(bits, 5, false), "if bits (2 1 0) ≠ 5");
    EXPECT_EQ(condition_text({}, 0, true), "if bits () = 0");
}

TEST(LayoutItemTexts, ConditionsFromTheFirstMark) {
    const Program p = gates(2, {Op{GateKind::X, {1}, {}}});
    // The number after the question mark in a label counts from 1 into this list, so ?1 is "if bit
    // 3 = 1" and ?2 is "if bit 4 = 0".
    const std::vector<std::string> two{"if bit 3 = 1", "if bit 4 = 0"};
    struct Case {
        const char* cell;
        const char* phrase;
    };
    // A mark that is empty, not a number, zero, negative or past the end of the list gives no
    // condition, and the rest of the phrase stands. +2 is read as 2. An item without a gate is a
    // measurement when its label starts with M, and a reset in the other cases here; with no cells
    // at all the qubit falls back to 0.
    const Case cases[] = {
        {"{\"cells\":[[1,\"M0?1\"]],\"op\":null}", "if bit 3 = 1, measure qubit 1 into bit 0"},
        {"{\"cells\":[[1,\"M3?0\"]],\"op\":null}", "measure qubit 1 into bit 3"},
        {"{\"cells\":[[1,\"M3?\"]],\"op\":null}", "measure qubit 1 into bit 3"},
        {"{\"cells\":[[1,\"M3?x\"]],\"op\":null}", "measure qubit 1 into bit 3"},
        {"{\"cells\":[[1,\"M3?-1\"]],\"op\":null}", "measure qubit 1 into bit 3"},
        {"{\"cells\":[[1,\"M3?+2\"]],\"op\":null}", "if bit 4 = 0, measure qubit 1 into bit 3"},
        {"{\"cells\":[[1,\"M3?3\"]],\"op\":null}", "measure qubit 1 into bit 3"},
        {"{\"cells\":[[1,\"|0⟩\"]],\"op\":null}", "reset qubit 1 to 0"},
        {"{\"cells\":[],\"op\":null}", "reset qubit 0 to 0"},
        {"{\"cells\":[[1,\"X?2\"]],\"op\":0}", "if bit 4 = 0, X on qubit 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(cell_phrases(c.cell, p, two), std::vector<std::string>{c.phrase}) << c.cell;
}

}  // namespace
