/*
 * Overflows the stack of one scoped worker inside a death-test child process, then checks that the
 * installed fault report ends the process with exit code 134 and prints exactly one line to
 * stderr.
 */
#include "sim/statevector/drivers.hpp"

#include <gtest/gtest.h>

#include "core/fault_report.hpp"
#include "test_support.hpp"

namespace {

TEST(SvScopedThreads, AnOverflowOnAScopedThreadIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            vop::install_fault_report("engine-tests");
            (void)vop::sv_scoped_threads(2, [](std::uint64_t i) {
                if (i == 1) vop_test::overflow_the_stack();
            }, "a scoped thread panicked");
        },
        ::testing::ExitedWithCode(134),
        "^engine-tests: a worker thread overflowed its stack or touched memory it does not have\n$");
}

}  // namespace
