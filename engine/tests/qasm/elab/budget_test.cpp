// The statement budget and the memory estimate.
#include <gtest/gtest.h>

#include "qasm/elab/context.hpp"

namespace {

using namespace vop::qasm;

// Supplies one open scope and nothing charged, so each test sets only the counter it is about.
ElabContext fresh_context() {
    ElabContext context;
    context.scopes.emplace_back();
    return context;
}

TEST(QasmElabBudget, TheTwentyMillionthStatementPasses) {
    ElabContext context = fresh_context();
    // One below the limit: the first charge reaches 20000000 exactly and passes, and the second is
    // the first one past it.
    context.statement_count = 19999999;
    EXPECT_TRUE(qasm_charge_statement(context, Span{}));
    auto refused = qasm_charge_statement(context, Span{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.diagnostic().code, "Q312");
    EXPECT_EQ(refused.diagnostic().message, "the program unrolls past 20000000 statements");
}

TEST(QasmElabBudget, ValueBytesChargeOneStatementPer128) {
    struct Case {
        std::uint64_t bytes, statements;
    };
    // The division rounds down, so 127 bytes are free and 1000 bytes cost 7 (7 × 128 = 896).
    for (const Case c : {Case{127, 0}, Case{128, 1}, Case{1000, 7}}) {
        ElabContext context = fresh_context();
        EXPECT_TRUE(qasm_charge_value_steps(context, c.bytes, Span{}));
        EXPECT_EQ(context.statement_count, c.statements) << c.bytes;
    }
    ElabContext context = fresh_context();
    context.statement_count = 19999999;
    // 256 bytes are two statements, taking 19999999 to 20000001. The message differs from the
    // plain one because values, not statements, used up the budget.
    auto refused = qasm_charge_value_steps(context, 256, Span{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.diagnostic().message,
              "the program unrolls past 20000000 statements (the values it makes and copies counted with them)");
}

TEST(QasmElabBudget, TheEstimateCountsWhatWasAppendedSinceTheLastCharge) {
    ElabContext context = fresh_context();
    context.ops.push_back(Op{GateKind::Cx, {0, 1}, {}});
    context.steps.push_back(Step{Step::Gate{0}});
    ASSERT_TRUE(qasm_charge_statement(context, Span{}));
    // The op and the step together come to 104 bytes. A second charge with nothing appended must
    // leave the total alone, otherwise long loops would pay again for old entries.
    EXPECT_EQ(context.held_bytes, 56u + 48u);
    ASSERT_TRUE(qasm_charge_statement(context, Span{}));
    EXPECT_EQ(context.held_bytes, 104u);  // nothing new
    context.measurement_pairs.push_back({0, 0});
    context.timing.push_back(TimingEntry{TimingKind::Barrier, {0, 1}, std::nullopt, 1});
    context.ops.push_back(Op{GateKind::Rz, {0}, {0.5}});
    ASSERT_TRUE(qasm_charge_statement(context, Span{}));
    // The measurement pair, the timing entry and the second op add 124 bytes, giving 228.
    EXPECT_EQ(context.held_bytes, 104u + 8u + 56u + 60u);
}

TEST(QasmElabBudget, ExactlyFiveHundredTwelveMebibytesPass) {
    // The limit is 512 × 1024 × 1024 = 536870912 bytes. The op and step below add 104, so the
    // first start lands exactly on the limit and passes, and the second ends one byte over.
    for (const std::uint64_t before : {536870912ull - 104, 536870912ull - 103}) {
        ElabContext context = fresh_context();
        context.held_bytes = before;
        context.ops.push_back(Op{GateKind::Cx, {0, 1}, {}});
        context.steps.push_back(Step{Step::Gate{0}});
        auto charged = qasm_charge_statement(context, Span{});
        if (before == 536870912ull - 104) {
            EXPECT_TRUE(charged);
        } else {
            ASSERT_FALSE(charged);
            EXPECT_EQ(charged.diagnostic().code, "Q130");
            EXPECT_EQ(charged.diagnostic().message,
                      "reading the program would hold more than 512 MiB (its classical values, gates, steps and "
                      "timing together); read it where it can, on your own machine, or make it smaller");
        }
    }
}

}  // namespace
