#include "core/fault_report.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "core/pool.hpp"
#include "test_support.hpp"

namespace {

// Each case runs in a child process that the death test starts again from the test binary.
class FaultReport : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FaultReport, AnOverflowOnTheMainThreadIsReported) {
    EXPECT_EXIT(
        {
            vop::install_fault_report("engine-tests");
            vop_test::overflow_the_stack();
        },
        ::testing::ExitedWithCode(134),
        "^engine-tests: the main thread overflowed its stack or touched memory it does not have\n$");
}

// The owner's share waits, so the other share, the one that recurses, runs on a worker.
void dive_on_a_worker(void* owner, std::uint64_t) {
    if (std::this_thread::get_id() == *static_cast<std::thread::id*>(owner)) {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        return;
    }
    vop_test::overflow_the_stack();
}

TEST_F(FaultReport, AnOverflowOnAPoolThreadIsReported) {
    EXPECT_EXIT(
        {
            vop::install_fault_report("engine-tests");
            std::thread::id owner = std::this_thread::get_id();
            (void)vop::pool_scope_fan_out(2, [&](vop::Pool* pool, std::size_t count) {
                return vop::pool_dispatch(count, pool, 2, dive_on_a_worker, &owner);
            });
        },
        ::testing::ExitedWithCode(134),
        "^engine-tests: a worker thread overflowed its stack or touched memory it does not have\n$");
}

// The child's death by signal writes no core file.
void no_core_file() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

TEST_F(FaultReport, AThreadWithoutItsStackDiesBySignal) {
    // What the report stacks mend: the handler alone cannot run on an exhausted thread.
    EXPECT_EXIT(
        {
            no_core_file();
            vop::install_fault_report("engine-tests");
            std::thread bare([] { vop_test::overflow_the_stack(); });
            bare.join();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
