/*
 * Checks the index an editor builds from OpenQASM text: declarations, references, scopes, gate
 * calls, line starts and the lexer's tokens. Entries point at each other by position in these
 * lists, so a reference resolves to an index into the declarations and a scope names its parent
 * the same way. Source ranges are half-open byte offsets into the text. Most tests index one short
 * program through a small wrapper and look entries up by name. The last ones feed unfinished and
 * cut texts, because an index is also needed while somebody is typing.
 */
#include "editor/index.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.hpp"

namespace {

using namespace vop::editor;

// Owns the index that its lookups point into, so the references and pointers it hands out last
// only as long as the object. Used as a temporary, it lives to the end of the full expression,
// which is enough for one check on one line.
struct Indexed {
    EditorIndex index;

    explicit Indexed(std::string_view text) : index(editor_index(text)) {}

    // Gives the nth declaration of a name, counted from 0 in list order. The counter goes down
    // only on a matching name, because && stops at the first false part: for nth = 1 the first
    // match lowers it to 0 and the second is returned. A missing name throws, which GoogleTest
    // reports as a failure of that test.
    const EditorDeclaration& decl(std::string_view name, std::size_t nth = 0) const {
        for (const auto& d : index.declarations)
            if (d.name == name && nth-- == 0) return d;
        throw std::runtime_error("no declaration " + std::string(name));
    }
    // Keeps the order of the reference list, so the tests can rely on [0] being the first use.
    std::vector<const EditorReference*> refs(std::string_view name) const {
        std::vector<const EditorReference*> out;
        for (const auto& r : index.references)
            if (r.name == name) out.push_back(&r);
        return out;
    }
    std::string text(std::uint64_t start, std::uint64_t end) const { return index.text.substr(start, end - start); }
    std::string text(const EditorSpan& s) const { return text(s.start, s.end); }
    // Found by pointer distance, so the argument must be an element of this index's own list; a
    // copy would give a meaningless number.
    std::uint64_t declaration_index(const EditorDeclaration& d) const { return &d - index.declarations.data(); }
};

TEST(EditorIndex, EmptyText) {
    const EditorIndex index = editor_index("");
    // Even an empty text has the scope of the whole program, running from 0 to 0 without a parent,
    // and one line that starts at 0.
    ASSERT_EQ(index.scopes.size(), 1u);
    EXPECT_EQ(index.scopes[0], (EditorScope{std::nullopt, 0, 0, EditorScopeKind::WholeProgram}));
    EXPECT_TRUE(index.declarations.empty());
    EXPECT_TRUE(index.references.empty());
    EXPECT_TRUE(index.gate_calls.empty());
    EXPECT_EQ(index.line_starts, std::vector<std::uint64_t>{0});
}

TEST(EditorIndex, LineStartsAndLines) {
    EXPECT_EQ(editor_index("a\nb\nc").line_starts, (std::vector<std::uint64_t>{0, 2, 4}));
    // A final line feed opens one more, empty line: the text has 4 bytes and the last start is 4.
    const EditorIndex index = editor_index("a\nb\n");
    EXPECT_EQ(index.line_starts, (std::vector<std::uint64_t>{0, 2, 4}));
    EXPECT_EQ(editor_line_of(index, 0), 1u);
    EXPECT_EQ(editor_line_of(index, 2), 2u);
    // Offset 3 is the line feed itself, which still belongs to the line it ends.
    EXPECT_EQ(editor_line_of(index, 3), 2u);
    // A carriage return alone ends a line as the program reader counts it; a pair ends one.
    EXPECT_EQ(editor_index("a\rb\r\nc\r").line_starts, (std::vector<std::uint64_t>{0, 2, 5, 7}));
}

TEST(EditorIndex, RegistersAndAGateCall) {
    const Indexed x("qubit[2] q; h q[0];");
    const auto& q = x.decl("q");
    EXPECT_EQ(q.kind, EditorDeclKind::QubitRegister);
    EXPECT_EQ(q.type_text, "qubit[2]");
    // The size is kept as text, as it was written, and not as a number.
    EXPECT_EQ(q.size_text, "2");
    EXPECT_EQ(x.text(q.statement_start, q.statement_end), "qubit[2] q;");
    ASSERT_EQ(x.index.gate_calls.size(), 1u);
    const EditorGateCall& call = x.index.gate_calls[0];
    EXPECT_EQ(call.gate_name, "h");
    ASSERT_EQ(call.operands.size(), 1u);
    EXPECT_EQ(x.text(call.operands[0]), "q[0]");
    EXPECT_EQ(x.text(call.statement_start, call.statement_end), "h q[0];");
    ASSERT_EQ(x.refs("h").size(), 1u);
    EXPECT_EQ(x.refs("h")[0]->role, EditorRefRole::GateName);
    // No declaration of h stands in the text, so the reference is kept but resolves to nothing.
    EXPECT_FALSE(x.refs("h")[0]->resolution);
    ASSERT_EQ(x.refs("q").size(), 1u);
    EXPECT_EQ(x.refs("q")[0]->role, EditorRefRole::Operand);
    EXPECT_EQ(x.refs("q")[0]->resolution, 0u);

    EXPECT_EQ(Indexed("qreg q[5];").decl("q").size_text, "5");
    // With the older form the size follows the name, so it is in the size text and not in the type
    // text.
    EXPECT_EQ(Indexed("qreg q[3];").decl("q").type_text, "qreg");
    // A register without brackets has the size text 1, so readers need no special case for it.
    EXPECT_EQ(Indexed("qubit q;").decl("q").size_text, "1");
    EXPECT_EQ(Indexed("bit c;").decl("c").size_text, "1");
    EXPECT_EQ(Indexed("creg c[4];").decl("c").kind, EditorDeclKind::BitRegister);
}

TEST(EditorIndex, ClassicalDeclarations) {
    const Indexed x("int[32] x = y + 1;");
    EXPECT_EQ(x.decl("x").kind, EditorDeclKind::ClassicalVariable);
    EXPECT_EQ(x.decl("x").type_text, "int[32]");
    ASSERT_EQ(x.refs("y").size(), 1u);
    EXPECT_EQ(x.refs("y")[0]->role, EditorRefRole::ValueUse);
    // A type without a name declares nothing.
    EXPECT_TRUE(Indexed("int;").index.declarations.empty());
    // The const in front is not part of the type text.
    EXPECT_EQ(Indexed("const float[64] c = 1;").decl("c").type_text, "float[64]");
    EXPECT_EQ(Indexed("input angle a;").decl("a").kind, EditorDeclKind::InputVariable);
    EXPECT_EQ(Indexed("let r = q[0:1];").decl("r").type_text, "let");
    // The type text of an extern is its whole head, without the blank that stands before the
    // semicolon.
    const Indexed e("extern f(int) -> bit ;  ");
    EXPECT_EQ(e.decl("f").kind, EditorDeclKind::ExternDeclaration);
    EXPECT_EQ(e.decl("f").type_text, "extern f(int) -> bit");
}

TEST(EditorIndex, ForLoops) {
    const Indexed x("for i in [0:n] { h q[i]; }");
    const auto& i = x.decl("i");
    EXPECT_EQ(i.kind, EditorDeclKind::LoopVariable);
    // The loop names no type, so int is filled in.
    EXPECT_EQ(i.type_text, "int");
    // The statement range of a loop variable is just its name, not the whole loop.
    EXPECT_EQ(x.text(i.statement_start, i.statement_end), "i");
    ASSERT_TRUE(i.opened_scope);
    EXPECT_EQ(x.index.scopes[*i.opened_scope].kind, EditorScopeKind::LoopScope);
    ASSERT_EQ(x.refs("n").size(), 1u);
    ASSERT_EQ(x.index.gate_calls.size(), 1u);
    EXPECT_EQ(x.text(x.index.gate_calls[0].operands[0]), "q[i]");
    ASSERT_EQ(x.refs("i").size(), 1u);
    EXPECT_EQ(x.refs("i")[0]->role, EditorRefRole::ValueUse);  // inside the operand's brackets
    EXPECT_EQ(x.refs("i")[0]->resolution, x.declaration_index(i));

    // A loop whose body is a single statement without braces is read as well.
    const Indexed typed("for uint j in {1, 2} x;");
    EXPECT_EQ(typed.decl("j").type_text, "uint");
}

TEST(EditorIndex, ModifiersAndQubitOperations) {
    const Indexed x("ctrl @ x q[0], q[1];");
    ASSERT_EQ(x.index.gate_calls.size(), 1u);
    const EditorGateCall& call = x.index.gate_calls[0];
    ASSERT_TRUE(call.modifiers);
    // The range of the modifiers includes the last @, and a chain of them is one range, as in the
    // inv and pow case below.
    EXPECT_EQ(x.text(*call.modifiers), "ctrl @");
    EXPECT_EQ(call.operands.size(), 2u);
    for (const auto* r : x.refs("q")) EXPECT_EQ(r->role, EditorRefRole::Operand);

    const Indexed both("inv @ pow(2) @ s q;");
    ASSERT_EQ(both.index.gate_calls.size(), 1u);
    EXPECT_EQ(both.text(*both.index.gate_calls[0].modifiers), "inv @ pow(2) @");
    EXPECT_EQ(both.index.gate_calls[0].gate_name, "s");

    // The two ways to measure give the qubit different roles: on the right of an assignment it is
    // a value, in the arrow form both sides are operands.
    const Indexed assign("c = measure q;");
    EXPECT_EQ(assign.refs("q")[0]->role, EditorRefRole::ValueUse);
    const Indexed arrow("measure q -> c;");
    EXPECT_EQ(arrow.refs("q")[0]->role, EditorRefRole::Operand);
    EXPECT_EQ(arrow.refs("c")[0]->role, EditorRefRole::Operand);

    // A name followed by parentheses and no operand is a call of a function, so it must not show
    // up among the gate calls.
    const Indexed call_statement("f(x);");
    EXPECT_TRUE(call_statement.index.gate_calls.empty());
    EXPECT_EQ(call_statement.refs("f")[0]->role, EditorRefRole::CallName);
    EXPECT_EQ(call_statement.refs("x")[0]->role, EditorRefRole::ValueUse);

    const Indexed params("rz(theta) $0;");
    ASSERT_EQ(params.index.gate_calls.size(), 1u);
    EXPECT_TRUE(params.index.gate_calls[0].has_parameters);
    // The range of the parameters lies inside the parentheses and leaves them out.
    EXPECT_EQ(params.text(params.index.gate_calls[0].parameters), "theta");
    EXPECT_EQ(params.text(params.index.gate_calls[0].operands[0]), "$0");
}

TEST(EditorIndex, GateDefinitions) {
    const Indexed x("gate cx a, b { ctrl @ x a, b; }");
    const auto& cx = x.decl("cx");
    EXPECT_EQ(cx.kind, EditorDeclKind::GateDeclaration);
    // The type text is the head of the definition up to the brace, while the statement range runs
    // on to the closing brace.
    EXPECT_EQ(cx.type_text, "gate cx a, b");
    // Members are indexes into the declaration list, in the order of the parameters.
    ASSERT_EQ(cx.members.size(), 2u);
    EXPECT_EQ(x.index.declarations[cx.members[0]].name, "a");
    EXPECT_EQ(x.index.declarations[cx.members[0]].kind, EditorDeclKind::GateQubit);
    EXPECT_EQ(x.index.declarations[cx.members[1]].type_text, "qubit");
    EXPECT_EQ(x.text(cx.statement_start, cx.statement_end), "gate cx a, b { ctrl @ x a, b; }");
    EXPECT_EQ(Indexed("opaque foo q;").decl("foo").opaque, 1);

    // θ is two bytes long, so ranges cut in the middle of a character would break the names here.
    const Indexed g("gate g(θ) a { rz(θ) a; } g(0.1) r;");
    const auto& theta = g.decl("θ");
    EXPECT_EQ(theta.kind, EditorDeclKind::GateAngle);
    EXPECT_EQ(theta.type_text, "angle");
    EXPECT_EQ(g.refs("θ")[0]->resolution, g.declaration_index(theta));
    EXPECT_EQ(g.refs("a")[0]->resolution, g.declaration_index(g.decl("a")));
    const auto outer = g.refs("g");
    // The name in the definition itself is a declaration and not a reference; only the later call
    // counts.
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0]->resolution, g.declaration_index(g.decl("g")));
    EXPECT_EQ(g.index.scopes[*g.decl("g").opened_scope].kind, EditorScopeKind::GateScope);
}

