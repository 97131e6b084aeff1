/*
 * Checks how a finished estimate is written as JSON, how counts are exported and how records are
 * ordered. A hand-filled estimate without a factory serves as the base, and tests change a copy of
 * it to reach the factory, clock and null cases. Most of the checks concern what a reader of the
 * document depends on: member order, units and when a member is null or absent. The export test is
 * the one that runs the real counter, since its input is a count outcome.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "estimate/count/program.hpp"
#include "estimate/document.hpp"

namespace {

using vop::estimate::EstimateRecord;
using vop::estimate::PhysicalEstimate;
using vop::estimate::write_estimate_entry;
using Json = nlohmann::ordered_json;

// The numbers agree with each other: 9 tiles of 50 qubits are 450, 2 steps of 2500 ns are 5000 ns,
// and a tile at distance 5 is 2 * 5 * 5 qubits. Keep them in step when changing one, as the
// writer's derived members are compared with them.
PhysicalEstimate plain_estimate() {
    PhysicalEstimate e;
    e.qubit = "(ns, 1e-4)";
    e.code = "surface code";
    e.isa = vop::estimate::LogicalLayout{9, 2, 0, 0, false};
    e.budget = {1e-3, 0, 0};
    e.tile_qubits = 50;
    e.step_ns = 2500;
    e.steps = 2;
    e.runtime_ns = 5000;
    e.logical_error = 3e-12;
    e.algorithm_qubits = 450;
    e.physical_qubits = 450;
    e.distance = 5;
    return e;
}

// Keys come out in stored order, each followed by a space, so the expected strings end in a space
// too.
std::string estimate_document_keys(const Json& object) {
    std::string out;
    for (const auto& [key, value] : object.items()) out += key + " ";
    return out;
}

TEST(EstimateDocument, AnEntryWithoutFactory) {
    const Json entry = write_estimate_entry(plain_estimate(), 1, false, 0, 0);
    EXPECT_EQ(estimate_document_keys(entry),
              "qubit code distance slowdown physical_qubits algorithm_qubits factory_qubits factories factory_fraction "
              "runtime_s steps step_us tiles tile_qubits logical_error t_states t_target budget factory ");
    // The member stays present as null when there is no factory, so entries have the same shape
    // with or without one.
    EXPECT_EQ(entry["factory"], nullptr);
    EXPECT_EQ(entry["factories"], 0);
    EXPECT_EQ(entry["factory_qubits"], 0);
    EXPECT_EQ(entry["factory_fraction"], 0.0);
    EXPECT_EQ(entry["t_target"], 0.0);
    // Times are held in nanoseconds and written in larger units: 5000 ns is 5e-6 s, and a step of
    // 2500 ns is 2.5 us.
    EXPECT_EQ(entry["runtime_s"], 5e-6);
    EXPECT_EQ(entry["step_us"], 2.5);
    EXPECT_EQ(estimate_document_keys(entry["budget"]), "logical distillation synthesis ");
    // The distance must be written as an integer. A floating 5.0 would compare equal to 5, so the
    // type is checked by itself.
    EXPECT_TRUE(entry["distance"].is_number_unsigned());
    // A division by no qubits, or an infinite time, is null.
    PhysicalEstimate empty = plain_estimate();
    // With no qubits the factory share would be 0 / 0, and JSON has no way to write NaN or
    // infinity.
    empty.physical_qubits = 0;
    empty.algorithm_qubits = 0;
    empty.runtime_ns = std::numeric_limits<double>::infinity();
    const Json odd = write_estimate_entry(empty, 1, false, 0, 0);
    EXPECT_EQ(odd["factory_fraction"], nullptr);
    EXPECT_EQ(odd["runtime_s"], nullptr);
}

TEST(EstimateDocument, AnEntryWithFactoryAndClock) {
    PhysicalEstimate e = plain_estimate();
    vop::estimate::TFactory factory;
    vop::estimate::FactoryRound bare;
    bare.distance = 1;
    bare.copies = 20;
    bare.unit_qubits = 12;
    vop::estimate::FactoryRound coded;
    coded.distance = 7;
    coded.copies = 1;
    coded.unit_qubits = 1960;
    coded.reed_muller = true;
    factory.rounds = {bare, coded};
    // The rounds occupy 20 * 12 = 240 and 1960 qubits, and the factory is given the larger of the
    // two, not their sum.
    factory.qubits = 1960;
    factory.duration_ns = 12000;
    factory.output_error = 1e-12;
    factory.outputs = 1;
    e.factory = factory;
    e.factories = 2;
    // Two factories of 1960 qubits, which with the 450 of the algorithm give the 4370 below.
    e.factory_qubits = 3920;
    e.physical_qubits = 4370;
    for (std::uint64_t s : {1u, 2u, 4u}) {
        const Json entry = write_estimate_entry(e, s, true, 1.5, 7);
        EXPECT_EQ(estimate_document_keys(entry["factory"]), "qubits duration_us output_error rounds ");
        EXPECT_EQ(entry["factory"]["duration_us"], 12.0);
        ASSERT_EQ(entry["factory"]["rounds"].size(), 2u);
        // A round without the reed_muller flag is named space-efficient. This one also shows that
        // distance 1 is written like any other distance.
        EXPECT_EQ(entry["factory"]["rounds"][0],
                  Json::parse("{\"unit\": \"space-efficient\", \"distance\": 1, \"copies\": 20, \"unit_qubits\": 12}"));
        EXPECT_EQ(entry["factory"]["rounds"][1]["unit"], "reed-muller");
        EXPECT_EQ(entry["factory_fraction"], 3920.0 / 4370.0);
        EXPECT_EQ(estimate_document_keys(entry["clock"]), "reaction_us tick_us toffolis ");
        EXPECT_EQ(entry["clock"]["reaction_us"], 1.5);
        // The tick is the reaction time stretched by the slowdown: 1.5, 3 and 6 us for 1, 2 and 4.
        // These products are exact in binary, so plain equality works.
        EXPECT_EQ(entry["clock"]["tick_us"], 1.5 * static_cast<double>(s));
        EXPECT_EQ(entry["clock"]["toffolis"], 7);
    }
    // The flag alone decides whether the clock is written. The reaction time and Toffoli count
    // passed beside it are then ignored.
    EXPECT_FALSE(write_estimate_entry(e, 1, false, 1.5, 7).contains("clock"));
}

TEST(EstimateDocument, TheCountsExport) {
    auto counts = vop::estimate::count_program(
        "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[4] q;\nctrl(3) @ x q[0], q[1], q[2], q[3];\nt q[0];\nmeasure q;\n",
        1e-3);
    ASSERT_TRUE(counts.ok()) << counts.error();
    const Json exported = vop::estimate::write_export(*counts, vop::estimate::ExportKind::counts, "program");
    // The 5 qubits are the 4 declared plus the ladder's ancilla. Its 3 Toffolis are exported as
    // cczCount, with ccixCount left at zero, and not folded into tCount.
    EXPECT_EQ(exported, Json::parse("{\"numQubits\": 5, \"tCount\": 1, \"rotationCount\": 0, \"rotationDepth\": 0, "
                                    "\"cczCount\": 3, \"ccixCount\": 0, \"measurementCount\": 4}"));
    EXPECT_EQ(estimate_document_keys(exported), "numQubits tCount rotationCount rotationDepth cczCount ccixCount measurementCount ");
    const Json routine = vop::estimate::write_export(*counts, vop::estimate::ExportKind::routine, "adder");
    EXPECT_EQ(routine["program"]["name"], "adder");
}

TEST(EstimateDocument, RecordsSortByRuntimeThenQubitsStably) {
    const auto record = [](double runtime, std::uint64_t qubits, std::uint64_t slowdown) {
        EstimateRecord r;
        r.estimate.runtime_ns = runtime;
        r.estimate.physical_qubits = qubits;
        // The slowdown serves as a label here, so the final order can be read back after sorting.
        r.slowdown = slowdown;
        return r;
    };
    std::vector<EstimateRecord> records = {record(5, 10, 1), record(3, 20, 2), record(5, 8, 3),
                                           record(5, 10, 4), record(-0.0, 1, 5), record(0.0, 1, 6)};
    vop::estimate::sort_records(records);
    std::vector<std::uint64_t> order;
    for (const auto& r : records) order.push_back(r.slowdown);
    // Records 5 and 6 tie because -0.0 equals 0.0, and keep their input order. Record 2 follows at
    // runtime 3, then record 3 with 8 qubits, then 1 and 4, which tie on both keys and again stay
    // in order.
    EXPECT_EQ(order, (std::vector<std::uint64_t>{5, 6, 2, 3, 1, 4}));
}

}  // namespace
