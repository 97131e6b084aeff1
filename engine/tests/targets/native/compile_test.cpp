/*
 * Runs the native compiler stage by stage and as a whole. A compact circuit is lowered to native
 * ops, routed from a layout with swaps along a parent table, and finished into the gates of one
 * basis. Parent tables come from a breadth-first search or from a target's error figures, and both
 * feed the same router. The layout tests score finished circuits on synthetic targets and compare
 * the choice with a slow scan that calls the stages by hand. Gate lists, indices and even score
 * bits are compared exactly, so a change in gate order or summation order shows up here.
 */
#include "targets/native/compile.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "core/splitmix.hpp"
#include "native_support.hpp"
#include "targets/gate_errors.hpp"
#include "targets/native/decompose.hpp"

namespace vop::targets {
namespace {

using test::circuit;
using test::op;
using CompileG = CompactGate;

std::size_t count_of(const std::vector<NativeGate>& gates, NativeGateKind kind) {
    return static_cast<std::size_t>(std::count_if(gates.begin(), gates.end(), [&](const NativeGate& g) { return g.kind == kind; }));
}

TEST(Routing, AQubitWalksTowardsItsPartnerOneSwapAtATime) {
    const DeviceMap line = test::line_map(3);
    const ParentTable parents = breadth_first_paths(line.reach);
    const std::vector<NativeOp> ops = {{NativeOpKind::cz, 0, 1, {}}};
    // Entry i of the layout is the place of program qubit i. Qubits 0 and 1 start at places 0 and
    // 2, the two ends of the line, so one swap over 0-1 must come before the cz.
    auto routed = route_with_layout(ops, {0, 2, 1}, parents, line.reach);
    ASSERT_TRUE(routed);
    EXPECT_EQ(routed->swaps, 1u);
    // A swap is three CX of seven ops each, a cz with three ops on either side: 3 * 7 + 1 = 22.
    // The cz of the CX at offset 7c is therefore op 7c + 3, which gives the indices 3 and 10
    // below.
    ASSERT_EQ(routed->ops.size(), 22u);
    EXPECT_EQ(routed->ops.back(), (NativeOp{NativeOpKind::cz, 1, 2, {}}));
    EXPECT_EQ(routed->ops[3], (NativeOp{NativeOpKind::cz, 0, 1, {}}));   // CX(0, 1)
    EXPECT_EQ(routed->ops[10], (NativeOp{NativeOpKind::cz, 1, 0, {}}));  // CX(1, 0)
    // The swap carries qubit 0 from place 0 to 1 and pushes the idle qubit 2 from 1 to 0. Qubits
    // without gates must be tracked too, or later lookups would name the wrong place.
    EXPECT_EQ(routed->final_layout, (std::vector<std::uint16_t>{1, 2, 0}));
    // Joined qubits need no swap.
    auto joined = route_with_layout(ops, {1, 2, 0}, parents, line.reach);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->swaps, 0u);
    EXPECT_EQ(joined->ops.size(), 1u);
}

TEST(CompileNative, LaysOutFromTheEarliestStartWithTheFewestSwaps) {
    auto line = compile_native(circuit(2, {op(CompileG::Z, 1, {0})}), NativeBasis::rzsxxcz, test::line_map(3));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->layout, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(line->swaps, 0u);
    EXPECT_EQ(line->qubits, 2);
    EXPECT_EQ(line->gates, (std::vector<NativeGate>{{NativeGateKind::Cz, 0, 1, {}, {}}}));
    // On a ring every start needs no swap for a cz between its first two qubits: start 0 wins.
    auto ring = compile_native(circuit(3, {op(CompileG::Z, 2, {0})}), NativeBasis::rzsxxcz, test::ring_map(6));
    ASSERT_TRUE(ring);
    // The search from 0 meets its neighbours 1 and 5 next, so program qubits 0 and 2 land on
    // places 0 and 5, which the ring joins.
    EXPECT_EQ(ring->layout, (std::vector<std::uint16_t>{0, 1, 5}));
    EXPECT_EQ(ring->swaps, 0u);
    // A cz between qubits 1 and 2 of a line of 3 starting at 0 (order 0, 1, 2) needs no swap;
    // one between 0 and 2 needs one from start 0 but none from start 1 (order 1, 0, 2).
    auto far = compile_native(circuit(3, {op(CompileG::Z, 2, {0})}), NativeBasis::rzsxxcz, test::line_map(3));
    ASSERT_TRUE(far);
    EXPECT_EQ(far->layout, (std::vector<std::uint16_t>{1, 0, 2}));
    EXPECT_EQ(far->swaps, 0u);
}

TEST(CompileNative, Refusals) {
    auto parts = coupling_map(4, {{0, 1}, {2, 3}});
    ASSERT_TRUE(parts);
    // The circuit has no gates; its width alone is refused, since no connected part of the map can
    // hold three qubits.
    auto few = compile_native(circuit(3, {}), NativeBasis::rzsxxcz, *parts);
    ASSERT_FALSE(few);
    EXPECT_EQ(few.error().display(), "the circuit needs 3 connected qubits; the largest connected part has 2");
    for (NativeBasis basis : {NativeBasis::gpizz, NativeBasis::prxrzxx}) {
        // One qubit and no gates: the refusal follows from the basis and the map, whatever the
        // program holds.
        auto refused = compile_native(circuit(1, {}), basis, test::resonator_star());
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, NativeCheckError::Kind::Coupling);
        EXPECT_EQ(refused.error().display(),
                  "coupling map: a computational resonator takes only move and cz, so only programs in rz sx x cz or "
                  "prx cz are compiled through one; a zz or an xx on it would need rotations it does not take");
    }
    // A controlled phase is built from rotations of half its angle, so 1/2^32 of a turn would need
    // 1/2^33, finer than the exact angles go.
    auto fine = compile_native(circuit(2, {op(CompileG::P, 1, {0}, 32)}), NativeBasis::rzsxxcz, test::line_map(2));
    ASSERT_FALSE(fine);
    EXPECT_EQ(fine.error().kind, NativeCheckError::Kind::TooFine);
}

