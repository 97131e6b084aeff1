/*
 * Checks what a calibrated target says things cost: the error and duration of a gate, the
 * relaxation of a qubit, the error of joining two qubits, and the log of a circuit's chance of
 * success. A gate name first goes through a list of GateCost, which says which calibrated gate it
 * is charged as, or that it is free. The errors found this way become logarithms that add up over
 * gates and readouts. The earlier tests use small targets with results worked by hand; the last
 * compares GateSuccessTable with the direct lookup on random targets.
 */
#include "targets/gate_errors.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "random_target.hpp"
#include "targets/placement.hpp"

namespace vop::targets {
namespace {

// Goes through make_target, so a fixture has to be a valid target. If it is refused, the failure
// is recorded and an empty Target is returned, because a function with a result cannot use ASSERT.
Target target_of(std::vector<TargetQubit> qubits, std::vector<TargetGate> gates, std::vector<TargetPair> pairs) {
    auto t = make_target("t", {"test", std::nullopt}, {}, std::move(qubits), std::move(gates), std::move(pairs));
    EXPECT_TRUE(t) << (t ? "" : t.error());
    return t ? *t : Target{};
}

std::vector<GateCost> costs(std::initializer_list<std::pair<const char*, const char*>> list) {
    std::vector<GateCost> out;
    // A null second name marks a free gate and must become nullopt; building a std::string from a
    // null pointer is undefined.
    for (auto [gate, as] : list) out.push_back({gate, as ? std::optional<std::string>(as) : std::nullopt});
    return out;
}

TEST(GateLookup, FreeAndUnlistedGates) {
    const Target t = target_of(std::vector<TargetQubit>(2), {{"sx", {0}, 0.01, 30.0}}, {});
    const auto c = costs({{"rz", nullptr}, {"sx", "sx"}});
    const std::uint16_t q0[] = {0};
    // rz is listed without a gate to charge, and move is not listed at all. Both count as free:
    // error and duration are 0 and no gate is named.
    for (const char* gate : {"rz", "move"}) {
        const GateLookup free = target_gate_lookup(c, t, gate, q0);
        EXPECT_EQ(free.error, 0.0);
        EXPECT_EQ(free.duration_ns, 0.0);
        EXPECT_FALSE(free.gate);
        EXPECT_EQ(gate_error(c, t, gate, q0), 0.0);
    }
    const std::uint16_t q1[] = {1};
    // Here sx is charged but has no entry on qubit 1. The lookup leaves the error empty, so an
    // unknown figure can be told from a free gate, while gate_error turns both into 0.
    const GateLookup uncalibrated = target_gate_lookup(c, t, "sx", q1);
    EXPECT_FALSE(uncalibrated.error);
    EXPECT_EQ(uncalibrated.gate, "sx");
    EXPECT_EQ(gate_error(c, t, "sx", q1), 0.0);
    EXPECT_EQ(gate_error(c, t, "sx", q0), 0.01);
}

TEST(GateLookup, PairsTakeTheReversedEntryOnlyWhenStrictlyBetter) {
    const auto c = costs({{"cz", "cz"}});
    const std::uint16_t pair[] = {2, 3};
    const std::vector<TargetQubit> four(4);
    const std::vector<TargetPair> coupled = {{2, 3}};
    struct Case {
        std::vector<TargetGate> gates;
        // The qubit order of the entry whose figures should be returned when {2, 3} is asked for.
        std::vector<std::uint16_t> answered;
    };
    // In turn: only the reversed entry exists; the reversed one is better, 0.01 against 0.02; a
    // tie at 0.02 keeps the order asked; a known 0.5 beats a missing error; two missing errors
    // keep the order asked. Where errors tie, the differing durations show which entry answered.
    const Case cases[] = {
        {{{"cz", {3, 2}, 0.02, std::nullopt}}, {3, 2}},
        {{{"cz", {2, 3}, 0.02, std::nullopt}, {"cz", {3, 2}, 0.01, std::nullopt}}, {3, 2}},
        {{{"cz", {2, 3}, 0.02, std::nullopt}, {"cz", {3, 2}, 0.02, 10.0}}, {2, 3}},
        {{{"cz", {2, 3}, std::nullopt, 7.0}, {"cz", {3, 2}, 0.5, 8.0}}, {3, 2}},
        {{{"cz", {2, 3}, std::nullopt, 7.0}, {"cz", {3, 2}, std::nullopt, 8.0}}, {2, 3}},
    };
    for (const Case& k : cases) {
        const Target t = target_of(four, k.gates, coupled);
        const GateLookup found = target_gate_lookup(c, t, "cz", pair);
        const TargetGate* want = find_calibrated_gate(t, "cz", k.answered);
        ASSERT_NE(want, nullptr);
        EXPECT_EQ(found.error, want->error);
        EXPECT_EQ(found.duration_ns, want->duration_ns);
        EXPECT_EQ(found.gate, "cz");
    }
}

TEST(Relaxation, ByT1AndT2) {
    TargetQubit both;
    both.t1_us = 100;
    both.t2_us = 300;
    // T2 of 300 is above 2·T1 = 200 and is cut to it. That leaves no pure dephasing, so p is 0.
    // Times are in microseconds and durations in nanoseconds, hence 100000 in the exponent.
    const Relaxation clipped = relaxation_over(both, 35);
    EXPECT_TRUE(clipped.clipped);
    EXPECT_EQ(clipped.p, 0.0);
    EXPECT_NEAR(clipped.gamma, 1 - std::exp(-35.0 / 100000), 1e-15);

    TargetQubit t2_only;
    t2_only.t2_us = 50;
    // Without a T1 there is no damping, and the whole T2 rate counts as dephasing.
    const Relaxation dephasing = relaxation_over(t2_only, 100);
    EXPECT_EQ(dephasing.gamma, 0.0);
    EXPECT_NEAR(dephasing.p, (1 - std::exp(-100.0 / 50000)) / 2, 1e-15);

    TargetQubit t1_only;
    t1_only.t1_us = 50;
    const Relaxation damping = relaxation_over(t1_only, 100);
    EXPECT_NEAR(damping.gamma, 1 - std::exp(-100.0 / 50000), 1e-15);
    EXPECT_EQ(damping.p, 0.0);

    TargetQubit nonsense;
    nonsense.t1_us = 0;
    nonsense.t2_us = -3;
    // Times of zero or below are treated as not given, which also keeps them out of the divisions.
    const Relaxation none = relaxation_over(nonsense, 100);
    EXPECT_EQ(none.gamma, 0.0);
    EXPECT_EQ(none.p, 0.0);

    TargetQubit rated;
    rated.t1_us = 100;
    rated.t2_us = 80;
    const Relaxation r = relaxation_over(rated, 35);
    EXPECT_FALSE(r.clipped);
    // Pure dephasing runs at 1/T2 - 1/(2·T1) = 0.0000125 - 0.000005 = 0.0000075 per ns. Over 35 ns
    // that is 0.0002625, so p is about 0.000131.
    EXPECT_NEAR(r.p, (1 - std::exp(-35 * (1 / 80000.0 - 1 / 200000.0))) / 2, 1e-15);
}

TEST(Relaxation, AGateWithADurationAndNoErrorCostsItsRelaxation) {
    std::vector<TargetQubit> qubits(1);
    qubits[0].t1_us = 100;
    qubits[0].t2_us = 200;
    Target t = target_of(qubits, {{"sx", {0}, std::nullopt, 35.0}}, {});
    // Documents refuse a T2 past 2·T1; a record made in code is still taken at 2·T1.
    t.qubits[0].t2_us = 300;
    const std::uint16_t q0[] = {0};
    // The factor by which damping shrinks coherence over the gate. (1 + s)²/4 is the entanglement
    // fidelity, and 2/3 turns its shortfall into the average error of one qubit: about 0.000117
    // here.
    const double s = std::sqrt(std::exp(-35.0 / 100000));
    EXPECT_NEAR(gate_error(costs({{"sx", "sx"}}), t, "sx", q0), 2.0 / 3.0 * (1 - (1 + s) * (1 + s) / 4), 1e-15);
    EXPECT_EQ(relaxation_error(t, q0, 0.0), 0.0);
    EXPECT_EQ(relaxation_error(t, q0, -5.0), 0.0);
}

TEST(CouplingError, DirectThroughAResonatorOrNone) {
    // Qubits 0 and 1 are movers of resonator 5 and coupled to it; 2 is coupled to 0.
    std::vector<TargetQubit> qubits(6);
    qubits[5].resonator = true;
    const Target t = target_of(qubits,
                               {{"cz", {0, 2}, 0.03, std::nullopt},
                                {"cz", {0, 5}, 0.02, std::nullopt},
                                {"cz", {1, 5}, 0.04, std::nullopt},
                                {"move", {0, 5}, 0.01, std::nullopt},
                                {"move", {1, 5}, 0.001, std::nullopt}},
                               {{0, 2}, {0, 5}, {1, 5}});
    GateCosting costing;
    costing.basis = NativeBasis::rzsxxcz;
    costing.costs = costs({{"cz", "cz"}, {"move", "move"}});
    // Built by hand from the same pairs as the target, with 5 as resonator and 0 and 1 as its
    // movers; the two descriptions have to agree.
    auto map = resonator_map(6, {{0, 2}, {0, 5}, {1, 5}}, {5}, {{0, 5}, {1, 5}});
    ASSERT_TRUE(map);
    EXPECT_EQ(coupling_error(costing, t, *map, 0, 2), 0.03);
    const double via_0 = 1 - (1 - 0.04) * (1 - 0.01) * (1 - 0.01);   // 0 moves, meets 1 by cz(1, 5)
    const double via_1 = 1 - (1 - 0.02) * (1 - 0.001) * (1 - 0.001);  // 1 moves, meets 0 by cz(0, 5)
    // The move error enters twice on each route. via_0 is about 0.0591 and via_1 about 0.0220, so
    // qubit 1 moves, whichever way round the pair is asked.
    EXPECT_DOUBLE_EQ(coupling_error(costing, t, *map, 0, 1), std::min(via_0, via_1));
    EXPECT_DOUBLE_EQ(coupling_error(costing, t, *map, 1, 0), std::min(via_0, via_1));
    // An unjoined pair gives 0, so the value alone does not tell a flawless coupling from none.
    EXPECT_EQ(coupling_error(costing, t, *map, 2, 3), 0.0);
    EXPECT_EQ(coupling_error(costing, t, *map, 1, 2), 0.0);  // 2 is not coupled to the resonator
}

TEST(LogSuccess, GatesAndReadoutsOfTheMeasuredQubits) {
    // Errors outside 0 to 1 are clamped: at or below 0 nothing is lost, at or above 1 success is
    // impossible.
    EXPECT_EQ(log_one_minus(0.0), 0.0);
    EXPECT_EQ(log_one_minus(-1.0), 0.0);
    EXPECT_EQ(log_one_minus(1.0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(log_one_minus(2.0), -std::numeric_limits<double>::infinity());
    EXPECT_NEAR(log_one_minus(0.25), std::log(0.75), 1e-15);

    std::vector<TargetQubit> qubits(2);
    qubits[1].readout = TargetReadout{0.02, 0.04};
    const Target t = target_of(qubits, {{"cz", {0, 1}, 0.1, std::nullopt}, {"sx", {0}, 0.01, std::nullopt},
                                        {"sx", {1}, 1.0, std::nullopt}},
                               {{0, 1}});
    const auto c = costs({{"rz", nullptr}, {"sx", "sx"}, {"cz", "cz"}});
    NativeCircuit circuit;
    circuit.gates = {{NativeGateKind::Sx, 0, 0, {}, {}}, {NativeGateKind::Rz, 1, 0, {1, 2}, {}}, {NativeGateKind::Cz, 1, 0, {}, {}}};
    circuit.layout = {0, 1};
    circuit.final_layout = {1, 0};
    const std::vector<std::uint32_t> measured = {0, 1, 7};
    // 0.99 is sx on 0, 0.9 is cz, found through its reversed entry, and rz is free. Measured qubit
    // 0 ends on place 1, whose readout error is the mean of 0.02 and 0.04, giving 0.97. Qubit 1
    // ends on place 0, which has no readout, and 7 lies past the layout; neither adds anything.
    EXPECT_NEAR(native_log_success(t, c, circuit, measured), std::log(0.99) + std::log(0.9) + std::log(0.97), 1e-12);
    // sx on qubit 1 has error 1, and that single gate takes the whole sum to minus infinity.
    circuit.gates.push_back({NativeGateKind::Sx, 1, 0, {}, {}});
    EXPECT_EQ(native_log_success(t, c, circuit, measured), -std::numeric_limits<double>::infinity());
}

// The table answers the direct lookup's value bit for bit, for gates of every kind on the map's
// pairs and places and off them (a pair the map does not join, a place past its end), asked by
// gate or by kind and places.
TEST(GateSuccessTable, ScoresAsTheDirectLookupDoes) {
    std::size_t compared = 0;
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        const Target t = testing::random_target(seed);
        auto costing = target_gate_set(t);
        auto map = target_device_map(t);
        if (!costing || !map) continue;
        std::vector<GateCost> every = costing->costs;
        // The second list charges these names as cz too, single-qubit ones included, so the table
        // is also tried on a list that did not come straight from the target.
        for (const char* name : {"prx", "gpi", "gpi2", "zz", "xx"}) every.push_back({name, "cz"});
        testing::Draw d{seed};
        // Two more than the map has, so that some draws fall past its end.
        const std::size_t places = map->places() + 2;
        for (const std::vector<GateCost>* costs : {&costing->costs, &every}) {
            const GateSuccessTable table(t, *costs, *map);
            NativeCircuit circuit;
            for (int i = 0; i < 200; ++i) {
                const auto kind = static_cast<NativeGateKind>(d.below(10));
                auto a = static_cast<std::uint16_t>(d.below(places));
                auto b = static_cast<std::uint16_t>(d.below(places));
                // Most pair gates on a pair the map joins, as compiled circuits have them.
                if (native_gate_is_pair(kind) && a < map->places() && !map->adjacency[a].empty() && d.below(4) != 0) {
                    b = map->adjacency[a][d.below(map->adjacency[a].size())];
                }
                if (kind == NativeGateKind::Move && !map->resonators.empty() && d.coin()) {
                    const ResonatorEntry& r = map->resonators[d.below(map->resonators.size())];
                    // A move is given as mover first, resonator second. Independent draws would
                    // seldom hit such a pair, so about half the moves are put on one.
                    if (!r.movers.empty()) a = r.movers[d.below(r.movers.size())], b = r.id;
                }
                const NativeGate g{kind, a, b, {}, {}};
                const std::uint16_t on[] = {a, b};
                const double direct = log_one_minus(
                    gate_error(*costs, t, native_gate_name(kind), std::span(on, native_gate_is_pair(kind) ? 2 : 1)));
                // Compared as bits because == would take 0.0 and -0.0 for the same value.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(table.log_success(g)), std::bit_cast<std::uint64_t>(direct))
                    << "seed " << seed << " kind " << native_gate_name(kind) << " on " << a << ", " << b;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(table.log_success(kind, a, b)), std::bit_cast<std::uint64_t>(direct))
                    << "by kind and places: seed " << seed << " kind " << native_gate_name(kind) << " on " << a << ", " << b;
                circuit.gates.push_back(g);
                ++compared;
            }
            for (std::uint16_t p = 0; p < 4; ++p) circuit.final_layout.push_back(static_cast<std::uint16_t>(d.below(places)));
            const std::vector<std::uint32_t> measured = {0, 2, 3, 9};
            EXPECT_EQ(std::bit_cast<std::uint64_t>(table.circuit_log_success(circuit, measured)),
                      std::bit_cast<std::uint64_t>(native_log_success(t, *costs, circuit, measured)))
                << "seed " << seed;
        }
    }
    // Skipped seeds compare nothing, so this guards against passing with hardly any work done. A
    // seed that is used gives 2 × 200 = 400 comparisons, so at least 13 of the 60 must be.
    EXPECT_GT(compared, 5000u);
}

}  // namespace
}  // namespace vop::targets
