// The statement walker and the scopes: annotations, the depth guard, blocks, names, warnings
// and the merging of scope states where paths on measured bits join.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "qasm/elab.hpp"
#include "qasm/elab/gate_test_support.hpp"
#include "qasm/parse.hpp"

namespace {

using namespace vop::qasm;
using gate_test::outcome;

// Starts with one scope, the global one at index 0, because binding a name needs a scope to put it
// in.
ElabContext walker_fresh_context(std::string_view text = "") {
    ElabContext context;
    context.scopes.emplace_back();
    context.text = text;
    return context;
}

// Hands the tokens back through the parameter so that they outlive this call along with the tree.
// The checks are EXPECT ones because the ASSERT macros return without a value and so cannot be
// used in a function that returns one.
ParsedProgram parse(std::string_view text, std::vector<Token>& tokens) {
    auto lexed = qasm_lex(text);
    EXPECT_TRUE(lexed);
    tokens = std::move(*lexed);
    auto parsed = qasm_parse_program(text, tokens);
    EXPECT_TRUE(parsed) << parsed.diagnostic().message;
    return std::move(*parsed);
}

// The given line goes into the block's span, which lets a test tell from a diagnostic which block
// was refused.
Statement block_of(std::vector<Statement> body, std::uint32_t line) {
    return Statement(Statement::Block{std::move(body)}, Span{line, 1, 0, 0});
}

// One annotation on a block gives one warning, whatever the block contains. The same annotation
// written at two places gives two, since warnings are told apart by position.
TEST(QasmElabWalker, AnnotationsWarnOnce) {
    EXPECT_EQ(gate_test::warnings("qubit q;\n@vop.max_iterations 5\n{ x q; }"),
              "[Q013] the annotation `@vop.max_iterations` is kept, not applied");
    EXPECT_EQ(gate_test::warnings("@foo\nqubit q;\n@foo bar\nx q;"),
              "[Q013] the annotation `@foo` is kept, not applied; [Q013] the annotation `@foo` is kept, not applied");
}

TEST(QasmElabWalker, NestingGuardCountsEveryLevel) {
    for (const std::uint64_t depth : {256u, 257u}) {
        Statement innermost = block_of({}, depth);
        for (std::uint64_t level = depth - 1; level >= 1; --level) {
            std::vector<Statement> body;
            body.push_back(std::move(innermost));
            innermost = block_of(std::move(body), level);
        }
        std::vector<Statement> statements;
        statements.push_back(Statement(Statement::QubitDeclaration{Identifier{"q", {}}, {}}, Span{}));
        statements.push_back(std::move(innermost));
        // The statements go straight to the elaborator without text or tokens, so it is the
        // elaborator's own depth guard that is tested, not the parser.
        auto program = qasm_elaborate("", {}, statements, QasmVersion::Three, {}, false);
        if (depth == 256) {
            EXPECT_TRUE(program) << program.diagnostic().message;
        } else {
            ASSERT_FALSE(program);
            EXPECT_EQ(program.diagnostic().code, "Q006");
            EXPECT_EQ(program.diagnostic().message,
                      "the program nests deeper than 256 levels in all through the gates and subroutines it calls "
                      "(statements, expressions and calls together); call fewer levels deep, or nest less in each");
            EXPECT_EQ(program.diagnostic().position->line, 257u);
        }
    }
}

TEST(QasmElabWalker, BlocksPassSignalsAndDropTheirScope) {
    std::vector<Token> tokens;
    const std::string text = "qubit q; { break; x q; }";
    ParsedProgram parsed = parse(text, tokens);
    ElabContext context = walker_fresh_context(text);
    // Stands in for an enclosing loop. Without an entry here `break` would be refused with Q314
    // instead of giving a signal.
    context.loop_stack.emplace_back();
    auto outcome_signal = qasm_elab_statements(context, parsed.statements);
    ASSERT_TRUE(outcome_signal) << outcome_signal.diagnostic().message;
    // The signal leaves the block unchanged, and the `x q` after `break` is never walked, so there
    // are no ops. The block's scope and its nesting level are given back all the same.
    EXPECT_EQ(*outcome_signal, FlowSignal::Break);
    EXPECT_TRUE(context.ops.empty());
    EXPECT_EQ(context.scopes.size(), 1u);
    EXPECT_EQ(context.nesting_depth, 0u);

    // A block that fails in its third statement leaves no scope behind.
    const std::string failing = "qubit q; { x q; x q; foo q; }";
    ParsedProgram second = parse(failing, tokens);
    ElabContext other = walker_fresh_context(failing);
    auto refused = qasm_elab_statements(other, second.statements);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.diagnostic().code, "Q103");
    // The error path must undo the same things as the normal one: only the global scope is left
    // and the depth is back to 0.
    EXPECT_EQ(other.scopes.size(), 1u);
    EXPECT_EQ(other.nesting_depth, 0u);
}

