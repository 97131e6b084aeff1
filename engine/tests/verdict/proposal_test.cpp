#include "verdict/proposal.hpp"

#include <gtest/gtest.h>

#include "dispatch/dispatch.hpp"
#include "planner/planner.hpp"
#include "qasm/elab.hpp"
#include "qasm/library.hpp"

namespace vop::verdict {
namespace {

constexpr const char* fenced = "a\n// @lock\nb\n// @unlock\nc";
constexpr const char* program = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\n";

Locks rules(const char* json) { return read_locks(Json::parse(json)).value(); }

// The "why" of every breach of the answer's first change.
std::vector<std::string> whys(const Json& answer, std::size_t change = 0) {
    std::vector<std::string> out;
    for (const Json& b : answer["changes"][change]["breaches"]) out.push_back(b["rule"].get<std::string>() + ": " + b["why"].get<std::string>());
    return out;
}

// One "why" per change, held breach or none (empty), and "ok" true exactly when none breaches.
void expect_change_whys(const std::string& base, const std::string& proposal, const std::vector<std::string>& expected) {
    const Json answer = check_proposal(base, proposal, {}, {});
    ASSERT_EQ(answer["changes"].size(), expected.size());
    bool ok = true;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(whys(answer, k), expected[k].empty() ? std::vector<std::string>{} : std::vector<std::string>{expected[k]});
        ok = ok && expected[k].empty();
    }
    EXPECT_EQ(answer["ok"].get<bool>(), ok);
}

TEST(CheckProposal, EqualTextsHaveNoChange) {
    const Json answer = check_proposal(fenced, fenced, {}, {});
    EXPECT_EQ(answer.dump(), R"({"ok":true,"changes":[],"allowed":[],"held":[[2,4]],"unread":null})");
    const Json unread = check_proposal("not a program", "not a program", rules(R"({"gates": ["h"]})"), {});
    EXPECT_TRUE(unread["ok"].get<bool>());
    EXPECT_TRUE(unread["changes"].empty());
    ASSERT_TRUE(unread["unread"].is_string());
    EXPECT_NE(unread["unread"].get<std::string>().find("["), std::string::npos);
}

TEST(CheckProposal, HeldLines) {
    const std::string held = "held: lines 2 to 4 are held (// @lock \u2026 // @unlock)";
    const struct {
        const char* proposal;
        std::uint64_t line;
        bool breached;
    } cases[] = {
        {"a\n// @lock\nnew\nb\n// @unlock\nc", 3, true},   // after the @lock line
        {"a\nnew\n// @lock\nb\n// @unlock\nc", 2, false},  // before it
        {"a\n// @lock\nb\n// @unlock\nnew\nc", 5, false},  // after the @unlock line
        {"a\n// @lock\nb\nnew\n// @unlock\nc", 4, true},   // just before @unlock
        {"a\n// @lock\nb\n// @unlock\nC", 5, false},       // line 5 changed
        {"a\n// @lock\nb\nc", 4, true},                    // the @unlock line deleted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposal);
        const Json answer = check_proposal(fenced, c.proposal, {}, {});
        ASSERT_EQ(answer["changes"].size(), 1u);
        EXPECT_EQ(answer["changes"][0]["line"], c.line);
        EXPECT_EQ(answer["ok"].get<bool>(), !c.breached);
        EXPECT_EQ(whys(answer), c.breached ? std::vector<std::string>{held} : std::vector<std::string>{});
        EXPECT_EQ(answer["allowed"], c.breached ? Json::array() : Json::array({0}));
    }
    // Removed lines across two regions name the region of the first held line.
    const Json two = check_proposal("x\n// @lock\na\n// @unlock\n// @lock\nb\n// @unlock", "x", {}, {});
    EXPECT_EQ(whys(two), std::vector<std::string>{"held: lines 2 to 4 are held (// @lock \u2026 // @unlock)"});
}

// The gate names the program applies on one line, read by the program reader itself.
std::vector<std::string> gates_on(const std::string& text, std::uint64_t line) {
    auto program = qasm::qasm_read_with_inputs(text, {});
    EXPECT_TRUE(program.ok()) << (program ? "" : program.error());
    std::vector<std::string> out;
    if (!program) return out;
    for (std::size_t i = 0; i < program->ops.size(); ++i)
        if (program->op_lines[i] == line) out.emplace_back(qasm::gate_kind_qasm_name(program->ops[i].kind));
    return out;
}

TEST(CheckProposal, RedefinitionsOutsideTheHeldLines) {
    // Lines: 1 header, 2 include, 3 qubits, 4 and 5 constant and gate, 6 @lock, 7 and 8 held, 9 @unlock.
    const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\n";
    const std::string defs = "const float theta = 0.3;\ngate flip a { x a; }\n";
    const std::string fence = "// @lock\nh q[0];\nrz(theta) q[1];\n// @unlock\n";
    const std::string base = head + defs + fence;
    const std::string held = "lines 6 to 9 are held";
    const struct {
        const char* name;
        std::string proposal;
        std::string why;  // empty: no breach
    } cases[] = {
        {"a gate h defined above the lock", head + defs + "gate h a { x a; }\n" + fence,
         "held: it changes the definition of `h`, on which held line 7 rests (" + held + ")"},
        {"a gate of another name", head + defs + "gate g a { x a; }\n" + fence, ""},
        {"a gate applied next to the lock", head + defs + "x q[1];\n" + fence, ""},
        {"the constant changed", head + "const float theta = 0.5;\ngate flip a { x a; }\n" + fence,
         "held: it changes the definition of `theta`, on which held line 8 rests (" + held + ")"},
        {"the constant made an input", head + "input float theta;\ngate flip a { x a; }\n" + fence,
         "held: it changes the definition of `theta`, on which held line 8 rests (" + held + ")"},
        {"an unused gate changed", head + "const float theta = 0.3;\ngate flip a { y a; }\n" + fence, ""},
        {"another constant added", head + defs + "const float phi = 0.1;\n" + fence, ""},
        {"an include added", head + "include \"mine.inc\";\n" + defs + fence,
         "held: it changes an include, from which held line 7 may take `h` (" + held + ")"},
        {"the include removed", "OPENQASM 3.0;\nqubit[2] q;\n" + defs + fence,
         "held: it changes an include, from which held line 7 may take `h` (" + held + ")"},
        {"a calibration of h", head + defs + "defcal h $0 { }\n" + fence,
         "held: it changes the definition of `h`, on which held line 7 rests (" + held + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json answer = check_proposal(base, c.proposal, {}, {});
        ASSERT_EQ(answer["changes"].size(), 1u);
        EXPECT_EQ(whys(answer), c.why.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.why});
        EXPECT_EQ(answer["ok"].get<bool>(), c.why.empty());
    }
    // The first case is no formality: the held line now applies X.
    EXPECT_EQ(gates_on(base, 7), std::vector<std::string>{"h"});
    EXPECT_EQ(gates_on(head + defs + "gate h a { x a; }\n" + fence, 8), std::vector<std::string>{"x"});

    // Followed through the base's own definitions: the held line uses outer, which uses inner.
    const std::string nested = head + "gate inner a { h a; }\ngate outer a { inner a; }\n// @lock\nouter q[0];\n// @unlock\n";
    const std::string changed = head + "gate inner a { x a; }\ngate outer a { inner a; }\n// @lock\nouter q[0];\n// @unlock\n";
    EXPECT_EQ(whys(check_proposal(nested, changed, {}, {})),
              std::vector<std::string>{"held: it changes the definition of `inner`, on which held line 7 rests (lines 6 to 8 are held)"});
    // A body line of a gate spread over lines belongs to its definition.
    const std::string spread = head + "gate two a {\n  h a;\n}\n// @lock\ntwo q[0];\n// @unlock\n";
    const std::string spread_x = head + "gate two a {\n  x a;\n}\n// @lock\ntwo q[0];\n// @unlock\n";
    EXPECT_EQ(whys(check_proposal(spread, spread_x, {}, {})),
              std::vector<std::string>{"held: it changes the definition of `two`, on which held line 8 rests (lines 7 to 9 are held)"});
    // Inside the held lines the held breach alone is given.
    EXPECT_EQ(whys(check_proposal(base, head + defs + "// @lock\ngate h a { x a; }\nh q[0];\nrz(theta) q[1];\n// @unlock\n", {}, {})),
              std::vector<std::string>{"held: lines 6 to 9 are held (// @lock \u2026 // @unlock)"});
}

// Held lines mean what they do only where they run: a comment, a condition or a loop put around
// them, a block taken away or an alias that takes a register's name breaches the lock; the same
// kind of change beside them does not.
TEST(CheckProposal, WhetherHowOftenAndOnWhatHeldLinesRun) {
    // Lines: 1 header, 2 include, 3 qubits, 4 @lock, 5 and 6 held, 7 @unlock, 8 a measurement.
    const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\n";
    const std::string fence = "// @lock\nh q[0];\ncx q[0], q[1];\n// @unlock\n";
    const std::string tail = "bit[2] c;\nc = measure q;\n";
    const std::string base = head + fence + tail;
    const std::string held = " (lines 4 to 7 are held)";
    const std::string runs = ", which decides whether, how often and on what it runs" + held;
    const struct {
        const char* name;
        std::string proposal;
        std::vector<std::string> whys;  // per change; empty: that change breaches nothing
    } cases[] = {
        {"a block comment around them", head + "/*\n" + fence + "*/\n" + tail,
         {"held: it comments out held line 5" + held, ""}},
        {"a block comment beside them", head + "/* two gates */\n" + fence + tail, {""}},
        {"a comment opened and never closed", head + "/*\n" + fence + tail, {"held: it comments out held line 5" + held}},
        {"a false condition around them", head + "if (false) {\n" + fence + "}\n" + tail,
         {"held: it puts held line 5 inside `if (false) {`" + runs, ""}},
        {"a false condition beside them", head + "if (false) { x q[1]; }\n" + fence + tail, {""}},
        {"a loop around them", head + "for int i in [0:1] {\n" + fence + "}\n" + tail,
         {"held: it puts held line 5 inside `for int i in [0:1] {`" + runs, ""}},
        {"a loop beside them", head + fence + "for int i in [0:1] {\n  x q[1];\n}\n" + tail, {""}},
        {"the register reversed by an alias", "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] r;\nlet q = r[1:-1:0];\n" + fence + tail,
         {"held: it changes the definition of `q`, on which held line 5 rests (lines 4 to 7 are held)"}},
        {"a reversed alias of another name", head + "let p = q[1:-1:0];\n" + fence + tail, {""}},
        {"the register made larger", "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\n" + fence + tail, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_change_whys(base, c.proposal, c.whys);
    }
    // No formality: the alias turns the held cx around.
    auto reversed = qasm::qasm_read_with_inputs(cases[7].proposal, {});
    ASSERT_TRUE(reversed.ok()) << (reversed ? "" : reversed.error());
    ASSERT_GE(reversed->ops.size(), 2u);
    EXPECT_EQ(reversed->ops[1].qubits, (std::vector<std::uint32_t>{1, 0}));

    // Held lines in a block: taking the block away, or turning its condition, breaches too.
    const std::string looped = head + "for int i in [0:1] {\n" + fence + "}\n";
    EXPECT_EQ(whys(check_proposal(looped, head + fence, {}, {})),
              std::vector<std::string>{"held: it takes held line 6 out of `for int i in [0:1] {`" + std::string(
                  ", which decides whether, how often and on what it runs (lines 5 to 8 are held)")});
    const std::string guarded = head + "if (true) {\n" + fence + "}\n";
    EXPECT_EQ(whys(check_proposal(guarded, head + "if (false) {\n" + fence + "}\n", {}, {})),
              std::vector<std::string>{"held: it puts held line 6 inside `if (false) {`" + std::string(
                  ", which decides whether, how often and on what it runs (lines 5 to 8 are held)")});
    EXPECT_TRUE(check_proposal(looped, head + "for int i in [0:1] {\n" + fence + "  x q[1];\n}\n", {}, {})["ok"].get<bool>());
}

// A change that can stop the program before the held lines, or that changes which qubits a
// held line takes by a register's size, breaches them; an `end` after them, a fixed index of a
// grown register and a new register do not.
TEST(CheckProposal, EndsAndResizedRegisters) {
    // Lines: 1 header, 2 include, 3 qubits, 4 bits, 5 @lock, 6 and 7 held, 8 @unlock, 9 measure.
    const std::string header = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
    const std::string regs = "qubit[2] q;\nbit[2] c;\n";
    const std::string fence = "// @lock\nh q[0];\ncx q[0], q[1];\n// @unlock\n";
    const std::string broadcast = "// @lock\nh q;\nx q[-1];\n// @unlock\n";
    const std::string tail = "c[0] = measure q[0];\nc[1] = measure q[1];\n";
    const std::string held = " (lines 5 to 8 are held)";
    const std::string ends = "held: it can end the program before held line 6 runs" + held;
    const std::string sized = "held: it changes the size of `q`, and what held line 6 acts on depends on it" + held;
    const struct {
        const char* name;
        std::string base, proposal;
        std::vector<std::string> whys;  // per change; empty: that change breaches nothing
    } cases[] = {
        {"end before the lock", header + regs + fence + tail, header + regs + "end;\n" + fence + tail, {ends}},
        {"end in a condition before the lock", header + regs + fence + tail,
         header + regs + "if (c == 0) { end; }\n" + fence + tail, {ends}},
        {"end in a block over lines before the lock", header + regs + fence + tail,
         header + regs + "if (c == 0) {\n  end;\n}\n" + fence + tail, {ends}},
        {"end after the unlock", header + regs + fence + tail, header + regs + fence + "end;\n" + tail, {""}},
        {"end in a comment before the lock", header + regs + fence + tail, header + regs + "// end;\n" + fence + tail, {""}},
        {"end in a loop around them, after them",
         header + regs + "for int i in [0:1] {\n" + fence + "}\n" + tail,
         header + regs + "for int i in [0:1] {\n" + fence + "  end;\n}\n" + tail,
         {"held: it can end the program before held line 7 runs (lines 6 to 9 are held)"}},
        {"end in a loop after them", header + regs + fence + tail,
         header + regs + fence + "for int i in [0:1] {\n  end;\n}\n" + tail, {""}},
        {"an end before the lock taken away", header + regs + "if (c == 1) { end; }\n" + fence + tail,
         header + regs + fence + tail,
         {"held: it takes away an `end` that stops the program before held line 7 (lines 6 to 9 are held)"}},
        {"a broadcast's register grown", header + regs + broadcast + tail,
         header + "qubit[3] q;\nbit[2] c;\n" + broadcast + tail, {sized}},
        {"a broadcast's register shrunk", header + regs + broadcast + tail,
         header + "qubit[1] q;\nbit[2] c;\n" + broadcast + tail, {sized}},
        {"a broadcast's register sized by a changed constant",
         header + "const int n = 2;\nqubit[n] q;\nbit[2] c;\n" + broadcast + tail,
         header + "const int n = 3;\nqubit[n] q;\nbit[2] c;\n" + broadcast + tail,
         {"held: it changes the size of `q`, and what held line 7 acts on depends on it (lines 6 to 9 are held)"}},
        {"a broadcast's register declared with other spacing", header + regs + broadcast + tail,
         header + "qubit[ 2 ] q;\nbit[2] c;\n" + broadcast + tail, {""}},
        {"fixed indexes of a grown register", header + regs + fence + tail,
         header + "qubit[3] q;\nbit[2] c;\n" + fence + tail, {""}},
        {"a new register beside a broadcast", header + regs + broadcast + tail,
         header + regs + "qubit[1] r;\n" + broadcast + tail, {""}},
        {"the measured bits resized after them", header + regs + broadcast + tail,
         header + "qubit[2] q;\nbit[3] c;\n" + broadcast + tail, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_change_whys(c.base, c.proposal, c.whys);
    }
    // No formality: after the grown register the held broadcast acts on three qubits.
    auto grown = qasm::qasm_read_with_inputs(cases[8].proposal, {});
    ASSERT_TRUE(grown.ok()) << (grown ? "" : grown.error());
    std::size_t hadamards = 0;
    for (const auto& op : grown->ops) hadamards += op.kind == qasm::GateKind::H;
    EXPECT_EQ(hadamards, 3u);
}

// The counts of 200 shots of a program on the state vector, by the engine's own run.
Json counts_of(const std::string& program) {
    const Json request{{"qasm", program}, {"shots", 200}, {"seed", 1}, {"method", "statevector"}};
    auto plan = planner::plan_job_request(request, std::uint64_t{1} << 30);
    EXPECT_TRUE(plan) << (plan ? "" : plan.error());
    if (!plan) return nullptr;
    auto result = registry::run_job_request(request, *plan);
    EXPECT_TRUE(result) << (result ? "" : result.error());
    return result ? (*result)["counts"] : Json(nullptr);
}

// A `break` or `continue` added to (or taken from) the loop that runs the held lines changes
// how often they run, and a register's initializer changes what a held condition reads; the
// same words where they cannot reach the held lines, in a comment, or a new register do not.
TEST(CheckProposal, JumpsAndInitializers) {
    // Lines: 1 header, 2 include, 3 qubits, 4 bits, 5 loop, 6 @lock, 7 held, 8 @unlock, 9 x, 10 `}`, 11 measure.
    const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nfor int i in [0:1] {\n";
    const std::string fence = "// @lock\nh q[0];\n// @unlock\n";
    const std::string body = "x q[1];\n";
    const std::string tail = "}\nc = measure q;\n";
    const std::string base = head + fence + body + tail;
    const std::string loop = " `for int i in [0:1] {`, which decides how often held line 7 runs (lines 6 to 8 are held)";
    const std::string breaks = "held: it adds a `break` to" + loop;
    const std::string continues = "held: it adds a `continue` to" + loop;

    // Lines: 1 header, 2 include, 3 qubits, 4 bits, 5 @lock, 6 held condition, 7 @unlock, 8 measure.
    const std::string regs = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\n";
    const std::string guarded = "// @lock\nif (c[1] == 1) { x q[1]; }\n// @unlock\nc = measure q;\n";
    const std::string single = "// @lock\nif (c == 1) { x q[1]; }\n// @unlock\nc = measure q[1];\n";
    const std::string starts = "held: it changes the value `c` starts with, which held line 6 reads (lines 5 to 7 are held)";
    const struct {
        const char* name;
        std::string base, proposal;
        std::vector<std::string> whys;  // per change; empty: that change breaches nothing
    } cases[] = {
        {"break after them", base, head + fence + body + "break;\n" + tail, {breaks}},
        {"break under a measured condition after them", base, head + fence + body + "if (c[0] == 0) { break; }\n" + tail, {breaks}},
        {"break under a true condition after them", base, head + fence + body + "if (true) { break; }\n" + tail, {breaks}},
        {"continue first in the body", base, head + "continue;\n" + fence + body + tail, {continues}},
        {"break first in the body", base, head + "break;\n" + fence + body + tail, {breaks}},
        {"continue under a condition first in the body", base, head + "if (c[0] == 0) { continue; }\n" + fence + body + tail,
         {continues}},
        {"a break taken away", head + fence + body + "break;\n" + tail, base,
         {"held: it takes away a `break` from" + loop}},
        {"continue after them", base, head + fence + body + "continue;\n" + tail, {""}},
        {"break in a comment", base, head + fence + body + "// break;\n" + tail, {""}},
        {"break in a loop of its own in the body", base, head + fence + body + "for int j in [0:1] { break; }\n" + tail, {""}},
        {"break in a loop after theirs", base, base + "for int j in [0:1] { x q[0]; break; }\n", {""}},
        {"a new register", base, "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nbit[1] d;\nfor int i in [0:1] {\n" +
                                     fence + body + tail, {""}},
        {"bits given a value", regs + "bit[2] c;\n" + guarded, regs + "bit[2] c = \"10\";\n" + guarded, {starts}},
        {"a bit given a value", regs + "bit c;\n" + single, regs + "bit c = 1;\n" + single, {starts}},
        {"bits given another value", regs + "bit[2] c = \"00\";\n" + guarded, regs + "bit[2] c = \"10\";\n" + guarded, {starts}},
        {"bits given a value taken away", regs + "bit[2] c = \"10\";\n" + guarded, regs + "bit[2] c;\n" + guarded, {starts}},
        {"a comment beside the bits", regs + "bit[2] c;\n" + guarded, regs + "bit[2] c;  // the answers\n" + guarded, {""}},
        {"the bits spaced otherwise", regs + "bit[2] c = \"10\";\n" + guarded, regs + "bit[2] c  =  \"10\";\n" + guarded, {""}},
        {"a new register with a value", regs + "bit[2] c;\n" + guarded, regs + "bit[2] c;\nbit[2] d = \"11\";\n" + guarded, {""}},
        {"more bits, the held one fixed", regs + "bit[2] c;\n" + guarded, regs + "bit[3] c;\n" + guarded, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_change_whys(c.base, c.proposal, c.whys);
    }

    // No formality: the engine's own run. The held h runs twice in the base, once after the
    // break; the held x runs only once the bits start at "10".
    EXPECT_EQ(counts_of(base), Json({{"00", 200}}));
    const Json broken = counts_of(cases[0].proposal);
    ASSERT_TRUE(broken.is_object());
    EXPECT_EQ(broken.size(), 2u);
    EXPECT_TRUE(broken.contains("10") && broken.contains("11")) << broken.dump();
    EXPECT_EQ(counts_of(cases[3].proposal), Json({{"00", 200}}));  // neither h nor x: nothing flips
    EXPECT_EQ(counts_of(cases[12].base), Json({{"00", 200}}));
    EXPECT_EQ(counts_of(cases[12].proposal), Json({{"10", 200}}));
}

// A write that runs before the held lines to what they read (an assignment, a compound
// assignment, a measurement into it) changes what they do, as a changed initializer does; a
// write to a name they do not read, one after them, or the same write spaced otherwise does not.
TEST(CheckProposal, WritesBeforeTheHeldLines) {
    // Lines: 1 header, 2 include, 3 qubits, 4 bits, 5 and 6 variables, 7 @lock, 8 held, 9 @unlock, 10 measure.
    const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\n";
    const std::string vars = "float theta = 0.5;\nfloat phi = 0.1;\n";
    const std::string rotated = "// @lock\nrx(theta) q[0];\n// @unlock\nc = measure q;\n";
    const std::string rotation = head + vars + rotated;
    const std::string reads_theta = "it writes `theta` before held line 8, which reads it (lines 7 to 9 are held)";
    // Lines: 1 to 4 as above, 5 n, 6 @lock, 7 to 9 held loop, 10 @unlock, 11 measure.
    const std::string loop = head + "int n = 2;\n// @lock\nfor int i in [0:n] {\n  x q[0];\n}\n// @unlock\nc = measure q;\n";
    // Lines: 1 to 4 as above, 5 @lock, 6 held condition, 7 @unlock, 8 measure.
    const std::string condition = "// @lock\nif (c[0] == true) { x q[1]; }\n// @unlock\nc = measure q;\n";
    const std::string reads_c = "it writes `c` before held line 6, which reads it (lines 5 to 7 are held)";
    const struct {
        const char* name;
        std::string base, proposal;
        std::string why;  // empty: no breach
    } cases[] = {
        {"an assignment", rotation, head + vars + "theta = 3.0;\n" + rotated, reads_theta},
        {"a compound assignment", rotation, head + vars + "theta += 1.0;\n" + rotated, reads_theta},
        {"an assignment in a condition", rotation, head + vars + "if (c[1] == 0) { theta = 3.0; }\n" + rotated, reads_theta},
        {"a loop's bound", loop, head + "int n = 2;\nn = 9;\n" + loop.substr(head.size() + 11),
         "it writes `n` before held line 7, which reads it (lines 6 to 10 are held)"},
        {"a bit set", head + condition, head + "c[0] = true;\n" + condition, reads_c},
        {"a bit measured", head + condition, head + "c[0] = measure q[0];\n" + condition, reads_c},
        {"a bit measured with an arrow", head + condition, head + "measure q[0] -> c[0];\n" + condition, reads_c},
        {"a write taken away", head + vars + "theta = 3.0;\n" + rotated, rotation,
         "it takes away a write to `theta` before held line 9, which reads it (lines 8 to 10 are held)"},
        {"another variable written", rotation, head + vars + "phi = 2.0;\n" + rotated, ""},
        {"a write after the unlock", rotation, head + vars + "// @lock\nrx(theta) q[0];\n// @unlock\ntheta = 3.0;\nc = measure q;\n", ""},
        {"the same write spaced otherwise", head + vars + "theta = 3.0;\n" + rotated,
         head + vars + "theta  =  3.0;  // three\n" + rotated, ""},
        {"a bit the held line only overwrites", head + "// @lock\nc = measure q;\n// @unlock\n",
         head + "c[0] = true;\n// @lock\nc = measure q;\n// @unlock\n", ""},
        {"a comparison, not a write", head + condition, head + "bool b = c[0] == true;\n" + condition, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_change_whys(c.base, c.proposal, {c.why.empty() ? "" : "held: " + c.why});
    }

    // No formality: the engine's own run of the base and of each write.
    const Json rotated_base = counts_of(rotation), rotated_written = counts_of(cases[0].proposal);
    ASSERT_TRUE(rotated_base.is_object() && rotated_written.is_object());
    EXPECT_GT(rotated_base.value("00", 0), 150) << rotated_base.dump();
    EXPECT_GT(rotated_written.value("01", 0), 150) << rotated_written.dump();
    EXPECT_EQ(counts_of(loop), Json({{"01", 200}}));  // three x
    EXPECT_EQ(counts_of(cases[3].proposal), Json({{"00", 200}}));  // ten x
    EXPECT_EQ(counts_of(head + condition), Json({{"00", 200}}));
    EXPECT_EQ(counts_of(cases[4].proposal), Json({{"10", 200}}));
}

TEST(CheckProposal, RegionAskedFor) {
    const std::string base = "1\n2\n3\n4\n5\n6\n7\n8";
    const std::string why = "region: it changes the program outside lines 3 to 5, the region asked for";
    const struct {
        const char* proposal;
        bool breached;
    } cases[] = {
        {"1\n2\nn\n3\n4\n5\n6\n7\n8", false},  // L = 3
        {"1\n2\n3\n4\n5\nn\n6\n7\n8", false},  // L = 6
        {"1\n2\n3\n4\n5\n6\nn\n7\n8", true},   // L = 7
        {"1\n2\n3\n4\nx\ny\n7\n8", true},      // lines 5 and 6
        {"1\n2\nx\ny\nz\n6\n7\n8", false},     // lines 3 to 5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposal);
        const Json answer = check_proposal(base, c.proposal, rules(R"({"region": [3, 5]})"), {});
        EXPECT_EQ(whys(answer), c.breached ? std::vector<std::string>{why} : std::vector<std::string>{});
    }
}

TEST(CheckProposal, QubitsAndAvoidedTexts) {
    const Locks qubits = rules(R"({"qubits": true})");
    const std::string held = "qubits: the qubit declarations are held";
    EXPECT_EQ(whys(check_proposal("a\nb", "a\n  qubit[2] anc;\nqreg r[1];\nb", qubits, {})), std::vector<std::string>{held});
    EXPECT_EQ(whys(check_proposal("a\nqubit q;\nb", "a\nb", qubits, {})), std::vector<std::string>{held});
    EXPECT_TRUE(whys(check_proposal("a\nb", "a\n// qubit q;\nqreg\tr[1];\nb", qubits, {})).empty());

    const Locks measure = rules(R"({"avoid_text": ["measure   q", "   "]})");
    EXPECT_EQ(whys(check_proposal("a", "a\nc = measure  q;", measure, {})),
              std::vector<std::string>{"avoid: it adds `measure q`, which is to be avoided"});
    EXPECT_TRUE(whys(check_proposal("a", "a\nMeasure q", measure, {})).empty());
}

TEST(CheckProposal, Gates) {
    const std::string base = program;
    const auto added = [&](const char* lines) { return base + lines; };
    EXPECT_EQ(whys(check_proposal(base, added("rz(0.5) q[0];\n"), rules(R"({"gates": ["h", "CX"]})"), {})),
              std::vector<std::string>{"gates: it adds `rz`, and only cx, h may be used"});
    EXPECT_EQ(whys(check_proposal(base, added("h q[0];\n"), rules(R"({"gates": []})"), {})),
              std::vector<std::string>{"gates: it adds `h`, and only  may be used"});
    EXPECT_EQ(whys(check_proposal(base, added("x q[0];\nx q[1];\n"), rules(R"({"avoid_gates": ["x"]})"), {})),
              std::vector<std::string>{"avoid: it adds `x`, which is to be avoided"});
    // Allowed and avoided at once: avoided.
    EXPECT_EQ(whys(check_proposal(base, added("x q[0];\n"), rules(R"({"gates": ["x"], "avoid_gates": ["X"]})"), {})),
              std::vector<std::string>{"avoid: it adds `x`, which is to be avoided"});
    // The text check and the gate check make one object.
    EXPECT_EQ(whys(check_proposal(base, added("cx q[0], q[1];\n"), rules(R"({"avoid_text": ["cx"], "avoid_gates": ["cx"]})"), {})),
              std::vector<std::string>{"avoid: it adds `cx`, which is to be avoided"});

    // The same gate added in two changes: one breach in each; a gate on a kept line counts nothing.
    const std::string two_base = base + "h q[0];\nbarrier q;\n";
    const Json two = check_proposal(two_base, base + "x q[1];\nh q[0];\nbarrier q;\nx q[0];\n", rules(R"({"avoid_gates": ["x", "h"]})"), {});
    ASSERT_EQ(two["changes"].size(), 2u);
    EXPECT_EQ(whys(two, 0), std::vector<std::string>{"avoid: it adds `x`, which is to be avoided"});
    EXPECT_EQ(whys(two, 1), std::vector<std::string>{"avoid: it adds `x`, which is to be avoided"});

    // Inputs reach the reader.
    const std::string looped = base + "input int n;\nfor int i in [0:n] { h q[0]; }\n";
    const Json with_inputs = check_proposal(base, looped, rules(R"({"gates": ["x"]})"), {{"n", 2}});
    EXPECT_TRUE(with_inputs["unread"].is_null());
    EXPECT_EQ(whys(with_inputs), std::vector<std::string>{"gates: it adds `h`, and only x may be used"});
}

TEST(CheckProposal, UnreadProposal) {
    const std::string base = program;
    const Json answer = check_proposal(base + "h q[0];\n", base + "h q[0]\nx q[1];\n", rules(R"({"gates": ["h"]})"), {});
    ASSERT_TRUE(answer["unread"].is_string());
    const std::string message = answer["unread"].get<std::string>();
    EXPECT_TRUE(message.starts_with("line 5: ")) << message;
    for (const Json& change : answer["changes"]) {
        ASSERT_EQ(change["breaches"].size(), 1u);
        EXPECT_EQ(change["breaches"][0]["why"], "the proposal does not read, so its gates cannot be checked: " + message);
    }
    // A change that only removes lines gets no gate breach, but the reads breach when unread.
    const Json removal = check_proposal(base + "h q[0];\n", base, rules(R"({"gates": []})"), {});
    EXPECT_TRUE(removal["ok"].get<bool>());
    const Json removal_unread = check_proposal("x\ny", "x", rules(R"({"gates": []})"), {});
    EXPECT_FALSE(removal_unread["ok"].get<bool>());
    EXPECT_EQ(removal_unread["changes"][0]["breaches"][0]["rule"], "reads");
    // No gate rule: never read.
    EXPECT_TRUE(check_proposal("x", "not a program", {}, {})["unread"].is_null());
}

TEST(CheckProposal, AllowedListsTheChangesWithoutBreaches) {
    const Json answer = check_proposal(fenced, "A\n// @lock\nb\nB\n// @unlock\nc\nD", {}, {});
    ASSERT_EQ(answer["changes"].size(), 3u);
    EXPECT_EQ(answer["allowed"], Json::array({0, 2}));
    EXPECT_FALSE(answer["ok"].get<bool>());
}

TEST(NormaliseWhiteSpace, RunsBecomeOneSpace) {
    EXPECT_EQ(normalise_white_space("  a \t\u00a0 b  "), "a b");
    EXPECT_EQ(normalise_white_space("   "), "");
    EXPECT_EQ(normalise_white_space("ab"), "ab");
}

}  // namespace
}  // namespace vop::verdict
