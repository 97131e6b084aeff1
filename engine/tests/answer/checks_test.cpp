// The catalogue's argument checks and the static checks of an answer: states, cycles, lists,
// the root and its order, and the numbers a Text states.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "answer_support.hpp"
#include "answer/number_forms.hpp"
#include "answer/syntax.hpp"
#include "json/json_write.hpp"

namespace {

using namespace vop::answer;
using answer_test::bell_program;
using answer_test::diagnostic_lines;

// The diagnostics of a whole answer without J107 (no root) unless asked for.
std::vector<std::string> messages_of(const std::string& text, bool keep_no_root = false) {
    // Positions are left out, so a table row compares code and text alone. J107 is skipped by
    // default because many rows declare no root.
    const CheckedAnswer answer = parse_answer(text);
    std::vector<std::string> out;
    for (const AnswerDiagnostic& d : answer.diagnostics) {
        if (d.code == "J107" && !keep_no_root) continue;
        out.push_back(d.code + " " + d.message);
    }
    return out;
}

// A missing name is recorded as a failure and reported as dropped, so the caller goes on without
// reading through a null pointer. A test that expects dropped still fails on a misspelt name,
// through the EXPECT_NE.
StatementState state_of(const CheckedAnswer& answer, const char* name) {
    const AnswerStatement* s = answer.find(name);
    EXPECT_NE(s, nullptr) << name;
    return s == nullptr ? StatementState::dropped : s->status;
}

// Lookup is by exact case: histogram finds nothing, Histogram does. The ASSERT stops the test
// before params is read through a null pointer. Calls are looked up without their @ sign.
TEST(AnswerCatalogue, HoldsFourteenViewsAndElevenCalls) {
    EXPECT_EQ(answer_views().size(), 14u);
    EXPECT_EQ(answer_calls().size(), 11u);
    EXPECT_EQ(find_view("histogram"), nullptr);
    ASSERT_NE(find_view("Histogram"), nullptr);
    EXPECT_EQ(kind_text(find_view("Histogram")->params[0]), "@Sample(...)");
    EXPECT_EQ(find_call("Amplitudes")->description,
              "Amplitudes of basis states, as bit strings with qubit n\u22121 first.");
}

// One row of a table: the statements under test and the full list of messages they must give, in
// order. An empty list means that they must pass without a message.
struct CheckCase {
    std::string lines;  // after the bell program
    std::vector<std::string> messages;
};

TEST(AnswerArguments, KindsAndMessages) {
    // Shared by two rows, one with an empty object as intent and one whose key 0a is not a bit
    // string; both are objects that fit none of the accepted forms.
    const std::string intent_complaint =
        "J104 @Check's intent takes an intent (a distribution as {\"00\": 0.5, \u2026}, a program to equal, or "
        "{\"prepares\": name}), not an object that is neither a distribution of bit strings nor {\"equivalent\" | "
        "\"prepares\": name}";
    // Rows come in near pairs that mark where a check turns. A negative number is refused as shots
    // but accepted as the third argument; 9223372036854775808, one past the largest signed 64-bit
    // integer, gets the same kind of message as 2.5. A faulty call nested in Histogram gives its
    // own message and no second one from Histogram. A string written in place is accepted as
    // observables, but a name that stands for a list is refused.
    const CheckCase cases[] = {
        {"h = Histogram(@Sample(bell, 1000), 2)\n", {"J105 Histogram takes 1 argument; the rest are left out"}},
        {"noise = {\"readout\": 0.02}\ns = @Sample(bell, 1000, null, noise)\n", {}},
        {"s = @Sample(bell)\n", {"J103 @Sample takes shots: a whole number"}},
        {"s = @Sample(bell, -5)\n", {"J104 @Sample's shots takes a whole number from 1, not -5"}},
        {"s = @Sample(bell, 0)\n", {"J104 @Sample's shots takes a whole number from 1, not 0"}},
        {"h = Histogram(@Sample(bell, -1))\n", {"J104 @Sample's shots takes a whole number from 1, not -1"}},
        {"s = @Sample(bell, 1, -5)\n", {}},
        {"s = @Sample(bell, 2.5)\n",
         {"J104 @Sample's shots takes a whole number, not the number 2.5: a number in a view comes from the engine"}},
        {"s = @Sample(bell, 9223372036854775808)\n",
         {"J104 @Sample's shots takes a whole number, not the number 9223372036854775808: a number in a view comes "
          "from the engine"}},
        {"h = Histogram(@Expect(bell, [\"Z0\"]))\n", {"J104 Histogram's sample takes @Sample(...), not @Expect"}},
        {"h = Histogram(@Sampel(bell, 10))\n", {"J102 no engine call @Sampel: Histogram takes @Sample(...)"}},
        {"h = Histogram(@Sample(bell))\n", {"J103 @Sample takes shots: a whole number"}},
        {"h = Histogram(500)\n",
         {"J104 Histogram's sample takes @Sample(...), not the number 500: a number in a view comes from the engine"}},
        {"n = 3\nh = Histogram(n)\n", {"J104 Histogram's sample takes @Sample(...), not n, which is not @Sample(...)"}},
        {"e = @Expect(bell, \"Z0 Z1\")\n", {}},
        {"obs = [\"Z0\"]\ne = @Expect(bell, obs)\n",
         {"J104 @Expect's observables takes a list of strings, not obs"}},
        {"c = @Check(bell, {\"00\": 0.5, \"11\": 0.5})\n", {}},
        {"c = @Check(bell, bell)\n", {}},
        {"c = @Check(bell, {\"prepares\": bell})\n", {}},
        {"c = @Check(bell, {})\n", {intent_complaint}},
        {"c = @Check(bell, {\"0a\": 1})\n", {intent_complaint}},
        {"n = 3\nc = @Check(n, bell)\n", {"J104 @Check's program takes a program's name, not n, which is not a program"}},
        {"c = @Check(\"bell\", bell)\n",
         {"J104 @Check's program takes a program's name, not \"bell\""}},
        {"note = Text(\"hi\")\ncounts = @Sample(bell, 10)\nroot = Answer([note, counts, 42])\n",
         {"J104 the root lists counts, which is an engine call (name a view of it) it does not take: left out",
          "J104 Answer lists the number 42: a number in a view comes from the engine, which is not a statement's name: "
          "left out"}},
        {"counts = @Sample(bell, 10)\nnote = Text(\"hi\")\ns = @Seal([bell, counts, note])\n",
         {"J104 a seal lists note, which is a view it does not take: left out", "J112 the root does not reach bell: it is not drawn"}},
    };
    // Each row is read behind the bell program, so the name bell is declared before the row's own
    // statements.
    for (const CheckCase& c : cases) {
        std::vector<std::string> got = messages_of(bell_program() + c.lines);
        // J112 is taken from both lists, so what a root does or does not reach has no part in this
        // comparison; RootListsAndOrder tests the reach.
        std::erase_if(got, [](const std::string& m) { return m.starts_with("J112"); });
        std::vector<std::string> want = c.messages;
        std::erase_if(want, [](const std::string& m) { return m.starts_with("J112"); });
        EXPECT_EQ(got, want) << c.lines;
    }
}

TEST(AnswerArguments, ColumnsOfTheirFaults) {
    const CheckedAnswer surplus = snapshot_answer(bell_program() + "h = Histogram(@Sample(bell, 1000), 2)\n");
    ASSERT_EQ(surplus.diagnostics.size(), 1u);
    EXPECT_EQ(surplus.diagnostics[0].column, 36u);
    EXPECT_EQ(surplus.diagnostics[0].line, 9u);
    EXPECT_EQ(surplus.find("h")->status, StatementState::ready);
    // An absent argument has no place of its own, so the column is that of the call, whose @
    // stands at 5. The subject tells which statement is meant.
    const CheckedAnswer missing = snapshot_answer(bell_program() + "s = @Sample(bell)\n");
    ASSERT_EQ(missing.diagnostics.size(), 1u);
    EXPECT_EQ(missing.diagnostics[0].column, 5u);
    EXPECT_EQ(missing.diagnostics[0].subject, std::optional<std::string>("s"));
}

TEST(AnswerArguments, ANameUsedTwiceIsHeldOnce) {
    // The q declared here is a statement of the answer, apart from the register q inside the bell
    // program.
    const CheckedAnswer answer = parse_answer(bell_program() + "q = @Equivalent(bell, bell)\n");
    EXPECT_EQ(answer.find("q")->deps, std::vector<std::string>{"bell"});
}

TEST(AnswerChecks, TheExampleAnswerStandsWhole) {
    const CheckedAnswer answer = parse_answer(example_answer());
    // The streamed front() is evaluated only when the expectation fails, which means that the list
    // has an element; a passing run does not touch the empty list.
    EXPECT_TRUE(answer.diagnostics.empty()) << diagnostic_lines(answer.diagnostics).front();
    for (const AnswerStatement& s : answer.statements) EXPECT_EQ(s.status, StatementState::ready) << s.name;
    // The order follows the root's list and holds what gets drawn: neither root nor the program
    // bell is in it, though bell appears in the deps of four statements below.
    EXPECT_EQ(answer.order, (std::vector<std::string>{"note", "circuit", "counts", "check", "seal"}));
    EXPECT_EQ(answer.root, std::optional<std::string>("root"));
    const std::vector<std::string> bell{"bell"};
    EXPECT_EQ(answer.find("circuit")->deps, bell);
    EXPECT_EQ(answer.find("counts")->deps, bell);
    EXPECT_EQ(answer.find("check")->deps, bell);
    EXPECT_EQ(answer.find("seal")->deps, (std::vector<std::string>{"bell", "counts", "check"}));
    EXPECT_EQ(answer.find("root")->deps, (std::vector<std::string>{"note", "circuit", "counts", "check", "seal"}));
    // The call is kept by its bare name, without the @ sign.
    EXPECT_EQ(answer.find("counts")->call, std::optional<std::string>("Sample"));
    EXPECT_EQ(answer.find("seal")->call, std::optional<std::string>("Seal"));
}

TEST(AnswerChecks, StatementMessagesAndStates) {
    // A dropped statement passes its loss on: bel is undeclared, so counts gets a J106, and h,
    // which uses counts, gets its own. In a cycle each member gets a J109, while r, outside it,
    // gets a J106. A Text that states two figures is flagged for the first: 5% then 0.3 quotes 5%.
    // Figures are followed through named values, nested lists and object keys, and a single digit
    // such as 3 passes where 0.48 does not.
    const CheckCase cases[] = {
        {"x = Foo(bell)\n",
         {"J101 no view Foo: the views are Answer, Text, Circuit, Histogram, Expectation, Amplitudes, Bloch, Verdict, "
          "Equivalence, Critique, Estimate, Compile, Plan, Receipt"}},
        {"x = @Run(bell)\n",
         {"J102 no engine call @Run: the calls are @Sample, @Expect, @Amplitudes, @State, @Check, @Equivalent, "
          "@Critique, @Estimate, @Compile, @Plan, @Seal"}},
        {"x = 1\ny = x\n", {"J104 a statement is a view, an engine call or a value, not another statement's name (x)"}},
        {"n = 5\nobs = [\"Z0 Z1\"]\nnoise = {\"readout\": 0.02}\n", {}},
        {"counts = @Sample(bel, 100)\nh = Histogram(counts)\n",
         {"J106 counts names bel, which no statement declares", "J106 h names counts, which is left out"}},
        {"s = @Seal([t])\nt = @Seal([s])\nr = Receipt(s)\n",
         {"J109 s names itself through the statements it uses", "J109 t names itself through the statements it uses",
          "J106 r names s, which is left out"}},
        {"note = Text(\"about 50% of the shots\")\n",
         {"J111 the text states 50%, which no engine call gave: let a view show it"}},
        {"a = Text(\"q[0] and q[1]\")\nb = Text(\"2 qubits\")\nc = Text(\"H2\")\nd = Text(\"3rd\")\ne = Text(\"x_12\")\n",
         {}},
        {"a = Text(\"0.48\")\n", {"J111 the text states 0.48, which no engine call gave: let a view show it"}},
        {"a = Text(\"1000 shots\")\n", {"J111 the text states 1000, which no engine call gave: let a view show it"}},
        {"a = Text(\"5% then 0.3\")\n", {"J111 the text states 5%, which no engine call gave: let a view show it"}},
        {"p = 0.48\nnote = Text(p)\n", {"J111 the text states 0.48, which no engine call gave: let a view show it"}},
        {"n = 3\nnote = Text(n)\n", {}},
        {"s = \"about 75%\"\nnote = Text(s)\n", {"J111 the text states 75%, which no engine call gave: let a view show it"}},
        {"root = Text(\"hi\")\n", {"J104 root is the answer's layout: root = Answer([...])"}},
        // Every string and number of what a Text shows, in lists, objects and the values named.
        {"p = [\"0.73\"]\nv = Text(p)\n", {"J111 the text states 0.73, which no engine call gave: let a view show it"}},
        {"p = [[0.73]]\nv = Text(p)\n", {"J111 the text states 0.73, which no engine call gave: let a view show it"}},
        {"p = {\"claim\": 0.73}\nv = Text(p)\n",
         {"J111 the text states 0.73, which no engine call gave: let a view show it"}},
        {"p = {\"12%\": \"x\"}\nv = Text(p)\n", {"J111 the text states 12%, which no engine call gave: let a view show it"}},
        {"q = [\"about 40%\"]\np = {\"a\": q}\nv = Text(p)\n",
         {"J111 the text states 40%, which no engine call gave: let a view show it"}},
        {"p = [\"q[0]\", 3, true, null]\nv = Text(p)\n", {}},
        // Bit strings name outcomes: no figures.
        {"a = Text(\"the shots read 00 and 11 about equally\")\n", {}},
        {"a = Text(\"the state |11\u27e9 and 0110\")\n", {}},
        {"a = Text(\"11 shots read 11\")\n",
         {"J111 the text states 11, which no engine call gave: let a view show it"}},
        {"a = Text(\"10 and 01\")\n", {}},
        {"a = Text(\"1000 shots, 11 and 00\")\n",
         {"J111 the text states 1000, which no engine call gave: let a view show it"}},
        {"a = Text(\"00 at 0.5\")\n", {"J111 the text states 0.5, which no engine call gave: let a view show it"}},
        // A value that names other statements lists them: a cycle is one, and a name left out is said.
        {"a = [b]\nb = [a]\n",
         {"J109 a names itself through the statements it uses", "J109 b names itself through the statements it uses"}},
        {"a = {\"k\": [a]}\n", {"J109 a names itself through the statements it uses"}},
        {"p = [x, 1]\n", {"J106 p lists x, which is left out: drawn without"}},
    };
    for (const CheckCase& c : cases) {
        // Unlike the argument table, nothing is filtered here but J107, so a row without messages
        // must give no other diagnostic.
        EXPECT_EQ(messages_of(bell_program() + c.lines), c.messages) << c.lines;
    }
}

TEST(AnswerChecks, SnapshotsWaitForNamesNotYetDeclared) {
    const std::string text = bell_program() + "counts = @Sample(bel, 100)\nh = Histogram(counts)\n";
    // A snapshot reads a text that may still grow. A later line could declare bel, so counts and h
    // wait as pending and nothing is reported.
    const CheckedAnswer snapshot = snapshot_answer(text);
    EXPECT_TRUE(snapshot.diagnostics.empty());
    EXPECT_EQ(state_of(snapshot, "counts"), StatementState::pending);
    EXPECT_EQ(state_of(snapshot, "h"), StatementState::pending);
    // The same text read as finished: no later line can declare bel, so counts is dropped, and h
    // with it.
    const CheckedAnswer whole = parse_answer(text);
    EXPECT_EQ(state_of(whole, "counts"), StatementState::dropped);
    EXPECT_EQ(state_of(whole, "h"), StatementState::dropped);
}

TEST(AnswerChecks, EmptyAnswer) {
    // The flag keeps J107, which messages_of otherwise hides. The missing root is reported for a
    // finished answer and left unsaid in a snapshot, where a root could still come.
    EXPECT_EQ(messages_of("", true),
              std::vector<std::string>{"J107 no root = Answer([...]): the views are drawn in the order they are written"});
    EXPECT_TRUE(snapshot_answer("").diagnostics.empty());
}

TEST(AnswerChecks, ProgramThatDoesNotReadDropsItsUsers) {
    // The line qubit q lacks its semicolon, so the program is dropped, and with it circuit, which
    // names it.
    const CheckedAnswer answer = parse_answer("```qasm bell\nqubit q\n```\ncircuit = Circuit(bell)\n");
    EXPECT_EQ(state_of(answer, "bell"), StatementState::dropped);
    std::vector<std::string> messages;
    for (const AnswerDiagnostic& d : answer.diagnostics) messages.push_back(d.message);
    // Looked for anywhere in the list, since the faults of the program itself stand there too.
    EXPECT_TRUE(std::find(messages.begin(), messages.end(), "circuit names bell, which is left out") != messages.end());
    // Index 1 is the fault inside the program, whose code begins with Q where the answer's own
    // codes begin with J.
    EXPECT_EQ(answer.diagnostics[1].code.front(), 'Q');  // after J107 of line 1
}

TEST(AnswerChecks, RootListsAndOrder) {
    // Foo and Bar are no views, so a and c are dropped and b alone can be drawn. The root is
    // placed ahead of these lines, which also shows that it may list names declared later.
    const std::string views = bell_program() + "a = Foo()\nb = Circuit(bell)\nc = Bar()\n";
    const CheckedAnswer both = parse_answer("root = Answer([a, b, c])\n" + views);
    EXPECT_EQ(messages_of("root = Answer([a, b, c])\n" + views)[0], "J106 root lists a, c, which are left out: drawn without");
    EXPECT_EQ(both.order, std::vector<std::string>{"b"});
    // Losing some of its entries does not drop a root: it is drawn with what is left.
    EXPECT_EQ(state_of(both, "root"), StatementState::ready);
    const std::string one = "root = Answer([a, b])\n" + bell_program() + "a = Circuit(bell)\nb = Bar()\n";
    const auto one_messages = messages_of(one);
    EXPECT_TRUE(std::find(one_messages.begin(), one_messages.end(),
                          "J106 root lists b, which is left out: drawn without") != one_messages.end());

    // A nested Answer is opened in its place: root lists g and h, g lists a and b, so the order is
    // a, b, h, and g itself does not appear.
    const CheckedAnswer nested = parse_answer("root = Answer([g, h])\ng = Answer([a, b])\n" + bell_program() +
                                              "a = Circuit(bell)\nb = Circuit(bell)\nh = Circuit(bell)\n");
    EXPECT_EQ(nested.order, (std::vector<std::string>{"a", "b", "h"}));
    EXPECT_TRUE(nested.diagnostics.empty()) << diagnostic_lines(nested.diagnostics).front();

    const CheckedAnswer extra = parse_answer("root = Answer([c])\n" + bell_program() + "c = Circuit(bell)\nextra = Circuit(bell)\n");
    EXPECT_EQ(diagnostic_lines(extra.diagnostics),
              std::vector<std::string>{"J112 11:1 the root does not reach extra: it is not drawn"});

    // The name alone does not make a root: a Text called root leaves the answer without one. The
    // views then come in the order written, with root among them as a plain view.
    const CheckedAnswer text_root = parse_answer(bell_program() + "root = Text(\"hi\")\nc = Circuit(bell)\n");
    EXPECT_FALSE(text_root.root.has_value());
    EXPECT_EQ(text_root.order, (std::vector<std::string>{"root", "c"}));
}

TEST(AnswerChecks, NestedAnswersBelowSixteenLevelsAreNotDrawn) {
    std::string text = "root = Answer([g1])\n";
    // Each g lists the next g before its own v, so the deepest text that is drawn comes first. v1
    // sits in g1 and v16 in g16, while v17 in g17 lies one level too deep. The order therefore
    // runs from v16 down to v1, 16 entries.
    for (int i = 1; i <= 17; ++i) {
        text += "g" + std::to_string(i) + " = Answer([g" + std::to_string(i + 1) + ", v" + std::to_string(i) + "])\n";
        text += "v" + std::to_string(i) + " = Text(\"v\")\n";
    }
    // Ends the chain with a declared name, so that g17 does not list something undeclared.
    text += "g18 = Answer([])\n";
    const CheckedAnswer answer = parse_answer(text);
    EXPECT_EQ(answer.order.size(), 16u);
    EXPECT_EQ(answer.order.front(), "v16");
    EXPECT_EQ(answer.order.back(), "v1");
}

TEST(AnswerChecks, ACycleThroughValuesIsDroppedNotEvaluated) {
    // a and b form the cycle, and v is lost with them because it uses a. w is apart from it and
    // stays ready, though c is declared after it.
    const CheckedAnswer answer = parse_answer("a = [b]\nb = [a]\nv = Text(a)\nw = [c]\nc = 5\n");
    EXPECT_EQ(state_of(answer, "a"), StatementState::dropped);
    EXPECT_EQ(state_of(answer, "b"), StatementState::dropped);
    EXPECT_EQ(state_of(answer, "v"), StatementState::dropped);
    EXPECT_EQ(state_of(answer, "w"), StatementState::ready);
    EXPECT_EQ(answer.find("w")->deps, std::vector<std::string>{"c"});
    // A default host is enough, since neither evaluation below involves an engine call.
    const AnswerHost host{};
    // A dropped statement gives an error in place of a value; following a to b and back would have
    // no end.
    EXPECT_EQ(evaluate_named(answer, "a", host).error(), "a is dropped: nothing to run");
    // The name inside the list is replaced by the value it stands for, so [c] comes out as [5].
    EXPECT_EQ(vop::compact_json_text(*evaluate_named(answer, "w", host)), "[5]");
}

// The forward chain the quadratic checks took a minute on: every statement ready, each using the
// next, in one linear walk (the benchmark times it beside a plain read of the text).
TEST(AnswerChecks, LongChainsOfSealsStandWhole) {
    // Long enough to show a walk whose cost grows with the square of the chain, yet under the
    // limit of 20000 statements.
    constexpr int n = 16000;
    std::string text = "root = Answer([r])\nr = Receipt(s0)\n";
    for (int i = 0; i < n; ++i) text += "s" + std::to_string(i) + " = @Seal([s" + std::to_string(i + 1) + "])\n";
    text += "s" + std::to_string(n) + " = @Seal([])\n";
    const CheckedAnswer answer = parse_answer(text);
    EXPECT_TRUE(answer.diagnostics.empty()) << diagnostic_lines(answer.diagnostics).front();
    // The three beyond n are the root, r and the last seal: s0 to s16000 are n + 1 seals.
    ASSERT_EQ(answer.statements.size(), static_cast<std::size_t>(n + 3));
    for (const AnswerStatement& s : answer.statements) EXPECT_EQ(s.status, StatementState::ready) << s.name;
    EXPECT_EQ(answer.find("s7")->deps, std::vector<std::string>{"s8"});
    // Seals are engine calls, not views, so the long chain adds nothing to what is drawn.
    EXPECT_EQ(answer.order, std::vector<std::string>{"r"});

    // Closed into a ring, each statement finds the cycle: n + 1 J109, with the root's and r's
    // J106 and the J110 of the ring's last link, under the cap and then counted.
    const CheckedAnswer ring = parse_answer(text + "s" + std::to_string(n) + " = @Seal([s0])\n");
    // The second declaration of s16000 takes the place of the empty seal and points back to s0.
    // That makes 16004 diagnostics in total; 1000 are listed, and one extra entry at the end tells
    // of the other 15004.
    ASSERT_EQ(ring.diagnostics.size(), max_answer_diagnostics + 1);
    EXPECT_EQ(ring.diagnostics[0].message, "root lists r, which is left out: drawn without");
    EXPECT_EQ(ring.diagnostics[2].message, "s0 names itself through the statements it uses");
    EXPECT_EQ(ring.diagnostics.back().message,
              std::to_string(n + 4 - max_answer_diagnostics) +
                  " more diagnostics are not listed: an answer lists at most 1000; mend these and check again");
    EXPECT_EQ(state_of(ring, "r"), StatementState::dropped);  // names s0, left out
}

TEST(AnswerChecks, CapsOnDiagnosticsAndStatements) {
    std::string prose;
    for (int i = 0; i < 2500; ++i) prose += "Here is line " + std::to_string(i) + " of prose.\n";
    const CheckedAnswer chatty = parse_answer(prose);
    // 2500 lines of prose give one diagnostic each and the missing root adds a J107, 2501
    // together. 1000 are listed, and the entry after them counts the remaining 1501.
    ASSERT_EQ(chatty.diagnostics.size(), max_answer_diagnostics + 1);
    EXPECT_EQ(chatty.diagnostics[999].line, 999u);  // J107 of line 1 comes first
    const AnswerDiagnostic& last = chatty.diagnostics.back();
    EXPECT_EQ(last.code, "J100");
    EXPECT_EQ(last.message, "1501 more diagnostics are not listed: an answer lists at most 1000; mend these and check again");
    // The closing entry takes the line where the first unlisted diagnostic belongs.
    EXPECT_EQ(last.line, 1000u);
    EXPECT_EQ(write_answer_record(chatty)["errors"], 1000);
    // Past the cap every kind of line fault is still counted, a last unfinished line too.
    std::string mixed;
    // The four kinds take turns, 300 lines of each, with one fault a line. The missing root and
    // the unfinished last statement bring the total to 1202, of which 202 are past the cap.
    for (int i = 0; i < 1200; ++i) {
        const char* kinds[] = {"Prose with words.\n", "- a bullet\n", "x = [1,\n", "y = Text(\"a\") more\n"};
        mixed += kinds[i % 4];
    }
    mixed += "z = [1,";  // ends inside a statement: J108
    const CheckedAnswer counted = parse_answer(mixed);
    ASSERT_EQ(counted.diagnostics.size(), max_answer_diagnostics + 1);
    EXPECT_EQ(counted.diagnostics.back().message,
              "202 more diagnostics are not listed: an answer lists at most 1000; mend these and check again");

    std::string many;
    for (std::size_t i = 0; i <= max_answer_statements + 2; ++i) many += "x" + std::to_string(i) + " = 1\n";
    const CheckedAnswer full = parse_answer(many);
    EXPECT_EQ(full.statements.size(), max_answer_statements);
    EXPECT_EQ(diagnostic_lines(full.diagnostics),
              (std::vector<std::string>{
                  "J107 1:1 no root = Answer([...]): the views are drawn in the order they are written",
                  "J100 20001:1 an answer holds at most 20000 statements and programs: this one and all after it are "
                  "left out"}));
    // Declaring again does not grow the answer, and keeps the line order of what stands.
    std::string again = "a = 1\nb = 2\n";
    for (int i = 0; i < 5000; ++i) again += "a = " + std::to_string(i) + "\n";
    const CheckedAnswer edited = parse_answer(again);
    ASSERT_EQ(edited.statements.size(), 2u);
    EXPECT_EQ(edited.statements[0].name, "b");
    EXPECT_EQ(edited.statements[1].name, "a");
    EXPECT_EQ(edited.statements[1].line, 5002u);
    // The lookup by name has to follow the move: find must return the element at its new index,
    // not the place a held at first.
    EXPECT_EQ(edited.find("a"), &edited.statements[1]);
}

TEST(AnswerChecks, DiagnosticsSortByLine) {
    const CheckedAnswer answer =
        parse_answer("x = 1\ny = 2\ns = @Seal([s])\nq = 1\nr = 2\nt = 3\nnote = Text(\"0.5\")\n");
    std::vector<std::string> codes;
    for (const AnswerDiagnostic& d : answer.diagnostics) codes.push_back(d.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"J107", "J109", "J111"}));
}

