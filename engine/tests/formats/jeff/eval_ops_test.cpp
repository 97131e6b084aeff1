/*
 * Builds small jeff modules in memory and compares the OpenQASM, notes and diagnostics that come
 * back with exact expected text. The gate, qubit and entry-point cases read a whole module, while
 * the integer, float, array and join cases call the evaluating functions directly, with a context
 * over an empty module and a made-up place, operation 0 of `main`. A value's id is its index in
 * the module's list of types, and the operation numbers in diagnostics count from 0 through the
 * operation list. Adding a value or an operation to a helper therefore shifts the ids its callers
 * pass and the numbers they expect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "formats/jeff/module_records.hpp"

namespace vop::jeff {
namespace {

using namespace test;

// main allocates `qubits` qubits (values 0..n-1), defines float value n as `angle`, runs the
// gate operation on `inputs`, and frees what it gives back.
std::string gate_text(JeffInstruction gate, std::uint32_t qubits, std::vector<std::uint32_t> inputs, std::size_t outputs,
                      double angle = 0.5, std::vector<std::string> strings = {}) {
    std::vector<JeffType> types(qubits, qubit_t());
    types.push_back(float_t());
    std::vector<JeffOperation> ops;
    // The allocations are operations 0 to n-1 and the angle is operation n, so the gate is
    // operation n+1: a diagnostic about a gate on 1 qubit names operation 2.
    for (std::uint32_t q = 0; q < qubits; ++q) ops.push_back(op(qubit_op(0), {}, {q}));
    ops.push_back(op(float_op(1, angle), {}, {qubits}));
    std::vector<std::uint32_t> outs;
    for (std::size_t k = 0; k < outputs; ++k) {
        // Taking the id from the current size of `types`, before the type is pushed, keeps ids and
        // types in step. With 2 qubits the angle is value 2 and the first output is value 3.
        outs.push_back(static_cast<std::uint32_t>(types.size()));
        types.push_back(qubit_t());
    }
    ops.push_back(op(std::move(gate), std::move(inputs), outs));
    auto module = main_of(region({}, {}, std::move(ops)), types, std::move(strings));
    return body_text(module);
}

// Cuts off the qubit declaration, which ends at the first semicolon and newline. If the text is a
// diagnostic without that pair, `npos + 2` wraps round to 1 and the diagnostic comes back less its
// first character, so the comparison fails and still shows the reason.
std::string steps_of(const std::string& text) { return text.substr(text.find(";\n") + 2); }

TEST(JeffGates, WellKnownCustomAndRotations) {
    // The inputs are the target, then the controls, then the angles: value 0 is the target, 1 the
    // control and 2 the angle. OpenQASM puts controls first, so the operands come out as q[1],
    // q[0].
    EXPECT_EQ(steps_of(gate_text(well_known(8, 1), 2, {0, 1, 2}, 2)), "ctrl @ rz(0.5) q[1], q[0];\n");
    // One of the two controls is taken up by `cu`, whose fourth angle is 0.0, and the other
    // becomes `ctrl @`. The angle value is passed three times, which is allowed because the rule
    // of a single use holds for qubits and registers, not for floats.
    EXPECT_EQ(steps_of(gate_text(well_known(10, 2), 3, {0, 1, 2, 3, 3, 3}, 3)), "ctrl @ cu(0.5, 0.5, 0.5, 0.0) q[1], q[2], q[0];\n");
    EXPECT_EQ(steps_of(gate_text(well_known(10), 1, {0, 1, 1, 1}, 1)), "U(0.5, 0.5, 0.5) q[0];\n");
    EXPECT_EQ(steps_of(gate_text(well_known(9, 0, false, 0), 1, {0}, 1)), "h q[0];\n");
    // The modifiers are written in a fixed order, `inv` outside `pow`, and the power stays as a
    // modifier rather than becoming three separate steps.
    EXPECT_EQ(steps_of(gate_text(well_known(3, 0, true, 3), 1, {0}, 1)), "inv @ pow(3) @ s q[0];\n");
    EXPECT_EQ(steps_of(gate_text(custom(1, 2, 0), 2, {0, 1}, 2, 0.5, {"CNOT"})), "cnot q[0], q[1];\n");
    EXPECT_EQ(steps_of(gate_text(custom(1, 2, 0, 1), 3, {0, 1, 2}, 3, 0.5, {"CNOT"})), "ctrl @ cnot q[2], q[0], q[1];\n");
    // A plain `ccz` is spelled as a `z` under two controls, but the adjoint on the next line keeps
    // the gate's name behind `inv @`, so the two spellings need separate expectations.
    EXPECT_EQ(steps_of(gate_text(custom(1, 3, 0), 3, {0, 1, 2}, 3, 0.5, {"ccz"})), "ctrl(2) @ z q[0], q[1], q[2];\n");
    EXPECT_EQ(steps_of(gate_text(custom(1, 3, 0, 0, true), 3, {0, 1, 2}, 3, 0.5, {"ccz"})), "inv @ ccz q[0], q[1], q[2];\n");
    // Each case fails in its own way: `rx` with one qubit too many, `u2` with one parameter too
    // many, and a name that is no standard gate. A known name is thus not enough; the counts must
    // match as well. The parameters all use value id q, the one float that `gate_text` defines.
    for (const auto& [name, q, p] : std::vector<std::tuple<std::string, int, int>>{{"rx", 2, 1}, {"u2", 1, 3}, {"foo", 1, 0}}) {
        std::vector<std::uint32_t> in;
        for (int k = 0; k < q; ++k) in.push_back(static_cast<std::uint32_t>(k));
        for (int k = 0; k < p; ++k) in.push_back(static_cast<std::uint32_t>(q));
        EXPECT_EQ(gate_text(custom(1, static_cast<std::uint8_t>(q), static_cast<std::uint8_t>(p)), static_cast<std::uint32_t>(q), in,
                            static_cast<std::size_t>(q), 0.5, {name}),
                  "in function `main`, operation " + std::to_string(q + 1) + ": the custom gate `" + name + "` (" +
                      std::to_string(q) + " qubits, " + std::to_string(p) +
                      " parameters) is not a gate of the standard library with those qubits and parameters [Q710]");
    }
    // The rotation is exp(iθP), while rz(φ) is exp(-iφZ/2), so φ = -2θ: an angle of 0.5 is written
    // as -1.0.
    EXPECT_EQ(steps_of(gate_text(rotation({3}), 1, {0, 1}, 1)), "rz(-1.0) q[0];\n");
    // Pauli 1 is X and is turned to Z by `h`; Pauli 2 is Y and takes `sdg` then `h`; Pauli 0 is
    // the identity, so q[1] appears in no step. The `cx` gathers the parity of q[0] and q[2] on
    // q[2], where the single `rz` acts, and the rest undoes the change of basis in reverse order.
    EXPECT_EQ(steps_of(gate_text(rotation({1, 0, 2}), 3, {0, 1, 2, 3}, 3)),
              "h q[0];\nsdg q[2];\nh q[2];\ncx q[0], q[2];\nrz(-1.0) q[2];\ncx q[0], q[2];\nh q[2];\ns q[2];\nh q[0];\n");
    // With identities alone the rotation is the phase exp(iθ), so the angle stays 0.5, without the
    // factor -2. The phase cannot be dropped, because under a control it becomes a relative phase
    // on q[2].
    EXPECT_EQ(steps_of(gate_text(rotation({0, 0}, 1), 3, {0, 1, 2, 3}, 3)), "ctrl @ gphase(0.5) q[2];\n");
    EXPECT_EQ(gate_text(rotation({4}), 1, {0, 1}, 1), "in function `main`, operation 2: Pauli 4, which the schema does not have [Q700]");
    EXPECT_EQ(gate_text(well_known(14), 1, {0}, 1), "in function `main`, operation 2: well-known gate 14, which the schema does not have [Q700]");
    // Qubit 0 is given both as target and as control. A qubit value may be consumed once, so the
    // second use is refused before a gate on two equal operands can be written.
    EXPECT_EQ(gate_text(well_known(0, 1), 1, {0, 0}, 2), "in function `main`, operation 2: value 0 (a qubit or register) is used a second time [Q713]");
    EXPECT_EQ(gate_text(well_known(6), 1, {0}, 1),
              "in function `main`, operation 2: the gate takes 1 qubits, 0 controls and 1 parameters, and is given 1 values [Q713]");
    EXPECT_EQ(gate_text(well_known(6), 1, {0, 1}, 1, std::numeric_limits<double>::infinity()),
              "in function `main`, operation 2: an angle that is not finite [Q714]");
}

TEST(JeffGates, DyadicAnglesAndTheNoteCounts) {
    const auto arbitrary = [](double angle) {
        std::vector<JeffType> types{qubit_t(), float_t(), qubit_t()};
        auto module = main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(float_op(1, angle), {}, {1}),
                                             op(well_known(6), {0, 1}, {2}), op(qubit_op(1), {2}, {})}),
                              types);
        auto read = read_jeff_module(module);
        // A failed read gives 99, which equals neither of the expected counts 0 and 1, so it
        // cannot pass for a result.
        return read ? read->record["arbitrary_angles"].get<std::uint64_t>() : 99;
    };
    EXPECT_EQ(arbitrary(std::numbers::pi / 4), 0u);
    EXPECT_EQ(arbitrary(1.0), 1u);
    EXPECT_EQ(arbitrary(0.1), 1u);
    // The finest step that still counts as dyadic is 2π/2^32: three such steps are not arbitrary,
    // while the next line's 2π/2^33, half a step, is. By the same rule π/4 is 2π/8 and counts 0,
    // and 1.0 is no such multiple of π and counts 1.
    EXPECT_EQ(arbitrary(2 * std::numbers::pi / 4294967296.0 * 3), 0u);
    EXPECT_EQ(arbitrary(2 * std::numbers::pi / 8589934592.0), 1u);
}

TEST(JeffQubits, AllocationMeasurementAndRegisters) {
    // Three allocations, then a register of 2: qubits 0, 1, 2 and 3, 4.
    auto module = main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(qubit_op(0), {}, {1}), op(qubit_op(0), {}, {2}),
                                          op(int_op(3, 2), {}, {3}), op(qureg_op(0), {3}, {4}),
                                          op(int_op(3, 1), {}, {5}), op(qureg_op(2), {4, 5}, {6, 7}),
                                          op(well_known(0), {7}, {8}), op(qubit_op(4), {8}, {9, 10}),
                                          op(qubit_op(3), {9}, {11})}),
                          {qubit_t(), qubit_t(), qubit_t(), int_t(32), qureg_t(), int_t(32), qureg_t(), qubit_t(), qubit_t(),
                           qubit_t(), int_t(1), int_t(1)});
    // The register lies after the three single qubits, so its slot 1 is qubit 3 + 1 = 4. Qubit
    // operation 4 measures and gives the qubit back, operation 3 measures and gives just the bit,
    // and each measurement takes the next bit of `c`. Qubits that no step touches still count in
    // the declared 5.
    EXPECT_EQ(body_text(module), "qubit[5] q;\nbit[2] c;\nx q[4];\nc[0] = measure q[4];\nc[1] = measure q[4];\n");

    std::vector<JeffOperation> allocations;
    // The limit of 65536 is inclusive: operations 0 to 65535 fill it, and the one at index 65536
    // is the first to be refused.
    for (std::uint32_t k = 0; k < 65537; ++k) allocations.push_back(op(qubit_op(0), {}, {k}));
    auto too_many = main_of(region({}, {}, std::move(allocations)), std::vector<JeffType>(65537, qubit_t()));
    EXPECT_EQ(body_text(too_many), "in function `main`, operation 65536: more qubits than the reader takes (65536) [Q111]");
}

// A register of `size` qubits (value 1) and then `ops` on it; value ids from 2 are the ops'.
std::string register_text(std::uint32_t size, std::vector<JeffOperation> ops, std::vector<JeffType> more) {
    // The size constant and the allocation are operations 0 and 1, so the first of the caller's
    // `ops` is operation 2 in a diagnostic, and its first new value is 2.
    std::vector<JeffOperation> all{op(int_op(3, size), {}, {0}), op(qureg_op(0), {0}, {1})};
    for (auto& o : ops) all.push_back(std::move(o));
    std::vector<JeffType> types{int_t(32), qureg_t()};
    for (auto& t : more) types.push_back(t);
    return body_text(main_of(region({}, {}, std::move(all)), types));
}

// Taking a qubit out leaves its slot empty, and a slot must be empty before a qubit is put in. In
// the first case slot 1 is taken twice; in the second it is refilled with the same qubit and then
// a fresh one is put on top.
TEST(JeffQubits, RegisterSlotsSlicesAndSplits) {
    // values: 2 index 1, 3 reg, 4 qubit, 5 reg (taken twice), ...
    EXPECT_EQ(register_text(2, {op(int_op(3, 1), {}, {2}), op(qureg_op(2), {1, 2}, {3, 4}), op(qureg_op(2), {3, 2}, {5, 6})},
                            {int_t(32), qureg_t(), qubit_t(), qureg_t(), qubit_t()}),
              "in function `main`, operation 4: slot 1 of the register is empty [Q713]");
    EXPECT_EQ(register_text(2, {op(int_op(3, 1), {}, {2}), op(qureg_op(2), {1, 2}, {3, 4}), op(qureg_op(3), {3, 2, 4}, {5}),
                                op(qubit_op(0), {}, {6}), op(qureg_op(3), {5, 2, 6}, {7})},
                            {int_t(32), qureg_t(), qubit_t(), qureg_t(), qubit_t(), qureg_t()}),
              "in function `main`, operation 6: slot 1 of the register is filled already [Q713]");
    // A slice is a start and a length, and may end exactly at the register's end: 1 + 2 = 3 fits a
    // register of 3, while 2 + 2 = 4 in the next case does not.
    EXPECT_EQ(register_text(3, {op(int_op(3, 1), {}, {2}), op(int_op(3, 2), {}, {3}), op(qureg_op(4), {1, 2, 3}, {4, 5})},
                            {int_t(32), int_t(32), qureg_t(), qureg_t()}),
              "qubit[3] q;\n");
    EXPECT_EQ(register_text(3, {op(int_op(3, 2), {}, {2}), op(qureg_op(4), {1, 2, 2}, {3, 4})},
                            {int_t(32), qureg_t(), qureg_t()}),
              "in function `main`, operation 3: a slice [2, 2+2) of a register of 3 [Q107]");
    // A split at the register's full size is allowed and leaves an empty second part; the first
    // position refused is one past it, 4 for a register of 3.
    EXPECT_EQ(register_text(3, {op(int_op(3, 3), {}, {2}), op(qureg_op(7), {1, 2}, {3, 4})}, {int_t(32), qureg_t(), qureg_t()}),
              "qubit[3] q;\n");
    EXPECT_EQ(register_text(3, {op(int_op(3, 4), {}, {2}), op(qureg_op(7), {1, 2}, {3, 4})}, {int_t(32), qureg_t(), qureg_t()}),
              "in function `main`, operation 3: a split at 4 of a register of 3 [Q107]");
    EXPECT_EQ(register_text(3, {op(qureg_op(6), {1}, {2, 3})}, {qureg_t(), int_t(8)}),
              "in function `main`, operation 2: value 3 is declared Int(8), and the operation gives it something else [Q713]");
    // A register of 0 qubits can be allocated and freed without complaint. The refusal comes from
    // the program as a whole, which ends up with no qubits.
    EXPECT_EQ(register_text(0, {op(qureg_op(1), {1}, {})}, {}), "the entry point `main` uses no qubits [Q100]");
}

TEST(JeffInts, ConditionsAndConstants) {
    const JeffModuleRecord empty_module = main_of(region({}, {}, {}), {});
    JeffReadContext context(empty_module);
    const JeffWhere where{&context.module, 0, JeffWhere::Kind::Operation, 0};
    const std::vector<JeffType> types{int_t(8), int_t(1), int_t(16)};
    // A measured bit is an element that carries a condition. Its plain value is 0 here and the
    // condition holds the meaning, so the checks below look at `cond` and not at `value`.
    const auto bit0 = [] { return JeffValue{JeffValue::Int{{0, std::make_shared<const Cond>(cond_measured(0))}, 1}}; };
    // `out` picks the declared type of the result: 0 is Int(8), 1 is Int(1) and 2 is Int(16). The
    // inputs carry their own widths, which need not agree with it.
    const auto run = [&](std::uint16_t kind, std::uint32_t out, std::vector<JeffValue> in, std::uint64_t c = 0) {
        return read_jeff_int_op(context, kind, c, types, {out}, std::move(in), where);
    };
    auto wide = run(2, 0, {});
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.diagnostic().message, "in function `main`, operation 0: a 16-bit constant in a 8-bit value");
    // Exclusive or with a known 1 negates the measured bit and is kept as a condition. The
    // addition after it has no such form here, so it is refused with Q714 even at one bit.
    auto flipped = run(13, 1, {bit0(), JeffValue::constant(1, 1)});
    ASSERT_TRUE(flipped);
    EXPECT_EQ(*flipped->as_int()->element.cond, cond_not(cond_measured(0)));
    auto sum = run(5, 1, {bit0(), JeffValue::constant(1, 1)});
    ASSERT_FALSE(sum);
    EXPECT_EQ(sum.diagnostic().code, "Q714");
    auto select = run(29, 1, {bit0(), JeffValue::constant(1, 1), JeffValue::constant(0, 1)});
    ASSERT_TRUE(select);
    EXPECT_EQ(*select->as_int()->element.cond, cond_measured(0));
    // And with a known 0 is false whatever was measured, and the condition folds to a constant.
    // The element still counts as measured: it keeps a condition rather than turning into a plain
    // 0.
    auto folded = run(11, 1, {bit0(), JeffValue::constant(0, 1)});
    ASSERT_TRUE(folded && folded->as_int()->element.measured());
    EXPECT_EQ(*folded->as_int()->element.cond, cond_constant(false));
    EXPECT_FALSE(run(32, 1, {bit0()}));
    auto widened = run(31, 0, {bit0()});
    ASSERT_TRUE(widened);
    EXPECT_EQ(widened->as_int()->width, 8);
    EXPECT_EQ(*widened->as_int()->element.cond, cond_measured(0));
    // The divisor is not zero as given; it becomes zero when 256 is cut to the 8 bits of the
    // operation, since 256 mod 256 = 0. The check for zero must therefore come after the cut.
    auto divided = run(8, 0, {JeffValue::constant(5, 8), JeffValue::constant(256, 16)});
    ASSERT_FALSE(divided);
    EXPECT_EQ(divided.diagnostic().message, "in function `main`, operation 0: division by zero");
    // The same byte 0xFF is read as signed by kind 33, giving -1.0, and as unsigned by kind 34,
    // giving 255.0.
    auto to_float = run(33, 0, {JeffValue::constant(0xFF, 8)});
    ASSERT_TRUE(to_float);
    EXPECT_EQ(std::get<JeffValue::Float>(to_float->v).value, -1.0);
    auto unsigned_float = run(34, 0, {JeffValue::constant(0xFF, 8)});
    EXPECT_EQ(std::get<JeffValue::Float>(unsigned_float->v).value, 255.0);
    // An And run of 1025 nodes does not fit.
    Cond big = cond_measured(0);
    // Leaves 512 measured bits joined by 511 Ands, 1023 nodes in all, which fits. One more bit
    // adds a leaf and an And, making 1025, one over the limit of 1024. The long run of Ands does
    // not trip the limit of 30 on nesting.
    for (std::uint32_t b = 1; b < 512; ++b) big = cond_and(std::move(big), cond_measured(b));
    auto fits = jeff_condition_value(context, big, 1, where);
    EXPECT_TRUE(fits);
    auto too_big = jeff_condition_value(context, cond_and(std::move(big), cond_measured(600)), 1, where);
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.diagnostic().message,
              "in function `main`, operation 0: a condition of more than 1024 terms or nested deeper than 30");
}

TEST(JeffFloats, ConversionsAndSelect) {
    const JeffModuleRecord empty_module = main_of(region({}, {}, {}), {});
    JeffReadContext context(empty_module);
    const JeffWhere where{&context.module, 0, JeffWhere::Kind::Operation, 0};
    const auto f = [](double v) { return JeffValue{JeffValue::Float{v}}; };
    auto three = read_jeff_float_op(36, 0, {f(3.7)}, std::uint8_t{8}, where);
    EXPECT_EQ(three->as_int()->element.value, 3u);
    // The conversion cuts towards zero, so -3.7 becomes -3 and not -4, stored as two's complement
    // in 8 bits: 256 - 3 = 253 = 0xFD.
    auto minus = read_jeff_float_op(36, 0, {f(-3.7)}, std::uint8_t{8}, where);
    EXPECT_EQ(minus->as_int()->element.value, 0xFDu);
    auto inf = read_jeff_float_op(36, 0, {f(std::numeric_limits<double>::infinity())}, std::uint8_t{8}, where);
    ASSERT_FALSE(inf);
    EXPECT_EQ(inf.diagnostic().message, "in function `main`, operation 0: inf converted to an integer");
    auto no_int = read_jeff_float_op(36, 0, {f(1.0)}, std::nullopt, where);
    EXPECT_EQ(no_int.diagnostic().message, "in function `main`, operation 0: a float converted to an integer has an integer output");
    // A condition of 2 does not count as true: its low bit is 0, and the value for false, 2.0, is
    // chosen.
    auto chosen = read_jeff_float_op(33, 0, {JeffValue::constant(2, 8), f(1.0), f(2.0)}, std::nullopt, where);
    EXPECT_EQ(std::get<JeffValue::Float>(chosen->v).value, 2.0);
    // A measured condition would leave the float open until the program runs, and a float has no
    // form that depends on a bit, so the selection is refused.
    auto measured = read_jeff_float_op(
        33, 0, {JeffValue{JeffValue::Int{{0, std::make_shared<const Cond>(cond_measured(0))}, 1}}, f(1.0), f(2.0)}, std::nullopt,
        where);
    EXPECT_EQ(measured.diagnostic().code, "Q714");
    auto unknown = read_jeff_float_op(38, 0, {}, std::nullopt, where);
    EXPECT_EQ(unknown.diagnostic().message, "in function `main`, operation 0: a float operation of kind 38, which the schema does not have");
    // NaN compares as in IEEE arithmetic, so the comparison gives a known 0, one bit wide, and no
    // error.
    auto compare = read_jeff_float_op(6, 0, {f(std::nan("")), f(std::nan(""))}, std::nullopt, where);
    EXPECT_EQ(compare->as_int()->element.value, 0u);
    EXPECT_EQ(compare->as_int()->width, 1);
}

TEST(JeffArrays, ConstantsAndElements) {
    const JeffModuleRecord empty_module = main_of(region({}, {}, {}), {});
    JeffReadContext context(empty_module);
    const JeffWhere where{&context.module, 0, JeffWhere::Kind::Operation, 0};
    const std::vector<JeffType> types{int_array_t(4), int_array_t(8)};
    // Exactly 65536 elements are accepted, and one more is refused.
    auto full = read_jeff_int_array_op(context, 1, std::vector<std::uint64_t>(65536, 7), 0, types, {1}, {}, where);
    EXPECT_TRUE(full);
    auto over = read_jeff_int_array_op(context, 1, std::vector<std::uint64_t>(65537, 7), 0, types, {1}, {}, where);
    ASSERT_FALSE(over);
    EXPECT_EQ(qasm::diagnostic_text(over.diagnostic()),
              "in function `main`, operation 0: an array of 65537 elements, more than the reader holds (65536) [Q714]");
    // Array constants wider than the declared element are cut to its width: 0xAB in 4 bits is 0xB.
    // A scalar constant wider than its value is an error instead.
    auto masked = read_jeff_int_array_op(context, 1, {0xAB, 0x12}, 0, types, {0}, {}, where);
    ASSERT_TRUE(masked);
    const auto& array = std::get<JeffValue::IntArray>(masked->v);
    EXPECT_EQ(array.elements[0].value, 0xBu);
    EXPECT_EQ(array.width, 4);
    auto zeros = read_jeff_int_array_op(context, 5, {}, 16, types, {0}, {}, where);
    EXPECT_EQ(zeros.diagnostic().message, "in function `main`, operation 0: an array's length is not an integer");
    auto index3 = read_jeff_int_array_op(context, 6, {}, 0, types, {0}, {*masked, JeffValue::constant(2, 32)}, where);
    EXPECT_EQ(index3.diagnostic().message, "in function `main`, operation 0: index 2 of an array of 2");
    // With no inputs at all, each kind must answer with its own message rather than reach for an
    // input that is not there.
    for (const auto& [kind, message] : std::vector<std::pair<std::uint16_t, std::string>>{
             {6, "getIndex takes an array and an index"},
             {7, "setIndex takes an array, an index and a value"},
             {8, "length of something that is not an array"}}) {
        auto refused = read_jeff_int_array_op(context, kind, {}, 0, types, {0}, {}, where);
        EXPECT_EQ(refused.diagnostic().message, "in function `main`, operation 0: " + message);
    }
    const auto bit1 = IntElement{0, std::make_shared<const Cond>(cond_measured(1))};
    JeffValue::IntArray mixed{SharedSlots<IntElement>(std::vector<IntElement>{bit1, IntElement{0, nullptr}}), 1};
    // Setting element 0 to a known 1 has to drop the condition the old element carried, or the
    // element would go on following bit 1. The comparison with a null condition checks this.
    auto set = read_jeff_int_array_op(context, 7, {}, 0, types, {0},
                                      {JeffValue{mixed}, JeffValue::constant(0, 32), JeffValue::constant(1, 1)}, where);
    ASSERT_TRUE(set);
    EXPECT_EQ(std::get<JeffValue::IntArray>(set->v).elements[0], (IntElement{1, nullptr}));
    // Both elements are floats, but every one must also be finite, and the NaN in second place is
    // enough to refuse the array.
    auto nan = read_jeff_float_array_op(context, 6, {}, {JeffValue{JeffValue::Float{1.0}}, JeffValue{JeffValue::Float{std::nan("")}}},
                                        where);
    EXPECT_EQ(nan.diagnostic().message, "in function `main`, operation 0: an angle that is not finite");
    auto five = read_jeff_float_array_op(context, 1, {1, 2, 3, 4, 5}, {}, where);
    auto length = read_jeff_float_array_op(context, 5, {}, {*five}, where);
    EXPECT_EQ(length->as_int()->element.value, 5u);
    EXPECT_EQ(length->as_int()->width, 32);
}

TEST(JeffJoin, TheTwoSidesOfABranch) {
    const JeffModuleRecord empty_module = main_of(region({}, {}, {}), {});
    JeffReadContext context(empty_module);
    const JeffWhere where{&context.module, 0, JeffWhere::Kind::Operation, 0};
    const Cond c = cond_measured(2);
    const auto bit = [](std::uint32_t b) { return JeffValue{JeffValue::Int{{0, std::make_shared<const Cond>(cond_measured(b))}, 1}}; };
    auto same = jeff_join_branches(context, c, JeffValue{JeffValue::Qubit{1}}, JeffValue{JeffValue::Qubit{1}}, where);
    EXPECT_TRUE(same);
    // Which qubit a later step acts on must be settled on reading, so a value that is qubit 1 on
    // one side and qubit 2 on the other cannot be joined.
    auto moved = jeff_join_branches(context, c, JeffValue{JeffValue::Qubit{1}}, JeffValue{JeffValue::Qubit{2}}, where);
    EXPECT_EQ(qasm::diagnostic_text(moved.diagnostic()),
              "in function `main`, operation 0: a qubit leaves the two sides of a branch in different places [Q708]");
    // Two bits join as a choice written in conditions, (c and a) or (not c and b), with bit 2 as
    // c. For known 1 and 0, below, that reduces to c itself.
    auto bits = jeff_join_branches(context, c, bit(0), bit(1), where);
    ASSERT_TRUE(bits);
    EXPECT_EQ(*bits->as_int()->element.cond,
              cond_or(cond_and(cond_measured(2), cond_measured(0)), cond_and(cond_not(cond_measured(2)), cond_measured(1))));
    auto branch = jeff_join_branches(context, c, JeffValue::constant(1, 1), JeffValue::constant(0, 1), where);
    EXPECT_EQ(*branch->as_int()->element.cond, c);
    // Known integers wider than a bit that differ between the sides have no such form. The join
    // still succeeds and gives a value marked as not known, where the moved qubit above was an
    // error.
    auto bytes = jeff_join_branches(context, c, JeffValue::constant(1, 8), JeffValue::constant(2, 8), where);
    EXPECT_TRUE(std::holds_alternative<JeffValue::NotKnown>(bytes->v));
    // NaN is not equal to itself, so two sides that are both NaN do not pass as the same value.
    auto nans = jeff_join_branches(context, c, JeffValue{JeffValue::Float{std::nan("")}}, JeffValue{JeffValue::Float{std::nan("")}}, where);
    EXPECT_TRUE(std::holds_alternative<JeffValue::NotKnown>(nans->v));
    const auto array = [](std::vector<IntElement> e, std::uint8_t w) { return JeffValue{JeffValue::IntArray{SharedSlots<IntElement>(e), w}}; };
    // The order of the sides matters when the widths differ. With the one-bit array first, the
    // elements join as bits: 1 against 2, whose low bit is 0, gives c. With the 8-bit array first
    // the result is not known.
    auto mixed = jeff_join_branches(context, c, array({{1, nullptr}}, 1), array({{2, nullptr}}, 8), where);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(*std::get<JeffValue::IntArray>(mixed->v).elements[0].cond, c);
    auto other_way = jeff_join_branches(context, c, array({{2, nullptr}}, 8), array({{1, nullptr}}, 1), where);
    EXPECT_TRUE(std::holds_alternative<JeffValue::NotKnown>(other_way->v));
}

}  // namespace
}  // namespace vop::jeff

namespace vop::jeff {
namespace {

using namespace test;

// Measures three qubits into bits 0, 1, 2 and returns `returned` (built from value ids 3, 4, 5
// for the bits, 6 a known 0, 7 a known 1, 8 a negated bit 0) as one bit array.
std::string returning(std::vector<std::uint32_t> elements, std::string* record = nullptr) {
    std::vector<JeffType> types{qubit_t(), qubit_t(), qubit_t(), int_t(1), int_t(1), int_t(1), int_t(1), int_t(1), int_t(1),
                                int_array_t(1)};
    std::vector<JeffOperation> ops{op(qubit_op(0), {}, {0}), op(qubit_op(0), {}, {1}), op(qubit_op(0), {}, {2}),
                                   op(qubit_op(3), {0}, {3}), op(qubit_op(3), {1}, {4}), op(qubit_op(3), {2}, {5}),
                                   op(int_op(0, 0), {}, {6}), op(int_op(0, 1), {}, {7}), op(int_op(14), {3}, {8}),
                                   op(int_array_op(9), elements, {9})};
    auto module = main_of(region({}, {9}, std::move(ops)), types);
    auto read = read_jeff_module(module);
    if (!read) return qasm::diagnostic_text(read.diagnostic());
    // `record` is written after a successful read alone; on a diagnostic the caller's string keeps
    // what it held before.
    if (record) *record = read->record.dump();
    return read->text;
}

TEST(JeffEntry, TheReturnedBitsOrderTheProgramsBits) {
    std::string record;
    // The array's place 0 holds the bit of qubit 2, place 1 that of qubit 0 and place 2 that of
    // qubit 1. The measurements stay in program order, and it is their targets in `c` that are
    // renumbered.
    const std::string text = returning({5, 3, 4}, &record);
    EXPECT_NE(text.find("the bits are those the entry point returns, in its order.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("c[1] = measure q[0];\nc[2] = measure q[1];\nc[0] = measure q[2];\n"), std::string::npos) << text;
    EXPECT_NE(record.find("\"bits_returned\":true"), std::string::npos);
    // None of these can be had by renumbering bits: the first returns one bit twice, the second
    // holds a known 1, and the third a negated bit. The reader then keeps the order of measurement
    // and records that the returned bits were not used.
    for (const auto& kept : std::vector<std::vector<std::uint32_t>>{{3, 3}, {7, 3}, {8}}) {
        const std::string t = returning(kept, &record);
        EXPECT_NE(t.find("the bits are in the order the program measures.\n"), std::string::npos) << t;
        EXPECT_NE(t.find("c[0] = measure q[0];\nc[1] = measure q[1];\nc[2] = measure q[2];\n"), std::string::npos) << t;
        EXPECT_NE(record.find("\"bits_returned\":false"), std::string::npos);
    }
    // A known 0 can be had by renumbering, as a bit that no step writes. So c[0] is left alone,
    // the returned bit of qubit 0 goes to c[1], and the two bits not returned follow as c[2] and
    // c[3], which makes 4 bits for 3 measurements.
    const std::string zero = returning({6, 3});
    EXPECT_NE(zero.find("bit[4] c;\nc[1] = measure q[0];\nc[2] = measure q[1];\nc[3] = measure q[2];\n"), std::string::npos)
        << zero;
}

TEST(JeffEntry, ArgumentsNamesAndTools) {
    // main(q: Qubit, r: Qureg(3)) applies h to q and gives nothing back.
    auto module = main_of(region({0, 1}, {}, {op(well_known(9), {0}, {2}), op(qubit_op(1), {2}, {}), op(qureg_op(1), {1}, {})}),
                          {qubit_t(), qureg_t(3), qubit_t()});
    auto read = read_jeff_module(module);
    ASSERT_TRUE(read) << qasm::diagnostic_text(read.diagnostic());
    // Arguments take the first qubits in their order: q is qubit 0 and the register of 3 is qubits
    // 1 to 3, hence 4 in all. This needs a register argument whose size is declared; without one,
    // the case below is refused.
    EXPECT_EQ(read->text,
              "// Read from jeff 0.3.0, written by tests, entry point `main`: the bits are in the order the program measures.\n"
              "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[4] q;\nh q[0];\n");
    ASSERT_EQ(read->notes.size(), 1u);
    EXPECT_EQ(qasm::diagnostic_text(read->notes[0]),
              "the entry point takes 2 qubit arguments: they are the program's first qubits, from |0⟩, and what it "
              "returns is not measured [Q716]");
    auto takes_int = main_of(region({0}, {}, {}), {int_t(32)});
    EXPECT_EQ(body_text(takes_int),
              "in function `main`, the entry point's arguments: an entry point that takes Int(32), which is not known on "
              "reading [Q714]");
    auto takes_open = main_of(region({0}, {}, {}), {qureg_t()});
    EXPECT_EQ(body_text(takes_open),
              "in function `main`, the entry point's arguments: an entry point that takes Qureg(None), which is not "
              "known on reading [Q714]");
    auto nameless = main_of(region({}, {}, {}), {});
    // A name index that points at no string does not fail the read; the function is called by its
    // own index instead, `#0`.
    nameless.functions[0].name = 9;
    EXPECT_EQ(body_text(nameless), "the entry point `#0` uses no qubits [Q100]");
    auto missing = main_of(region({}, {}, {}), {});
    missing.entrypoint = 1;
    EXPECT_EQ(body_text(missing), "the entry point is function 1, which the module does not have [Q700]");
    auto declared = main_of(region({}, {}, {}), {});
    declared.functions[0].body.reset();
    EXPECT_EQ(body_text(declared), "the entry point is declared and not defined [Q706]");
    auto bare_tool = main_of(region({}, {}, {op(qubit_op(0), {}, {0}), op(qubit_op(1), {0}, {})}), {qubit_t()});
    bare_tool.tool_version = "";
    EXPECT_EQ(read_jeff_module(bare_tool)->text.substr(0, 44), "// Read from jeff 0.3.0, written by tests, e");
    // A version without a tool's name has nothing to stand next to, so the whole "written by" part
    // is left out of the header.
    bare_tool.tool = "";
    bare_tool.tool_version = "1.0";
    EXPECT_EQ(read_jeff_module(bare_tool)->text.substr(0, 37), "// Read from jeff 0.3.0, entry point ");
}

}  // namespace
}  // namespace vop::jeff