TEST(CompileNative, CzThroughAResonatorMovesAndSharesItsMoves) {
    // Qubits 0 (a mover) and 3 are both coupled to resonator 6 only.
    const DeviceMap star = test::resonator_star();
    const std::vector<NativeOp> two = {{NativeOpKind::cz, 0, 3, {}}, {NativeOpKind::cz, 0, 3, {}}};
    // Only the first cz is passed here. Qubit 0 moves into the resonator, the cz runs between 3
    // and 6, and the same move gate takes the qubit out again.
    auto one = finish_native(std::span(two).first(1), NativeBasis::prxcz, star);
    ASSERT_TRUE(one);
    const NativeGate in{NativeGateKind::Move, 0, 6, {}, {}};
    const NativeGate cz{NativeGateKind::Cz, 3, 6, {}, {}};
    EXPECT_EQ(one->gates, (std::vector<NativeGate>{in, cz, in}));
    auto both = finish_native(two, NativeBasis::prxcz, star);
    ASSERT_TRUE(both);
    // The second cz has the same mover and resonator, so the qubit stays inside between them: one
    // pair of moves for two cz, not two pairs.
    EXPECT_EQ(both->gates, (std::vector<NativeGate>{in, cz, cz, in}));
    // The partner can be the first qubit: 3 then 0 moves 0 as well.
    const std::vector<NativeOp> reversed = {{NativeOpKind::cz, 3, 0, {}}};
    auto other = finish_native(reversed, NativeBasis::rzsxxcz, star);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->gates, (std::vector<NativeGate>{in, cz, in}));
}

