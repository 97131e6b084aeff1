/*
 * Checks the distance between two programs, which is 1 minus the weighted Jaccard overlap of their
 * shape counts. A shape is a gate name with qubit offsets from the first qubit, and both single
 * shapes and adjacent pairs are counted. Fixed cases cover the edges, then random programs are
 * compared with a plain count that builds its shapes separately from op_shape and design_counts.
 */
#include "taste/converge/design_distance.hpp"

#include <map>
#include <sstream>

#include "taste_support.hpp"

namespace vop::taste {
namespace {

using qasm::GateKind;
using support::op;

TEST(TasteDesignDistance, ShapesNameTheGateAndTheOffsets) {
    struct Case {
        // Offsets are signed, so cx on 4 and 1 gives -3. The angle of rz leaves no trace, and an
        // op without qubits keeps the bare colon.
        qasm::Op op;
        const char* shape;
    } cases[] = {
        {op(GateKind::H, {7}), "h:0"},
        {op(GateKind::Cx, {3, 4}), "cx:0,1"},
        {op(GateKind::Cx, {4, 1}), "cx:0,-3"},
        {op(GateKind::Ccx, {0, 2, 1}), "ccx:0,2,1"},
        {qasm::Op{GateKind::Rz, {2}, {0.75}}, "rz:0"},
        {op(GateKind::Id, {}), "id:"},
    };
    for (const Case& c : cases) EXPECT_EQ(op_shape(c.op), c.shape);
}

TEST(TasteDesignDistance, EdgeCases) {
    const std::vector<qasm::Op> none;
    const std::vector<qasm::Op> h_cx{op(GateKind::H, {0}), op(GateKind::Cx, {0, 1})};
    const std::vector<qasm::Op> h_cx_shifted{op(GateKind::H, {5}), op(GateKind::Cx, {5, 6})};
    const std::vector<qasm::Op> cx_h{op(GateKind::Cx, {0, 1}), op(GateKind::H, {0})};
    const std::vector<qasm::Op> cx01{op(GateKind::Cx, {0, 1})};
    const std::vector<qasm::Op> cx10{op(GateKind::Cx, {1, 0})};
    const std::vector<qasm::Op> rz_a{qasm::Op{GateKind::Rz, {0}, {0.1}}, op(GateKind::H, {0})};
    const std::vector<qasm::Op> rz_b{qasm::Op{GateKind::Rz, {0}, {2.5}}, op(GateKind::H, {0})};
    // Moving a program to other qubits costs nothing, while swapping control and target gives
    // cx:0,-1 instead of cx:0,1 and nothing in common. For h_cx and cx_h, 2 of 4 counts are
    // shared, hence 0.5.
    struct Case {
        const std::vector<qasm::Op>& a;
        const std::vector<qasm::Op>& b;
        double distance;
    } cases[] = {
        {none, none, 0.0}, {none, h_cx, 1.0}, {h_cx, h_cx_shifted, 0.0}, {h_cx, cx_h, 0.5},
        {cx01, cx10, 1.0}, {rz_a, rz_b, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(design_distance(c.a, c.b), c.distance);
        // The distance must not depend on the order of its arguments.
        EXPECT_EQ(design_distance(c.b, c.a), c.distance);
    }
    const DesignCounts counts = design_counts(h_cx);
    const DesignCounts expected{{"cx:0,1", 1}, {"h:0", 1}, {"h:0 cx:0,1", 1}};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(design_counts(cx01).size(), 1u);  // one op, no pair
}

// The shape written out afresh with a stream, for the oracle.
std::string oracle_shape(const qasm::Op& o) {
    std::ostringstream s;
    s << qasm::gate_kind_qasm_name(o.kind) << ':';
    for (std::size_t i = 0; i < o.qubits.size(); ++i) {
        // Qubit indices are unsigned; without the signed casts, 1 - 4 would wrap round instead of
        // giving -3.
        s << (i ? "," : "") << (static_cast<long long>(o.qubits[i]) - static_cast<long long>(o.qubits[0]));
    }
    return s.str();
}

std::map<std::string, long> oracle_counts(const std::vector<qasm::Op>& ops) {
    std::map<std::string, long> m;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        ++m[oracle_shape(ops[i])];
        // The last op has no successor, so n ops give n single counts and n - 1 pair counts.
        if (i + 1 < ops.size()) ++m[oracle_shape(ops[i]) + " " + oracle_shape(ops[i + 1])];
    }
    return m;
}

TEST(TasteDesignDistance, MatchesAPlainCountOnRandomPrograms) {
    support::Rng rng{20261218};
    for (int trial = 0; trial < 200; ++trial) {
        const auto a = support::random_ops(rng, rng.below(12));
        const auto b = support::random_ops(rng, rng.below(12));
        const auto ca = oracle_counts(a);
        const auto cb = oracle_counts(b);
        // A key found on one side only leaves the other count at 0, so it adds to the larger sum
        // but not to the smaller.
        std::map<std::string, std::pair<long, long>> both;
        for (const auto& [k, n] : ca) both[k].first = n;
        for (const auto& [k, n] : cb) both[k].second = n;
        long low = 0;
        long high = 0;
        for (const auto& [k, xy] : both) {
            low += std::min(xy.first, xy.second);
            high += std::max(xy.first, xy.second);
        }
        // Both programs can be drawn empty, and then 0 / 0 has to be avoided.
        const double expected = high == 0 ? 0.0 : 1.0 - static_cast<double>(low) / static_cast<double>(high);
        EXPECT_DOUBLE_EQ(design_distance(a, b), expected) << "trial " << trial;
        EXPECT_EQ(design_distance(a, a), 0.0);
    }
}

}  // namespace
}  // namespace vop::taste
