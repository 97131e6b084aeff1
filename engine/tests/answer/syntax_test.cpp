// Reading answer expressions and answer texts line by line.
#include <gtest/gtest.h>

#include <memory>

#include "answer/syntax.hpp"
#include "answer_support.hpp"
#include "json/json_write.hpp"

namespace {

using namespace vop::answer;
using answer_test::expr_of;

// One row of the table. A row with `json` expects success and its last three fields go unread; a
// row with an empty `json` expects a failure that matches all three.
struct ExprCase {
    const char* text;
    const char* json;  // the JSON form, or empty for a failure
    const char* message;
    // Counted from 1, so a text that runs out gives its length plus one: `@Plan` has 5 characters
    // and faults at column 6.
    std::uint32_t column;
    // True when the text ran out before the expression was whole, false when a character that is
    // there is at fault. `@` and `@ Plan(bell)` both fail at column 2 with the same message and
    // differ only here.
    bool at_end;
};

// Success is compared through the JSON form, which tells apart what the text makes look alike:
// `True` is a ref because only the lowercase words are values, and `null(1)` is a view because of
// its parentheses. Objects come out as a list of pairs, so a repeated key such as `"00"` keeps
// both entries, in order.
TEST(AnswerExpr, ReadsAndRefusesAsWritten) {
    // A number is first taken as a run of number characters and then judged whole, so `1-2` and
    // `1e5e5` fail at column 1 with the full run in the message. `12abc` reads as 12 because the
    // run stops at `a`, and text after an expression is no fault at this level.
    const ExprCase cases[] = {
        {"@Sample(bell, 1000)", R"({"call":"Sample","args":[{"ref":"bell"},{"value":1000}]})", "", 0, false},
        {"Histogram(@Sample(bell, 1000))",
         R"({"view":"Histogram","args":[{"call":"Sample","args":[{"ref":"bell"},{"value":1000}]}]})", "", 0, false},
        {"View ()", R"({"view":"View","args":[]})", "", 0, false},
        {"@Plan (bell)", R"({"call":"Plan","args":[{"ref":"bell"}]})", "", 0, false},
        {"true", R"({"value":true})", "", 0, false},
        {"null", R"({"value":null})", "", 0, false},
        {"True", R"({"ref":"True"})", "", 0, false},
        {"null(1)", R"({"view":"null","args":[{"value":1}]})", "", 0, false},
        {"[]", R"({"list":[]})", "", 0, false},
        {"{}", R"({"object":[]})", "", 0, false},
        {"{readout: 0.02}", R"({"object":[["readout",{"value":0.02}]]})", "", 0, false},
        {R"({"readout": 0.02})", R"({"object":[["readout",{"value":0.02}]]})", "", 0, false},
        {R"({"00": 0.5, "00": 0.5})", R"({"object":[["00",{"value":0.5}],["00",{"value":0.5}]]})", "", 0, false},
        {R"("a\"b")", R"({"value":"a\"b"})", "", 0, false},
        {"1.5e-3", R"({"value":0.0015})", "", 0, false},
        {"-0", R"({"value":0})", "", 0, false},
        {"12abc", R"({"value":12})", "", 0, false},
        {"@ Plan(bell)", "", "an engine call is `@Name(...)`", 2, false},
        {"@", "", "an engine call is `@Name(...)`", 2, true},
        {"@Plan bell", "", "`@Plan` takes its arguments in parentheses: `@Plan(...)`", 7, false},
        {"@Plan", "", "`@Plan` takes its arguments in parentheses: `@Plan(...)`", 6, true},
        {"[1,]", "", "unexpected `]`", 4, false},
        {R"({"a": 1,})", "", "an object's key is a string or a name", 9, false},
        {"{", "", "an object's key is a string or a name", 2, true},
        {"{a 1}", "", "expected `:` after an object's key", 4, false},
        {"{a: 1 2}", "", "expected `,` or `}` in an object", 7, false},
        {"View(shots=100)", "",
         "arguments go by position, never as `name=value`: write the value alone, in its place (null leaves out an "
         "optional one)",
         11, false},
        {"[a=1]", "",
         "arguments go by position, never as `name=value`: write the value alone, in its place (null leaves out an "
         "optional one)",
         3, false},
        {"View(1, 2", "", "expected `,` or `)`", 10, true},
        {"View(1,", "", "the statement ends before its expression", 8, true},
        {"View(1 2)", "", "expected `,` or `)`", 8, false},
        {"\"abc", "", "a string that does not end", 5, true},
        {"01", "", "`01` is not a number", 1, false},
        {"1.", "", "`1.` is not a number", 1, false},
        {"-", "", "`-` is not a number", 1, false},
        {"1e", "", "`1e` is not a number", 1, false},
        {"1-2", "", "`1-2` is not a number", 1, false},
        {"1e5e5", "", "`1e5e5` is not a number", 1, false},
        {"+1", "", "unexpected `+`", 1, false},
        {".5", "", "unexpected `.`", 1, false},
        {"", "", "the statement ends before its expression", 1, true},
    };
    for (const ExprCase& c : cases) {
        auto expr = expr_of(c.text);
        if (*c.json != '\0') {
            // ASSERT rather than EXPECT, since the next line dereferences the result and a failed
            // one holds no expression. It ends the whole test, so later rows are not tried.
            ASSERT_TRUE(expr.ok()) << c.text << ": " << expr.error().message;
            EXPECT_EQ(vop::compact_json_text(expr_to_json(*expr)), c.json) << c.text;
        } else {
            ASSERT_FALSE(expr.ok()) << c.text;
            EXPECT_EQ(expr.error().message, c.message) << c.text;
            EXPECT_EQ(expr.error().column, c.column) << c.text;
            EXPECT_EQ(expr.error().at_end, c.at_end) << c.text;
        }
    }
}

// `pos` counts from 0 and stops right behind the expression's last character. In `bell  x` it
// stays at 4, before the spaces, so whoever calls `read_expr` must skip white space before judging
// what follows.
TEST(AnswerExpr, LeavesTheCursorAfterTheExpression) {
    LineCursor cursor = line_cursor("12abc");
    ASSERT_TRUE(read_expr(cursor, 0).ok());
    EXPECT_EQ(cursor.pos, 2u);
    LineCursor named = line_cursor("bell  x");
    ASSERT_TRUE(read_expr(named, 0).ok());
    EXPECT_EQ(named.pos, 4u);
}

// JSON forbids an unescaped control character inside a string. The first text still succeeds
// because reading stops after `x` and never reaches the string.
TEST(AnswerExpr, RawTabInAStringIsNotJson) {
    auto expr = expr_of("x \"a\tb\"");
    ASSERT_TRUE(expr.ok());  // the ref x; the string comes after
    auto string = expr_of("\"a\tb\"");
    ASSERT_FALSE(string.ok());
    EXPECT_TRUE(string.error().message.starts_with("not a JSON string: ")) << string.error().message;
    // The fault is placed at the opening quote, not at the tab, and it is not an end-of-text fault
    // because the string does close.
    EXPECT_EQ(string.error().column, 1u);
    EXPECT_FALSE(string.error().at_end);
}

// A string reads as JSON reads it, with escapes or without.
TEST(AnswerExpr, StringsReadAsJsonReadsThem) {
    // The raw literals hand the reader a backslash escape to decode, including a surrogate pair,
    // while the ordinary ones hold the characters themselves. The last holds DEL, which JSON
    // allows unescaped, unlike the controls below 0x20.
    const char* literals[] = {R"("")", R"("A Bell pair: q0, q1 ~ {}[]")", R"("a\"b\\c\/d")", R"("line\nnext\t")",
                              R"("\u00e9\ud83d\ude00")", "\"caf\u00e9 \u4e2d\"", "\"del\x7f\""};
    for (const char* literal : literals) {
        auto expr = expr_of(literal);
        ASSERT_TRUE(expr.ok()) << literal << ": " << expr.error().message;
        // The JSON library's own parser gives the expected value, so no decoded text has to be
        // written out here.
        EXPECT_EQ(expr->root().value, Json::parse(literal)) << literal;
    }
}