// What a Text states, as the text writes it: every form of a number is read whole, and a bit
// string is an outcome's name only where its context says so, never by its length alone.
TEST(AnswerChecks, TheNumbersATextStates) {
    struct Stated {
        std::string statement;  // after the bell program, whose register has 2 bits
        const char* number;     // what J111 quotes, or nullptr for none
    };
    // The rows work in contrasts. 1,337 is read as one number, while 1,2,3 is a list of single
    // digits. In "it gives 11 most" the 11 is as wide as the 2-bit register and names an outcome,
    // but followed by "times" it is a count. 101 is three wide and is quoted there, yet after "the
    // hidden string is" it is a name. A list is read across its elements, so 00, came, 11, times
    // yields 11.
    const Stated cases[] = {
        // Forms of a number, quoted as written.
        {"t = Text(\"about 5e-4 of the shots\")", "5e-4"},
        {"t = Text(\"an error of 2.5E-3\")", "2.5E-3"},
        {"t = Text(\"3/4 of the shots\")", "3/4"},
        {"t = Text(\"\u00bd of the shots\")", "\u00bd"},
        {"t = Text(\"1\u00bd times as often\")", "1\u00bd"},
        {"t = Text(\"\uff19\uff19\uff05 of the shots\")", "\uff19\uff19\uff05"},
        {"t = Text(\"0,5 of the shots\")", "0,5"},
        {"t = Text(\"fifteen of the shots\")", "fifteen"},
        {"t = Text(\"five percent of the shots\")", "five percent"},
        {"t = Text(\"half of the shots\")", "half"},
        {"t = Text(\"about .25\")", ".25"},
        {"t = Text(\"1,337 shots\")", "1,337"},
        {"t = Text(\"\u22120.98 on Z\")", "\u22120.98"},
        {"t = Text(\"5 \u00d7 10^-4\")", "5 \u00d7 10^-4"},
        {"t = Text(\"about 0.73 of the shots\")", "0.73"},
        // Not figures: single digits, numbers inside names or run into words.
        {"t = Text(\"five qubits and 2 gates\")", nullptr},
        {"t = Text(\"q[0], H2, x_12, the 3rd gate, 2x faster\")", nullptr},
        {"t = Text(\"qubits 1,2,3\")", nullptr},
        // Counts beside bit strings are counts.
        {"t = Text(\"00 came up 10 times\")", "10"},
        {"t = Text(\"0000 read in 1000 of the shots\")", "1000"},
        {"t = Text(\"|01\u27e9 appeared 11 times\")", "11"},
        {"t = Text(\"1000 shots\")", "1000"},
        {"t = Text(\"110\")", "110"},
        // Outcome names in their context.
        {"t = Text(\"the hidden string is 101\")", nullptr},
        {"t = Text(\"the outcome 11 came up most\")", nullptr},
        {"t = Text(\"the register read 1000\")", nullptr},
        {"t = Text([\"00\", \"11\"])", nullptr},
        {"t = Text({\"00\": \"often\", \"11\": \"often\"})", nullptr},
        {"t = Text(\"110 and 001 come up\")", nullptr},
        {"t = Text(\"the three give 100 or 011\")", nullptr},
        // As wide as the program's bits: an outcome, unless a count follows.
        {"t = Text(\"it gives 11 most\")", nullptr},
        {"t = Text(\"it gives 11 times more\")", "11"},
        {"t = Text(\"it gives 101 most\")", "101"},
        {"t = Text([\"00\", \"1\"])", nullptr},
        {"t = Text([\"00\", \"10 times\"])", "10"},
        // Words of one sentence in a list are read as the sentence.
        {"t = Text([\"00\", \"came\", \"11\", \"times\"])", "11"},
        {"t = Text([\"the outcome\", \"11\"])", nullptr},
    };
    for (const Stated& c : cases) {
        const CheckedAnswer answer = parse_answer(bell_program() + c.statement + "\n");
        // The flag is read from the statement, not from the diagnostics, so the J107 for the
        // missing root needs no filtering.
        const AnswerStatement* t = answer.find("t");
        ASSERT_NE(t, nullptr) << c.statement;
        if (c.number == nullptr) {
            EXPECT_FALSE(t->claim.has_value()) << c.statement << ": " << (t->claim ? t->claim->message : "");
            continue;
        }
        if (!t->claim) {
            // Reports the row and goes on with the next; an ASSERT would leave the test here and
            // hide the rows after it.
            ADD_FAILURE() << c.statement << ": no J111";
            continue;
        }
        EXPECT_EQ(t->claim->message,
                  std::string("the text states ") + c.number + ", which no engine call gave: let a view show it")
            << c.statement;
    }
}