TEST(EditorIndex, Subroutines) {
    const Indexed x("def f(int[8] a, qubit q) -> bit { return measure q; }");
    const auto& f = x.decl("f");
    EXPECT_EQ(f.kind, EditorDeclKind::SubroutineDeclaration);
    EXPECT_EQ(f.type_text, "def f(int[8] a, qubit q) -> bit");
    ASSERT_EQ(f.members.size(), 2u);
    const auto& a = x.index.declarations[f.members[0]];
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.type_text, "int[8]");
    // A parameter's statement range covers its own type and name and leaves out the comma.
    EXPECT_EQ(x.text(a.statement_start, a.statement_end), "int[8] a");
    EXPECT_EQ(x.index.declarations[f.members[1]].type_text, "qubit");
    ASSERT_EQ(x.refs("q").size(), 1u);
    EXPECT_EQ(x.refs("q")[0]->role, EditorRefRole::ValueUse);
    EXPECT_EQ(x.refs("q")[0]->resolution, f.members[1]);
    EXPECT_EQ(x.index.scopes[*f.opened_scope].kind, EditorScopeKind::SubroutineScope);

    // The size behind the name is moved into the type text, so both ways to write a parameter give
    // qubit[2].
    EXPECT_EQ(Indexed("def g(qubit q[2]) {}").decl("q").type_text, "qubit[2]");
}

