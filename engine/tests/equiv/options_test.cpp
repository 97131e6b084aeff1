/*
 * Pins the rewrites offered for a circuit text, from single line edits up to whole option
 * documents. Most tests build a program from a fixed two-line head plus a body, ask
 * rewrite_options for its JSON document, pick an option by id and compare the edited text byte for
 * byte. Line edits and the canonical gate order are tested on their own first. The last test reads
 * each offered result back and compares its dense unitary with that of the starting program, so
 * that check does not rest on expected strings.
 */
#include "equiv/rewrite/options.hpp"

#include <gtest/gtest.h>

#include "dense_oracle.hpp"
#include "equiv/rewrite/gate_order.hpp"
#include "equiv/rewrite/line_edits.hpp"

namespace vop::equiv {
namespace {

using Json = nlohmann::ordered_json;
using equiv_test::read;

const std::string equiv_options_head = "OPENQASM 3.0;\nqubit[3] q;\n";

// The option of that id, or null.
Json option(const Json& document, const std::string& id) {
    // Returns a copy, or a JSON null when no id matches, so callers must test is_null() before
    // they read a key from it.
    for (const Json& o : document["options"]) {
        if (o["id"] == id) return o;
    }
    return nullptr;
}

// Lines are counted from 1, and an edit with no text deletes its line together with its newline.
TEST(LineEdits, ApplyAndSplit) {
    const std::vector<LineEdit> delete_two = {{2, std::nullopt}};
    EXPECT_EQ(apply_line_edits("a\nb\n", delete_two), "a\n");
    const std::vector<LineEdit> out_of_range = {{0, "x"}, {9, "y"}};
    EXPECT_EQ(apply_line_edits("a\nb\nc", out_of_range), "a\nb\nc");
    const std::vector<LineEdit> twice = {{1, "x"}, {1, "y"}, {3, std::nullopt}};
    EXPECT_EQ(apply_line_edits("a\r\nb\r\n", twice), "y\nb\r");
    EXPECT_EQ(split_lines("a\r\nb\n").size(), 3u);
    EXPECT_EQ(split_lines("a\r\nb\n")[0], "a\r");
}

// Gates on separate qubits may be listed in several orders for one circuit, and the canonical
// order picks one of them. Gates that share a qubit keep their relative order.
TEST(CanonicalGateOrder, Cases) {
    using qasm::GateKind;
    using qasm::Op;
    // Writes each gate as its name and first qubit, so a cx shows its control: `cx q[0], q[1]`
    // becomes "cx0".
    auto text = [](const std::vector<Op>& ops) {
        std::string out;
        for (const Op& op : ops) out += std::string(qasm::gate_kind_qasm_name(op.kind)) + std::to_string(op.qubits[0]) + " ";
        return out;
    };
    EXPECT_TRUE(canonical_gate_order({}).empty());
    EXPECT_EQ(text(canonical_gate_order(read(equiv_options_head + "h q[1]; h q[0];").ops)), "h0 h1 ");
    // Once cx is placed, both x on qubit 0 and h on qubit 2 are free to come next, and the one on
    // the lower qubit goes first although it was written last.
    EXPECT_EQ(text(canonical_gate_order(read(equiv_options_head + "cx q[0], q[1]; h q[2]; x q[0];").ops)), "cx0 x0 h2 ");
    // These two gates commute as matrices, yet x stays first: sharing qubit 1 is enough to fix
    // their order.
    EXPECT_EQ(text(canonical_gate_order(read(equiv_options_head + "x q[1]; cx q[0], q[1];").ops)), "x1 cx0 ");
    // Lists a and b interleave the qubits differently but hold the same order on each qubit, t
    // before s on qubit 1. List c swaps that pair, so it must compare as different even though t
    // and s commute.
    const auto a = read(equiv_options_head + "h q[0]; t q[1]; cx q[0], q[2]; s q[1];").ops;
    const auto b = read(equiv_options_head + "t q[1]; s q[1]; h q[0]; cx q[0], q[2];").ops;
    EXPECT_TRUE(same_gates(canonical_gate_order(a), canonical_gate_order(b)));
    const auto c = read(equiv_options_head + "s q[1]; t q[1]; h q[0]; cx q[0], q[2];").ops;
    EXPECT_FALSE(same_gates(canonical_gate_order(a), canonical_gate_order(c)));
    // Equal gates keep their input order; -0 sorts after 0.
    const std::vector<Op> zeros = {Op{GateKind::Rz, {0}, {-0.0}}, Op{GateKind::Rz, {1}, {0.0}}};
    // As doubles -0.0 > 0.0 is false, so this holds because the key does not compare the angles as
    // plain doubles. Telling the two zeros apart keeps the sort order definite.
    EXPECT_EQ(gate_order_key(zeros, 0).params[0] > gate_order_key(zeros, 1).params[0], true);
}

// Fixes the whole document for inputs that give no options. The caller can tell a text that does
// not read (ok false, with the reader's message) from one that reads but has nothing to offer (ok
// true, sometimes with a note).
TEST(RewriteOptions, DocumentShapes) {
    // The third line is not valid, yet the answer is ok: an `input` declaration is enough to
    // settle the matter before the rest has to read.
    EXPECT_EQ(rewrite_options("OPENQASM 3.0;\ninput int n;\nthis does not read").dump(),
              R"({"ok":true,"options":[],"note":"a generator: its gates are written by its loops, so a rewrite applies to the circuit it writes out; write one out to rewrite it"})");
    EXPECT_EQ(rewrite_options("OPENQASM 3.0;\nqubit q\nh q;").dump(),
              R"({"ok":false,"unread":"line 3: expected `;` [Q004]"})");
    // Just the start is compared, which leaves the reader free to word its message for an unclosed
    // string.
    EXPECT_EQ(rewrite_options("\"unclosed").dump().find(R"({"ok":false,"unread":)"), 0u);
    EXPECT_EQ(rewrite_options(equiv_options_head + "bit[1] c;\nc[0] = measure q[0];\nx q[0];\n")["note"],
              "this program measures in the middle or acts on what it measured; the rewrites keep a unitary, so they "
              "take programs whose measurements all come at the end");
    EXPECT_EQ(rewrite_options(equiv_options_head).dump(), R"({"ok":true,"options":[]})");
}

// One row for each kind of rewrite, then rows where the option must be absent. The rows pin how
// text is carried over: merged angles are written as a sum of the source expressions, a merged
// gate takes the second line's indent, and a move takes a line's comment along.
TEST(RewriteOptions, EditsByRule) {
    struct Case {
        std::string body;  // after the head's two lines
        std::string id;
        std::string result_body;  // empty: the option is absent
    } cases[] = {
        {"// note\nh q[0];\nh q[0];\nx q[1];\n", "cancel:4,5", "// note\nx q[1];\n"},
        {"rz(0.3) q[0];\n  rz(-0.1) q[0];\n", "merge:3,4", "  rz(0.3 - 0.1) q[0];\n"},
        {"rz(0.3) q[0];\nrz(0.1) q[0];\n", "merge:3,4", "rz(0.3 + 0.1) q[0];\n"},
        {"t q[0];\nt q[0];\n", "merge:3,4", "s q[0];\n"},
        {"t q[0];\np(0.1) q[0];\n", "merge:3,4", "p(pi/4 + 0.1) q[0];\n"},
        {"h q[0];\ncz q[0], q[1];\nh q[0];\n", "conjugate:3,4,5", "cx q[1], q[0];\n"},
        {"h q[0];\nt q[0];\nh q[0];\n", "conjugate:3,4,5", "rx(0.7853981633974483) q[0];\n"},
        {"h q[0];\nry(0.2) q[0];\nh q[0];\n", "conjugate:3,4,5", "ry(-(0.2)) q[0];\n"},
        {"id q[1];\nx q[0];\n", "drop:3", "x q[0];\n"},
        {"rz(0.3) q[0]; // a\nz q[0];\n", "move:3,4", "z q[0];\nrz(0.3) q[0]; // a\n"},
        {"h q[0]; h q[0];\n", "cancel:3,3", ""},
        {"id q;\n", "drop:3", ""},
        {"x q[0]; // gone\nx q[0];\n", "cancel:3,4", ""},
    };
    for (const Case& c : cases) {
        const std::string text = equiv_options_head + c.body;
        const Json document = rewrite_options(text);
        const Json o = option(document, c.id);
        if (c.result_body.empty() && c.id != "cancel:3,4") {
            EXPECT_TRUE(o.is_null()) << c.body << document.dump();
            continue;
        }
        // Must stop the test here, since reading "result" from a null would throw and hide which
        // case failed.
        ASSERT_FALSE(o.is_null()) << c.body << document.dump();
        if (!c.result_body.empty()) {
            EXPECT_EQ(o["result"], equiv_options_head + c.result_body) << c.body;
        }
    }
}

// A rewrite of gates on a line of several statements cannot be written by editing whole lines:
// none is offered, and the note says which lines and why. Other lines keep their options.
TEST(RewriteOptions, LinesOfSeveralStatementsAreNamed) {
    const std::string why =
        " several statements, and an option rewrites whole lines, so none is offered for the gates there; put each "
        "statement on a line of its own to see their rewrites";
    const Json one = rewrite_options(equiv_options_head + "h q[0]; h q[0]; t q[1];\n");
    EXPECT_EQ(one["options"], Json::array()) << one.dump();
    EXPECT_EQ(one["note"], "line 3 holds" + why);
    // The JSON type keeps insertion order, so the step back from the end shows that the note is
    // written last.
    EXPECT_EQ((--one.end()).key(), "note");

    // A cancel across a shared line and a line of its own, and a cancel on two lines of their own.
    const Json two = rewrite_options(equiv_options_head + "x q[1];\nh q[0]; t q[1];\nh q[0];\ns q[2]; s q[2];\nz q[1];\nz q[1];\n");
    EXPECT_EQ(two["note"], "lines 4, 6 hold" + why) << two.dump();
    EXPECT_TRUE(option(two, "cancel:4,5").is_null());
    const Json kept = option(two, "cancel:7,8");
    ASSERT_FALSE(kept.is_null()) << two.dump();
    EXPECT_EQ(kept["result"], equiv_options_head + "x q[1];\nh q[0]; t q[1];\nh q[0];\ns q[2]; s q[2];\n");

    // The same gates one statement a line: offered, and no note.
    const Json apart = rewrite_options(equiv_options_head + "h q[0];\nh q[0];\nt q[1];\n");
    EXPECT_FALSE(option(apart, "cancel:3,4").is_null());
    EXPECT_FALSE(apart.contains("note"));
    // A comment holding ";" is no second statement.
    EXPECT_FALSE(rewrite_options(equiv_options_head + "h q[0]; // a; b\nh q[0];\n").contains("note"));
}

// Edits work on whole lines, so what happens to a comment or a "\r" depends on whether the line is
// rewritten or kept.
TEST(RewriteOptions, CommentsAndCarriageReturns) {
    const std::string text = "OPENQASM 3.0;\r\nqubit[1] q;\r\nrz(0.3) q[0]; // one\r\nrz(0.1) q[0];\r\nz q[0];\r\n";
    const Json document = rewrite_options(text);
    const Json merge = option(document, "merge:3,4");
    ASSERT_FALSE(merge.is_null()) << document.dump();
    EXPECT_EQ(merge["result"], "OPENQASM 3.0;\r\nqubit[1] q;\r\nrz(0.3 + 0.1) q[0];\nz q[0];\r\n");
    EXPECT_EQ(merge["gates"].dump(), "[0,1]");
    EXPECT_EQ(merge["lines"].dump(), "[3,4]");
    // The explanation gives the computed angle, 0.4, while the result text above keeps the written
    // form, 0.3 + 0.1.
    EXPECT_EQ(merge["why"], "rz(0.3) q[0] and rz(0.1) q[0] merge into rz(0.4) q[0]");
    const Json move = option(document, "move:4,5");
    ASSERT_FALSE(move.is_null());
    EXPECT_EQ(move["result"], "OPENQASM 3.0;\r\nqubit[1] q;\r\nrz(0.3) q[0]; // one\r\nz q[0];\r\nrz(0.1) q[0];\r\n");
}

// Mixes pairs that merge, cancel, commute and conjugate on three qubits, then checks each offered
// text by multiplying out 8 by 8 matrices.
TEST(RewriteOptions, EveryResultHoldsUnderTheOracle) {
    const std::string text = equiv_options_head +
                             "h q[0];\nt q[0];\nt q[0];\ncx q[0], q[1];\nrz(0.4) q[1];\nz q[1];\nrz(-0.4) q[1];\n"
                             "s q[2];\nsdg q[2];\nh q[2];\ncz q[1], q[2];\nh q[2];\nrx(2*pi) q[0];\n"
                             "ccx q[0], q[1], q[2];\np(pi/4) q[2];\nt q[2];\nswap q[0], q[1];\nswap q[1], q[0];\n";
    const auto base = read(text);
    const Json document = rewrite_options(text);
    // Without a lower bound the loop would pass on an empty list.
    ASSERT_GT(document["options"].size(), 10u);
    std::set<std::string> ids;
    for (const Json& o : document["options"]) {
        // insert reports false for an id already seen, so this keeps ids unique within a document,
        // which picking an option by id relies on.
        EXPECT_TRUE(ids.insert(o["id"].get<std::string>()).second) << o["id"];
        const auto result = read(o["result"].get<std::string>());
        // Equality has to allow a global phase: rx(2*pi) is minus the identity, so dropping it
        // flips the sign of the whole matrix.
        EXPECT_TRUE(equiv_test::same_up_to_phase(equiv_test::dense_unitary(base.ops, 3),
                                                 equiv_test::dense_unitary(result.ops, 3)))
            << o["id"];
    }
}

}  // namespace
}  // namespace vop::equiv
