/*
 * Builds jeff modules by hand, runs them through the evaluator and checks the program text that
 * comes out, or the refusal with its code. Each test assembles regions with the helpers from
 * `test`, wraps them with `main_of` or `module_of` and hands the record to `body_text`, which does
 * the reading. Values are numbered per function, and the type list beside a body is indexed by
 * those numbers, so a new value needs a type at its index. The tests share no state.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "formats/jeff/eval/int_arith.hpp"
#include "formats/jeff/module_records.hpp"

namespace vop::jeff {
namespace {

using namespace test;

// main: allocate qubit 0 as value 0, then `ops`, then free the qubit held in `last`.
TEST(JeffEval, RegionsRunInDependencyOrderAndRefuseCycles) {
    // Listed in reverse: the free, the gate, the allocation.
    auto reversed = main_of(region({}, {}, {op(qubit_op(1), {1}, {}), op(well_known(9), {0}, {1}), op(qubit_op(0), {}, {0})}),
                            {qubit_t(), qubit_t()});
    // The text follows the dependencies: value 0 must exist before the gate, and the gate's value
    // 1 before the free, so the order of the list has no effect.
    EXPECT_EQ(body_text(reversed), "qubit[1] q;\nh q[0];\n");
    // Operation 1 needs value 2 and operation 2 needs value 1, so neither can go first. The
    // allocation alone could run, yet the whole body is refused.
    auto cycle = main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(well_known(9), {2}, {1}), op(well_known(0), {1}, {2})}),
                         {qubit_t(), qubit_t(), qubit_t()});
    EXPECT_EQ(body_text(cycle), "in function `main`: its operations' values form a cycle [Q713]");
    // Value 0 goes to two gates. A qubit value may be consumed once; a gate gives a new value,
    // which later operations must take instead.
    auto twice = main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(well_known(9), {0}, {1}), op(well_known(0), {0}, {2})}),
                         {qubit_t(), qubit_t(), qubit_t()});
    EXPECT_EQ(body_text(twice), "in function `main`, operation 2: value 0 (a qubit or register) is used a second time [Q713]");
    auto two_producers = main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(qubit_op(0), {}, {0})}), {qubit_t()});
    EXPECT_EQ(body_text(two_producers), "in function `main`: value 0 is given by two operations [Q713]");
    // With one type, 0 is the only legal value number, so an output of 4 is refused.
    auto outside = main_of(region({}, {}, {op(qubit_op(0), {}, {4})}), {qubit_t()});
    EXPECT_EQ(body_text(outside), "in function `main`: operation 0 gives value 4, outside the function's 1 values [Q713]");
    // Value 1 has a type but no operation gives it. This is told apart from a cycle, and the
    // message names the operation that wanted the value.
    auto unknown = main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(qubit_op(1), {1}, {})}), {qubit_t(), qubit_t()});
    EXPECT_EQ(body_text(unknown), "in function `main`, operation 1: value 1 is used before it is defined [Q713]");
}

// A body that turns qubit value `q` by rz(counter as a float) and hands the qubit on.
JeffRegion turning_body() {
    // values: 0 qubit, 1 counter, 2 angle, 3 qubit out
    return region({1, 0}, {3}, {op(int_op(33), {1}, {2}), op(well_known(8), {0, 2}, {3})});
}

// Builds a main with one `for`. The operation's inputs are start, stop, step and then the carried
// qubit, while the body's sources take the counter first and the qubit second. Values 4 to 6 are
// the bounds and 7 is the qubit after the loop; 1 to 3 belong to the body, and number 0 serves
// both as main's qubit and as the body's source.
JeffModuleRecord loop(std::int64_t start, std::int64_t stop, std::int64_t step, std::uint8_t width = 32) {
    std::vector<JeffType> types{qubit_t(), int_t(width), float_t(), qubit_t(), int_t(width), int_t(width), int_t(width), qubit_t()};
    // The cast turns a negative bound into a 64-bit two's-complement pattern before it is cut to
    // the width, since `int_op` takes an unsigned value.
    const auto c = [&](std::int64_t v) { return jeff_mask(static_cast<std::uint64_t>(v), width); };
    // The constant's kind has to agree with the type of values 4 to 6. Kind 3 is the 32-bit
    // constant, so a width other than 8 or 32 would need a kind of its own here.
    const std::uint16_t kind = width == 8 ? 1 : 3;
    return main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(int_op(kind, c(start)), {}, {4}),
                                   op(int_op(kind, c(stop)), {}, {5}), op(int_op(kind, c(step)), {}, {6}),
                                   op(for_op(turning_body()), {4, 5, 6, 0}, {7}), op(qubit_op(1), {7}, {})}),
                   types);
}

TEST(JeffEval, ForLoopsUnrollWithTheirCounters) {
    EXPECT_EQ(body_text(loop(0, 3, 1)), "qubit[1] q;\nrz(0.0) q[0];\nrz(1.0) q[0];\nrz(2.0) q[0];\n");
    // The stop is excluded when counting down too: 3, 2 and 1 run, 0 does not.
    EXPECT_EQ(body_text(loop(3, 0, -1)), "qubit[1] q;\nrz(3.0) q[0];\nrz(2.0) q[0];\nrz(1.0) q[0];\n");
    EXPECT_EQ(body_text(loop(0, 0, 1)), "qubit[1] q;\n");
    // A zero step is refused even though start equals stop, so the step matters before the range
    // is found to be empty.
    EXPECT_EQ(body_text(loop(0, 0, 0)), "in function `main`, operation 4: a `for` with a step of 0 [Q313]");
    // An 8-bit start of -1 counts from -1; the body reads the counter as an 8-bit pattern, 255
    // unsigned, and as -1 signed (kind 33).
    EXPECT_EQ(body_text(loop(-1, 1, 1, 8)), "qubit[1] q;\nrz(-1.0) q[0];\nrz(0.0) q[0];\n");
}

// Builds a switch on a constant. Branch b applies gate code b and the default applies code 9, so
// the gate in the text tells which region ran: x for 0, y for 1, h for the default. The switch
// takes the selector first and then the values handed to the chosen region.
JeffModuleRecord switching(std::uint64_t selector, bool with_default, std::size_t branches) {
    // values: 0 qubit, 1 selector, 2 qubit out of the switch; each branch takes qubit 3 to 4.
    std::vector<JeffRegion> regions;
    // The branches reuse numbers 3 and 4, which each region binds for itself, so the type list
    // does not grow with `branches`.
    for (std::size_t b = 0; b < branches; ++b) regions.push_back(region({3}, {4}, {op(well_known(static_cast<std::uint16_t>(b)), {3}, {4})}));
    std::optional<JeffRegion> fallback;
    if (with_default) fallback = region({3}, {4}, {op(well_known(9), {3}, {4})});
    return main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(int_op(3, selector), {}, {1}),
                                   op(switch_op(std::move(regions), std::move(fallback)), {1, 0}, {2}), op(qubit_op(1), {2}, {})}),
                   {qubit_t(), int_t(32), qubit_t(), qubit_t(), qubit_t()});
}

TEST(JeffEval, SwitchesDecidedOnReading) {
    // Only the chosen region leaves text, and no condition is written, because the selector is a
    // constant.
    EXPECT_EQ(body_text(switching(1, true, 3)), "qubit[1] q;\ny q[0];\n");
    // Selector 5 lies past branches 0 to 2, so the default runs; without a default the same
    // selector is refused.
    EXPECT_EQ(body_text(switching(5, true, 3)), "qubit[1] q;\nh q[0];\n");
    EXPECT_EQ(body_text(switching(5, false, 3)),
              "in function `main`, operation 2: a `switch` on 5 with no such branch and no default [Q714]");
}

// The selector is a measurement result here, so both outcomes stay open on reading. Qubit
// operation 4 gives back the measured qubit as value 2 beside the bit, and main frees both that
// value and the switch's result 4. Qubit 1 is the one passed through the switch.
JeffModuleRecord measured_switch(bool with_default, std::size_t branches) {
    // values: 0 qubit a, 1 qubit b, 2 a after measuring, 3 bit, 4 b out, 5 branch qubit in, 6 out.
    std::vector<JeffRegion> regions;
    for (std::size_t b = 0; b < branches; ++b) regions.push_back(region({5}, {6}, {op(well_known(static_cast<std::uint16_t>(b)), {5}, {6})}));
    std::optional<JeffRegion> fallback;
    if (with_default) fallback = region({5}, {6}, {op(well_known(9), {5}, {6})});
    return main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(qubit_op(0), {}, {1}), op(qubit_op(4), {0}, {2, 3}),
                                   op(switch_op(std::move(regions), std::move(fallback)), {3, 1}, {4}),
                                   op(qubit_op(1), {4}, {}), op(qubit_op(1), {2}, {})}),
                   {qubit_t(), qubit_t(), qubit_t(), int_t(1), qubit_t(), qubit_t(), qubit_t()});
}

TEST(JeffEval, SwitchesOnAMeasuredBitBecomeOneCondition) {
    // Branch 0 becomes the `else` side, and the default stands in for bit 1.
    EXPECT_EQ(body_text(measured_switch(true, 1)),
              "qubit[2] q;\nbit[1] c;\nc[0] = measure q[0];\nif (c[0]) {\n  h q[1];\n} else {\n  x q[1];\n}\n");
    // Either outcome can occur, so a region is needed for both; bit 1 has neither a branch nor a
    // default.
    EXPECT_EQ(body_text(measured_switch(false, 1)),
              "in function `main`, operation 3: a `switch` on a measured bit with no branch for 1 [Q714]");
    // One bit cannot reach branch 2, so that branch is accepted and leaves no text.
    EXPECT_EQ(body_text(measured_switch(false, 3)),
              "qubit[2] q;\nbit[1] c;\nc[0] = measure q[0];\nif (c[0]) {\n  y q[1];\n} else {\n  x q[1];\n}\n");
    EXPECT_EQ(body_text(measured_switch(true, 0)), "in function `main`, operation 3: a `switch` with no branches [Q713]");
}

// The first target of the `before` region is the condition, and the rest are the carried values.
// They go to `after`, whose targets feed the next pass; a condition of 0 ends the loop.
TEST(JeffEval, WhileLoopsRunUntilTheirConditionIsZero) {
    // before: carried int 0 → (0 == 0 ? ...) gives the constant 0 at once.
    auto at_once = main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(int_op(3, 7), {}, {1}),
                                           op(while_op(region({2}, {3, 2}, {op(int_op(3, 0), {}, {3})}),
                                                       region({4}, {4}, {op(qubit_op(0), {}, {5})})),
                                              {1}, {6}),
                                           op(qubit_op(1), {0}, {})}),
                           {qubit_t(), int_t(32), int_t(32), int_t(32), int_t(32), qubit_t(), int_t(32)});
    // The `after` region would allocate a second qubit, so a register of size 1 shows that it
    // never ran.
    EXPECT_EQ(body_text(at_once), "qubit[1] q;\n");
    // The condition is the constant 1, so nothing in the module ends the loop and only the limit
    // on operations run stops the reading.
    auto forever = main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(int_op(3, 7), {}, {1}),
                                           op(while_op(region({2}, {3, 2}, {op(int_op(3, 1), {}, {3})}), region({4}, {4}, {})),
                                              {1}, {6}),
                                           op(qubit_op(1), {0}, {})}),
                           {qubit_t(), int_t(32), int_t(32), int_t(32), int_t(32), qubit_t(), int_t(32)});
    const std::string text = body_text(forever);
    EXPECT_NE(text.find("the module runs to more than the 4194304 operations the reader runs [Q312]"), std::string::npos) << text;
}

TEST(JeffEval, CallsAreInlinedWithinTheirLimits) {
    // f(q) = h q; main calls it, then frees the qubit.
    std::vector<FunctionText> functions;
    functions.push_back({"main",
                         region({}, {}, {op(qubit_op(0), {}, {0}), op(call(1), {0}, {1}), op(qubit_op(1), {1}, {})}),
                         {qubit_t(), qubit_t()}});
    // `call(1)` picks this function by its position in the list. Its value 0 is its own, bound to
    // the call's input, and its target 1 becomes the call's output.
    functions.push_back({"f", region({0}, {1}, {op(well_known(9), {0}, {1})}), {qubit_t(), qubit_t()}});
    EXPECT_EQ(body_text(module_of(std::move(functions))), "qubit[1] q;\nh q[0];\n");

    // r(q) calls itself for ever.
    std::vector<FunctionText> recursive;
    recursive.push_back({"main",
                         region({}, {}, {op(qubit_op(0), {}, {0}), op(call(1), {0}, {1}), op(qubit_op(1), {1}, {})}),
                         {qubit_t(), qubit_t()}});
    recursive.push_back({"r", region({0}, {1}, {op(call(1), {0}, {1})}), {qubit_t(), qubit_t()}});
    // The refusal names `r`, not main, because it arises in a nested call.
    EXPECT_EQ(body_text(module_of(std::move(recursive))), "in function `r`, operation 0: calls nested deeper than 32 [Q209]");

    std::vector<FunctionText> missing;
    missing.push_back({"main", region({}, {}, {op(qubit_op(0), {}, {0}), op(call(7), {0}, {1})}), {qubit_t(), qubit_t()}});
    EXPECT_EQ(body_text(module_of(std::move(missing))),
              "in function `main`, operation 1: a call of function 7, which the module does not have [Q713]");

    // Five calls of a function of 1,000,000 values pass the size budget at the fifth.
    std::vector<FunctionText> large;
    std::vector<JeffOperation> calls{op(qubit_op(0), {}, {0})};
    // Call k takes value k and gives k + 1, so the chain ends at value 5 and main needs six qubit
    // types. The calls are operations 1 to 5, after the allocation.
    for (std::uint32_t k = 0; k < 5; ++k) calls.push_back(op(call(1), {k}, {k + 1}));
    large.push_back({"main", region({}, {}, std::move(calls)), std::vector<JeffType>(6, qubit_t())});
    // `big` has no operations, so its cost comes from its declared values: four calls make
    // 4,000,000, below 4194304, and a fifth would make 5,000,000.
    std::vector<JeffType> many(1000000, int_t(8));
    many[0] = qubit_t();
    large.push_back({"big", region({0}, {0}, {}), std::move(many)});
    EXPECT_EQ(body_text(module_of(std::move(large))),
              "in function `main`, operation 5: the module makes more registers, arrays, values and conditions than "
              "the reader holds (4194304 in all) [Q714]");
}

TEST(JeffEval, NestedRegionsStopAtDepth33) {
    // A `for` of one iteration nested 33 times.
    JeffRegion inner = region({0, 1}, {1}, {});
    // Each pass wraps the previous region in a loop from 0 to 1 by 1. Level L adds three values: 2
    // + 3L holds 0, 3 + 3L holds 1 and 4 + 3L is the qubit after the loop, so level 1 uses 5, 6
    // and 7. One constant serves as stop and step, since only qubits and registers are limited to
    // a single use.
    for (std::uint32_t level = 0; level < 33; ++level) {
        inner = region({0, 1}, {1}, {op(int_op(3, 0), {}, {2 + 3 * level}), op(int_op(3, 1), {}, {3 + 3 * level}),
                                     op(for_op(std::move(inner)), {2 + 3 * level, 3 + 3 * level, 3 + 3 * level, 1}, {4 + 3 * level})});
        // The loop has consumed value 1, so the region must hand on the loop's result instead: 4
        // at level 0, 7 at level 1.
        inner.targets = {4u + 3 * level};
    }
    // This makes 104 entries: the two sources, 99 for the levels and three for main, numbered 101
    // to 103.
    std::vector<JeffType> types(2 + 3 * 33 + 3, int_t(32));
    types[1] = qubit_t();
    for (int level = 0; level < 33; ++level) types[4 + 3 * level] = qubit_t();
    // main: allocate value 1, run the nest with a counter value 0 of its own.
    const std::uint32_t zero = 2 + 3 * 33;
    // Main puts one more loop around the 33 built above, which takes the nest past the limit of
    // 32.
    auto module = main_of(region({}, {}, {op(qubit_op(0), {}, {1}), op(int_op(3, 0), {}, {zero}), op(int_op(3, 1), {}, {zero + 1}),
                                          op(for_op(std::move(inner)), {zero, zero + 1, zero + 1, 1}, {zero + 2})}),
                          [&] {
                              auto t = types;
                              t[zero + 2] = qubit_t();
                              return t;
                          }());
    EXPECT_EQ(body_text(module), "in function `main`: regions and calls nested deeper than 32 [Q209]");
}

TEST(JeffEval, NotKnownValuesMayBeStoredButNotTaken) {
    // Two 8-bit constants joined across a measured switch give a value no one may read.
    auto module = main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(qubit_op(3), {0}, {1}),
                                          op(switch_op({region({}, {2}, {op(int_op(1, 1), {}, {2})}),
                                                        region({}, {2}, {op(int_op(1, 2), {}, {2})})}),
                                             {1}, {3}),
                                          op(int_op(5), {3, 3}, {4})}),
                          {qubit_t(), int_t(1), int_t(8), int_t(8), int_t(8)});
    // Branch 0 gives 1 and branch 1 gives 2. The switch itself, operation 2, passes; the refusal
    // comes at operation 3, which takes the joined value.
    EXPECT_EQ(body_text(module),
              "in function `main`, operation 3: value 3 is not known on reading: it differs between the two sides of "
              "a branch on a measurement [Q714]");
}

}  // namespace
}  // namespace vop::jeff
