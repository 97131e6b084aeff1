/*
 * Tests the budget of steps that all reading done for one request draws from. A scope, opened by
 * within_steps or by a RequestSteps object, holds the budget for the current thread until it
 * closes, and elaboration charges it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "qasm/elab.hpp"
#include "qasm/elab/request_steps.hpp"

namespace {

using namespace vop::qasm;

TEST(QasmRequestSteps, OneBudgetPerRequestAndThread) {
    EXPECT_FALSE(request_scope_open());
    EXPECT_TRUE(charge_request_step());  // no scope: nothing is charged
    // The budget of 2 is spent by the outer charge and the nested one; asking for 100 inside adds
    // nothing, so the third charge fails.
    const std::uint64_t left = within_steps(2, [] {
        EXPECT_TRUE(request_scope_open());
        EXPECT_TRUE(charge_request_step());
        // A scope opened inside shares the open one.
        within_steps(100, [] { EXPECT_TRUE(charge_request_step()); });
        EXPECT_FALSE(charge_request_step());
        std::thread other([] { EXPECT_FALSE(request_scope_open()); });
        other.join();
    });
    EXPECT_EQ(left, 0u);
    EXPECT_FALSE(request_scope_open());
}

TEST(QasmRequestSteps, ElaborationChargesEveryStatement) {
    {
        // This scope must close before the next opens, or the second would share its spent budget.
        RequestSteps scope(3);
        auto read = qasm_front_end("qubit q;\nx q;\nx q;", {});
        ASSERT_TRUE(read) << read.diagnostic().message;
        EXPECT_EQ(scope.steps_left(), 0u);
    }
    RequestSteps scope(2);
    auto refused = qasm_front_end("qubit q;\nx q;\nx q;", {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(diagnostic_text(refused.diagnostic()),
              "line 3: the programs read for one request unroll past its budget of steps together "
              "(vop_rodavar::qasm::within_steps) [Q312]");
}

}  // namespace
