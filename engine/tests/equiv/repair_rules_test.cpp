/*
 * Tests the rules that mend one diagnostic at a time, with no loop around them. mechanical_fix
 * takes the text, the diagnostic and the person's choices, and gives either a fix, with the new
 * text, the lines it is held to and a description, or advice for a person. Most cases take the
 * diagnostic from the real reader; others build one by hand to reach positions or messages that
 * the reader would not give for that text. The dividing line throughout is whether the text leaves
 * one possible fix: if there is a choice, the rule must give advice and not guess. The small text
 * helpers are tested last.
 */
#include "equiv/repair/rules.hpp"

#include <gtest/gtest.h>

#include "compile/program_text.hpp"
#include "qasm/elab.hpp"

namespace vop::equiv {
namespace {

// Runs the reader on a broken text and returns what stopped it. If the text reads after all, the
// test is marked as failed and an empty diagnostic comes back.
qasm::Diagnostic stopping(std::string_view text) {
    auto program = qasm::qasm_front_end(text, {});
    EXPECT_FALSE(program) << text;
    return program ? qasm::Diagnostic{} : program.diagnostic();
}

// A diagnostic made by hand, for pairs of text and position that have to be chosen freely. The
// column is 1 unless given.
qasm::Diagnostic at(std::string_view code, std::string message, std::uint32_t line, std::uint32_t column = 1) {
    return qasm::Diagnostic{std::move(message), qasm::SourcePosition{line, column, 1}, code};
}

// Checks the alternative before it is taken, so a wrong outcome is a failed expectation and an
// empty string, not an exception.
std::string repair_rules_advice(const RuleOutcome& outcome) {
    EXPECT_TRUE(std::holds_alternative<Advice>(outcome));
    return std::holds_alternative<Advice>(outcome) ? std::get<Advice>(outcome).text : std::string();
}

// On a mismatch it prints the advice that came instead, which usually tells why the rule held
// back.
Fixed repair_rules_fixed(const RuleOutcome& outcome) {
    EXPECT_TRUE(std::holds_alternative<Fixed>(outcome)) << (std::holds_alternative<Advice>(outcome)
                                                                ? std::get<Advice>(outcome).text
                                                                : std::string("not applicable"));
    return std::holds_alternative<Fixed>(outcome) ? std::get<Fixed>(outcome) : Fixed{};
}

// Choices with a loop bound alone. The helper after it does the same for register sizes, and `{}`
// in the tests means that the person chose nothing.
RepairChoices bound(std::uint64_t max_iterations) {
    RepairChoices out;
    out.max_iterations = max_iterations;
    return out;
}

RepairChoices sized(std::vector<std::pair<std::string, std::uint32_t>> sizes) {
    RepairChoices out;
    out.sizes = std::move(sizes);
    return out;
}

// What codes without a hint of their own get. It is also the fallback for a Q102 whose message
// gives no usable register name.
const std::string general =
    "the message says what the reader needs; this code has no mechanical fix, so the change is a person's (or an "
    "agent's proposal, held to the flagged line)";

// Broken texts as the reader refuses them, each with its mended text and the lines the edit
// is held to; every mended text reads.
TEST(RepairRules, TheFourCodesMendWhatTheReaderRefuses) {
    // The rows show where the edits go. A `;` follows the last token, before trailing spaces; an
    // annotation or a declaration is a new line above, with the `while` line's indent; a
    // measurement is rewritten in place, as `c = measure q;` or, in version 2 programs, `measure q
    // -> c;`.
    struct Case {
        std::string code;
        std::string text;
        RepairChoices choices;
        std::string mended;
        // For Q004 this holds the line that lacks the `;` and the line where the reader noticed.
        // For an inserted line it is the number the new line takes.
        std::set<std::uint64_t> lines;
    } cases[] = {
        {"Q004", "OPENQASM 3.0;\nqubit[1] q\nh q[0];\n", {}, "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n", {2, 3}},
        {"Q004", "OPENQASM 3.0;\nqubit[1] q;\nh q[0]", {}, "OPENQASM 3.0;\nqubit[1] q;\nh q[0];", {3}},
        {"Q004", "OPENQASM 3.0;\nqubit[1] q;\nh q[0]  \n\n", {}, "OPENQASM 3.0;\nqubit[1] q;\nh q[0];  \n\n", {3}},
        {"Q310",
         "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\n    while (c[0]) {\n    x q[0];\n    c[0] = "
         "measure q[0];\n}\n",
         bound(100),
         "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\n    @vop.max_iterations 100\n    while (c[0]) "
         "{\n    x q[0];\n    c[0] = measure q[0];\n}\n",
         {5}},
        {"Q102", "OPENQASM 3.0;\nqubit[1] q;\nh r[0];\nx r[3];\n", {},
         "OPENQASM 3.0;\nqubit[1] q;\nqubit[4] r;\nh r[0];\nx r[3];\n", {3}},
        {"Q102", "OPENQASM 3.0;\nqubit[1] q;\nh r[0];\nx r[3];\n", sized({{"r", 8}}),
         "OPENQASM 3.0;\nqubit[1] q;\nqubit[8] r;\nh r[0];\nx r[3];\n", {3}},
        {"Q102", "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[1];\nh r[0];\nx r[3];\n", {},
         "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[1];\nqreg r[4];\nh r[0];\nx r[3];\n", {4}},
        {"Q320", "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\nmeasure q;\n", {},
         "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\nc = measure q;\n", {5}},
        {"Q320", "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\nmeasure q[1];\n", {},
         "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\nc[1] = measure q[1];\n", {5}},
        {"Q320", "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nh q[0];\nmeasure q;\n", {},
         "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nh q[0];\nmeasure q -> c;\n", {6}},
    };
    for (const Case& c : cases) {
        const qasm::Diagnostic d = stopping(c.text);
        // Makes sure that the reader stops for the expected reason, since a different diagnostic
        // would test another rule.
        EXPECT_EQ(d.code, c.code) << c.text;
        const Fixed f = repair_rules_fixed(mechanical_fix(c.text, d, c.choices));
        EXPECT_EQ(f.text, c.mended);
        EXPECT_EQ(f.lines, c.lines) << c.mended;
        // A fix has to lead to a text that reads, so the result goes back through the reader and
        // is not just compared.
        auto mended = program_from_qasm(f.text);
        EXPECT_TRUE(mended) << f.text << (mended ? "" : mended.error());
    }
}

// The description tells a person what was decided and on what ground, and the details carry data
// when there is any.
TEST(RepairRules, DescriptionsAndDetails) {
    // The uses are r[0] and r[3], so the highest index, 3, calls for 4 qubits.
    const std::string q102 = "OPENQASM 3.0;\nqubit[1] q;\nh r[0];\nx r[3];\n";
    Fixed f = repair_rules_fixed(mechanical_fix(q102, stopping(q102), {}));
    EXPECT_EQ(f.description,
              "a register used before it is declared is declared before the line, with the fewest its indexed uses need");
    EXPECT_EQ(f.details->dump(), R"({"declared":"qubit[4] r;"})");
    // The size is looked up by name: the entry for s comes first and must be passed over. A given
    // size of 8 wins over the 4 that the uses need.
    f = repair_rules_fixed(mechanical_fix(q102, stopping(q102), sized({{"s", 2}, {"r", 8}})));
    EXPECT_EQ(f.description, "a register used before it is declared is declared before the line, with the size given");
    EXPECT_EQ(f.details->dump(), R"({"declared":"qubit[8] r;"})");

    const std::string q004 = "OPENQASM 3.0;\nqubit[1] q\nh q[0];\n";
    f = repair_rules_fixed(mechanical_fix(q004, stopping(q004), {}));
    EXPECT_EQ(f.description, "a statement that ends its line without `;` gets one");
    // Adding a `;` involves no value worth reporting, so the details stay empty.
    EXPECT_FALSE(f.details);

    const std::string q310 =
        "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\nwhile (c[0]) {\n  x q[0];\n  c[0] = measure "
        "q[0];\n}\n";
    f = repair_rules_fixed(mechanical_fix(q310, stopping(q310), bound(100)));
    EXPECT_EQ(f.description, "an unbounded `while` gets the bound the person chose, 100");
    EXPECT_TRUE(f.text.find("\n@vop.max_iterations 100\nwhile") != std::string::npos);

    const std::string q320 = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nmeasure q;\n";
    // c has two bits for two measured qubits and is the only bit register, so the target is not a
    // guess.
    f = repair_rules_fixed(mechanical_fix(q320, stopping(q320), {}));
    EXPECT_EQ(f.description, "a measurement with no target writes the one bit register of its size, c");
}

// A fix needs a position and a text that splits into tokens. If either is missing, the rule must
// fall back to the hint for its code.
TEST(RepairRules, NoPositionOrNoTokensGivesAdviceByCode) {
    const std::string text = "OPENQASM 3.0;\nqubit[1] q\nh q[0];\n";
    qasm::Diagnostic d = stopping(text);
    // The same diagnostic leads to a fix elsewhere in these tests, so the lost position is what
    // turns it into advice.
    d.position.reset();
    EXPECT_EQ(repair_rules_advice(mechanical_fix(text, d, {})), "end the statement with `;`; the message says what the reader needs");
    // The unclosed string on the last line keeps the text from being split into tokens, whatever
    // the diagnostic says.
    const std::string unlexed = "OPENQASM 3.0;\nqubit[1] q\n\"abc";
    EXPECT_EQ(repair_rules_advice(mechanical_fix(unlexed, at("Q004", "expected `;`", 3), {})),
              "end the statement with `;`; the message says what the reader needs");
    EXPECT_EQ(repair_rules_advice(mechanical_fix(unlexed, at("Q102", "no qubit register named r", 3), {})), general);
    // A bound was chosen, but without tokens the `while` cannot be placed, so the choice does not
    // help.
    EXPECT_EQ(repair_rules_advice(mechanical_fix(unlexed, at("Q310", "while", 3), bound(5))),
              "bound the loop: `@vop.max_iterations N` on the line before the `while`; the message says what the "
              "reader needs");
}

// The rule adds a `;` at the end of a line and nowhere else. Inside a line the statement could end
// in more than one place.
TEST(RepairRules, MissingSemicolonsThatAreAChoice) {
    const std::string inside =
        "a `;` is missing inside the line, not at its end: where the statement ends is a choice; the message names the "
        "place";
    const std::string runs_on = "OPENQASM 3.0;\nqubit[1] q;\nh q[0] x q[0];\n";
    EXPECT_EQ(repair_rules_advice(mechanical_fix(runs_on, stopping(runs_on), {})), inside);
    // The position is the very first token, so no earlier line exists whose end could take the
    // `;`.
    EXPECT_EQ(repair_rules_advice(mechanical_fix("h q[0];", at("Q004", "expected `;`", 1, 1), {})), inside);
    const std::string other = "OPENQASM 3.0;\nqubit[1] q;\nh q[0]; @";
    // The hint below shows that the rule looks at the message too: this one does not say that a
    // `;` was expected, so no fix is tried.
    EXPECT_EQ(stopping(other).message, "expected a statement");
    EXPECT_EQ(repair_rules_advice(mechanical_fix(other, stopping(other), {})),
              "end the statement with `;`; the message says what the reader needs");
    // Column 2 is the space after `h`, so no token starts there and the rule has no place to work
    // from.
    EXPECT_EQ(repair_rules_advice(mechanical_fix(runs_on, at("Q004", "expected `;`", 3, 2), {})),
              "end the statement with `;`; the message says what the reader needs");
}

TEST(RepairRules, UnboundedWhile) {
    const std::string text =
        "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\nwhile (c[0]) {\n  x q[0];\n  c[0] = measure "
        "q[0];\n}\n";
    // Without a chosen bound the rule must ask for one, because a number of its own would change
    // what the program does.
    EXPECT_EQ(repair_rules_advice(mechanical_fix(text, stopping(text), {})),
              "choose a bound: give max_iterations N, and the `while` runs at most N times (the result then carries "
              "Q311, which says so)");
    // An annotation binds the statement that follows it. Put on a line above this one it would
    // bind the `if`, so the fix is withheld even though a bound was given.
    const std::string after_brace =
        "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nc[0] = measure q[0];\nif (c[0]) { x q[0]; } while (c[0]) {\n    x "
        "q[0];\n    c[0] = measure q[0];\n}\n";
    EXPECT_EQ(repair_rules_advice(mechanical_fix(after_brace, stopping(after_brace), bound(3))),
              "the `while` does not begin its line, so an annotation before it would bind another statement: put the "
              "`while` on a line of its own");
}

TEST(RepairRules, UndeclaredRegistersWhoseSizeIsAChoice) {
    auto q102 = [](std::string body) { return "OPENQASM 3.0;\nqubit[1] q;\n" + body; };
    // The indexed use would suggest one qubit, but `h r;` acts on the whole register, and its size
    // decides how many gates that is.
    const std::string whole = q102("h r[0];\nh r;\n");
    EXPECT_EQ(repair_rules_advice(mechanical_fix(whole, stopping(whole), {})),
              "r is used whole or at a computed index, so its size is a choice: give its size (sizes: {\"r\": N}), or "
              "declare it");
    // Index 65535 needs 65536 qubits, the largest size a declaration may get. One index higher
    // would need 65537, so the rule gives advice instead.
    const std::string largest = q102("h r[65535];\n");
    EXPECT_EQ(repair_rules_fixed(mechanical_fix(largest, stopping(largest), {})).details->dump(),
              R"({"declared":"qubit[65536] r;"})");
    const std::string too_large = q102("h r[65536];\n");
    EXPECT_EQ(repair_rules_advice(mechanical_fix(too_large, stopping(too_large), {})),
              "r's uses do not fix a size: give its size (sizes: {\"r\": N}), or declare it");
    // A size is given here and still does not help, since the line before the first use lies
    // inside the block.
    const std::string in_block = q102("{\n  h r[0];\n}\n");
    EXPECT_EQ(repair_rules_advice(mechanical_fix(in_block, stopping(in_block), sized({{"r", 2}}))),
              "r is first used inside a block, and a register is declared outside one: declare it before the block");
    // Both messages lack a usable register name: one is about a gate, and in the other a `;`
    // stands where the name should be.
    EXPECT_EQ(repair_rules_advice(mechanical_fix(whole, at("Q102", "no gate named foo", 3), {})), general);
    EXPECT_EQ(repair_rules_advice(mechanical_fix(whole, at("Q102", "no bit register named ; x", 3), {})), general);
    // A bit register, and the name cut at the next "named ".
    const std::string bits = "OPENQASM 3.0;\nqubit[1] q;\nb[2] = measure q[0];\n";
    const Fixed f = repair_rules_fixed(mechanical_fix(bits, at("Q102", "no bit register named b named x", 3), {}));
    // Index 2 needs three bits. The message says bit register, so the declaration is a `bit` and
    // not a `qubit`.
    EXPECT_EQ(f.details->dump(), R"({"declared":"bit[3] b;"})");
}

// A target is filled in when exactly one bit register is declared and its size matches the
// measured qubits. Each text here breaks one of these conditions.
TEST(RepairRules, MeasurementsWhoseTargetIsAChoice) {
    const std::string none = "OPENQASM 3.0;\nqubit[2] q;\nmeasure q;\n";
    // The `c` in this advice is just an example name, as no bit register exists in the text.
    EXPECT_EQ(repair_rules_advice(mechanical_fix(none, at("Q320", "`measure` without a target bit", 3), {})),
              "0 bit registers are declared: which one the measurement writes is a choice; write `c = measure q;`");
    const std::string two = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nbit[2] d;\nmeasure q;\n";
    EXPECT_EQ(repair_rules_advice(mechanical_fix(two, stopping(two), {})),
              "2 bit registers are declared: which one the measurement writes is a choice; write `c = measure q;`");
    const std::string sizes = "OPENQASM 3.0;\nqubit[3] q;\nbit[2] c;\nmeasure q;\n";
    EXPECT_EQ(repair_rules_advice(mechanical_fix(sizes, stopping(sizes), {})),
              "the measured qubits and c (2 bits) do not match one for one: which bits it writes is a choice");
    // Two qubits and two bits would match in number, but a list of operands is not a whole
    // register or one indexed qubit, so it is left to a person.
    const std::string list = "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nmeasure q[0], q[1];\n";
    EXPECT_EQ(repair_rules_advice(mechanical_fix(list, at("Q320", "`measure` without a target bit", 4), {})),
              "the measured qubits and c (2 bits) do not match one for one: which bits it writes is a choice");
    EXPECT_EQ(repair_rules_advice(mechanical_fix(list, at("Q320", "`measure` without a target bit", 3), {})),
              "write where the result goes: `c[0] = measure q[0];`; the message says what the reader needs");
}

// Codes without a rule still get an answer: their own hint if there is one, and the general text
// otherwise.
TEST(RepairRules, OtherCodesGetTheirHint) {
    const std::string text = "OPENQASM 3.0;\nqubit[1] q;\nh q[5];\n";
    EXPECT_EQ(repair_rules_advice(mechanical_fix(text, stopping(text), {})),
              "index within the register: 0 to its size less one; the message says what the reader needs");
    EXPECT_EQ(repair_rules_advice(mechanical_fix(text, at("Q999", "x", 3), {})), general);
    EXPECT_EQ(general.size(), 151u);
    // Codes are matched whole: "Q10" is the start of known codes and "Q1000" continues one, and
    // neither may borrow a hint.
    EXPECT_EQ(advice_for_code("Q10"), general);
    EXPECT_EQ(repair_hint("Q100"), "declare a qubit register");
    EXPECT_EQ(repair_hint("Q1000"), std::nullopt);
}

// These helpers work on byte offsets and on lines counted from 1, and the rules above depend on
// their exact results.
TEST(RepairRules, TextEdits) {
    EXPECT_EQ(insert_at("abc", 1, "XY"), "aXYbc");
    EXPECT_EQ(line_starts(""), (std::vector<std::size_t>{0}));
    // A text that ends in a newline has one more start, 5, equal to its length: the empty line
    // after it.
    EXPECT_EQ(line_starts("a\nbc\n"), (std::vector<std::size_t>{0, 2, 5}));
    // The new line copies the indent of the line it goes above, tabs included.
    EXPECT_EQ(insert_line_before("a\n \tb\n", 2, "P"), "a\n \tP\n \tb\n");
    // The indent here is an ideographic space, three bytes in UTF-8, which must be copied whole
    // and not cut in the middle.
    EXPECT_EQ(insert_line_before("a\n\u3000b", 2, "P"), "a\n\u3000P\n\u3000b");
    EXPECT_EQ(insert_line_before("a\n  b", 7, "P"), "a\n  bP\n");
    // Blank space before the version line is skipped, and a bare "2" without ".0" is enough, but a
    // missing number does not count as version 2.
    EXPECT_TRUE(is_openqasm2("  \nOPENQASM 2.0;"));
    EXPECT_TRUE(is_openqasm2("OPENQASM 2"));
    EXPECT_FALSE(is_openqasm2("OPENQASM "));
    EXPECT_FALSE(is_openqasm2("OPENQASM 3.0;"));
}

}  // namespace
}  // namespace vop::equiv