// The limit is on how many lists surround a value: the `1` may sit inside 32 of them but not 33.
TEST(AnswerExpr, NestingStopsPastThirtyTwo) {
    const auto nested = [](int n) { return std::string(n, '[') + "1" + std::string(n, ']'); };
    EXPECT_TRUE(expr_of(nested(32)).ok());
    auto deep = expr_of(nested(33));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error().message, "nested too deep");
    // The 33 opening brackets fill columns 1 to 33, so the fault lies on the `1` inside the
    // innermost list, not on a bracket.
    EXPECT_EQ(deep.error().column, 34u);
}

TEST(AnswerExpr, ColumnsCountCodePoints) {
    auto expr = expr_of("[\"\u00e9\u4e2d\", @ x]");
    ASSERT_FALSE(expr.ok());
    // Counted in bytes the same space would be at column 12, as the two characters take 2 and 3
    // bytes in UTF-8.
    EXPECT_EQ(expr.error().column, 9u);  // the space after the @, past two non-ASCII characters
    EXPECT_TRUE(is_answer_name("_a1"));
    EXPECT_FALSE(is_answer_name("2q"));
    EXPECT_FALSE(is_answer_name("caf\u00e9"));
}

// A copy lays its children out in its own list: it reads the same once the original is gone,
// and the original once moved from reads as null.
TEST(AnswerExpr, CopiesOwnTheirNodes) {
    // Calls, lists and objects are nested in one another here, so a copy has to carry children of
    // each kind and at several depths.
    const char* text = R"(V(@C(a, [1, {"k": [b, "s"], "n": null}], {}), [], {"x": {"y": [true]}}))";
    auto read = expr_of(text);
    ASSERT_TRUE(read.ok());
    const std::string json = vop::compact_json_text(expr_to_json(*read));
    // The tree goes to the heap so that it can be destroyed while its copies are still in use.
    auto original = std::make_unique<ExprTree>(std::move(*read));
    // Reading `read` after the move is deliberate: a moved-from tree must remain a valid one.
    EXPECT_EQ(vop::compact_json_text(expr_to_json(*read)), R"({"value":null})");
    ExprTree copy(*original);
    ExprTree assigned;
    assigned = *original;
    // Must come before the comparisons below, or a copy that still pointed into the original's
    // nodes would pass unnoticed.
    original.reset();
    EXPECT_EQ(vop::compact_json_text(expr_to_json(copy)), json);
    EXPECT_EQ(vop::compact_json_text(expr_to_json(assigned)), json);
    // The third argument of `V` is `{"x": {"y": [true]}}`, so this is the inner object. An object
    // keeps its entries in `members`, while a list keeps its elements in `args`, which is where
    // `true` is found below.
    const AnswerExpr& members = copy->args[2].members[0].value;
    EXPECT_EQ(copy->args[2].members[0].key, "x");
    EXPECT_EQ(members.members[0].key, "y");
    EXPECT_EQ(members.members[0].value.args[0].value, Json(true));
}

