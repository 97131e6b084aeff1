/*
 * Checks how an angle becomes text, as a fraction of π when it lies close to a small multiple and
 * as a rounded decimal otherwise, and how a gate's line puts those texts between its name and its
 * qubits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "draw/angle_text.hpp"

namespace {

using vop::draw::angle_text;
using vop::draw::gate_line_text;
using vop::qasm::GateKind;
using vop::qasm::Op;

constexpr double pi = 3.141592653589793;

TEST(AngleText, WritesSmallMultiplesOfPiAndRadiansOtherwise) {
    struct Case {
        double angle;
        const char* text;
    };
    // The closeness limit lies between 1e-12, still π/4, and 1e-9, already 0.7854. Decimals keep
    // four places, so -1e-8 rounds to zero but keeps its sign. At 1e300 the multiple stops at the
    // limits of a signed 64-bit integer.
    const Case cases[] = {
        {0, "0"},
        {pi, "π"},
        {-pi, "-π"},
        {pi / 2, "π/2"},
        {3 * pi / 4, "3π/4"},
        {-pi / 4, "-π/4"},
        {2 * pi, "2π"},
        {5 * pi / 6, "5π/6"},
        {pi / 12, "π/12"},
        {7 * pi / 16, "7π/16"},
        {pi / 5, "0.6283"},
        {1, "1"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {100, "100"},
        {0.12345, "0.1235"},
        {pi / 4 + 1e-12, "π/4"},
        {pi / 4 + 1e-9, "0.7854"},
        {1e-10, "0"},
        {1e-8, "0"},
        {-1e-8, "-0"},
        {1e300, "9223372036854775807π"},
        {-1e300, "-9223372036854775808π"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(angle_text(c.angle), c.text) << c.angle;
}

// The parentheses appear only when the gate has angles.
TEST(GateLineText, WritesNameAnglesAndQubits) {
    EXPECT_EQ(gate_line_text(Op{GateKind::H, {0}, {}}), "h q0");
    EXPECT_EQ(gate_line_text(Op{GateKind::Rz, {1}, {pi / 2}}), "rz(π/2) q1");
    EXPECT_EQ(gate_line_text(Op{GateKind::Cx, {0, 1}, {}}), "cx q0, q1");
    EXPECT_EQ(gate_line_text(Op{GateKind::U, {3}, {pi / 2, 0, pi}}), "u(π/2, 0, π) q3");
    EXPECT_EQ(gate_line_text(Op{GateKind::Rx, {2}, {0.5}}), "rx(0.5) q2");
    EXPECT_EQ(gate_line_text(Op{GateKind::Swap, {0, 1}, {}}), "swap q0, q1");
}

}  // namespace
