// Measurement into bits, resets and the per-qubit marks.
#include <gtest/gtest.h>

#include <string>

#include "qasm/elab.hpp"
#include "qasm/elab/gate_test_support.hpp"

namespace {

using namespace vop::qasm;
using gate_test::pairs_text;
using gate_test::read;

TEST(QasmElabMeasure, Refusals) {
    // A bare `measure` is refused once a bit register exists, even if the sizes agree; without
    // declared bits it is accepted and makes its own.
    gate_test::expect_outcomes({
        {"qubit[2] q; bit[1] c; measure q -> c;", "[Q321] 2 qubits measured into 1 bits"},
        {"qubit[2] q; bit c; measure q;", "[Q320] `measure` without a target bit while bit registers are declared"},
        {"qubit q; measure q -> r;", "[Q102] no bit register named r; declare it first, e.g. `bit[2] r;`"},
    });
}

TEST(QasmElabMeasure, MeasurementsMakeTheFinalMap) {
    struct Case {
        const char* program;
        const char* pairs;
        std::uint32_t bits;
        bool dynamic;
    };
    // The bit count covers bits that are not measured: two measurements in five qubits still give
    // 5, and a declared `bit[3]` gives 3. Once a gate stands between two measurements of a qubit,
    // the later one is no longer a final pair, so the list stops at "0>0" and the program carries
    // steps instead.
    const Case cases[] = {
        {"qubit[2] q; measure q;", "0>0 1>1", 2, false},
        {"qubit[5] q; measure q[0]; measure q[4];", "0>0 4>4", 5, false},
        {"qubit[2] q; bit[3] c; measure q[1] -> c[2];", "1>2", 3, false},
        // Measured again with nothing between: a second final pair. A gate between needs the step list.
        {"qubit q; bit[2] c; measure q -> c[0]; measure q -> c[1];", "0>0 0>1", 2, false},
        {"qubit q; bit[2] c; measure q -> c[0]; x q; measure q -> c[1];", "0>0", 2, true},
        // A bit set on reading and measured at the top level becomes measured.
        {"qubit q; bit c = 1; measure q -> c;", "0>0", 1, false},
        {"qubit[2] q; bit[2] c; c = measure q;", "0>0 1>1", 2, false},
        {"qubit[2] q; bit[2] c = measure q;", "0>0 1>1", 2, false},
    };
    for (const Case& c : cases) {
        auto program = read(c.program);
        ASSERT_TRUE(program) << c.program << ": " << program.diagnostic().message;
        EXPECT_EQ(pairs_text(*program), c.pairs) << c.program;
        EXPECT_EQ(program->num_bits, c.bits) << c.program;
        // Steps are present just for programs that cannot be described by gates followed by one
        // final measurement map.
        EXPECT_EQ(program->steps.has_value(), c.dynamic) << c.program;
    }
}

TEST(QasmElabMeasure, DynamicProgramsKeepTheirSteps) {
    auto program = read("qubit[2] q; h q[0]; bit c; measure q[0] -> c; reset q[0]; x q[0];");
    ASSERT_TRUE(program) << program.diagnostic().message;
    ASSERT_TRUE(program->steps);
    const std::vector<Step>& steps = *program->steps;
    ASSERT_EQ(steps.size(), 4u);
    // A gate step holds an index into the program's gate list, not the gate: 0 is the `h` and 1 is
    // the `x`.
    EXPECT_EQ(steps[0], Step{Step::Gate{0}});
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(steps[1], (Step{Step::Measure{0, 0}}));
    EXPECT_EQ(steps[2], Step{Step::Reset{0}});
    EXPECT_EQ(steps[3], Step{Step::Gate{1}});
}

TEST(QasmElabMeasure, ResetsMakeTheRunDynamicOnceAQubitWasUsed) {
    struct Case {
        const char* program;
        bool dynamic;
    };
    // Resetting a qubit that nothing has touched changes nothing, so the run stays static. A gate
    // or a measurement on that qubit counts as use; a gate on another qubit does not.
    for (const Case c : {Case{"qubit[3] q; reset q;", false}, Case{"qubit[2] q; h q[0]; reset q[1];", false},
                         Case{"qubit[2] q; h q[0]; reset q[0];", true},
                         Case{"qubit[2] q; measure q[1]; reset q;", true}}) {
        auto program = read(c.program);
        ASSERT_TRUE(program) << c.program << ": " << program.diagnostic().message;
        EXPECT_EQ(program->steps.has_value(), c.dynamic) << c.program;
    }
    ElabContext context;
    context.scopes.emplace_back();
    qasm_set_qubit_count(context, 3);
    const std::vector<std::uint32_t> qubits = {2, 0, 1};
    qasm_reset_qubits(context, qubits);
    EXPECT_FALSE(context.dynamic);
    // The steps are recorded in the order given, even while the run is not dynamic, so they are
    // already there if a later statement makes it so.
    ASSERT_EQ(context.steps.size(), 3u);
    EXPECT_EQ(context.steps[0], Step{Step::Reset{2}});
    // Under a condition on measured bits the reset happens in some runs and not in others, so the
    // run becomes dynamic although no gate has touched the qubits.
    context.measured_condition_depth = 1;
    qasm_reset_qubits(context, qubits);
    EXPECT_TRUE(context.dynamic);
}

TEST(QasmElabMeasure, ABitSetOnReadingMeasuredUnderAConditionIsRefused) {
    ElabContext context;
    context.scopes.emplace_back();
    qasm_set_qubit_count(context, 1);
    // Sets up by hand the state of a bit that was given 1 on reading and is now inside a condition
    // on a measured bit. At the top level the same measurement is accepted, since it replaces the
    // value in every run.
    context.bits_set_on_reading.insert(0);
    context.measured_condition_depth = 1;
    const std::vector<std::uint32_t> qubits = {0}, bits = {0};
    auto refused = qasm_measure_into_bits(context, qubits, bits, Span{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.diagnostic().code, "Q319");
    EXPECT_EQ(refused.diagnostic().message,
              "a bit set to 1 on reading is measured here only under a condition on measured bits: the runs that "
              "skip the measurement would read it as 0; measure it, or set it, on every run");

    // A local bit: dynamic, no pair, the bit count untouched.
    ElabContext local;
    local.scopes.emplace_back();
    qasm_set_qubit_count(local, 1);
    const std::vector<std::uint32_t> local_bits = {local_bit_base};
    // Local bits are numbered from `local_bit_base`, apart from the program's own bits, so this
    // measurement must not enlarge the bit count. The bit is still marked as measured, and the run
    // becomes dynamic even outside a condition.
    ASSERT_TRUE(qasm_measure_into_bits(local, qubits, local_bits, Span{}));
    EXPECT_TRUE(local.dynamic);
    EXPECT_TRUE(local.measurement_pairs.empty());
    EXPECT_EQ(local.bit_count, 0u);
    EXPECT_EQ(local.measured_bits.count(local_bit_base), 1u);
}

}  // namespace
