/*
 * Checks the rewrite rules on short gate lists, comparing both the text of each result and its
 * unitary. Source text is read into ops, the rules offer or apply rewrites through a memo of
 * earlier checks, and the outcome is rendered back to text for comparison. A dense oracle then
 * multiplies out the lists before and after, so a rewrite with the right wording but the wrong
 * effect still fails. Further tests pin the order of candidates, what the memo stores, and the
 * limits on qubits and on rewrites per run.
 */
#include "equiv/rewrite/rules.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "dense_oracle.hpp"

namespace vop::equiv {
namespace {

using equiv_test::on_qubits;
using equiv_test::read;
constexpr double pi = std::numbers::pi;

// The default of three qubits must agree with the width handed to expect_same_unitary, because the
// oracle sizes its matrices from that number.
std::vector<Op> ops_of(const std::string& body, std::uint32_t n = 3) { return read(on_qubits(n, body)).ops; }

std::string texts(const std::vector<Op>& ops) {
    std::string out;
    for (const Op& op : ops) out += (out.empty() ? "" : "; ") + op_text(op);
    return out;
}

// Every rewrite the rules apply is checked here again on the whole list by the dense oracle.
void expect_same_unitary(const std::vector<Op>& before, const std::vector<Op>& after, std::uint32_t n) {
    // Equality is up to a global phase, which is what lets rz(2π), equal to minus the identity, be
    // dropped.
    EXPECT_TRUE(equiv_test::same_up_to_phase(equiv_test::dense_unitary(before, n), equiv_test::dense_unitary(after, n)))
        << texts(before) << " -> " << texts(after);
}

TEST(RewriteRules, OpAndAngleTexts) {
    EXPECT_EQ(angle_text(pi / 4), "π/4");
    EXPECT_EQ(angle_text(3 * pi / 4), "3π/4");
    EXPECT_EQ(angle_text(-pi / 2), "-π/2");
    EXPECT_EQ(angle_text(2 * pi), "2π");
    EXPECT_EQ(angle_text(2 * pi / 3), "2π/3");
    EXPECT_EQ(angle_text(pi), "π");
    EXPECT_EQ(angle_text(-pi), "-π");
    EXPECT_EQ(angle_text(0.3), "0.3");
    EXPECT_EQ(angle_text(2.0), "2");
    // An angle this close to zero is printed as zero, so the text of an op may round what the op
    // holds.
    EXPECT_EQ(angle_text(1e-10), "0");
    EXPECT_EQ(op_text(Op{GateKind::H, {0}, {}}), "h q[0]");
    EXPECT_EQ(op_text(Op{GateKind::Cx, {0, 1}, {}}), "cx q[0], q[1]");
    EXPECT_EQ(op_text(Op{GateKind::Rz, {2}, {pi / 4}}), "rz(π/4) q[2]");
    EXPECT_EQ(op_text(Op{GateKind::U, {0}, {pi / 2, 0, pi}}), "u(π/2, 0, π) q[0]");
    EXPECT_EQ(rewrite_rule_name(RewriteRule::Through), "through");
}

TEST(RewriteRules, ScanTable) {
    // The fields "why" and "rules" run in parallel, one entry per rewrite in the order applied.
    // Some rows mark limits: crz(2π) stays, since its -1 acts when the control is set and is no
    // global phase; rzz(0.3) and rzz(0.2) with swapped qubits do not merge, though opposite angles
    // cancel.
    struct Case {
        std::string body;
        std::string after;  // op texts of the rewritten list
        std::vector<std::string> why;
        std::vector<RewriteRule> rules;
    } cases[] = {
        {"", "", {}, {}},
        {"id q[2];", "", {"id q[2] does nothing"}, {RewriteRule::Drop}},
        {"h q[0]; h q[0];", "", {"h q[0] and h q[0] cancel"}, {RewriteRule::Cancel}},
        {"rz(pi/4) q[0]; rz(-pi/4) q[0];", "", {"rz(π/4) q[0] and rz(-π/4) q[0] cancel"}, {RewriteRule::Cancel}},
        {"t q[0]; t q[0];", "s q[0]", {"t q[0] and t q[0] merge into s q[0]"}, {RewriteRule::Merge}},
        {"s q[0]; s q[0];", "z q[0]", {"s q[0] and s q[0] merge into z q[0]"}, {RewriteRule::Merge}},
        {"p(pi/4) q[0]; p(pi/4) q[0];", "p(π/2) q[0]", {"p(π/4) q[0] and p(π/4) q[0] merge into p(π/2) q[0]"},
         {RewriteRule::Merge}},
        {"t q[0]; p(pi/4) q[0];", "s q[0]", {"t q[0] and p(π/4) q[0] merge into s q[0]"}, {RewriteRule::Merge}},
        {"rz(pi/4) q[0]; rz(pi/4) q[0];", "rz(π/2) q[0]", {"rz(π/4) q[0] and rz(π/4) q[0] merge into rz(π/2) q[0]"},
         {RewriteRule::Merge}},
        {"rz(2*pi) q[0];", "", {"rz(2π) q[0] does nothing"}, {RewriteRule::Drop}},
        {"crz(2*pi) q[0], q[1];", "crz(2π) q[0], q[1]", {}, {}},
        {"h q[1]; cx q[0], q[1]; h q[1];", "cz q[0], q[1]", {"cx q[0], q[1] between two h q[1] is cz q[0], q[1]"},
         {RewriteRule::Conjugate}},
        {"h q[0]; y q[0]; h q[0];", "y q[0]", {"y q[0] between two h q[0] is y q[0]"}, {RewriteRule::Conjugate}},
        {"rz(pi/4) q[0]; cx q[0], q[1]; rz(pi/4) q[0];", "cx q[0], q[1]; rz(π/2) q[0]",
         {"rz(π/4) q[0], carried past cx q[0], q[1], which it commutes with, and rz(π/4) q[0] merge into rz(π/2) q[0]"},
         {RewriteRule::Through}},
        {"cx q[0], q[1]; cx q[1], q[0];", "cx q[0], q[1]; cx q[1], q[0]", {}, {}},
        {"swap q[0], q[1]; swap q[1], q[0];", "", {"swap q[0], q[1] and swap q[1], q[0] cancel"}, {RewriteRule::Cancel}},
        {"rzz(0.3) q[0], q[1]; rzz(0.2) q[1], q[0];", "rzz(0.3) q[0], q[1]; rzz(0.2) q[1], q[0]", {}, {}},
        {"rzz(0.3) q[0], q[1]; rzz(-0.3) q[1], q[0];", "", {"rzz(0.3) q[0], q[1] and rzz(-0.3) q[1], q[0] cancel"},
         {RewriteRule::Cancel}},
        // Ops on other qubits between a pair do not keep it apart.
        {"x q[0]; h q[2]; x q[0];", "h q[2]", {"x q[0] and x q[0] cancel"}, {RewriteRule::Cancel}},
    };
    for (const Case& c : cases) {
        const std::vector<Op> before = ops_of(c.body);
        // A fresh memo for each row keeps one case from relying on checks made for another.
        RewriteMemo memo;
        const AppliedRewrites out = apply_rewrites(before, memo);
        EXPECT_EQ(texts(out.ops), c.after) << c.body;
        // Stops the test on a count mismatch, because the loop below indexes the applied list by
        // the expected length.
        ASSERT_EQ(out.applied.size(), c.why.size()) << c.body;
        for (std::size_t k = 0; k < c.why.size(); ++k) {
            EXPECT_EQ(out.applied[k].why, c.why[k]);
            EXPECT_EQ(out.applied[k].rule, c.rules[k]) << c.body;
        }
        expect_same_unitary(before, out.ops, 3);
    }
}

TEST(RewriteRules, ConjugateComesBeforeThrough) {
    const std::vector<Op> ops = ops_of("h q[0]; y q[0]; h q[0];");
    RewriteMemo memo;
    const auto candidates = rewrite_candidates(ops, 0, memo, false);
    ASSERT_GE(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].rule, RewriteRule::Conjugate);
    EXPECT_EQ(candidates[1].rule, RewriteRule::Through);
    // Through carries the first h past y, since h and y commute up to a sign, and removes the h
    // pair at positions 0 and 2. Conjugate reaches the same y and is listed first, which agrees
    // with the rule recorded for this body in the scan table.
    EXPECT_EQ(candidates[1].removed, (std::vector<std::uint64_t>{0, 2}));
}

TEST(RewriteRules, MovesOnlyWhenAsked) {
    const std::vector<Op> ops = ops_of("rz(0.3) q[0]; z q[0];");
    RewriteMemo memo;
    // A move trades two gates without shortening the list, so a scan that took moves freely could
    // swap the same pair back and forth. They are offered on request only.
    EXPECT_TRUE(rewrite_candidates(ops, 0, memo, false).empty());
    const auto moves = rewrite_candidates(ops, 0, memo, true);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].rule, RewriteRule::Move);
    EXPECT_EQ(moves[0].why, "rz(0.3) q[0] and z q[0] commute: they trade places");
    EXPECT_EQ(texts(apply_rewrite(ops, moves[0])), "z q[0]; rz(0.3) q[0]");
}