// One table of texts, read alike here and by the page's check of a model's answer: every
// figure each text states, quoted whole, and a Text's J111 quoting the first of them.
TEST(AnswerChecks, TheTableOfStatedNumbersReadsAlikeOnBothSides) {
    // The table lies in the answer directory, a sibling of the test programs directory.
    const auto path = std::filesystem::path(VOP_TEST_PROGRAMS_DIR).parent_path() / "answer" / "stated_numbers.json";
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::stringstream read;
    read << file.rdbuf();
    const Json table = Json::parse(read.str());
    // Guards against a cut or empty table, with which the loop below would pass without testing
    // anything.
    ASSERT_GE(table["cases"].size(), 40u);
    for (const Json& row : table["cases"]) {
        const std::string text = row["text"].get<std::string>();
        std::vector<std::string> want;
        for (const Json& claim : row["claims"]) want.push_back(claim.get<std::string>());
        // Called directly to compare the complete list of figures in order, since the claim on a
        // statement quotes just the first. Its input is the characters of a line cursor, not the
        // raw string.
        EXPECT_EQ(claimed_numbers(line_cursor(text).chars), want) << text;
        // The text goes between the quotes unchanged, so a row has to be written as it may stand
        // inside a quoted string. No program is declared, so there is no register width to tell an
        // outcome by.
        const CheckedAnswer answer = parse_answer("t = Text(\"" + text + "\")\n");
        const AnswerStatement* t = answer.find("t");
        ASSERT_NE(t, nullptr) << text;
        if (want.empty()) {
            EXPECT_FALSE(t->claim.has_value()) << text << ": " << (t->claim ? t->claim->message : "");
        } else {
            // This has to be an ASSERT, because the next line reads through the optional.
            ASSERT_TRUE(t->claim.has_value()) << text;
            EXPECT_EQ(t->claim->message, "the text states " + want.front() + ", which no engine call gave: let a view show it");
        }
    }
}

