// Assignment into part of a variable: bits of integers and bits values, array elements, rows
// and slices; and the assignment arm's refusals.
#include <gtest/gtest.h>

#include "qasm/elab/gate_test_support.hpp"

namespace {

using vop::qasm::gate_test::expect_outcomes;

TEST(QasmIndexedAssignment, BitsOfIntegersAndBitsValues) {
    // One value sets every bit of a slice, so `x[0:1] = 1` gives 3. The value is read as a truth
    // value: 2.5 sets bit 2 and gives 4. An `int` without a width has 64 bits, which is why index
    // 70 is refused. Changing `b` is allowed although its value came from the constant `z`.
    expect_outcomes({
        {"qubit q; int[8] x = 2; x[0] = 1; rx(x) q;", "Rx[0](3)"},
        {"qubit q; int[8] x = 2; x[1] = 0; rx(x) q;", "Rx[0](0)"},
        {"qubit q; int[8] x = 0; x[2] = 2.5; rx(x) q;", "Rx[0](4)"},
        {"qubit q; uint[8] x = 0; x[0:1] = 1; rx(x) q;", "Rx[0](3)"},
        {"qubit q; const bit[3] z = \"010\"; bit[3] b; b = z; b[1] = 0; measure q -> b[0];", ""},
        {"qubit q; int x = 3; x[70] = 1;", "[Q107] x[70] is outside x, which has 64"},
        {"qubit q; float f = 1; f[0] = 1;", "[Q110] `f` has no elements to set"},
    });
}

TEST(QasmIndexedAssignment, ArrayElementsRowsAndSlices) {
    // Ranges include their end, so `a[0:1]` holds two elements and needs an array of exactly two;
    // unlike the bits of an integer, a slice does not spread a single value. The flat list fills
    // `m` row by row, so after `m[1, 0] = 7` the sum is 7 + 1 = 8. In `a[a[0]]` the inner read
    // gives 1, so element 1 is set.
    expect_outcomes({
        {"qubit q; array[float[64], 3] a = {0, 0, 0}; a[0:1] = {1, 2}; rx(a[0] + a[1] + a[2]) q;", "Rx[0](3)"},
        {"qubit q; array[float[64], 3] a = {0, 0, 0}; a[0:1] = {1, 2, 3};",
         "[Q110] a slice of 2 of `a` set from 3 values"},
        {"qubit q; array[float[64], 3] a = {0, 0, 0}; a[0:1] = 1;", "[Q110] a slice of `a` is set from an array"},
        {"qubit q; array[float[64], 3] a = {0, 0, 0}; a[0:0] = {5}; rx(a[0]) q;", "Rx[0](5)"},
        {"qubit q; array[int[8], 2, 2] m = {1, 2, 3, 4}; m[1, 0] = 7; rx(m[1][0] + m[0][0]) q;", "Rx[0](8)"},
        {"qubit q; array[int[8], 2, 2] m = {1, 2, 3, 4}; m[1] = {5, 6}; rx(m[1][1]) q;", "Rx[0](6)"},
        {"qubit q; array[int[8], 2, 2] m = {1, 2, 3, 4}; m[1, 0, 0] = 7;", "[Q110] `m` has 2 dimension(s)"},
        {"qubit q; array[int[8], 3] a = {1, 2, 3}; a[a[0]] = 9; rx(a[1]) q;", "Rx[0](9)"},
        {"qubit q; array[int[8], 3] a = {1, 2, 3}; a[0] = 300;", "[Q112] 300 does not fit in `int[8]`, the type of a"},
    });
}

TEST(QasmIndexedAssignment, ValuesNotKnownOnReading) {
    // After this prefix `x` is 2 on one path and 1 on the other, depending on a measured bit, so
    // it has no single value.
    const std::string split = "qubit q; bit c; c = measure q; int x = 1; if (c) { x = 2; } ";
    // The `c_str()` pointers stay valid because the temporary strings live until this call ends;
    // storing the cases in a table first would leave them dangling. Setting an element of `x`
    // outright gets a message about the target, while the cases that read `x` get the reason it is
    // unknown.
    expect_outcomes({
        {(split + "x += 1; x[0] += 1; rx(x) q;").c_str(),
         "[Q116] not known on reading: `x` is assigned differently on the paths of a condition on measured bits"},
        {(split + "x[0] = 1;").c_str(), "[Q116] `x` is not known on reading, so one of its elements cannot be set"},
        {(split + "int z = 3; z[0] = x; rx(z) q;").c_str(),
         "[Q116] not known on reading: `x` is assigned differently on the paths of a condition on measured bits"},
    });
}

TEST(QasmAssignments, TargetsAndValues) {
    // Overflow depends on the operation: `x += 10` on 120 gives 130 and is refused for `int[8]`,
    // whereas `<<=` on `uint[8]` drops the high bits, so 200 becomes 400 - 256 = 144.
    expect_outcomes({
        {"qubit q; output int r = 1; r = 2;", ""},
        {"qubit q; bit[2] c; c = measure q[0];", "[Q321] 1 qubits measured into 2 bits"},
        {"qubit q; int x; x = measure q;", "[Q128] `x` is not a bit: a measurement gives bits"},
        {"qubit q; q = 1;", "[Q110] `q` is qubits; qubits are changed by gates"},
        {"qubit q; y = 1;", "[Q102] unknown name y"},
        {"qubit q; int[8] x = 120; x += 10;", "[Q112] 130 does not fit in `int[8]`, the type of x"},
        {"qubit q; int x = 1; x = q;", "[Q110] `q` is qubits, not a value"},
        {"qubit q; int x = 1; x[0][0] = 1;", "[Q110] an assignment's target is a variable or a register's bits"},
        {"qubit q; uint[8] x = 200; x <<= 1; rx(x) q;", "Rx[0](144)"},
    });
}

}  // namespace