TEST(RewriteRules, MemoKeysIgnoreQubitNumbers) {
    RewriteMemo memo;
    apply_rewrites(ops_of("t q[0]; t q[0];", 6), memo);
    const std::size_t after_first = memo.size();
    EXPECT_GT(after_first, 0u);
    apply_rewrites(ops_of("t q[5]; t q[5];", 6), memo);
    // The second run has the same pattern on q[5] instead of q[0]; an unchanged size means its
    // check was answered from the entry already stored.
    EXPECT_EQ(memo.size(), after_first);
}

TEST(RewriteRules, ChecksStayWithinEightQubits) {
    RewriteMemo memo;
    // Two empty lists are refused, although they are trivially equal.
    EXPECT_FALSE(check_rewrite(memo, {}, {}));
    std::vector<Op> before, after;
    for (std::uint32_t q = 0; q < 9; ++q) before.push_back(Op{GateKind::X, {q}, {}});
    after = before;
    EXPECT_FALSE(check_rewrite(memo, before, after));
    // Neither refusal leaves an entry behind. This has to be read before the eight-qubit check
    // below, which is accepted.
    EXPECT_EQ(memo.size(), 0u);
    before.pop_back();
    after.pop_back();
    EXPECT_TRUE(check_rewrite(memo, before, after));
}