// Each expression is read afresh: a fault part-way leaves nothing behind for the next.
TEST(AnswerExpr, AFaultLeavesNothingForTheNext) {
    // The text runs out with a call, a list, an object and an inner list all open and some
    // children already read. Any of `a`, `b` or `c` left over would show up among the arguments of
    // `W`.
    ASSERT_FALSE(expr_of("V([a, b, {\"k\": [c,").ok());
    auto next = expr_of("W(d)");
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(vop::compact_json_text(expr_to_json(*next)), R"({"view":"W","args":[{"ref":"d"}]})");
}

// ---- the line reader ----

ParsedAnswer read_text(const std::string& text, bool finish = true) {
    // Feeds a text through the line reader as a caller would, one line at a time into the same
    // `ParsedAnswer`, which carries the state between lines, such as an open program or markers
    // having begun.
    ParsedAnswer parsed;
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string::npos) break;
        // The line goes in without its feed, and false says that it had one. That decides how an
        // unfinished statement is reported: J100 when the line was ended, J108 when the answer
        // stopped inside it.
        read_answer_line(parsed, std::string_view(text).substr(start, feed - start), false);
        start = feed + 1;
    }
    // A text that ends in a feed leaves `start` at its size, so no extra empty line is read. With
    // `finish` false an unended tail is left unread.
    if (finish && start < text.size()) read_answer_line(parsed, std::string_view(text).substr(start), true);
    // Comes once, after the last line has been read, so the tests look at settled declarations.
    settle_declarations(parsed);
    return parsed;
}

// `root` names `c` a line before `c` is declared, and no diagnostic comes of it: declarations keep
// the order of the text, and references may point forward.
TEST(AnswerLines, DeclaresProgramsAndStatementsInOrder) {
    const std::string text =
        "```qasm bell\nOPENQASM 3.0;\nqubit[2] q;\nh q[0];\n```\nroot = Answer([c])\nc = Circuit(bell)\n";
    const ParsedAnswer parsed = read_text(text);
    ASSERT_EQ(parsed.declarations.size(), 3u);
    EXPECT_EQ(parsed.declarations[0].name, "bell");
    // A program's line is that of its opening fence; the closing one is kept apart in
    // `close_line`.
    EXPECT_EQ(parsed.declarations[0].line, 1u);
    const ProgramBlock* bell = parsed.declarations[0].program();
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->close_line, 5u);
    EXPECT_TRUE(bell->reads);
    EXPECT_EQ(bell->qubits, 2u);
    // The program's text leaves out both fences but keeps each line's feed, while `body` below
    // keeps the fences too.
    EXPECT_EQ(bell->text, "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\n");
    EXPECT_EQ(parsed.declarations[1].name, "root");
    EXPECT_EQ(parsed.declarations[1].line, 6u);
    EXPECT_EQ(parsed.declarations[2].name, "c");
    EXPECT_EQ(parsed.body, text);
    EXPECT_TRUE(parsed.diagnostics.empty());
}

