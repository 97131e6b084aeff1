/*
 * Checks what becomes of a posted task: dropped when there is no loop, held in order while one is
 * expected, run once a poster is installed. The poster and the waiting tasks are shared by the
 * whole process, so each test here leaves the poster at nullptr for the next one.
 */
#include "shell/main_loop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vop::shell {
namespace {

// The poster of a loop that runs each task as it is handed over.
MainPoster running_poster() {
    return [](MainTask task) { task(); };
}

TEST(MainLoop, TasksPostedWithNoLoopAreDropped) {
    set_main_loop_poster(nullptr);
    bool ran = false;
    EXPECT_FALSE(main_loop_post([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(MainLoop, TasksPostedBeforeAnExpectedLoopRunsWaitForItInOrder) {
    set_main_loop_poster(nullptr);
    expect_main_loop();
    std::vector<std::string> ran;
    EXPECT_TRUE(main_loop_post([&] { ran.push_back("first"); }));
    EXPECT_TRUE(main_loop_post([&] { ran.push_back("second"); }));
    EXPECT_TRUE(ran.empty());
    // Installing the poster hands over the held tasks before the call returns, so both names are
    // there on the next line.
    set_main_loop_poster(running_poster());
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(main_loop_post([&] { ran.push_back("third"); }));
    EXPECT_EQ(ran.size(), 3u);
    // Once the loop ends, nothing waits any more.
    set_main_loop_poster(nullptr);
    EXPECT_FALSE(main_loop_post([&] { ran.push_back("late"); }));
    EXPECT_EQ(ran.size(), 3u);
}

TEST(MainLoop, ALoopThatEndsBeforeStartingDropsWhatWaited) {
    expect_main_loop();
    bool ran = false;
    EXPECT_TRUE(main_loop_post([&] { ran = true; }));
    set_main_loop_poster(nullptr);
    // A task still held after the nullptr above would run here.
    set_main_loop_poster(running_poster());
    EXPECT_FALSE(ran);
    set_main_loop_poster(nullptr);
}

}  // namespace
}  // namespace vop::shell