// An empty block is fine, and a plain block does not count as a loop, so `continue` in it is
// refused as it is at the top level.
TEST(QasmElabWalker, FlowStatementsOutsideTheirConstruct) {
    gate_test::expect_outcomes({
        {"qubit q; {}", ""},
        {"qubit q; break;", "[Q314] `break` outside a loop"},
        {"qubit q; { continue; }", "[Q314] `continue` outside a loop"},
        {"qubit q; return;", "[Q314] `return` outside a subroutine"},
    });
}

// The range `[0:2]` includes both ends, so the loop body is expanded three times, for 0, 1 and 2.
TEST(QasmElabWalker, ControlFlowStatementsAreRead) {
    gate_test::expect_outcomes({
        {"qubit q; bit c; c = measure q; if (c) x q;", "X[0]"},
        {"qubit q; for int i in [0:2] x q;", "X[0] X[0] X[0]"},
    });
}

// Words of the language are refused with Q106 and names already in use with Q101. Case matters, so
// `Pi` is free while `pi` is not. An inner block may shadow an outer variable, and the outer value
// is seen again after the block ends.
TEST(QasmElabScopes, NamesAreCheckedBeforeTheyAreDeclared) {
    gate_test::expect_outcomes({
        {"qubit q; int pi = 1;", "[Q106] `pi` is a word of the language; give the integer another name"},
        {"qubit q; float π = 1;", "[Q106] `π` is a word of the language; give the variable another name"},
        {"qubit q; int Pi = 1; rx(Pi) q;", "Rx[0](1)"},
        {"qubit q; int q = 1;", "[Q101] `q` is also a register; give the integer another name"},
        // The register is declared further down: the kind table is filled before the walk.
        {"qubit q; int c = 1; bit[2] c;", "[Q101] `c` is also a register; give the integer another name"},
        {"gate g a { x a; } qubit q; float g = 1;", "[Q101] `g` is also a gate; give the variable another name"},
        {"qubit q; int x = 1; int x = 2;", "[Q101] x is declared twice"},
        {"qubit q; { int x = 1; } { int x = 2; rx(x) q; }", "Rx[0](2)"},
        {"qubit q; int x = 1; { int x = 2; rx(x) q; } rx(x) q;", "Rx[0](2) Rx[0](1)"},
        {"qubit q; { int x = 1; } rx(x) q;", "[Q102] unknown name x"},
    });
}

TEST(QasmElabScopes, LookupInsideAFrameSeesItsOwnScopesAndTheGlobalOne) {
    ElabContext context = walker_fresh_context();
    scope_bind(context.scopes, "g", Binding::qubits(make_register_list({0})));
    context.scopes.emplace_back();
    scope_bind(context.scopes, "caller", Binding::qubits(make_register_list({1})));
    SubroutineFrame frame;
    // Read before the body's scope is pushed, so it is that scope's index, 2. Lookup then sees
    // index 2 and the global index 0 and skips index 1, which holds `caller`.
    frame.scope_base = context.scopes.size();
    context.call_frames.push_back(frame);
    context.scopes.emplace_back();
    scope_bind(context.scopes, "body", Binding::qubits(make_register_list({2})));
    EXPECT_NE(scope_lookup(context, "body"), nullptr);
    EXPECT_NE(scope_lookup(context, "g"), nullptr);
    EXPECT_EQ(scope_lookup(context, "caller"), nullptr);
    // Inside a frame the kind table is not consulted.
    context.name_kinds["r"] = "a register";
    EXPECT_TRUE(qasm_check_new_name(context, Identifier{"r", {}}, "variable"));
}

// A repeat is dropped only if it matches a kept warning: the third call differs from the first in
// position, and the fourth differs from the third in code alone, so three remain.
TEST(QasmElabScopes, WarningsAreKeptOnce) {
    const std::string text = "abc def";
    ElabContext context = walker_fresh_context(text);
    qasm_warn(context, "Q013", Span{1, 1, 0, 3}, "kept");
    qasm_warn(context, "Q013", Span{1, 1, 0, 3}, "kept");
    EXPECT_EQ(context.warnings.size(), 1u);
    qasm_warn(context, "Q013", Span{1, 5, 4, 7}, "kept");
    qasm_warn(context, "Q011", Span{1, 5, 4, 7}, "kept");
    EXPECT_EQ(context.warnings.size(), 3u);
    EXPECT_EQ(context.warnings[1].position->column, 5u);
    // The length comes from the span's offsets, 7 - 4 = 3, the word `def`.
    EXPECT_EQ(context.warnings[1].position->length, 3u);
}

// One path's state: a float `x` with the given value, which may differ between paths, and a qubit
// register `q`, which is the same on all of them.
ScopeStack one_variable(const ClassicalValue& value) {
    ScopeStack stack(1);
    ValueType type;
    type.kind = ValueTypeKind::Float;
    scope_bind(stack, "x", Binding::variable(type, value, VariableRole::Ordinary));
    scope_bind(stack, "q", Binding::qubits(make_register_list({0})));
    return stack;
}