TEST(EditorIndex, ResolutionByScopeAndPosition) {
    // The use inside the braces gets the inner x, which is declaration 1; once the block is
    // closed, x means declaration 0 again.
    const Indexed x("int x = 1; { int x = 2; y = x; } z = x;");
    const auto uses = x.refs("x");
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0]->resolution, x.declaration_index(x.decl("x", 1)));
    EXPECT_EQ(uses[1]->resolution, x.declaration_index(x.decl("x", 0)));

    // With no declaration above the use, one further down in the text is taken.
    const Indexed below("x = 1; int x;");
    EXPECT_EQ(below.refs("x")[0]->resolution, 0u);

    // Two declarations share the name f, and the call resolves to the subroutine, not to the
    // variable.
    const Indexed call("int f = 1; def f() {} f(2);");
    const auto fs = call.refs("f");
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0]->role, EditorRefRole::CallName);
    EXPECT_EQ(fs[0]->resolution, call.declaration_index(call.decl("f", 1)));

    // Constants, built-in functions and keywords are left out of the references altogether, so
    // they cannot appear as unresolved names.
    const Indexed reserved("x = pi + sin(1); measure q;");
    for (const auto& r : reserved.index.references) {
        EXPECT_NE(r.name, "pi");
        EXPECT_NE(r.name, "sin");
        EXPECT_NE(r.name, "measure");
    }
}

