// The executable's start as a user meets it: no key place, a first key, a broken key, the
// self-check.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "support/process.hpp"

namespace vop::desktop {
namespace {

using testing::desktop_exe;
using testing::run_program;
using testing::TempFolder;

// What a start prints once it has its key and goes on to open a window. The tests meet it with
// exit status 101, while a start that stops over its key ends with 1.
const std::string no_display =
    "vop-quantum-desktop: the window opens: no display (set DISPLAY, or run headless with VOP_DESKTOP_BRIDGE and "
    "VOP_DESKTOP_HEADLESS=1)\n";

TEST(WindowStart, NoPlaceForAKey) {
    // A mode word counts only in its exact spelling and as the first argument. "Check", "WORKER"
    // and a "check" after "--help" all fall through to the window's start, which stops at the
    // missing key. The empty environment leaves the child without a HOME.
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{desktop_exe()}, {desktop_exe(), "Check"}, {desktop_exe(), "WORKER"},
          {desktop_exe(), "--help", "check"}}) {
        auto done = run_program(argv, {});
        EXPECT_EQ(done.status, 1);
        EXPECT_EQ(done.out, "");
        EXPECT_EQ(done.err, "vop-quantum-desktop: no signing key: no HOME to keep a key in: pass --key FILE\n");
    }
}

TEST(WindowStart, FirstKeyIsMadeAndKept) {
    TempFolder home;
    auto first = run_program({desktop_exe()}, {{"HOME", home.path()}});
    // Reaching the display error shows that the key step before it succeeded.
    EXPECT_EQ(first.status, 101);
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(first.err, no_display);
    const std::string path = home.file(".config/vop/rodavar-key");
    const std::string key = testing::read_file(path);
    // 64 hex digits and a newline make 65 bytes.
    ASSERT_EQ(key.size(), 65u);
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{64}\n")));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The second start finds the key already there and must leave it as it is.
    EXPECT_EQ(run_program({desktop_exe()}, {{"HOME", home.path()}}).status, 101);
    EXPECT_EQ(testing::read_file(path), key);
}

TEST(WindowStart, EightStartsAtOnceMakeOneKey) {
    TempFolder home;
    std::vector<pid_t> started;
    // All eight are started before the first is waited for, so they can race to create the key.
    for (int i = 0; i < 8; ++i) started.push_back(testing::start_program({desktop_exe()}, {{"HOME", home.path()}}));
    for (pid_t pid : started) EXPECT_EQ(testing::wait_program(pid), 101);
    EXPECT_EQ(testing::read_file(home.file(".config/vop/rodavar-key")).size(), 65u);
    // One entry in the folder means that no temporary or lock file was left beside the key.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.file(".config/vop")), {}), 1);
}

TEST(WindowStart, BrokenKeyFileStopsTheWindowUnchanged) {
    TempFolder folder;
    const std::string path = folder.file("key");
    // 63 digits and the newline make a file of 64 bytes, so a check of the file's size alone would
    // let it pass; the digits are what is one short.
    const std::string text = std::string(63, 'a') + "\n";
    testing::write_file(path, text, 0600);
    auto done = run_program({desktop_exe()}, {{"VOP_RODAVAR_KEY", path}});
    EXPECT_EQ(done.status, 1);
    EXPECT_EQ(done.err, "vop-quantum-desktop: no signing key: " + path + ": a key file holds 64 hex digits\n");
    // A broken key is reported, not replaced: overwriting it would destroy whatever the user had
    // there.
    EXPECT_EQ(testing::read_file(path), text);
}

TEST(WindowStart, MissingModulesAreNamed) {
    TempFolder home;
    TempFolder install;
    const std::string exe = install.file("vop-quantum-desktop");
    // The program is copied alone into an empty folder, so the modules it looks for beside itself
    // are not there.
    std::filesystem::copy_file(desktop_exe(), exe);
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    // The message gives the file twice: with its full path, as the loader reports it, and by its
    // bare name in the advice.
    const auto missing = [&](const std::string& what, const std::string& file) {
        return "the " + what + " module does not load (" + install.file(file) +
               ": cannot open shared object file: No such file or directory): build or install " + file +
               " beside the program\n";
    };
    auto window = run_program({exe}, {{"HOME", home.path()}});
    EXPECT_EQ(window.status, 101);
    EXPECT_EQ(window.out, "");
    EXPECT_EQ(window.err, "vop-quantum-desktop: the window opens: " + missing("window", "vop-quantum-desktop-window.so"));
    auto bridge = run_program({exe}, {{"HOME", home.path()}, {"VOP_DESKTOP_HEADLESS", "1"},
                                      {"VOP_DESKTOP_BRIDGE", home.file("bridge.json")}});
    EXPECT_EQ(bridge.status, 1);
    EXPECT_EQ(bridge.err, "vop-quantum-desktop: the bridge does not open: " + missing("network", "vop-quantum-desktop-net.so"));
    // The bridge file must not appear when the bridge fails to open, or a reader would take it for
    // a running one.
    EXPECT_FALSE(std::filesystem::exists(home.file("bridge.json")));
    // The worker never needs them.
    auto worker = run_program({exe, "worker"}, {}, R"({"request": {"qasm": "OPENQASM 3.0; qubit q; bit c; c = measure q;", "shots": 3}})");
    // A fresh qubit measures 0 on each shot, so three shots give exactly {"0":3}.
    EXPECT_EQ(worker.status, 0) << worker.err;
    EXPECT_NE(worker.out.find(R"("counts":{"0":3})"), std::string::npos) << worker.out;
}

TEST(WindowStart, TheExecutableLoadsNoneOfTheWindowsLibraries) {
    // The dynamic loader lists what it would load and stops.
    auto done = run_program({desktop_exe()}, {{"LD_TRACE_LOADED_OBJECTS", "1"}});
    // Setting LD_TRACE_LOADED_OBJECTS makes the loader print the libraries and exit without
    // running the program, as ldd does.
    ASSERT_EQ(done.status, 0) << done.err;
    // Proves that a listing was printed; on empty output the searches below would all pass without
    // showing anything.
    EXPECT_NE(done.out.find("libc.so"), std::string::npos) << done.out;
    for (const char* library : {"libgtk", "libgdk", "libwebkit", "libjavascriptcore", "libsoup", "libglib", "libgobject",
                                "libcurl", "libcpp-httplib", "libssl"}) {
        EXPECT_EQ(done.out.find(library), std::string::npos) << library << " in\n" << done.out;
    }
}

TEST(CheckMode, ABellPairRunsAndVerifies) {
    // The extra argument after the mode word changes nothing.
    auto done = run_program({desktop_exe(), "check", "extra"}, {});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.err, "");
    // Only the time in milliseconds varies between runs, so the rest of the line is matched
    // literally, with its parentheses escaped.
    EXPECT_TRUE(std::regex_match(
        done.out, std::regex("check: a Bell pair ran in the worker on the stabilizer tableau, only 00 and 11, "
                             "\u27e8Z0 Z1\u27e9 = 1, and its receipt verifies \\([0-9]+ ms\\)\n")))
        << done.out;
}

}  // namespace
}  // namespace vop::desktop