// The flag rides on the statement, its record and its value, past any cap on the list.
TEST(AnswerChecks, ATextsFlagOutlivesTheDiagnosticsCap) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "Here is line " + std::to_string(i) + " of prose.\n";
    text += "root = Answer([t])\nt = Text(\"about 0.73 of the shots\")\n";
    const CheckedAnswer answer = parse_answer(text);
    const AnswerStatement* t = answer.find("t");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->claim.has_value());
    EXPECT_EQ(t->claim->code, "J111");
    const Json record = write_answer_record(answer);
    // Prose lines make no statements, so root is at index 0 and t at index 1.
    const Json& listed = record["statements"][1];
    ASSERT_EQ(listed["name"], "t");
    EXPECT_EQ(listed["claim"]["code"], "J111");
    EXPECT_EQ(listed["claim"]["message"], "the text states 0.73, which no engine call gave: let a view show it");
    EXPECT_EQ(listed["claim"]["severity"], "warning");
    const AnswerHost host = answer_test::keyed_host();
    for (const char* op : {"value", "values"}) {
        // One set of arguments serves both calls. The reply to value is the value itself, while
        // the reply to values holds it under results, keyed by the statement's name.
        Json args = {{"text", text}, {"complete", true}, {"name", "t"}, {"names", {"t"}}};
        auto reply = answer_request(op, args, host);
        ASSERT_TRUE(reply) << reply.error();
        const Json& value = std::string(op) == "value" ? *reply : (*reply)["results"]["t"];
        EXPECT_EQ(value["claim"]["code"], "J111") << op << value.dump();
    }
}