TEST(EditorIndex, CommentsStayInTheLexResultOnly) {
    const Indexed x("qubit /* the register */ q; // done\nh q;");
    // A comment between type and name does not end up in the type text.
    EXPECT_EQ(x.decl("q").type_text, "qubit");
    EXPECT_EQ(x.index.gate_calls.size(), 1u);
    std::size_t comments = 0;
    for (const auto& t : x.index.lex.tokens)
        comments += t.cls == EditorTokenClass::LineComment || t.cls == EditorTokenClass::BlockComment;
    EXPECT_EQ(comments, 2u);
}

TEST(EditorIndex, CalibrationsRecordNothing) {
    // Calibration bodies follow another grammar, so the names in them, such as play and wf, must
    // not be taken for OpenQASM names.
    const Indexed x("defcal x $0 { play(d0, wf); } cal { y z; }");
    EXPECT_TRUE(x.index.references.empty());
    EXPECT_TRUE(x.index.declarations.empty());
    EXPECT_TRUE(x.index.gate_calls.empty());
}

TEST(EditorIndex, SwitchScopes) {
    const Indexed x("switch (i) { case 1 { x = 1; } default { x = 2; } }");
    // Scope 0 is the program, 1 the switch, 2 the case and 3 the default. Both branches hang
    // directly under the switch, so neither sees the names of the other.
    ASSERT_EQ(x.index.scopes.size(), 4u);
    for (std::size_t s = 1; s < 4; ++s) EXPECT_EQ(x.index.scopes[s].kind, EditorScopeKind::BlockScope);
    EXPECT_EQ(x.index.scopes[2].parent, 1u);
    EXPECT_EQ(x.index.scopes[3].parent, 1u);
    EXPECT_EQ(x.refs("x").size(), 2u);
}

