/*
 * Checks the drawing commands as the page calls them: a JSON object of arguments goes in, and JSON
 * text or an error message comes out. Arguments are checked before the program is read, and a
 * program that does not read gives the reader's own message unchanged. The tests reuse one
 * argument object and change single keys, so a later case depends on what the earlier ones left in
 * it.
 */
#include <gtest/gtest.h>

#include "draw/commands.hpp"
#include "draw_support.hpp"

namespace {

using Json = nlohmann::ordered_json;
using vop::draw::draw_command;
using vop::draw::layout_command;
using vop::draw::picture_command;
using vop::draw::visual_edit_command;

// The arguments as the page sends them: a JSON object written as text.
Json args(const char* text) { return Json::parse(text); }

TEST(DrawCommand, BellPairAtWidth80) {
    Json a = Json::object();
    a["qasm"] = draw_test::bell;
    a["width"] = 80;
    const auto answer = draw_command(a);
    ASSERT_TRUE(answer.ok()) << answer.error();
    // The answer is JSON text, so a line break in the drawing shows up as a backslash and an n.
    EXPECT_EQ(*answer, "{\"text\":\"q0: ──H──●──M0──\\n         │\\nq1: ─────⊕──M1──\\n\"}");
}

TEST(DrawCommand, ReadingFailuresAndArguments) {
    const auto unread = draw_command(args("{\"qasm\":\"OPENQASM 3.0;\",\"width\":80}"));
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error(), vop::program_from_qasm("OPENQASM 3.0;").error());
    const auto missing = draw_command(args("{\"qasm\":\"OPENQASM 3.0;\"}"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "invalid args `width` for command `draw`: command draw missing required key width");
    // The text x is no program, yet the error names the width, which shows that the arguments are
    // checked first.
    const auto negative = draw_command(args("{\"qasm\":\"x\",\"width\":-1}"));
    ASSERT_FALSE(negative.ok());
    EXPECT_EQ(negative.error(), "invalid args `width` for command `draw`: invalid value: integer `-1`, expected u32");
    const auto wrong = draw_command(args("{\"qasm\":5,\"width\":80}"));
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error(), "invalid args `qasm` for command `draw`: invalid type: integer `5`, expected a string");
    // A width of 0 still draws the circuit, and an unknown key is ignored.
    const auto small = draw_command(args("{\"qasm\":\"OPENQASM 3.0; qubit q; h q;\",\"width\":0,\"extra\":1}"));
    ASSERT_TRUE(small.ok()) << small.error();
    EXPECT_EQ(*small, "{\"text\":\"q0: ──H──\\n\"}");
}

TEST(LayoutCommand, AnswersTheLayoutOrTheReadersMessage) {
    Json a = Json::object();
    a["qasm"] = draw_test::bell;
    const auto answer = layout_command(a);
    ASSERT_TRUE(answer.ok()) << answer.error();
    // "op" is the index of the gate in the program, and null for a measurement, which is not a
    // gate. "joined" is true for the CNOT, whose two cells belong together.
    EXPECT_EQ(*answer,
              "{\"qubits\":2,\"columns\":[[{\"cells\":[[0,\"H\"]],\"joined\":false,\"op\":0}],[{\"cells\":[[0,\"●\"],[1,"
              "\"⊕\"]],\"joined\":true,\"op\":1}],[{\"cells\":[[0,\"M0\"]],\"joined\":false,\"op\":null},{\"cells\":[[1,"
              "\"M1\"]],\"joined\":false,\"op\":null}]],\"legend\":[]}");
    const auto unread = layout_command(args("{\"qasm\":\"qubit q; h q\"}"));
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error(), vop::program_from_qasm("qubit q; h q").error());
}

