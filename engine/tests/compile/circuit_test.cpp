/*
 * Checks the gate tally of a circuit and the cost by which two circuits are ranked under a compile
 * basis. Tallies are compared as ordered JSON against rows built by one helper, and one dump pins
 * their serialized text. Costs are checked both as exact four-part values and by their order,
 * since a ranking can hold or break independently of the figures.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "compile/circuit.hpp"

namespace {

using nlohmann::ordered_json;
using vop::CompileBasis;
using vop::qasm::GateKind;
using vop::qasm::Op;

// All eight arguments share one type, so swapping two still compiles; keep the call order equal to
// the key order below, which is also the order the dump expects.
ordered_json counts(std::uint64_t gates, std::uint64_t one, std::uint64_t two, std::uint64_t three, std::uint64_t cnots,
                    std::uint64_t t_count, std::uint64_t rotations, std::uint64_t depth) {
    ordered_json out;
    out["gates"] = gates;
    out["one_qubit"] = one;
    out["two_qubit"] = two;
    out["three_qubit"] = three;
    out["cnots"] = cnots;
    out["t_count"] = t_count;
    out["rotations"] = rotations;
    out["depth"] = depth;
    return out;
}

TEST(CountGates, Table) {
    const double quarter = std::numbers::pi / 4;
    struct Case {
        const char* name;
        std::uint32_t qubits;
        std::vector<Op> ops;
        ordered_json expected;
    };
    // In the busiest-qubit row two H gates bring qubit 0 to layer 2 while the cx on 1 and 2 sits
    // on layer 1, so the last cx, touching 0 and 2, lands on layer 3.
    const Case cases[] = {
        {"empty", 0, {}, counts(0, 0, 0, 0, 0, 0, 0, 0)},
        {"bell",
         2,
         {Op{GateKind::H, {0}, {}}, Op{GateKind::H, {1}, {}}, Op{GateKind::Cx, {0, 1}, {}}},
         counts(3, 2, 1, 0, 1, 0, 0, 2)},
        {"ccx counts three-qubit with its lowering's cnots and T gates",
         3,
         {Op{GateKind::Ccx, {0, 1, 2}, {}}},
         counts(1, 0, 0, 1, 6, 7, 0, 1)},
        {"swap adds 3 cnots", 2, {Op{GateKind::Swap, {0, 1}, {}}}, counts(1, 0, 1, 0, 3, 0, 0, 1)},
        {"rz off the grid is a rotation", 1, {Op{GateKind::Rz, {0}, {0.3}}}, counts(1, 1, 0, 0, 0, 0, 1, 1)},
        {"rz on the grid is a T", 1, {Op{GateKind::Rz, {0}, {quarter}}}, counts(1, 1, 0, 0, 0, 1, 0, 1)},
        {"id lowers to nothing", 1, {Op{GateKind::Id, {0}, {}}}, counts(1, 1, 0, 0, 0, 0, 0, 1)},
        {"depth follows the busiest qubit",
         3,
         {Op{GateKind::H, {0}, {}}, Op{GateKind::H, {0}, {}}, Op{GateKind::Cx, {1, 2}, {}}, Op{GateKind::Cx, {0, 2}, {}}},
         counts(4, 2, 2, 0, 2, 0, 0, 3)},
        {"a gate with no qubit lies on layer 1", 1, {Op{GateKind::Id, {}, {}}}, counts(1, 0, 0, 1, 0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vop::count_gates(c.qubits, c.ops), c.expected) << c.name;
    }
    // Zero counts are still written out, and two idle qubits add no depth.
    EXPECT_EQ(vop::count_gates(2, {}).dump(),
              R"({"gates":0,"one_qubit":0,"two_qubit":0,"three_qubit":0,"cnots":0,"t_count":0,"rotations":0,"depth":0})");
}

TEST(GateCost, ByBasis) {
    EXPECT_EQ(vop::gate_cost({}, CompileBasis::Standard), (vop::GateCost{0, 0, 0, 0}));
    EXPECT_EQ(vop::gate_cost({}, CompileBasis::CliffordT), (vop::GateCost{0, 0, 0, 0}));
    const std::vector<Op> with_t = {Op{GateKind::T, {3}, {}}, Op{GateKind::Cx, {0, 3}, {}}};
    const std::vector<Op> with_h = {Op{GateKind::H, {3}, {}}, Op{GateKind::Cx, {0, 3}, {}}};
    // The standard basis does not tell T from H: both lists give {1, 2, 0, 0}, which agrees with
    // one cx among two gates.
    EXPECT_EQ(vop::gate_cost(with_t, CompileBasis::Standard), vop::gate_cost(with_h, CompileBasis::Standard));
    EXPECT_EQ(vop::gate_cost(with_t, CompileBasis::Standard), (vop::GateCost{1, 2, 0, 0}));
    EXPECT_EQ(vop::gate_cost(with_t, CompileBasis::CliffordT), (vop::GateCost{0, 1, 1, 2}));
    EXPECT_LT(vop::gate_cost(with_h, CompileBasis::CliffordT), vop::gate_cost(with_t, CompileBasis::CliffordT));
    const std::vector<Op> rotation = {Op{GateKind::Rz, {0}, {0.3}}};
    const std::vector<Op> many_t(5, Op{GateKind::T, {0}, {}});
    // Five T gates still rank below a single off-grid rotation, so a rotation weighs more than its
    // gate count suggests.
    EXPECT_LT(vop::gate_cost(many_t, CompileBasis::CliffordT), vop::gate_cost(rotation, CompileBasis::CliffordT));
}

}  // namespace