TEST(EditorIndex, DeepBlocksAreSkippedWhole) {
    // Seventy blocks nest here, six more than the walk enters. Past the limit a block is skipped
    // up to its matching brace, which is why the declaration after all of them is still found.
    std::string text;
    for (int i = 0; i < 70; ++i) text += "{ int v" + std::to_string(i) + "; ";
    for (int i = 0; i < 70; ++i) text += "} ";
    text += "qubit after;";
    const Indexed x(text);
    // The program's own scope plus one for each of the 64 blocks entered.
    EXPECT_EQ(x.index.scopes.size(), 1u + 64u);
    // v63 stands inside the 64th block, so 64 statements enclose it: v0 .. v62, then `after`.
    EXPECT_EQ(x.index.declarations.size(), 63u + 1u);
    EXPECT_EQ(x.index.declarations.back().name, "after");
}

TEST(EditorIndex, ReservedWords) {
    for (const char* word : {"OPENQASM", "π", "popcount", "#dim", "durationof", "pragma"}) EXPECT_TRUE(is_reserved_word(word)) << word;
    // The comparison minds upper and lower case, so Pi is free although pi is taken. Gate names
    // such as U and cx are not reserved either, since a program may define them.
    for (const char* word : {"", "U", "cx", "Pi", "h"}) EXPECT_FALSE(is_reserved_word(word)) << word;
}

TEST(EditorIndex, JsonHasEveryList) {
    const auto json = editor_index_json(editor_index("qubit q; h q;"));
    std::vector<std::string> names;
    for (auto it = json.begin(); it != json.end(); ++it) names.push_back(it.key());
    // Fixes the order of the lists as well as their names.
    EXPECT_EQ(names, (std::vector<std::string>{"tokens", "diagnostics", "declarations", "references", "scopes", "gate_calls", "line_starts"}));
    EXPECT_EQ(json["tokens"][0].dump(), R"({"start":0,"end":5,"class":"word"})");
    EXPECT_EQ(json["declarations"][0]["size_text"], "1");
    // Reference 0 is the h; reference 1 is the q, which resolves to the only declaration.
    EXPECT_EQ(json["references"][1]["resolution"], 0);
}

TEST(EditorIndex, AnyTextIsIndexed) {
    // Unfinished and odd texts never stop the walk.
    for (const char* text : {"gate", "def", "for", "def f(", "gate g(", "switch (", "x[", "}}}{{{", "qubit[", "ctrl @", "int x = {",
                             "let", "extern", "measure", "if (x) else", "box [", "for int i in"})
        EXPECT_NO_THROW(editor_index(text)) << text;
}

TEST(EditorIndex, ExampleProgramsAndTheirPrefixes) {
    const auto folder = vop_test::vectors_path("openqasm-examples");
    // Without the example folder there is nothing to check, so the test counts as skipped and not
    // as failed.
    if (!folder) GTEST_SKIP() << "the OpenQASM example programs are not beside the checkout";
    std::size_t programs = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(*folder)) {
        if (entry.path().extension() != ".qasm") continue;
        ++programs;
        const std::string text = vop_test::read_file(entry.path());
        // The whole text and a few unfinished versions of it, as while typing.
        for (std::size_t cut : {text.size(), text.size() / 2, text.size() / 3}) {
            // The cut is made by bytes and may fall inside a word, a block or a character. The
            // view points into the text read above, which stays alive through the loop.
            const EditorIndex index = editor_index(std::string_view(text).substr(0, cut));
            // A block that the cut left open must still get an end that is not before its start.
            for (const EditorScope& s : index.scopes) EXPECT_LE(s.start, s.end) << entry.path();
            for (const EditorGateCall& c : index.gate_calls) {
                EXPECT_LE(c.statement_start, c.statement_end);
                EXPECT_LE(c.statement_end, cut);
                // Operands stay inside their statement, and the statement inside the cut text, so
                // a caller can slice with these ranges without checking them first.
                for (const EditorSpan& o : c.operands) EXPECT_LE(o.end, c.statement_end) << entry.path();
            }
            for (const EditorReference& r : index.references)
                if (r.resolution) { EXPECT_EQ(index.declarations[*r.resolution].name, r.name); }
        }
    }
    // Catches a folder that is there but holds no programs, where the loop would otherwise pass
    // without checking anything.
    EXPECT_GT(programs, 0u);
}

}  // namespace