TEST(PictureCommand, FormatsAndFailures) {
    const char* hcx = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n";
    Json a = Json::object();
    a["qasm"] = hcx;
    // Format names are matched by case, so the upper-case form is refused.
    a["format"] = "SVG";
    const auto upper = picture_command(a);
    ASSERT_FALSE(upper.ok());
    EXPECT_EQ(upper.error(), "SVG: the formats are svg, latex and description");
    a["qasm"] = "not a program";
    a["format"] = "latex";
    const auto unread = picture_command(a);
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error(), vop::program_from_qasm("not a program").error());
    a["format"] = "png";
    // Both the program and the format are wrong here, and the reader's message wins: the program
    // is read before the format is looked at.
    EXPECT_EQ(picture_command(a).error(), unread.error());

    a["qasm"] = hcx;
    a["format"] = "description";
    const auto words = picture_command(a);
    ASSERT_TRUE(words.ok()) << words.error();
    EXPECT_EQ(*words,
              "{\"description\":\"A circuit on 2 qubits, 2 gates, drawn in 2 columns, read left to right. Column 1: "
              "Hadamard on qubit 0. Column 2: CNOT, control qubit 0, target qubit 1.\"}");

    a["qasm"] = "OPENQASM 3.0;\nqubit q;\nU(pi/2, 0, pi) q;\n";
    a["format"] = "latex";
    const auto tikz = picture_command(a);
    ASSERT_TRUE(tikz.ok()) << tikz.error();
    // Parsing undoes the JSON escapes, so the search below can use the real line breaks and single
    // backslashes of the LaTeX text.
    const auto latex = Json::parse(*tikz)["latex"].get<std::string>();
    EXPECT_NE(latex.find("\n  \\node[gate] at (1.1,0) {$U(\\pi/2,\\,0,\\,\\pi)$};\n"), std::string::npos);

    a["format"] = "svg";
    const auto svg = picture_command(a);
    ASSERT_TRUE(svg.ok()) << svg.error();
    const Json parsed = Json::parse(*svg);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed["svg"].get<std::string>().substr(0, 4), "<svg");
    a["qasm"] = "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n";
    const auto one_h = picture_command(a);
    ASSERT_TRUE(one_h.ok()) << one_h.error();
    // This searches the raw JSON, where each quote of the SVG carries a backslash. The format is
    // still svg from the case before.
    EXPECT_NE(one_h->find("width=\\\"108\\\" height=\\\"50\\\""), std::string::npos) << *one_h;
}

TEST(VisualEditCommand, InsertsAndRefuses) {
    Json a = Json::object();
    a["qasm"] = "OPENQASM 3.0;\nqubit[2] q;\nh q[1];\n";
    // The edit is itself JSON, passed as text inside the arguments, so it has its own parse and
    // its own errors.
    a["edit"] = "{\"op\":\"insert\",\"name\":\"h\",\"qubits\":[0]}";
    const auto answer = visual_edit_command(a);
    ASSERT_TRUE(answer.ok()) << answer.error();
    const Json parsed = Json::parse(*answer);
    EXPECT_EQ(parsed["summary"], "put h q[0]; on the circuit");
    EXPECT_EQ(parsed["gate"], 1);
    // The three lines take 14 + 12 + 8 = 34 characters, so the new gate goes at the end of the
    // text. Equal from and to mean that nothing is replaced, and gate 1 is the second gate,
    // counted from 0.
    EXPECT_EQ(parsed["edit"]["from"], 34);
    EXPECT_EQ(parsed["edit"]["to"], 34);
    EXPECT_EQ(parsed["edit"]["insert"], "h q[0];\n");
    a["edit"] = "{\"op\":\"Insert\"}";
    EXPECT_EQ(visual_edit_command(a).error(), "Insert: an edit is insert, move or delete");
    a["edit"] = "{\"op\":";
    const auto broken = visual_edit_command(a);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().substr(0, 22), "the edit is not JSON: ");
    // The broken text has 6 characters, so the parser gives up at column 7, just past its end.
    EXPECT_NE(broken.error().find("line 1, column 7"), std::string::npos) << broken.error();
    const auto missing = visual_edit_command(args("{\"qasm\":\"x\"}"));
    EXPECT_EQ(missing.error(), "invalid args `edit` for command `visual_edit`: command visual_edit missing required key edit");
}

}  // namespace