// Values are compared as numbers. 0.0 and -0.0 are equal, so the value is kept; NaN is unequal to
// itself, so it is dropped even when both paths hold it.
TEST(QasmElabScopes, MergingKeepsOnlyValuesEqualOnEveryPath) {
    struct Case {
        const char* what;
        double left, right;
        bool kept;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"equal", 1.0, 1.0, true},
        {"different", 1.0, 2.0, false},
        {"signed zeros", 0.0, -0.0, true},
        {"not a number", nan, nan, false},
    };
    for (const Case& c : cases) {
        std::vector<ScopeStack> states;
        states.push_back(one_variable(ClassicalValue::real(c.left)));
        states.push_back(one_variable(ClassicalValue::real(c.right)));
        // The second argument is the number of scopes to keep, here just the global one.
        ScopeStack merged = qasm_merge_scope_states(std::move(states), 1);
        const VariableBinding& x = merged[0].at("x").as_variable();
        // A variable whose value is dropped stays declared; it loses the value and gains a reason
        // that a later read can report.
        EXPECT_EQ(x.value.has_value(), c.kept) << c.what;
        if (!c.kept) {
            EXPECT_EQ(x.reason, "`x` is assigned differently on the paths of a condition on measured bits") << c.what;
        }
        EXPECT_TRUE(merged[0].at("q").is_qubits()) << c.what;
    }
    // A name absent on the other path keeps its binding; deeper scopes are cut.
    std::vector<ScopeStack> states;
    states.push_back(one_variable(ClassicalValue::real(1.0)));
    // Gives the first path an extra inner scope, which the merge to one scope has to remove.
    states.back().emplace_back();
    states.push_back(ScopeStack(1));
    ScopeStack merged = qasm_merge_scope_states(std::move(states), 1);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_TRUE(merged[0].at("x").as_variable().value.has_value());
}

TEST(QasmElabScopes, BranchOutcomesKeepTheSmallestSignalAndMergeFallThroughs) {
    ElabContext context = walker_fresh_context();
    BranchMerge record;
    // Sets the scopes afresh before each recording, so every simulated branch ends with its own
    // `x` whatever the recording did with the scopes before.
    auto record_with = [&](double x, FlowSignal signal) {
        context.scopes = one_variable(ClassicalValue::real(x));
        EXPECT_TRUE(qasm_record_branch_outcome(context, signal, record, Span{}));
    };
    record_with(1.0, FlowSignal::Return);
    record_with(1.0, FlowSignal::Break);
    // `Break` has the smaller number of the two signals, so it replaces `Return`. Neither path
    // reaches the code after the branch, so no state is stored and no bytes are counted.
    EXPECT_EQ(record.smallest_signal, static_cast<std::uint8_t>(FlowSignal::Break));
    EXPECT_FALSE(record.fall_through);
    EXPECT_EQ(context.held_bytes, 0u);
    // These two paths do fall through. Their values 1.0 and 2.0 differ, so the merged `x` has
    // none.
    record_with(1.0, FlowSignal::Normal);
    record_with(2.0, FlowSignal::Normal);
    ASSERT_TRUE(record.fall_through);
    EXPECT_FALSE(record.fall_through->scopes[0].at("x").as_variable().value);
    // The one fall-through state held is what the estimate holds.
    EXPECT_EQ(context.held_bytes, record.fall_through->bytes);
    // Releasing has to subtract exactly what recording added, or the estimate would drift from
    // zero over many branches.
    qasm_release_scopes(context, *record.fall_through);
    EXPECT_EQ(context.held_bytes, 0u);
}

TEST(QasmElabScopes, JoinsPatchTheirJumpsToTheNextStep) {
    ElabContext context = walker_fresh_context();
    // Steps 0 and 1 are jumps whose targets are still to be filled in, and step 2 is an ordinary
    // step. The next step will have index 3, which is where both jumps must lead.
    context.steps.push_back(Step{Step::Goto{}});
    context.steps.push_back(Step{Step::JumpIf{{0}, 1, false, jump_target_open}});
    context.steps.push_back(Step{Step::Reset{0}});
    std::vector<std::uint64_t> jumps = {0, 1};
    // No held states are passed, so the join has only the jumps to patch.
    std::vector<HeldScopes> states;
    qasm_join_paths(context, jumps, states);
    EXPECT_EQ(std::get<Step::Goto>(context.steps[0].payload).target, 3u);
    EXPECT_EQ(std::get<Step::JumpIf>(context.steps[1].payload).target, 3u);
    // The list is emptied so that a later join does not patch the same jumps again.
    EXPECT_TRUE(jumps.empty());
    // Index 2 is the `Reset`, which has no target. Patching it is a programming error and throws,
    // rather than being passed over.
    std::vector<std::uint64_t> not_a_jump = {2};
    EXPECT_THROW(qasm_patch_jumps(context.steps, not_a_jump, 3), std::logic_error);
}

}  // namespace