// Builds a target whose single-qubit errors are the same everywhere, so that only the cz errors in
// `pairs` tell one layout or path from another. Each pair also becomes a coupling.
Target scored_target(std::uint16_t n, std::vector<std::tuple<std::uint16_t, std::uint16_t, double>> pairs) {
    std::vector<TargetQubit> qubits(n);
    std::vector<TargetGate> gates;
    std::vector<TargetPair> coupling;
    for (std::uint16_t q = 0; q < n; ++q) {
        gates.push_back({"rz", {q}, 0.0, 0.0});
        gates.push_back({"sx", {q}, 0.001, 35.0});
        gates.push_back({"x", {q}, 0.001, 35.0});
    }
    for (auto [a, b, e] : pairs) {
        gates.push_back({"cz", {a, b}, e, 300.0});
        coupling.push_back({a, b});
    }
    auto target = make_target("scored", {"test", std::nullopt}, {}, qubits, gates, coupling);
    // EXPECT and not ASSERT, because a fatal assertion can only return from a void function. The
    // caller then gets an empty target and the test is already marked as failed.
    EXPECT_TRUE(target) << (target ? "" : target.error());
    return target ? *target : Target{};
}

TEST(ReliablePaths, AvoidsTheWorseCoupling) {
    // A ring of four: 0-1 and 1-2 are poor, 0-3 and 3-2 good; from 0 towards 2 the path goes by 3.
    const Target target = scored_target(4, {{0, 1, 0.2}, {1, 2, 0.2}, {2, 3, 0.01}, {0, 3, 0.01}});
    auto costing = target_gate_set(target);
    ASSERT_TRUE(costing);
    const DeviceMap map = test::ring_map(4);
    const ParentTable parents = reliable_paths(map.reach, *costing, target, map);
    // The table is read as parents[goal][place], giving the next place on the way to the goal.
    // Counting one cz per step, the way by 1 succeeds with 0.8 * 0.8 = 0.64 and the way by 3 with
    // 0.99 * 0.99 = 0.98. A goal is its own parent, as the next line checks.
    EXPECT_EQ(parents[2][0], 3);
    EXPECT_EQ(parents[2][2], 2);
    EXPECT_EQ(parents[0][2], 3);
    // A certain failure is never a step.
    const Target broken = scored_target(3, {{0, 1, 1.0}, {1, 2, 0.0}});
    auto broken_costing = target_gate_set(broken);
    ASSERT_TRUE(broken_costing);
    const DeviceMap line = test::line_map(3);
    const ParentTable cut = reliable_paths(line.reach, *broken_costing, broken, line);
    // The only way from 1 to 0 is the coupling with error 1.0, so there is no parent at all. The
    // coupling with error 0 beside it stays usable.
    EXPECT_EQ(cut[0][1], kNoParent);
    EXPECT_EQ(cut[2][1], 2);
}

TEST(CompileForLayouts, ScoresEveryUsableLayoutAndKeepsTheFirstBest) {
    const Target target = scored_target(4, {{0, 1, 0.2}, {1, 2, 0.01}, {2, 3, 0.01}, {0, 3, 0.2}});
    auto costing = target_gate_set(target);
    ASSERT_TRUE(costing);
    const DeviceMap map = test::ring_map(4);
    const ParentTable parents = reliable_paths(map.reach, *costing, target, map);
    const std::vector<std::uint32_t> measured = {0, 1};
    // The context holds pointers to the target and the costs, so both must outlive each call that
    // uses it.
    const ScoringContext scoring{&target, &costing->costs, measured};
    const CompactCircuit bell = circuit(2, {op(CompileG::H, 0), op(CompileG::X, 1, {0})});
    // The first three cannot be used: one is too short, one names place 9 on a ring of four, and
    // one puts both qubits on place 1. They still count in the returned index, which is why the
    // winner is 4 and not 1.
    const std::vector<std::vector<std::uint16_t>> candidates = {
        {0},  {0, 9}, {1, 1}, {0, 1}, {1, 2}, {2, 3}, {2, 1},
    };
    auto best = compile_for_layouts(bell, NativeBasis::rzsxxcz, map, candidates, parents, scoring);
    ASSERT_TRUE(best);
    ASSERT_TRUE(best->has_value());
    EXPECT_EQ((*best)->index, 4u);  // {1, 2} and {2, 3} tie; the first stands
    EXPECT_EQ((*best)->circuit.layout, (std::vector<std::uint16_t>{1, 2}));
    // Scoring the returned circuit again must give the reported score, so the score belongs to
    // these gates and this final layout.
    EXPECT_DOUBLE_EQ((*best)->score, native_log_success(target, costing->costs, (*best)->circuit, measured));
    auto none = compile_for_layouts(bell, NativeBasis::rzsxxcz, map, {{0}, {5, 1}}, parents, scoring);
    // No usable candidate is not an error: the call succeeds and the optional inside is empty.
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
}