// A text and the diagnostics it must give, each written as code, line:column and message; an empty
// list means the text reads without fault.
struct LineCase {
    std::string text;
    std::vector<std::string> diagnostics;
};

TEST(AnswerLines, EachFaultGivesOneDiagnostic) {
    const LineCase cases[] = {
        {"", {}},
        {"Here is the answer:\n", {"J100 1:6 expected `=` after `Here`: a statement is `Here = View(...)`"}},
        {"- item\n", {"J100 1:1 a statement starts with its name: `name = View(...)`"}},
        {"h = Histogram(@Sample(bell, 100", {"J108 1:32 the answer ends inside a statement: expected `,` or `)`"}},
        {"h = Histogram(@Sample(bell, 100\n", {"J100 1:32 expected `,` or `)`"}},
        {"x = 1 // the seed\n", {}},
        {"x = 1 / 2\n", {"J100 1:7 unexpected text after the expression: a statement is one expression on one line"}},
        {"\nx = 1\n\n\nx = 2\n", {"J110 5:1 x is declared again (it was on line 2): this declaration stands"}},
        {"```openqasm  bell\nqubit q;\n```\n", {}},
        {"``` qasm bell\nqubit q;\n```\n", {}},
        {"```qasm bell x\n", {"J100 1:1 a program opens with ```qasm NAME, its name on the fence"}},
        {"```qasm\n", {"J100 1:1 a program opens with ```qasm NAME, its name on the fence"}},
        {"```qasm 2q\n", {"J100 1:1 a program opens with ```qasm NAME, its name on the fence"}},
        {"```\n", {"J100 1:1 a program opens with ```qasm NAME, its name on the fence"}},
        {"````qasm x\n", {"J100 1:1 a program opens with ```qasm NAME, its name on the fence"}},
        {"```QASM x\n", {"J100 1:1 a program opens with ```qasm NAME, its name on the fence"}},
        {"]]>vop:receipt\n", {"J100 1:1 a marker this layer does not read: ]]>vop:receipt"}},
        {"]]>vop:receipt\t{\"statement\":\"s\",\"receipt\":{}}\n",
         {"J100 1:1 a marker this layer does not read: ]]>vop:receipt\t{\"statement\":\"s\",\"receipt\":{}}"}},
        {"]]>vop:note x\n", {"J100 1:1 a marker this layer does not read: ]]>vop:note"}},
        {"]]>vop:note x\nx = 1\n// fine\n\n", {"J100 1:1 a marker this layer does not read: ]]>vop:note",
                                              "J100 2:1 only markers follow an answer's first marker"}},
    };
    for (const LineCase& c : cases) {
        const ParsedAnswer parsed = read_text(c.text);
        EXPECT_EQ(answer_test::diagnostic_lines(parsed.diagnostics), c.diagnostics) << c.text;
    }
}

// Past the most diagnostics a line of prose or a faulty statement is only counted, and a
// statement still reads, whatever white space stands before its `=`.
TEST(AnswerLines, PastTheCapFaultsAreCountedAndStatementsRead) {
    std::string text;
    // Each of these lines of prose gives one diagnostic, so the loop fills the list exactly to its
    // limit.
    for (std::size_t i = 0; i < max_answer_diagnostics; ++i) text += "Here is line " + std::to_string(i) + "\n";
    text += "More prose\nx \t= 1\ny=[x]\nz = Histogram(\nw 2\n";
    const ParsedAnswer parsed = read_text(text);
    EXPECT_EQ(parsed.diagnostics.size(), max_answer_diagnostics);
    // The three are the prose line, the unfinished `z` and `w 2`, which lacks its `=`. The lines
    // for `x` and `y` between them are sound and are still declared.
    EXPECT_EQ(parsed.diagnostics_left_out, 3u);
    // The prose line comes straight after the lines that filled the list, hence the limit plus
    // one.
    EXPECT_EQ(parsed.first_left_out_line, max_answer_diagnostics + 1);
    ASSERT_EQ(parsed.declarations.size(), 2u);
    EXPECT_EQ(parsed.declarations[0].name, "x");
    EXPECT_EQ(parsed.declarations[1].name, "y");
    EXPECT_EQ(vop::compact_json_text(expr_to_json(*parsed.declarations[1].expr())), R"({"list":[{"ref":"x"}]})");
}