TEST(RewriteRules, ScanBacksOffAndStopsAtTheLimit) {
    // A pair behind 300 gates that offer nothing: one rewrite, at positions 300 and 301.
    std::string body;
    // Each round adds two gates, so 150 rounds fill positions 0 to 299 and the x pair lands on 300
    // and 301.
    for (int k = 0; k < 150; ++k) body += "sx q[1]; t q[1];";
    body += "x q[0]; x q[0];";
    RewriteMemo memo;
    const auto out = apply_rewrites(ops_of(body), memo);
    ASSERT_EQ(out.applied.size(), 1u);
    EXPECT_EQ(out.applied[0].removed, (std::vector<std::uint64_t>{300, 301}));
    // 32,770 x pairs: the run stops at 32,768 rewrites.
    std::vector<Op> many(2 * 32770, Op{GateKind::X, {0}, {}});
    RewriteMemo big;
    const auto capped = apply_rewrites(many, big);
    EXPECT_EQ(capped.applied.size(), 32768u);
    // The list starts with 65,540 gates and each rewrite removes two: 65,540 - 2 × 32,768 = 4.
    EXPECT_EQ(capped.ops.size(), 4u);
}

TEST(RewriteRules, HFrameTable) {
    const GateKind one[] = {GateKind::X, GateKind::Y, GateKind::Z, GateKind::S, GateKind::Sdg, GateKind::T,
                            GateKind::Tdg, GateKind::Sx, GateKind::Sxdg, GateKind::Rx, GateKind::Ry, GateKind::Rz,
                            GateKind::P};
    for (GateKind kind : one) {
        // The angle 0.37 is no simple fraction of π, so a rule that holds just at special angles
        // would be caught.
        const Op op{kind, {0}, qasm::gate_param_count(kind) ? std::vector<double>{0.37} : std::vector<double>{}};
        const auto n = conjugate_by_h(op, 0);
        ASSERT_TRUE(n.has_value()) << op_text(op);
        const Op h{GateKind::H, {0}, {}};
        // The single gate must equal h, op, h up to a phase; y, for instance, comes back as y with
        // its sign flipped.
        expect_same_unitary({h, op, h}, {*n}, 1);
    }
    EXPECT_FALSE(conjugate_by_h(Op{GateKind::H, {0}, {}}, 0));
    // cz is symmetric, so the qubit carrying the h becomes the target: framing q[0] gives cx q[1],
    // q[0].
    EXPECT_EQ(op_text(*conjugate_by_h(Op{GateKind::Cz, {0, 1}, {}}, 0)), "cx q[1], q[0]");
    EXPECT_EQ(op_text(*conjugate_by_h(Op{GateKind::Cx, {0, 1}, {}}, 1)), "cz q[0], q[1]");
    // An h pair on the control of cx gives no answer, whereas on the target it gives cz.
    EXPECT_FALSE(conjugate_by_h(Op{GateKind::Cx, {0, 1}, {}}, 0));
}

// Every candidate offered anywhere in a mixed list, moves included, holds on the whole list.
TEST(RewriteRules, EveryCandidateHoldsUnderTheOracle) {
    const std::vector<Op> ops = ops_of(
        "h q[0]; t q[0]; t q[0]; cx q[0], q[1]; rz(0.4) q[1]; z q[1]; rz(-0.4) q[1]; cx q[0], q[1]; s q[2]; "
        "sdg q[2]; h q[2]; cz q[1], q[2]; h q[2]; rx(2*pi) q[0]; ccx q[0], q[1], q[2]; ccx q[1], q[0], q[2]; "
        "u(0.1, 0.2, 0.3) q[0]; swap q[1], q[2]; rzz(0.2) q[0], q[2]; rzz(0.5) q[0], q[2]; iswap q[0], q[1];");
    RewriteMemo memo;
    std::size_t offered = 0;
    for (std::uint64_t p = 0; p < ops.size(); ++p) {
        for (const Rewrite& r : rewrite_candidates(ops, p, memo, true)) {
            // Each candidate is applied to the untouched list, so they are judged one by one and a
            // wrong one cannot be masked by another.
            expect_same_unitary(ops, apply_rewrite(ops, r), 3);
            ++offered;
        }
    }
    // Guards against an empty pass: if no candidates were offered, the loop above would check
    // nothing and still succeed.
    EXPECT_GT(offered, 8u);
}

}  // namespace
}  // namespace vop::equiv
