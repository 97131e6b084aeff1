#include <gtest/gtest.h>

#include <thread>

#include "qasm/elab/request_steps.hpp"

namespace {

using namespace vop::qasm;

TEST(QasmRequestSteps, OneBudgetPerRequestAndThread) {
    EXPECT_FALSE(request_scope_open());
    EXPECT_TRUE(charge_request_step());  // no scope: nothing is charged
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

}  // namespace
