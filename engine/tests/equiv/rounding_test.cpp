// "Equivalent" at the rounding of doubles: unequal pairs built here with their operator distance
// measured by a plain dense oracle, equal pairs made by other routes, and every caller that takes
// a ladder verdict as proof given a pair 1e-4 apart.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "corpus.hpp"
#include "course/course_support.hpp"
#include "dense_oracle.hpp"
#include "discover/discover_support.hpp"
#include "discover/evaluate.hpp"
#include "equiv/ladder/gate_lists.hpp"
#include "equiv/ladder/ladder.hpp"
#include "equiv/ladder/rungs.hpp"
#include "equiv/ladder/same_state.hpp"
#include "equiv/rewrite/requests.hpp"
#include "study/measures/quality.hpp"
#include "study/probes.hpp"
#include "study/study_fixtures.hpp"
#include "taste/candidates.hpp"
#include "taste/novelty/measure.hpp"
#include "verdict/on_program.hpp"

namespace vop::equiv {
namespace {

using equiv_test::C;
using equiv_test::on_qubits;
using equiv_test::read;
using qasm::GateKind;
using qasm::Op;

// The two strings are gate bodies without header or register; on_qubits wraps them for n qubits. A
// distance of 0 is a placeholder that the oracle's value replaces, so it is usable only up to 8
// qubits.
struct Unequal {
    std::string name;
    std::uint32_t n;
    std::string first, second;
    double distance;  // measured here where the oracle reaches (at most 8 qubits), else a floor
};

// Lists the qubits in rising order, so in a controlled gate the last one is the target: three
// qubits give "ctrl(2) @ p(1e-4) q[0], q[1], q[2];".
std::string gate_on(std::uint32_t n, const std::string& gate) {
    std::string qubits;
    for (std::uint32_t q = 0; q < n; ++q) qubits += (q ? ", q[" : " q[") + std::to_string(q) + "]";
    return gate + qubits + ";";
}

// Writes the first angle of each op and no further ones, so the lists passed in must hold gates
// with at most one parameter. Seventeen significant digits bring a double back exactly, which
// keeps an offset of 1e-6 intact through the text.
std::string ops_text(const std::vector<Op>& ops) {
    std::string out;
    for (const Op& op : ops) {
        out += std::string(qasm::gate_kind_qasm_name(op.kind));
        if (!op.params.empty()) {
            char angle[40];
            std::snprintf(angle, sizeof angle, "(%.17g)", op.params[0]);
            out += angle;
        }
        for (std::size_t i = 0; i < op.qubits.size(); ++i) out += (i ? ", q[" : " q[") + std::to_string(op.qubits[i]) + "]";
        out += ";\n";
    }
    return out;
}

// Sixty-one pairs that differ, from 1 to 16 qubits, by a small angle, a small relative phase,
// a far control or one perturbed rotation of a random circuit.
std::vector<Unequal> unequal_pairs() {
    std::vector<Unequal> out;
    for (const char* gate : {"rx", "ry", "rz", "p"}) {
        // With the phase aligned, a rotation by e is 2 sin(e/4), about e/2, from doing nothing.
        // The smallest angle, 5e-9, therefore lies about 2.5e-9 away, still above the 1e-9 the
        // test demands.
        for (const char* angle : {"2e-4", "1e-6", "3e-8", "5e-9"}) {
            out.push_back({std::string(gate) + "(" + angle + ")", 1, std::string(gate) + "(" + angle + ") q[0];", "", 0});
        }
    }
    out.push_back({"rz 0.7502 against 0.75", 1, "rz(0.7502) q[0];", "rz(0.75) q[0];", 0});
    out.push_back({"rx 1+1e-5 against 1", 1, "rx(1.00001) q[0];", "rx(1) q[0];", 0});
    out.push_back({"u off by 1e-6", 1, "u(0.3, 0.2, 0.100001) q[0];", "u(0.3, 0.2, 0.1) q[0];", 0});
    for (const char* gate : {"cp(1e-4)", "crz(1e-4)", "rzz(1e-4)", "rxx(1e-5)"}) {
        out.push_back({gate, 2, std::string(gate) + " q[0], q[1];", "", 0});
    }
    // One basis state, all ones, picks up the phase. At eight qubits that is 1 of 256, so a
    // measure averaged over inputs hardly sees it while the operator norm does.
    for (std::uint32_t n = 2; n <= 8; ++n) {
        out.push_back({"ctrl(" + std::to_string(n - 1) + ") @ p(1e-4)", n,
                       gate_on(n, "ctrl(" + std::to_string(n - 1) + ") @ p(1e-4)"), "", 0});
    }
    // Past 12 qubits the lowered control costs seconds a pair; wider pairs perturb one rotation.
    for (std::uint32_t n = 2; n <= 12; ++n) {
        out.push_back({"ctrl(" + std::to_string(n - 1) + ") @ z", n, gate_on(n, "ctrl(" + std::to_string(n - 1) + ") @ z"),
                       "", 2.0});
    }
    for (std::uint32_t n = 2; n <= 16; ++n) {
        // The seed depends on n, so each width gets its own repeatable circuit.
        std::vector<Op> ops = equiv_test::random_circuit(n, 6 * n, false, 40 + n);
        std::vector<Op> changed = ops;
        bool moved = false;
        for (Op& op : changed) {
            // The comma joins both assignments under the one condition, so the first rz is shifted
            // and later ones stay as they were.
            if (!moved && op.kind == GateKind::Rz) op.params[0] += 1e-6, moved = true;
        }
        // A circuit that happens to hold no rz would otherwise be compared with itself; the added
        // rotation keeps the pair unequal.
        if (!moved) changed.push_back(Op{GateKind::Rz, {0}, {1e-6}});
        // The gates around the changed rotation are unitary and leave the norm alone, so the true
        // distance is that of rz(1e-6) from the identity, about 5e-7. The floor of 1e-7 sits below
        // it.
        out.push_back({"random circuit on " + std::to_string(n) + " with one rz off by 1e-6", n, ops_text(ops),
                       ops_text(changed), 1e-7});
    }
    out.push_back({"relative phase 1e-4 after h", 1, "h q[0];\np(1e-4) q[0];", "h q[0];", 0});
    // With its controls on, rz gives phases of -5e-4 and +5e-4 beside the untouched states, so it
    // is about 5e-4 from the identity and the floor of 1e-4 holds. These widths are beyond the
    // oracle.
    for (std::uint32_t n = 9; n <= 12; ++n) {
        out.push_back({"ctrl(" + std::to_string(n - 1) + ") @ rz(1e-3)", n,
                       gate_on(n, "ctrl(" + std::to_string(n - 1) + ") @ rz(1e-3)"), "", 1e-4});
    }
    return out;
}

TEST(LadderAtRounding, SixtyOneUnequalPairsAreNeverEquivalent) {
    const std::vector<Unequal> pairs = unequal_pairs();
    // The groups add up as 16 + 3 + 4 + 7 + 11 + 15 + 1 + 4 = 61; a change to a loop bound above
    // must be matched here and in the test's name.
    ASSERT_EQ(pairs.size(), 61u);
    for (const Unequal& p : pairs) {
        SCOPED_TRACE(p.name);
        const qasm::Program a = read(on_qubits(p.n, p.first));
        const qasm::Program b = read(on_qubits(p.n, p.second));
        double truth = p.distance;
        if (p.n <= 8) {
            // The measured value replaces the listed one, and it is minimised over a global phase,
            // which the ladder ignores as well.
            truth = equiv_test::least_distance_oracle(equiv_test::dense_unitary(a.ops, p.n),
                                                      equiv_test::dense_unitary(b.ops, p.n), p.n);
        }
        // Confirms that the pair really differs by more than 1e-9, the largest rounding allowance
        // checked further down, so that "equivalent" would be wrong.
        ASSERT_GT(truth, 1e-9);
        const Json out = check_equivalence(a, b);
        // Other verdicts may pass, including one that leaves the question open; just the claim of
        // proof is ruled out.
        EXPECT_NE(out["verdict"], "equivalent") << out.dump();
        // The weaker verdict is acceptable when it comes from the exact rung and its stated
        // distance agrees with the oracle to one part in a thousand.
        if (out["verdict"] == "approximately equivalent") {
            EXPECT_EQ(out["how"], "exact");
            EXPECT_NEAR(out["distance"].get<double>(), truth, 1e-3 * truth) << out.dump();
        }
    }
    // A small rotation against nothing, its verdict and words in full.
    const Json rx = check_equivalence(read(on_qubits(1, "rx(0.0002) q[0];")), read(on_qubits(1, "")));
    // An overlap drops with the square of the angle, the distance in proportion to it. Here
    // cos(1e-4) is about 1 - 5e-9, above the floor, yet the distance 2 sin(5e-5) is 1.0e-4.
    EXPECT_EQ(rx["verdict"], "approximately equivalent");
    EXPECT_EQ(rx["why"],
              "every one of the 2 basis states gives the same output up to one global phase to within the overlap "
              "floor 0.99999999, but not to the rounding of doubles: the two are 1.0e-4 apart in the operator norm, "
              "more than the 1.0e-12 rounding allows");
}

TEST(LadderAtRounding, EqualPairsByOtherRoutesAreProved) {
    // The rows take different routes to equality: commuting gates swapped, swap as three cx, x
    // turning rz(0.1) into rz(-0.1), and gates lowered or reordered. The angle 0.30000000000000004
    // is the double that 0.1 + 0.2 gives, so that row adds no error of its own.
    const struct {
        std::uint32_t n;
        std::string first, second, how;
    } cases[] = {
        {2, "rz(0.3) q[0];\nrx(0.2) q[1];", "rx(0.2) q[1];\nrz(0.3) q[0];", "exact"},
        {2, "cp(0.4) q[0], q[1];\nrz(0.7) q[0];", "rz(0.7) q[0];\ncp(0.4) q[0], q[1];", "exact"},
        {2, "t q[0];\nswap q[0], q[1];", "t q[0];\ncx q[0], q[1];\ncx q[1], q[0];\ncx q[0], q[1];", "exact"},
        {1, "rz(0.1) q[0];\nx q[0];\nrz(0.1) q[0];\nx q[0];", "", "exact"},
        {1, "p(0.1) q[0];\np(0.2) q[0];", "p(0.30000000000000004) q[0];", "exact"},
        {1, "t q[0];\ntdg q[0];\nrx(1.1) q[0];\nrx(-1.1) q[0];", "", "exact"},
        {3, "ccx q[0], q[1], q[2];", ops_text(equiv_test::ccx_lowered(0, 1, 2)), "exact"},
        {5, ops_text(equiv_test::qft(5, false)), ops_text(equiv_test::qft(5, true)), "exact"},
    };
    for (const auto& c : cases) {
        const Json out = check_equivalence(read(on_qubits(c.n, c.first)), read(on_qubits(c.n, c.second)));
        EXPECT_EQ(out["verdict"], "equivalent") << c.first << " | " << out.dump();
        EXPECT_EQ(out["how"], c.how) << c.first;
        // A verdict of "equivalent" is not enough: the distance must also be as small as rounding
        // explains.
        EXPECT_LE(out["distance"].get<double>(), 1e-12) << c.first;
    }
    // Thousands of rotations on eight qubits stay within their rounding.
    const std::vector<Op> long_ops = equiv_test::random_circuit(8, 600, false, 9);
    // The second program holds the same gates in another order, so a gap between them can come
    // from accumulated rounding alone.
    const Json long_out = check_equivalence(program_of_ops(long_ops, 8), program_of_ops(equiv_test::reordered(long_ops, 4), 8));
    EXPECT_EQ(long_out["verdict"], "equivalent") << long_out.dump();
    EXPECT_EQ(long_out["how"], "exact");
    // Wider, the random rung (or the proof) still finds equal circuits equal.
    for (std::uint32_t n : {10u, 14u}) {
        const std::vector<Op> ops = equiv_test::random_circuit(n, 8 * n, false, 70 + n);
        std::vector<Op> split = ops;
        // The two rotations undo each other, so the circuits are equal though their gate lists
        // differ from the first position on.
        split.insert(split.begin(), {Op{GateKind::Rz, {1}, {0.2}}, Op{GateKind::Rz, {1}, {-0.2}}});
        const Json out = check_equivalence(program_of_ops(ops, n), program_of_ops(split, n));
        EXPECT_EQ(out["verdict"], "equivalent") << n << ": " << out.dump();
    }
    // The same state by another circuit.
    const Json state = check_same_state(read(on_qubits(1, "h q[0];")), read(on_qubits(1, "ry(pi/2) q[0];")));
    EXPECT_EQ(state["verdict"], "equivalent");
    EXPECT_LE(state["distance"].get<double>(), 1e-15);
}

TEST(LadderAtRounding, TheStateRungAndTheRandomRungsResolution) {
    // The trailing rz turns the relative phase of |+>; without the h before it, it would add a
    // global phase and the states would be equal.
    const Json close = check_same_state(read(on_qubits(1, "h q[0];\nrz(2e-4) q[0];")), read(on_qubits(1, "h q[0];")));
    EXPECT_EQ(close["verdict"], "approximately equivalent");
    EXPECT_EQ(close["how"], "state");
    // |+> against rz(ε)|+>: the states are 2 sin(ε/4) apart once the phase is aligned.
    EXPECT_NEAR(close["distance"].get<double>(), 2 * std::sin(2e-4 / 4), 1e-12);
    // Twenty qubits, 2^-20 is below what 500 operations' rounding leaves: no random verdict.
    std::vector<Op> ops;
    for (int k = 0; k < 500; ++k) ops.push_back(Op{GateKind::Rz, {static_cast<std::uint32_t>(k % 20)}, {0.01 * k}});
    std::vector<SvOp> sv = program_of_ops(ops, 20).sv_ops().value();
    std::uint64_t stream = random_input_seed;
    const auto inputs = random_product_inputs(20, stream, 0, random_input_count);
    // The same list is passed twice, so the programs are certainly equal and the refusal rests on
    // resolution alone. A thousandth of 2^-20 is about 9.5e-10, just under the 1.0e-9 allowed for
    // 500 + 500 operations; 19 qubits would double it to 1.9e-9.
    const Json wide = check_on_random_inputs(20, sv, sv, inputs);
    EXPECT_EQ(wide["verdict"], "unchecked");
    EXPECT_EQ(wide["why"],
              "on 20 qubits a change to one basis state moves a random product state by about 2^-20, and the "
              "rounding of 1000 operations (1.0e-9) is not a thousandth of that: random inputs cannot tell such "
              "programs apart");
    // The allowance is 1e-12 per operation, with 1e-12 as its least value for an empty program and
    // 1e-9 as its cap: 5000 operations would otherwise give 5e-9.
    EXPECT_EQ(rounding_tolerance(0), 1e-12);
    EXPECT_EQ(rounding_tolerance(3), 3e-12);
    EXPECT_EQ(rounding_tolerance(5000), 1e-9);
}

// The callers, each given a pair 1e-4 apart that the overlap floor once let through.
const std::string two = "OPENQASM 3.0;\nqubit[2] q;\n";

TEST(ProofWordsOnly, IntentsAndTheCourse) {
    // A Bell circuit followed by a tiny rotation. The extra rz lies 2 sin(5e-5), about 1.0e-4,
    // from the plain circuit both as an operator and in the state it prepares, so one message
    // fragment serves both kinds of intent below.
    const qasm::Program program = read(two + "h q[0];\ncx q[0], q[1];\nrz(2e-4) q[0];\n");
    for (const char* kind : {"equivalent", "prepares"}) {
        Json intent = Json::object();
        intent[kind] = two + "h q[0];\ncx q[0], q[1];\n";
        auto record = verdict::check_intent_on_program(intent, program, nullptr, std::uint64_t{1} << 30);
        // A failed intent is still a successful call: the result must hold a record, and the
        // record carries the outcome.
        ASSERT_TRUE(record) << record.error();
        EXPECT_EQ((*record)["outcome"], "fails") << record->dump();
        EXPECT_NE((*record)["why"].get<std::string>().find("1.0e-4 apart"), std::string::npos) << record->dump();
    }
    course::test::install_course_job_services();
    // The same near miss again, now reaching the comparison through an exercise's intent and its
    // case runner.
    const Json exercise = Json{{"intent", Json{{"prepares", two + "h q[0];\ncx q[0], q[1];\n"}}}};
    const Json doc = course::check_exercise_answer(exercise, "made", two + "h q[0];\ncx q[0], q[1];\nrz(2e-4) q[0];\n",
                                                   course::test::test_budget, "en", course::engine_case_runner());
    EXPECT_EQ(doc["passed"], false) << doc.dump();
}

TEST(ProofWordsOnly, DiscoveryAndProbes) {
    // A cheaper generator of the Bell state but for an rz(2e-4): not the same state.
    Json d = Json{{"name", "bell"}, {"task", "prepares"}, {"reference", "qubit[2] q;\nh q[0];\nx q[1];\nx q[1];\ncx q[0], q[1];\n"},
                  {"inputs", Json::object()}, {"cost", Json{{"gates", 1}}}};
    const discover::PreparedSpec p = discover::support::prepared_from(d);
    // This candidate has three gates against the reference's four, so it would count as an
    // improvement if its state were accepted.
    const discover::Evaluation near = discover::evaluate_candidate(p, "qubit[2] q;\nh q[0];\ncx q[0], q[1];\nrz(2e-4) q[0];\n");
    EXPECT_FALSE(near.verified);
    ASSERT_TRUE(near.failure);
    // The text between "at" and the colon is empty because the spec declares no inputs.
    EXPECT_TRUE(near.failure->starts_with("at : approximately equivalent (state): ")) << *near.failure;
    // Without the rotation the candidate is accepted, which shows that the rejection above comes
    // from the rz and not from the setup.
    EXPECT_TRUE(discover::evaluate_candidate(p, "qubit[2] q;\nh q[0];\ncx q[0], q[1];\n").verified);
    auto scored = study::score_probe("tidy", two + "h q[0];\ncx q[0], q[1];\nrz(0.7502) q[0];\n");
    ASSERT_TRUE(scored) << scored.error();
    EXPECT_EQ((*scored)["verified"], false);
    // A probe answer that fails its check comes back as a scored result of zero, not as an error.
    EXPECT_EQ((*scored)["score"], 0.0);
}

TEST(ProofWordsOnly, QualityNoveltyTasteAndRewriteProve) {
    using versions::AuthorKind;
    const std::string base = two + "h q[0];\nrx(2e-4) q[1];\ncx q[0], q[1];\n";
    const std::vector<versions::Version> history{
        study::testing::study_version("a", {}, AuthorKind::assistant, base),
        study::testing::study_version("b", {"a"}, AuthorKind::person, two + "h q[0];\ncx q[0], q[1];\n"),
    };
    // The person's version drops rx(2e-4), a change of about 1e-4 to the program, so it must not
    // count as an edit that kept the meaning.
    EXPECT_EQ(study::edit_quality(history, {})["edits"], 0);

    const std::string ghz = "OPENQASM 3.0;\nqubit[4] q;\nh q[0];\ncx q[0], q[1];\ncx q[1], q[2];\ncx q[2], q[3];\n";
    const Json novelty = taste::measure_novelty(ghz + "rz(2e-4) q[0];\n", {}, {}, std::nullopt, {});
    EXPECT_TRUE(novelty["rediscovers"].empty()) << novelty.dump();
    // The exact circuit is recognised, so the empty list above is due to the added rotation and
    // not to a circuit nobody knows.
    EXPECT_FALSE(taste::measure_novelty(ghz, {}, {}, std::nullopt, {})["rediscovers"].empty());

    const qasm::Program a = read(two + "rz(0.7502) q[0];\n");
    const qasm::Program b = read(two + "rz(0.75) q[0];\n");
    for (const char* task : {"equivalent", "prepares"}) {
        // The h matters for "prepares": on |0> an rz adds just a global phase, and the two angles
        // would then prepare the same state.
        auto outcome = taste::check_task(task, read(two + "h q[0];\nrz(0.7502) q[0];\n"), read(two + "h q[0];\nrz(0.75) q[0];\n"));
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(taste::proves_same(*outcome)) << outcome->dump();
    }
    // A program against itself must pass, or the negative checks above would hold for a predicate
    // that refuses everything.
    EXPECT_TRUE(taste::proves_same(check_equivalence(a, a)));

    auto proved = rewrite_request("prove", Json{{"a", two + "rx(2e-4) q[0];\n"}, {"b", two}});
    ASSERT_TRUE(proved) << proved.error();
    // The rewrite route has no approximate verdict to offer here: a leftover rx(2e-4) keeps the
    // difference from reducing to nothing.
    EXPECT_EQ((*proved)["verdict"], "unproved");
}

}  // namespace
}  // namespace vop::equiv