// A ring of `n` whose errors come from a few values, so that candidates tie.
Target seeded_ring_target(std::uint16_t n, std::uint64_t seed) {
    const double errors[] = {0.0, 0.001, 0.004, 0.004, 0.02};
    // Each draw steps the generator state held in `seed`, so the order of the calls below fixes
    // the target. Adding or moving a draw changes every later value.
    const auto error = [&] { return errors[splitmix64_next(seed) % 5]; };
    std::vector<TargetQubit> qubits(n);
    std::vector<TargetGate> gates;
    std::vector<TargetPair> coupling;
    for (std::uint16_t q = 0; q < n; ++q) {
        // About a third of the qubits get no readout figures, so scoring has to handle both kinds.
        if (splitmix64_next(seed) % 3 != 0) qubits[q].readout = TargetReadout{error(), error()};
        gates.push_back({"rz", {q}, 0.0, 0.0});
        gates.push_back({"sx", {q}, error(), 35.0});
        gates.push_back({"x", {q}, error(), 35.0});
        const auto next = static_cast<std::uint16_t>((q + 1) % n);
        // The pair is stored low end first, also where the ring closes: for n = 6 and q = 5, next
        // is 0 and the pair is (0, 5).
        gates.push_back({"cz", {std::min(q, next), std::max(q, next)}, 5 * error(), 300.0});
        coupling.push_back({std::min(q, next), std::max(q, next)});
    }
    auto target = make_target("seeded", {"test", std::nullopt}, {}, qubits, gates, coupling);
    EXPECT_TRUE(target) << (target ? "" : target.error());
    return target ? *target : Target{};
}

