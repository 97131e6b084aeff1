/*
 * Checks how a classical value becomes a gate's real parameter, first through programs and then by
 * calling `qasm_gate_parameter` on single values. Kinds with no real value are refused by name,
 * and an integer division that lost a remainder is refused instead of passing on a truncated
 * result.
 */
#include "qasm/elab/gate_params.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "qasm/elab/gate_test_support.hpp"

namespace vop::qasm {
namespace {

using gate_test::expect_outcomes;

constexpr const char* q118 =
    "[Q118] integers divided with a remainder where a real number is wanted: OpenQASM 3 truncates the quotient, "
    "OpenQASM 2 does not; write a decimal point (`1.0/2`)";

// The mark of an inexact division stays with the whole argument: `1/2 + 0.5` is refused although
// the sum is a real number. `4/2` has no remainder and passes as 2.
TEST(GateParameters, ValuesAsRealNumbers) {
    expect_outcomes({
        {"qubit q; rx(1/2) q;", q118},
        {"qubit q; rx(1/2 + 0.5) q;", q118},
        {"qubit q; rx(1.0/2) q;", "Rx[0](0.5)"},
        {"qubit q; rx(4/2) q;", "Rx[0](2)"},
        {"qubit q; rx(true) q;", "Rx[0](1)"},
        {"qubit q; rx(false) q;", "Rx[0](0)"},
        {"qubit q; rx(1im) q;", "[Q110] a gate's parameter is a real number, not a complex one"},
        {"qubit q; rx(10ns) q;", "[Q110] a gate's parameter is a number, not a duration"},
        {"qubit q; bit[2] c = \"01\"; rx(c) q;", "[Q110] a gate's parameter is a number, not bits"},
        // One argument's division never marks the next.
        {"qubit q; u(4/2, 1.5, 0.25) q;", "U[0](2,1.5,0.25)"},
    });
}

// The third argument tells whether an integer division left a remainder.
TEST(GateParameters, ConversionOfEachKind) {
    const Span span{1, 1, 0, 0};
    // 2^53 + 1 lies halfway between two doubles and rounds to the even one, 2^53.
    auto big = qasm_gate_parameter("", ClassicalValue::integer((Int128(1) << 53) + 1), false, span);
    ASSERT_TRUE(big.ok());
    EXPECT_EQ(*big, 9007199254740992.0);  // the nearest double
    auto angle = qasm_gate_parameter("", ClassicalValue::angle(0.25), true, span);
    ASSERT_TRUE(angle.ok());  // an angle is not refused for an inexact division
    EXPECT_EQ(*angle, 0.25);
    auto real_complex = qasm_gate_parameter("", ClassicalValue::complex(2.5, 0.0), false, span);
    ASSERT_TRUE(real_complex.ok());
    EXPECT_EQ(*real_complex, 2.5);
    // A complex value passes when its imaginary part is 0; NaN is not equal to 0, so it is
    // refused.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto nan_complex = qasm_gate_parameter("", ClassicalValue::complex(1.0, nan), false, span);
    ASSERT_FALSE(nan_complex.ok());
    EXPECT_EQ(nan_complex.diagnostic().code, "Q110");
    auto array = qasm_gate_parameter("", ClassicalValue::array({ClassicalValue::real(1.0)}), false, span);
    ASSERT_FALSE(array.ok());
    EXPECT_EQ(array.diagnostic().message, "a gate's parameter is a number, not an array");
    auto infinite = qasm_gate_parameter("", ClassicalValue::real(std::numeric_limits<double>::infinity()), false, span);
    ASSERT_TRUE(infinite.ok());  // finiteness is the receiving gate's to check
}

}  // namespace
}  // namespace vop::qasm