// An answer holds at most so many bytes and items: past them a J100 names the bound, and
// nothing is read into memory beyond it.
TEST(AnswerChecks, AnAnswerPastItsSizeIsRefusedNamingTheBound) {
    // One byte past the bound of 8388608. The text is nothing but blank lines, so the size alone
    // accounts for the J100.
    const std::string big(max_answer_bytes + 1, '\n');
    // Finished text and snapshot are refused alike. The J100 stands alone, without the J107 that a
    // finished answer with no root otherwise gets.
    for (const CheckedAnswer& answer : {parse_answer(big), snapshot_answer(big)}) {
        EXPECT_TRUE(answer.statements.empty());
        EXPECT_EQ(diagnostic_lines(answer.diagnostics),
                  std::vector<std::string>{"J100 1:1 the answer is more than 8388608 bytes (8 MiB), the most an answer "
                                           "may hold: nothing of it is read; ask for a shorter answer"});
    }
    // Fed a piece at a time, the answer is refused once the pieces pass the bound.
    ParsedAnswer fed;
    // The first piece is 6 bytes and declares a; the second is exactly as long as the bound and
    // does not pass it alone. Together they do, and the declaration already read is discarded as
    // well.
    feed_answer_text(fed, "a = 1\n");
    feed_answer_text(fed, std::string(max_answer_bytes, ' '));
    EXPECT_TRUE(fed.bytes_capped);
    EXPECT_TRUE(fed.declarations.empty());

    // Writes a list of n ones, such as [1,1,1] for 3.
    auto numbers = [](std::size_t n) {
        std::string list = "[";
        for (std::size_t i = 0; i < n; ++i) list += (i ? ",1" : "1");
        return list + "]";
    };
    // One statement's items: a list of n numbers is n + 1 items.
    const CheckedAnswer at_most = parse_answer("p = " + numbers(max_statement_items - 1) + "\n");
    ASSERT_NE(at_most.find("p"), nullptr);
    const CheckedAnswer past = parse_answer("p = " + numbers(max_statement_items) + "\n");
    EXPECT_EQ(past.find("p"), nullptr);
    ASSERT_FALSE(past.diagnostics.empty());
    EXPECT_EQ(past.diagnostics[0].code, "J100");
    EXPECT_NE(past.diagnostics[0].message.find("a statement holds at most 10000 items"), std::string::npos)
        << past.diagnostics[0].message;
    // All statements' items together.
    std::string many;
    const std::size_t per = max_statement_items - 1;  // items of one statement below
    // With limits of 10000 and 200000, per is 9999 and whole division makes fit 20: 20 statements
    // hold 199980 items. The loop below writes one more, p20, which would bring the total to
    // 209979.
    const std::size_t fit = max_answer_items / per;
    // per - 1 numbers and the list around them make per items, one under the bound of a single
    // statement, so that bound plays no part here.
    for (std::size_t i = 0; i <= fit; ++i) many += "p" + std::to_string(i) + " = " + numbers(per - 1) + "\n";
    const CheckedAnswer whole = parse_answer(many);
    // The statements within the limit stay as they are; the one that would pass it is left out
    // whole.
    EXPECT_EQ(whole.statements.size(), fit);
    EXPECT_EQ(whole.find("p" + std::to_string(fit)), nullptr);
    bool named = false;
    // Looked for anywhere in the list, because the answer has no root and its J107 stands there
    // too.
    for (const AnswerDiagnostic& d : whole.diagnostics) {
        named = named || d.message == "p" + std::to_string(fit) +
                                          " is left out: an answer holds at most 200000 items (values, list items, "
                                          "members and arguments) in all its statements";
    }
    EXPECT_TRUE(named) << diagnostic_lines(whole.diagnostics).back();
}

}  // namespace
