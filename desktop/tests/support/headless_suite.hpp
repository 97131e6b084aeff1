// Test support: a test suite whose tests share one headless program, started before the first
// and stopped after the last.
#pragma once

#include <gtest/gtest.h>

#include "support/headless.hpp"

namespace vop::testing {

class HeadlessSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program_ = new HeadlessProgram; }
    static void TearDownTestSuite() {
        delete program_;
        program_ = nullptr;
    }
    static inline HeadlessProgram* program_ = nullptr;
};

}  // namespace vop::testing