TEST(CompileForLayouts, LeavesOutOnlyCandidatesThatCannotWinAndKeepsThePlainScansChoice) {
    const DeviceMap map = test::ring_map(6);
    std::vector<std::vector<std::uint16_t>> candidates;
    for (std::uint16_t a = 0; a < 6; ++a) {
        for (std::uint16_t b = 0; b < 6; ++b) {
            for (std::uint16_t c = 0; c < 6; ++c) {
                if (a != b && b != c && a != c) candidates.push_back({a, b, c});
            }
        }
    }
    // This makes 121 candidates from the 120 ordered triples. Everything after position 7 shifts
    // by one, so an index that left out unusable entries would differ from the oracle's.
    candidates.insert(candidates.begin() + 7, {0, 0, 1});  // unusable ones are passed over
    const CompileG gates[] = {CompileG::H, CompileG::T, CompileG::X, CompileG::S};
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        const Target target = seeded_ring_target(6, seed);
        auto costing = target_gate_set(target);
        ASSERT_TRUE(costing);
        const ParentTable parents = reliable_paths(map.reach, *costing, target, map);
        std::uint64_t draw = seed * 977;
        std::vector<CompactOp> ops;
        for (int i = 0; i < 8; ++i) {
            const auto t = static_cast<std::uint8_t>(splitmix64_next(draw) % 3);
            // Adds 1 or 2 to the target modulo 3, so the control is never the target: t = 2 gives
            // 0 or 1.
            const auto c = static_cast<std::uint8_t>((t + 1 + splitmix64_next(draw) % 2) % 3);
            if (splitmix64_next(draw) % 2 == 0) {
                ops.push_back(op(CompileG::X, t, {c}));
            } else {
                ops.push_back(op(gates[splitmix64_next(draw) % 4], t));
            }
        }
        const CompactCircuit program = circuit(3, ops);
        // Even seeds leave qubit 1 unmeasured, so its readout must not count towards the score.
        const std::vector<std::uint32_t> measured = seed % 2 == 0 ? std::vector<std::uint32_t>{0, 2}
                                                                  : std::vector<std::uint32_t>{0, 1, 2};
        const ScoringContext scoring{&target, &costing->costs, measured};
        for (NativeBasis basis : {NativeBasis::rzsxxcz, NativeBasis::prxcz, NativeBasis::gpizz, NativeBasis::prxrzxx}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", basis " << static_cast<int>(basis));
            // The oracle: every usable candidate finished and scored, the first best kept.
            auto lowered = lowered_for(program, basis, map);
            ASSERT_TRUE(lowered);
            // Lowering does not depend on the layout, so the oracle does it once and repeats only
            // routing, finishing and scoring.
            std::optional<std::size_t> want;
            double want_score = 0.0;
            std::vector<NativeGate> want_gates;
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                const auto& layout = candidates[i];
                // Comparing the entries is enough here, since all candidates have three places
                // below 6.
                if (layout[0] == layout[1] || layout[1] == layout[2] || layout[0] == layout[2]) continue;
                auto routed = route_with_layout(*lowered, layout, parents, map.reach);
                ASSERT_TRUE(routed);
                auto finished = finish_native(routed->ops, basis, map);
                ASSERT_TRUE(finished);
                NativeCircuit whole;
                whole.gates = finished->gates;
                // Only the gates and the final layout are filled in. The bitwise check below holds
                // only while the score reads nothing else from the circuit.
                whole.final_layout = routed->final_layout;
                const double score = native_log_success(target, costing->costs, whole, measured);
                // Strictly greater, so that among equal scores the lowest index stands.
                if (!want || score > want_score) {
                    want = i;
                    want_score = score;
                    want_gates = finished->gates;
                }
            }
            auto best = compile_for_layouts(program, basis, map, candidates, parents, scoring);
            ASSERT_TRUE(best);
            ASSERT_TRUE(best->has_value());
            EXPECT_EQ((*best)->index, *want);
            // Compares bits, not nearness: a score gathered in another order could round
            // differently and then turn a tie into a win.
            EXPECT_EQ(std::bit_cast<std::uint64_t>((*best)->score), std::bit_cast<std::uint64_t>(want_score));
            EXPECT_EQ((*best)->circuit.gates, want_gates);
            // A floor at or below the best keeps the same answer; one above it leaves none at or above it.
            for (const double at_least : {want_score - 0.05, want_score, std::nextafter(want_score, 1.0)}) {
                ScoringContext floored = scoring;
                floored.at_least = at_least;
                auto above = compile_for_layouts(program, basis, map, candidates, parents, floored);
                ASSERT_TRUE(above);
                // The floor is inclusive: a best score exactly equal to it must still be returned.
                if (at_least <= want_score) {
                    ASSERT_TRUE(above->has_value());
                    EXPECT_EQ((*above)->index, *want);
                    EXPECT_EQ((*above)->circuit.gates, want_gates);
                } else if (above->has_value()) {
                    // Above the best, the call may return nothing or some result under the floor;
                    // it must not claim to have reached it.
                    EXPECT_LT((*above)->score, at_least);
                }
            }
        }
    }
}

TEST(CompileNative, KeepsEveryAngleExactAndTheResidualEmptyInRzSxXCz) {
    auto compiled = compile_native(circuit(3, {op(CompileG::H, 0), op(CompileG::P, 2, {0, 1}, 5), op(CompileG::T, 1)}), NativeBasis::rzsxxcz,
                                   test::line_map(3));
    ASSERT_TRUE(compiled);
    EXPECT_TRUE(compiled->residual.empty());
    for (const NativeGate& g : compiled->gates) {
        // Angles are m/2^k of a turn in lowest terms, so 2/8 has to appear as 1/4, and m stays
        // below a full turn. Zero has no odd numerator and is passed over. The shift is done in 64
        // bits because k can be 32.
        if (g.first.m != 0) {
            EXPECT_EQ(g.first.m % 2, 1u);
            EXPECT_LT(g.first.m, std::uint64_t{1} << g.first.k);
        }
    }
    // The loop above would also pass on an empty gate list; this makes sure the controlled phase
    // was really compiled.
    EXPECT_GT(count_of(compiled->gates, NativeGateKind::Cz), 0u);
}

}  // namespace
}  // namespace vop::targets