// The line's room is reused from line to line, and a long line's let go once read.
TEST(AnswerLines, ALongLineLeavesNoRoomHeld) {
    // Longer than the 4096 characters that may stay reserved, so the line has to outgrow that
    // room.
    const std::string long_text(6000, 'a');
    const ParsedAnswer parsed = read_text("x = \"" + long_text + "\"\ny = \"\u00e9\"\nz = [x, y]\n");
    ASSERT_EQ(parsed.declarations.size(), 3u);
    EXPECT_EQ(parsed.declarations[0].expr()->value, Json(long_text));
    EXPECT_EQ(parsed.declarations[1].expr()->value, Json("\u00e9"));
    EXPECT_EQ(vop::compact_json_text(expr_to_json(*parsed.declarations[2].expr())),
              R"({"list":[{"ref":"x"},{"ref":"y"}]})");
    // Here the long line is the last one read, so the capacity checked is what it left behind,
    // with no shorter line after it to change that.
    const ParsedAnswer held = read_text("x = \"" + long_text + "\"\n");
    EXPECT_LE(held.line.chars.capacity(), 4096u);
}

// The missing semicolon after `qubit q` makes the program fail, yet its name is still declared,
// with `reads` false and no qubits, and the fault goes to the diagnostics with the program's name
// as subject.
TEST(AnswerLines, ProgramThatDoesNotReadIsDeclaredWithItsFault) {
    const ParsedAnswer parsed = read_text("x = 1\n```qasm bad\nOPENQASM 3.0;\nqubit q\n```\n");
    ASSERT_EQ(parsed.declarations.size(), 2u);
    const ProgramBlock* bad = parsed.declarations[1].program();
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->reads);
    EXPECT_EQ(bad->qubits, 0u);
    ASSERT_EQ(parsed.diagnostics.size(), 1u);
    EXPECT_EQ(parsed.diagnostics[0].subject, std::optional<std::string>("bad"));
    EXPECT_EQ(parsed.diagnostics[0].code.front(), 'Q');
    // Lines count from the start of the answer, not of the program: `qubit q` is the program's
    // second line but the answer's fourth. The bound leaves room for a fault noticed only further
    // on.
    EXPECT_GE(parsed.diagnostics[0].line, 4u);  // an answer line inside the program
}

// Blank lines and comments may stand between markers, and a receipt with an unknown key such as
// `extra` is still taken. The second receipt replaces the first whole.
TEST(AnswerLines, MarkersEndTheBodyAndTheLastReceiptWins) {
    const std::string first = R"(]]>vop:receipt {"statement":"a","receipt":{"k":1}})";
    const std::string second = R"(]]>vop:receipt {"statement":"b","receipt":{"k":2},"extra":true})";
    const ParsedAnswer parsed = read_text("x = 1\n" + first + "\n\n// note\n" + second + "\n");
    EXPECT_TRUE(parsed.diagnostics.empty());
    EXPECT_EQ(parsed.body, "x = 1\n");
    ASSERT_TRUE(parsed.receipt.has_value());
    EXPECT_EQ((*parsed.receipt)["statement"], "b");
    EXPECT_TRUE(parsed.markers_begun);
}

// Only a line of exactly three backticks closes a program, though white space may stand on either
// side of it; four backticks are program text. That `x = 1` is declared afterwards shows the
// program did close.
TEST(AnswerLines, InsideAProgramEverythingIsProgramText) {
    const ParsedAnswer parsed = read_text("```qasm p\n]]>vop:receipt x\n````\n// c\n  ```  \nx = 1\n");
    EXPECT_FALSE(parsed.markers_begun);
    ASSERT_EQ(parsed.declarations.size(), 2u);
    EXPECT_EQ(parsed.declarations[0].program()->text, "]]>vop:receipt x\n````\n// c\n");
    // The line that looks like a marker stays in the program's text but is left out of the body,
    // so the two differ by more than the fences.
    EXPECT_EQ(parsed.body, "```qasm p\n````\n// c\n  ```  \nx = 1\n");
}

TEST(AnswerLines, ATextEndingInsideAProgramDeclaresNothing) {
    const ParsedAnswer parsed = read_text("```qasm p\nOPENQASM 3.0;\n");
    // A program joins the declarations only when its closing fence is read. Until then it waits in
    // `open_program`, and `settle_declarations` does not move it.
    EXPECT_TRUE(parsed.declarations.empty());
    EXPECT_TRUE(parsed.open_program.has_value());
}

}  // namespace
