/*
 * Pins the verdict, the deciding rung and often the exact wording of the equivalence checks on
 * whole programs, on texts and on the states prepared from |0…0⟩. Programs are either read from
 * short texts or built from operation lists. The expected results show the order of the rungs:
 * shape, tableau for Clifford pairs, exact comparison up to 8 qubits within a work limit, rewrite
 * proof, random inputs up to 22 qubits, and otherwise unchecked. Where a pair has at most 10
 * qubits, the corpus test also compares dense matrices computed independently of the ladder, and
 * the last test does the same for distances.
 */
#include "equiv/ladder/ladder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "corpus.hpp"
#include "dense_oracle.hpp"
#include "equiv/ladder/gate_lists.hpp"
#include "equiv/ladder/same_state.hpp"
#include "equiv/ladder/texts.hpp"

namespace vop::equiv {
namespace {

using equiv_test::on_qubits;
using equiv_test::read;
using qasm::GateKind;
using qasm::Op;

std::string text(const std::string& body, std::uint32_t n) { return on_qubits(n, body); }

Json ladder(const std::string& a, const std::string& b, std::uint32_t n) {
    return check_equivalence(read(text(a, n)), read(text(b, n)));
}

TEST(EquivalenceLadder, ShapeAndDynamicRungs) {
    // Both sides get this same text and the answer is still unchecked: the x after the measurement
    // rules the program out before anything is compared.
    const std::string mid = "bit[1] c;\nc[0] = measure q[0];\nx q[0];";
    EXPECT_EQ(ladder(mid, mid, 1).dump(),
              R"({"verdict":"unchecked","how":"none","why":"a program measures in the middle, resets after a gate or acts on what it measured; this check compares the gates of programs whose measurements all come at the end"})");
    EXPECT_EQ(check_equivalence(read(text("", 2)), read(text("", 3)))["why"], "one has 2 qubits and the other 3");
    EXPECT_EQ(check_equivalence(read(text("", 3)), read(text("", 2)))["why"], "one has 3 qubits and the other 2");
    const std::string bell = "bit[2] c;\nh q[0]; cx q[0], q[1];\n";
    // Swapping the measured qubits leaves the outcome statistics of a Bell pair unchanged, but the
    // verdict is still different, because the map from bits to qubits is compared and not the
    // statistics.
    EXPECT_EQ(ladder(bell + "c[0] = measure q[0]; c[1] = measure q[1];", bell + "c[0] = measure q[1]; c[1] = measure q[0];", 2)
                  .dump(),
              R"({"verdict":"different","how":"shape","why":"they write different qubits to the bits"})");
    // The same measurements in another order, and another bit count with the same map, go on.
    EXPECT_EQ(ladder(bell + "c[0] = measure q[0]; c[1] = measure q[1];", bell + "c[1] = measure q[1]; c[0] = measure q[0];", 2)["how"],
              "tableau");
    EXPECT_EQ(ladder(bell + "c[0] = measure q[0]; c[1] = measure q[1];",
                     "bit[3] c;\nh q[0]; cx q[0], q[1];\nc[0] = measure q[0]; c[1] = measure q[1];", 2)["verdict"],
              "equivalent");
}

TEST(EquivalenceLadder, RungsDecideInOrder) {
    // x followed by z is the matrix ZX = iY, so the pair differs from y only by the global phase
    // i.
    EXPECT_EQ(ladder("x q[0]; z q[0];", "y q[0];", 1).dump(),
              R"({"verdict":"equivalent","how":"tableau","why":"both are Clifford circuits with the same tableau: the same unitary up to a global phase, at any number of qubits"})");
    EXPECT_EQ(ladder("h q[0];", "s q[0];", 1)["why"], "both are Clifford circuits, and their tableaus differ");
    // Measured where the basis rung runs: farther apart than the overlap floor allows, the rung
    // stops at |0⟩, whose outputs overlap by 1/√2, √(2 − √2) apart at their best phase (the
    // operator norm's 1 bounds it).
    const double h_from_s =
        equiv_test::least_distance_oracle(equiv_test::dense_unitary(read(on_qubits(1, "h q[0];")).ops, 1),
                                          equiv_test::dense_unitary(read(on_qubits(1, "s q[0];")).ops, 1), 1);
    // The eigenvalues of S†H lie 2π/3 apart, so the oracle's formula gives 2·sin(2π/3 / 4) =
    // 2·sin(π/6) = 1.
    EXPECT_NEAR(h_from_s, 1.0, 1e-12);
    EXPECT_NEAR(ladder("h q[0];", "s q[0];", 1)["distance"].get<double>(), std::sqrt(2 - std::sqrt(2.0)), 1e-12);
    const Json t = ladder("t q[0];", "rz(pi/4) q[0];", 1);
    EXPECT_EQ(t["verdict"], "equivalent");
    EXPECT_EQ(t["how"], "exact");
    EXPECT_EQ(t["why"], "every one of the 2 basis states gives the same output up to one global phase");
    // The phase is in units of π and is that of the first program against the second: T = diag(1,
    // e^(iπ/4)) is e^(iπ/8) times Rz(π/4), hence 1/8.
    EXPECT_NEAR(t["global_phase"].get<double>(), 0.125, 1e-12);
    // On |0⟩ both give the same output with phase 0, so the difference shows only at |1⟩, where T
    // adds π/4.
    const Json id = ladder("t q[0];", "id q[0];", 1);
    EXPECT_EQ(id["how"], "exact");
    EXPECT_EQ(id["why"],
              "on |1⟩ the outputs agree only up to a different phase (0.2500π against 0.0000π): a relative phase the "
              "circuits do not share");
    // The same input must give the same text twice, so nothing that varies between runs may enter
    // the result.
    EXPECT_EQ(ladder("t q[0];", "t q[0];", 1).dump(), ladder("t q[0];", "t q[0];", 1).dump());
}

TEST(EquivalenceLadder, ExactRungWorkLimit) {
    // Counting both lists' operations times 4^n, 3051 on 8 qubits is 199,950,336 and 3052 is
    // 200,015,872; on 7 qubits 12207 gives 199,999,488 and 12208 gives 200,015,872. Both edges
    // therefore sit around 200 million.
    EXPECT_TRUE(exact_rung_admits(8, 3000, 51));
    EXPECT_FALSE(exact_rung_admits(8, 3000, 52));
    EXPECT_TRUE(exact_rung_admits(7, 12207, 0));
    EXPECT_FALSE(exact_rung_admits(7, 12208, 0));
    // Two operations on 9 qubits are only 524,288 by the same count, so this refusal comes from
    // the width alone.
    EXPECT_FALSE(exact_rung_admits(9, 1, 1));
    EXPECT_TRUE(exact_rung_admits(0, 0, 0));
    // Past the limit on 8 qubits the rewrite proof decides.
    std::vector<Op> many;
    // T is not Clifford, which keeps the tableau rung from deciding, and T gates are diagonal, so
    // they commute in any order.
    for (int k = 0; k < 1525; ++k) many.push_back(Op{GateKind::T, {static_cast<std::uint32_t>(k % 8)}, {}});
    std::vector<Op> with_id = many;
    // The identity gate leaves the unitary alone but counts as an operation, which moves the total
    // from 3051 to 3052 when both lists carry it.
    with_id.push_back(Op{GateKind::Id, {3}, {}});
    // 1526 + 1525 operations are compared exactly; 1526 + 1526 go to the proof.
    EXPECT_EQ(check_equivalence(program_of_ops(with_id, 8), program_of_ops(equiv_test::reordered(many, 5), 8))["how"],
              "exact");
    EXPECT_EQ(check_equivalence(program_of_ops(with_id, 8), program_of_ops(equiv_test::reordered(with_id, 5), 8))["how"],
              "rewrites");
}

TEST(EquivalenceLadder, WideRungs) {
    // 23 qubits, not both Clifford, no proof: unchecked; identical copies: rewrites; Clifford: tableau.
    const std::vector<Op> cp = {Op{GateKind::Cp, {22, 0}, {0.3}}};
    // This is the same unitary as the controlled phase: with both qubits 1 the phases add to 0.15
    // + 0.15 − 0 = 0.3, and with just one of them 1 they cancel as 0.15 − 0.15. The pair is equal,
    // yet the expected answer is unchecked, since the proof does not find it and 23 qubits are too
    // wide to run.
    std::vector<Op> split = {Op{GateKind::P, {22}, {0.15}}, Op{GateKind::Cx, {22, 0}, {}}, Op{GateKind::P, {0}, {-0.15}},
                             Op{GateKind::Cx, {22, 0}, {}}, Op{GateKind::P, {0}, {0.15}}};
    EXPECT_EQ(check_equivalence(program_of_ops(cp, 23), program_of_ops(split, 23)).dump(),
              R"x({"verdict":"unchecked","how":"none","why":"23 qubits and not both Clifford: wider than this check runs (22 qubits)"})x");
    EXPECT_EQ(check_equivalence(program_of_ops(cp, 23), program_of_ops(cp, 23))["how"], "rewrites");
    const std::vector<Op> cliff = equiv_test::random_circuit(40, 200, true, 7);
    EXPECT_EQ(check_equivalence(program_of_ops(cliff, 40), program_of_ops(equiv_test::reordered(cliff, 3), 40))["how"],
              "tableau");
    // Nine qubits, different, no proof: random, naming the first input that shows it.
    std::vector<Op> nine = equiv_test::random_circuit(9, 60, false, 11);
    std::vector<Op> changed = nine;
    // Only the first rz is nudged. A circuit without one would leave the two lists equal, and the
    // expectations below would fail.
    for (Op& op : changed) {
        if (op.kind == GateKind::Rz) {
            op.params[0] += 1e-3;
            break;
        }
    }
    const Json r = check_equivalence(program_of_ops(nine, 9), program_of_ops(changed, 9));
    EXPECT_EQ(r["verdict"], "different");
    EXPECT_EQ(r["how"], "random");
    EXPECT_TRUE(r["why"].get<std::string>().starts_with("on random product state 1 the outputs "));
}

// One corpus entry: two operation lists on the same n qubits, with the verdict and the rung
// expected to give it.
struct Pair {
    std::string name;
    std::vector<Op> first, second;
    std::uint32_t n;
    std::string verdict, how;
};

// Builds pairs whose relation is known from how they are made, spread so that the tableau, exact,
// rewrite and random rungs each decide some. Changing a width, a gate count or a seed can move a
// pair to another rung and break its expected `how`.
std::vector<Pair> corpus() {
    using namespace equiv_test;
    std::vector<Pair> out;
    const std::vector<Op> swap = {Op{GateKind::Swap, {0, 1}, {}}};
    const std::vector<Op> three_cx = {Op{GateKind::Cx, {0, 1}, {}}, Op{GateKind::Cx, {1, 0}, {}},
                                      Op{GateKind::Cx, {0, 1}, {}}};
    const std::vector<Op> cz = {Op{GateKind::Cz, {0, 1}, {}}};
    // H on the target before and after turns X into Z, so the cx between them acts as cz.
    const std::vector<Op> hcxh = {Op{GateKind::H, {1}, {}}, Op{GateKind::Cx, {0, 1}, {}}, Op{GateKind::H, {1}, {}}};
    out.push_back({"swap three cx", swap, three_cx, 2, "equivalent", "tableau"});
    out.push_back({"cz h cx h", cz, hcxh, 2, "equivalent", "tableau"});
    // At 1000 qubits no state vector could be held; only the tableau makes such a pair decidable.
    for (std::uint32_t n : {2u, 30u, 1000u}) {
        const auto c = random_circuit(n, 4 * n + 20, true, 100 + n);
        out.push_back({"clifford reordered " + std::to_string(n), c, reordered(c, n), n, "equivalent", "tableau"});
    }
    std::vector<Op> ccx = {Op{GateKind::Ccx, {0, 1, 2}, {}}};
    out.push_back({"ccx lowered", ccx, ccx_lowered(0, 1, 2), 3, "equivalent", "exact"});
    // Rz(0.7) is e^(−0.35i) times P(0.7), so the two agree only once a global phase is allowed.
    out.push_back({"rz p", {Op{GateKind::Rz, {3}, {0.7}}}, {Op{GateKind::P, {3}, {0.7}}}, 4, "equivalent", "exact"});
    const auto q5 = qft(5, false);
    out.push_back({"qft5 reordered", q5, reordered(q5, 9), 5, "equivalent", "exact"});
    out.push_back({"qft5 rz cx", q5, qft(5, true), 5, "equivalent", "exact"});
    const auto r8 = random_circuit(8, 120, false, 31);
    out.push_back({"random 8 reordered", r8, reordered(r8, 2), 8, "equivalent", "exact"});
    // 9 to 22 qubits: the proof, or the random inputs.
    const auto r10 = random_circuit(9, 80, false, 41);
    out.push_back({"random 9 reordered", r10, reordered(r10, 4), 9, "equivalent", "rewrites"});
    // The two forms of the transform are equal but the proof does not connect them, so the random
    // inputs decide; at 9 qubits the dense oracle still confirms it.
    out.push_back({"qft9 rz cx", qft(9, false), qft(9, true), 9, "equivalent", "random"});
    const auto r22 = random_circuit(22, 300, false, 43);
    out.push_back({"random 22 reordered", r22, reordered(r22, 6), 22, "equivalent", "rewrites"});
    // Differences.
    auto dropped = r10;
    // The circuit in r10 has 9 qubits, so this pair is past the exact rung but still within the
    // oracle's reach.
    dropped.erase(dropped.begin() + 17);
    out.push_back({"dropped gate", r10, dropped, 9, "different", "random"});
    const auto small = random_circuit(4, 40, false, 47);
    auto dropped_small = small;
    dropped_small.erase(dropped_small.begin() + 5);
    out.push_back({"dropped gate 4", small, dropped_small, 4, "different", "exact"});
    auto flipped = r10;
    // Exchanging control and target of the first cx gives another unitary while the gate count and
    // kinds stay the same.
    for (Op& op : flipped) {
        if (op.kind == GateKind::Cx) {
            std::swap(op.qubits[0], op.qubits[1]);
            break;
        }
    }
    out.push_back({"cx swapped", r10, flipped, 9, "different", "random"});
    auto angle = small;
    for (Op& op : angle) {
        if (op.kind == GateKind::Rz) {
            // Gates before and after an altered one do not change the operator-norm distance, so
            // the whole circuit moves by 2·sin(0.001/4), about 5e-4. A tenth of this step would no
            // longer be expected to read as different, as the last test here shows.
            op.params[0] += 1e-3;
            break;
        }
    }
    out.push_back({"angle 1e-3", small, angle, 4, "different", "exact"});
    auto cliff_flipped = random_circuit(30, 120, true, 130);
    auto cliff_other = cliff_flipped;
    for (Op& op : cliff_other) {
        if (op.kind == GateKind::Cx) {
            std::swap(op.qubits[0], op.qubits[1]);
            break;
        }
    }
    out.push_back({"clifford cx swapped", cliff_flipped, cliff_other, 30, "different", "tableau"});
    // 23 qubits.
    const auto r23 = random_circuit(23, 100, false, 53);
    out.push_back({"23 copies", r23, r23, 23, "equivalent", "rewrites"});
    // The same two forms as at 9 qubits, now one qubit too wide for the random inputs: with no
    // proof the answer is unchecked, not a guess.
    out.push_back({"23 qft", qft(23, false), qft(23, true), 23, "unchecked", "none"});
    return out;
}

TEST(EquivalenceLadder, CorpusAgreesWithItsConstructionAndTheOracle) {
    for (const Pair& pair : corpus()) {
        const Json out = check_equivalence(program_of_ops(pair.first, pair.n), program_of_ops(pair.second, pair.n));
        EXPECT_EQ(out["verdict"], pair.verdict) << pair.name << ": " << out.dump();
        EXPECT_EQ(out["how"], pair.how) << pair.name << ": " << out.dump();
        // dense_unitary throws above 10 qubits, so wider pairs rest on their construction alone.
        // Below that, the oracle also guards the corpus against a wrongly labelled pair.
        if (pair.n <= 10) {
            const bool same = equiv_test::same_up_to_phase(equiv_test::dense_unitary(pair.first, pair.n),
                                                           equiv_test::dense_unitary(pair.second, pair.n));
            EXPECT_EQ(same, pair.verdict == "equivalent") << pair.name;
        }
    }
}

TEST(EquivalenceOfTexts, ReadsBothAndNamesTheFirstFailure) {
    const std::string good = text("h q[0];", 1);
    // Neither text reads, and the first one is the one reported.
    EXPECT_TRUE(check_equivalent_texts("nonsense", "more nonsense")["why"].get<std::string>().starts_with(
        "the first program does not read: "));
    const Json second = check_equivalent_texts(good, "OPENQASM 3.0;\nqubit q\nh q;");
    EXPECT_EQ(second["verdict"], "unchecked");
    EXPECT_EQ(second["why"], "the second program does not read: line 3: expected `;` [Q004]");
    EXPECT_EQ(check_equivalent_texts(text("t q[0];", 1), text("rz(pi/4) q[0];", 1)).dump(),
              check_equivalence(read(text("t q[0];", 1)), read(text("rz(pi/4) q[0];", 1))).dump());
}

TEST(EquivalenceOfStates, Cases) {
    // Equal states do not need equal unitaries: h and ry(pi/2) differ as gates but both take |0⟩
    // to (|0⟩ + |1⟩)/√2. For x against y the outputs are |1⟩ and i|1⟩, hence the phase −0.5 in
    // units of π. The last row also differs in width, yet expects the measurement reason, so that
    // check comes before the qubit count.
    struct Case {
        std::string a, b;
        std::uint32_t na, nb;
        std::string expected;
    } cases[] = {
        {"x q[0];", "y q[0];", 1, 1, R"({"verdict":"equivalent","how":"state","why":"from |0…0⟩ both give the same state up to a global phase","global_phase":-0.5})"},
        {"h q[0];", "ry(pi/2) q[0];", 1, 1, R"({"verdict":"equivalent","how":"state","why":"from |0…0⟩ both give the same state up to a global phase","global_phase":0.0})"},
        {"x q[0];", "", 1, 1, R"({"verdict":"different","how":"state","why":"on |0…0⟩ the outputs differ: their overlap is 0.000000","distance":1.4142135623730951})"},
        {"", "", 2, 3, R"({"verdict":"different","how":"shape","why":"one has 2 qubits and the other 3"})"},
        {"", "", 3, 2, R"({"verdict":"different","how":"shape","why":"one has 3 qubits and the other 2"})"},
        {"", "", 23, 23, R"x({"verdict":"unchecked","how":"none","why":"23 qubits: wider than this check runs (22 qubits)"})x"},
        {"bit[1] c; c[0] = measure q[0]; x q[0];", "", 1, 2, R"({"verdict":"unchecked","how":"none","why":"a program measures in the middle, resets after a gate or acts on what it measured; this check compares the states of programs whose measurements all come at the end"})"},
    };
    for (const Case& c : cases) {
        const Json out = check_same_state(read(text(c.a, c.na)), read(text(c.b, c.nb)));
        if (out["how"] == "state" && out["verdict"] == "equivalent") {
            Json rounded = out;
            // Rounding can leave −0.0, which would print with its sign and miss the expected 0.0;
            // adding 0.0 turns it into +0.0.
            rounded["global_phase"] = std::round(out["global_phase"].get<double>() * 1e9) / 1e9 + 0.0;
            // The distance the rung measured is the rounding of doubles, here below 1e-15.
            EXPECT_LE(out["distance"].get<double>(), 1e-15) << c.a;
            // The expected texts leave the distance out because its last digits are rounding
            // noise; it is bounded above instead.
            rounded.erase("distance");
            EXPECT_EQ(rounded.dump(), c.expected) << c.a;
        } else {
            EXPECT_EQ(out.dump(), c.expected) << c.a;
        }
    }
    // With no qubits the state is a single amplitude, and the check must still answer.
    EXPECT_EQ(check_same_state(program_of_ops({}, 0), program_of_ops({}, 0))["verdict"], "equivalent");
    // Other bits for the same gates still prepare the same state.
    const std::string bell = "bit[2] c;\nh q[0]; cx q[0], q[1];\n";
    // check_equivalence calls such a pair different by shape; here the bit map plays no part.
    EXPECT_EQ(check_same_state(read(text(bell + "c[0] = measure q[0]; c[1] = measure q[1];", 2)),
                               read(text(bell + "c[1] = measure q[0]; c[0] = measure q[1];", 2)))["verdict"],
              "equivalent");
    // 22 qubits is the widest this check runs; the 23-qubit row above is refused even with no
    // gates.
    EXPECT_EQ(check_same_state(program_of_ops({Op{GateKind::H, {21}, {}}}, 22), program_of_ops({Op{GateKind::H, {21}, {}}}, 22))["verdict"],
              "equivalent");
}

// Every distance `equivalent` states is the operator-norm distance at the best global phase,
// against that distance of dense matrices written here; pairs as far apart get one verdict,
// whether a basis state shows them apart by a phase (p, rz, a controlled p) or by its overlap (rx).
TEST(EquivalenceLadder, OneDistanceUpToGlobalPhase) {
    using equiv_test::C;
    // The identity with some diagonal entries replaced, indexed by basis state. For a phase under
    // controls on every other qubit only the last entry changes, such as 15 on 4 qubits.
    const auto diagonal = [](std::uint32_t n, const std::vector<std::pair<std::size_t, C>>& entries) {
        const std::size_t dim = std::size_t{1} << n;
        std::vector<C> u(dim * dim, 0);
        for (std::size_t k = 0; k < dim; ++k) u[k * dim + k] = 1;
        for (const auto& [k, value] : entries) u[k * dim + k] = value;
        return u;
    };
    for (const double delta : {1e-6, 1e-4, 1e-3}) {
        SCOPED_TRACE(delta);
        char angle[32];
        // Seventeen significant digits bring back the same double when read, so the program's
        // angle is exactly delta and not a nearby value.
        std::snprintf(angle, sizeof angle, "%.17g", delta);
        const std::string a = angle;
        const C turn = std::polar(1.0, delta), half = std::polar(1.0, delta / 2);
        const struct {
            std::uint32_t n;
            std::string gate;
            std::vector<C> unitary;
        } pairs[] = {
            {1, "p(" + a + ") q[0];", diagonal(1, {{1, turn}})},
            {1, "rz(" + a + ") q[0];", diagonal(1, {{0, std::conj(half)}, {1, half}})},
            {2, "ctrl(1) @ p(" + a + ") q[0], q[1];", diagonal(2, {{3, turn}})},
            {3, "ctrl(2) @ p(" + a + ") q[0], q[1], q[2];", diagonal(3, {{7, turn}})},
            {4, "ctrl(3) @ p(" + a + ") q[0], q[1], q[2], q[3];", diagonal(4, {{15, turn}})},
            {1, "rx(" + a + ") q[0];",
             {std::cos(delta / 2), C(0, -std::sin(delta / 2)), C(0, -std::sin(delta / 2)), std::cos(delta / 2)}},
        };
        std::string rx_verdict;
        // The walk runs backwards so that rx, last in the array, comes first and sets the verdict
        // the others must match. A new pair therefore belongs before it.
        for (auto it = std::rbegin(pairs); it != std::rend(pairs); ++it) {
            SCOPED_TRACE(it->gate);
            const double truth = equiv_test::least_distance_oracle(it->unitary, diagonal(it->n, {}), it->n);
            // In each pair the eigenvalue phases span an arc of delta, whatever the number of
            // controls, so the distance is 2·sin(delta/4), about 5e-7 for 1e-6. The tolerance
            // scales with the value because a fixed one could swamp distances this small.
            EXPECT_NEAR(truth, 2 * std::sin(delta / 4), 1e-12 * truth);
            const Json out = check_equivalent_texts(on_qubits(it->n, it->gate), on_qubits(it->n, ""));
            EXPECT_EQ(out["how"], "exact");
            EXPECT_NEAR(out["distance"].get<double>(), truth, 1e-9 * truth) << out.dump();
            if (rx_verdict.empty()) rx_verdict = out["verdict"].get<std::string>();
            EXPECT_EQ(out["verdict"], rx_verdict) << out.dump();
        }
        // The distances are about 5e-7, 5e-5 and 5e-4, so the line between the two verdicts lies
        // between the last two.
        EXPECT_EQ(rx_verdict, delta < 1e-3 ? "approximately equivalent" : "different");
    }
    // Far apart, the distance is still the least over phases: x against nothing is √2, not 2.
    const Json x = check_equivalent_texts(on_qubits(1, "x q[0];"), on_qubits(1, ""));
    // The eigenvalues of X are 1 and −1, an arc of π, which gives 2·sin(π/4) = √2.
    EXPECT_NEAR(x["distance"].get<double>(), std::sqrt(2.0), 1e-12);
}

}  // namespace
}  // namespace vop::equiv
