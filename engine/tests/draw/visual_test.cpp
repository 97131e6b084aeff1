/*
 * Checks edits made on a drawn circuit and carried out on its OpenQASM text. An edit arrives as
 * JSON with an op of insert, move or delete; the answer carries the new text, the smallest
 * replacement that leads to it, the number of the gate concerned and a summary. Refused edits give
 * a message instead, which the tests compare word for word. Two helpers serve the tests, one for
 * edits that should work and one for those that should be refused. Gates are numbered from 0 in
 * program order, lines from 1.
 */
#include <gtest/gtest.h>

#include "draw/layout.hpp"
#include "draw/visual.hpp"
#include "json/json_write.hpp"

namespace {

using Json = nlohmann::ordered_json;
using vop::draw::apply_visual_edit;
using vop::compact_json_text;

// One gate, h on q[1], in a text of 34 bytes.
const std::string two = "OPENQASM 3.0;\nqubit[2] q;\nh q[1];\n";
const std::string three = "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\ncx q[0], q[1]; // bell\nx q[2];\n";

// An edit that is accepted against expectation comes back as "answered" and its JSON, so the
// comparison fails and shows what was done.
std::string visual_refusal(const std::string& text, const char* edit) {
    const auto answer = apply_visual_edit(text, Json::parse(edit));
    if (answer.ok()) return "answered " + compact_json_text(*answer);
    return answer.error();
}

// The fatal ASSERT macros need a function that returns void, so a refusal is recorded with
// ADD_FAILURE and a null value is returned.
Json answer(const std::string& text, const char* edit) {
    auto result = apply_visual_edit(text, Json::parse(edit));
    if (!result) {
        ADD_FAILURE() << edit << ": " << result.error();
        return Json();
    }
    return *result;
}

TEST(VisualEdit, InsertsAfterTheLastGateLine) {
    const auto a = answer(two, "{\"op\":\"insert\",\"name\":\"h\",\"qubits\":[0]}");
    // The new line goes behind the last gate line, which is the end of the text: 14 + 12 + 8 = 34
    // bytes. Nothing is replaced, so from and to are equal, and the text is ASCII, so the UTF-16
    // offsets are the same.
    EXPECT_EQ(compact_json_text(a),
              "{\"ok\":true,\"qasm\":\"OPENQASM 3.0;\\nqubit[2] q;\\nh q[1];\\nh q[0];\\n\",\"edit\":{\"from\":34,"
              "\"to\":34,\"insert\":\"h q[0];\\n\",\"from_utf16\":34,\"to_utf16\":34},\"gate\":1,\"summary\":\"put h "
              "q[0]; on the circuit\"}");
}

TEST(VisualEdit, InsertWritesParametersAndPositions) {
    // Numbers and strings can be mixed in the parameters, and an expression such as pi/2 is
    // written as given, not worked out. Going before gate 1 makes the new gate number 1 and pushes
    // the cx to 2.
    const auto a = answer(three, "{\"op\":\"insert\",\"name\":\"u\",\"qubits\":[2],\"params\":[0.5,\"pi/2\",1],"
                                 "\"before\":1}");
    EXPECT_EQ(a["qasm"], "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\nu(0.5, pi/2, 1) q[2];\ncx q[0], q[1]; // bell\nx q[2];\n");
    EXPECT_EQ(a["gate"], 1);
    // theta is not declared, so this one does not read; a plain angle does.
    EXPECT_EQ(visual_refusal(three, "{\"op\":\"insert\",\"name\":\"rz\",\"qubits\":[2],\"params\":[\"theta\"]}").substr(0, 24),
              "the edit does not read: ");
    // After gate 0 is the same place as before gate 1.
    const auto b = answer(three, "{\"op\":\"insert\",\"name\":\"rz\",\"qubits\":[2],\"params\":[0.5],\"after\":0}");
    EXPECT_EQ(b["qasm"], "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\nrz(0.5) q[2];\ncx q[0], q[1]; // bell\nx q[2];\n");
    EXPECT_EQ(b["gate"], 1);
    // An empty list counts as no parameters, so no parentheses are written.
    const auto empty_params = answer(three, "{\"op\":\"insert\",\"name\":\"x\",\"qubits\":[1],\"params\":[]}");
    EXPECT_EQ(empty_params["summary"], "put x q[1]; on the circuit");
}

TEST(VisualEdit, InsertIntoATextWithoutAFinalLineFeed) {
    // The last line has to be ended before the new one can start, and the new line gets a line
    // feed too. The program has no gate to follow, and the single qubit is written as q without an
    // index.
    const auto a = answer("OPENQASM 3.0;\nqubit q;", "{\"op\":\"insert\",\"name\":\"x\",\"qubits\":[0]}");
    EXPECT_EQ(a["qasm"], "OPENQASM 3.0;\nqubit q;\nx q;\n");
}

TEST(VisualEdit, DeletesWholeLinesOrJustTheStatement) {
    const auto a = answer(three, "{\"op\":\"delete\",\"gate\":2}");
    EXPECT_EQ(a["qasm"], "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\ncx q[0], q[1]; // bell\n");
    // After a delete there is no gate left to point at, so the number is null.
    EXPECT_TRUE(a["gate"].is_null());
    EXPECT_EQ(a["summary"], "deleted x q2 (line 5)");
    // The comment keeps its line; only the statement and the blank after it are removed.
    const auto kept = answer("OPENQASM 3.0;\nqubit q;\nh q; // keep\n", "{\"op\":\"delete\",\"gate\":0}");
    EXPECT_EQ(kept["qasm"], "OPENQASM 3.0;\nqubit q;\n// keep\n");
    EXPECT_EQ(visual_refusal("OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nx q[0]; h q[1];\n", "{\"op\":\"delete\",\"gate\":1}"),
              "x q0 comes from line 4, which makes 2 gates (a broadcast over a register, a gate the program defines, "
              "or a loop): change that line in the text");
}

TEST(VisualEdit, MovesOntoOtherWiresInPlace) {
    // Without before or after, only the operands are rewritten: the statement stays on its line
    // and the comment behind it is untouched.
    const auto a = answer(three, "{\"op\":\"move\",\"gate\":1,\"qubits\":[1,2]}");
    EXPECT_EQ(a["qasm"], "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\ncx q[1], q[2]; // bell\nx q[2];\n");
    EXPECT_EQ(a["summary"], "moved cx q0, q1 onto q1, q2");
    EXPECT_EQ(a["gate"], 1);
    // A move must name as many qubits as the gate already has.
    EXPECT_EQ(visual_refusal(three, "{\"op\":\"move\",\"gate\":1,\"qubits\":[2]}"), "cx q0, q1 acts on 2 qubits");
}

TEST(VisualEdit, MovesToAnotherPlace) {
    // Only the statement of a gate travels; the comment stays with the cx. The order becomes cx,
    // h, x, so the h that was gate 0 is now gate 1.
    const auto a = answer(three, "{\"op\":\"move\",\"gate\":0,\"qubits\":[2],\"after\":1}");
    EXPECT_EQ(a["qasm"], "OPENQASM 3.0;\nqubit[3] q;\ncx q[0], q[1]; // bell\nh q[2];\nx q[2];\n");
    EXPECT_EQ(a["summary"], "moved h q0 onto q2 and after cx q0, q1");
    EXPECT_EQ(a["gate"], 1);
    // A move without qubits keeps the wires the gate is on.
    const auto back = answer(three, "{\"op\":\"move\",\"gate\":2,\"before\":0}");
    EXPECT_EQ(back["qasm"], "OPENQASM 3.0;\nqubit[3] q;\nx q[2];\nh q[0];\ncx q[0], q[1]; // bell\n");
    EXPECT_EQ(back["summary"], "moved x q2 before h q0");
    // Before itself: the line is written again and nothing differs.
    const auto same = answer(three, "{\"op\":\"move\",\"gate\":2,\"before\":2}");
    EXPECT_EQ(same["qasm"], three);
    // Old and new text are equal, so the common prefix runs to the end and the change is an empty
    // one there.
    EXPECT_EQ(same["edit"]["from"], three.size());
    EXPECT_EQ(same["edit"]["to"], three.size());
    EXPECT_EQ(same["edit"]["insert"], "");
    // The target line has no line feed at its end; one is put in before the moved gate and one
    // after it.
    const std::string open = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\nx q[1];";
    const auto last = answer(open, "{\"op\":\"move\",\"gate\":0,\"after\":1}");
    EXPECT_EQ(last["qasm"], "OPENQASM 3.0;\nqubit[2] q;\nx q[1];\nh q[0];\n");
}

TEST(VisualEdit, RefusesWithThePartsMessages) {
    struct Case {
        std::string text;
        const char* edit;
        // Null where the wording comes from reading the edited text; then only the fixed opening
        // is compared.
        const char* message;
    };
    // Five qubits and three gates, for numbers out of range.
    const std::string five = "OPENQASM 3.0;\nqubit[5] q;\nh q[0];\nx q[1];\nh q[2];\n";
    // The rows also fix the order of the checks: a generator is refused before its op is looked
    // at, as the copy row shows. The number 4294967297 is 2^32 + 1, which would turn into the
    // valid qubit 1 if it were cut to 32 bits, so the range must be checked at full width. A value
    // such as 1.0 is not taken as a whole number. Unknown gates and wrong operand counts only come
    // out when the new text is read.
    const Case cases[] = {
        {"OPENQASM 3.0;\ninput int n;\nqubit q;\nh q;\n", "{\"op\":\"delete\",\"gate\":0}",
         "this program is a generator, and its circuit depends on its inputs: edit its text"},
        {"OPENQASM 3.0;\ninput uint[8] k;\nqubit q;\nh q;\n", "{\"op\":\"copy\"}",
         "this program is a generator, and its circuit depends on its inputs: edit its text"},
        {two, "{\"op\":\"copy\"}", "copy: an edit is insert, move or delete"},
        {two, "{\"op\":\"Insert\"}", "Insert: an edit is insert, move or delete"},
        {two, "{\"op\":3}", "give \"op\": insert, move or delete"},
        {two, "{}", "give \"op\": insert, move or delete"},
        {two, "[1]", "give \"op\": insert, move or delete"},
        {two, "{\"op\":\"insert\",\"qubits\":[0]}", "give \"name\": the gate's name, as h or cx"},
        {two, "{\"op\":\"insert\",\"name\":\"h;x\",\"qubits\":[0]}", "h;x: a gate's name is letters, digits and _"},
        {two, "{\"op\":\"insert\",\"name\":\"\",\"qubits\":[0]}", ": a gate's name is letters, digits and _"},
        {two, "{\"op\":\"insert\",\"name\":\"h\"}", "give \"qubits\": the wires it goes on"},
        {two, "{\"op\":\"insert\",\"name\":\"h\",\"qubits\":null}", "give \"qubits\": the wires it goes on"},
        {two, "{\"op\":\"insert\",\"name\":\"h\",\"qubits\":[0,0]}", "a gate's qubits are distinct, one at least"},
        {two, "{\"op\":\"insert\",\"name\":\"h\",\"qubits\":[]}", "a gate's qubits are distinct, one at least"},
        {two, "{\"op\":\"insert\",\"name\":\"h\",\"qubits\":[1.0]}", "\"qubits\" is a list of qubit numbers"},
        {two, "{\"op\":\"insert\",\"name\":\"h\",\"qubits\":\"0\"}", "\"qubits\" is a list of qubit numbers"},
        {five, "{\"op\":\"insert\",\"name\":\"h\",\"qubits\":[5]}", "qubit 5 of a 5-qubit program"},
        {five, "{\"op\":\"insert\",\"name\":\"h\",\"qubits\":[4294967297]}", "qubit 4294967297 of a 5-qubit program"},
        {two, "{\"op\":\"insert\",\"name\":\"rz\",\"qubits\":[0],\"params\":[true]}",
         "\"params\" is a list of angles, as \"pi/4\""},
        {two, "{\"op\":\"insert\",\"name\":\"rz\",\"qubits\":[0],\"params\":\"pi/4\"}",
         "\"params\" is a list of angles, as \"pi/4\""},
        {two, "{\"op\":\"insert\",\"name\":\"rz\",\"qubits\":[0],\"params\":[\"pi;\"]}",
         "an angle is an expression, as pi/4"},
        {two, "{\"op\":\"insert\",\"name\":\"h\",\"qubits\":[0],\"before\":0,\"after\":0}",
         "give \"before\" or \"after\", not both"},
        {two, "{\"op\":\"insert\",\"name\":\"h\",\"qubits\":[0],\"before\":\"0\"}", "\"before\" is a gate's index"},
        {two, "{\"op\":\"insert\",\"name\":\"h\",\"qubits\":[0],\"after\":4}", "the program has 1 gates; there is no gate 4"},
        {two, "{\"op\":\"insert\",\"name\":\"nosuch\",\"qubits\":[0]}", nullptr},
        {two, "{\"op\":\"insert\",\"name\":\"cx\",\"qubits\":[0]}", nullptr},
        {five, "{\"op\":\"delete\",\"gate\":1.5}", "give \"gate\": the gate's index"},
        {five, "{\"op\":\"delete\",\"gate\":-1}", "give \"gate\": the gate's index"},
        {five, "{\"op\":\"delete\"}", "give \"gate\": the gate's index"},
        {five, "{\"op\":\"delete\",\"gate\":7}", "the program has 3 gates; there is no gate 7"},
        {five, "{\"op\":\"move\",\"gate\":0}", "give \"qubits\", \"before\" or \"after\": where the gate goes"},
        {"OPENQASM 3.0;\nconst uint n = 2;\nqubit[n] q;\nh q[0];\n", "{\"op\":\"delete\",\"gate\":0}",
         "the register q has the size n, not a number: change its gates in the text"},
        {"OPENQASM 3.0;\nqubit q;\nh q;\n", "{\"op\":\"insert\",\"name\":\"ccx\",\"qubits\":[0]}", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = visual_refusal(c.text, c.edit);
        if (c.message) {
            EXPECT_EQ(got, c.message) << c.edit;
        } else {
            // The opening is 24 characters long, with its final blank.
            EXPECT_EQ(got.substr(0, 24), "the edit does not read: ") << c.edit;
        }
    }
}

TEST(VisualEdit, GateCountMustStayAsExpected) {
    // The call of pair reads as two gates, h on each operand. With the one already there that
    // makes 3, while an insert may add exactly one and so expects 2.
    const std::string text = "OPENQASM 3.0;\nqubit[2] q;\ngate pair a, b { h a; h b; }\nh q[0];\n";
    EXPECT_EQ(visual_refusal(text, "{\"op\":\"insert\",\"name\":\"pair\",\"qubits\":[0,1]}"),
              "the edit reads as 3 gates, not 2: change it in the text");
}

TEST(VisualEdit, AMoveCannotLandInsideItsOwnStatement) {
    // The cx runs over lines 3 and 4; the h's line starts inside it.
    const std::string text = "OPENQASM 3.0;\nqubit[2] q;\ncx q[0],\n  q[1]; h q[0];\n";
    EXPECT_EQ(visual_refusal(text, "{\"op\":\"move\",\"gate\":0,\"before\":1}"), "a gate cannot go inside its own statement");
    // Deleting the cx is allowed, since its range ends at its own semicolon and the h moves up in
    // its place.
    const auto deleted = answer(text, "{\"op\":\"delete\",\"gate\":0}");
    EXPECT_EQ(deleted["qasm"], "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\n");
}

TEST(VisualEdit, EarlierIdenticalLinesNameTheGate) {
    // The new line is the second of two equal ones, but the answer names gate 0, the first with
    // that text.
    const auto a = answer(two, "{\"op\":\"insert\",\"name\":\"h\",\"qubits\":[1]}");
    EXPECT_EQ(a["qasm"], "OPENQASM 3.0;\nqubit[2] q;\nh q[1];\nh q[1];\n");
    EXPECT_EQ(a["gate"], 0);
}

TEST(VisualEdit, Utf16OffsetsCountNonAsciiText) {
    const std::string text = "OPENQASM 3.0;\n// π\nqubit q;\nh q;\n";
    // The π in the comment takes 2 bytes and 1 UTF-16 unit, so every place behind it is one less
    // in units: byte 29 is unit 28.
    const auto a = answer(text, "{\"op\":\"delete\",\"gate\":0}");
    EXPECT_EQ(a["edit"]["from"], text.find("h q;"));
    EXPECT_EQ(a["edit"]["from_utf16"], text.find("h q;") - 1);
}

}  // namespace
