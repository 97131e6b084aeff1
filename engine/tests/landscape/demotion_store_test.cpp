// The demotion store: memory only, a path that names no file, side files and merges, the lock
// wait on a clock of the test's own, links, attributes, poisoned locks, and two threads and two
// processes demoting at once.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "landscape/member/demotion_files.hpp"
#include "landscape/member/demotion_store.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// Collects the lines a store reports. The sink keeps a pointer to this object, so it must stay in
// place and outlive the store; the tests declare it first for that reason.
struct Lines {
    std::vector<std::string> lines;
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& l) { lines.push_back(l); };
    }
};

// A failed read is recorded as a test failure and gives an empty map, so the caller's own checks
// still run.
DemotionMap file_map(const fs::path& p) {
    auto read = read_demotions_file(p);
    EXPECT_TRUE(read.ok()) << read.error();
    return read ? read->map : DemotionMap{};
}

// Directory iteration has no set order, so the names are sorted before they are compared with a
// list.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LandscapeDemotionStore, MemoryOnlyAndNoFile) {
    for (const std::optional<std::string>& configured : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        DemotionStore store(configured);
        // record_demotion returns the reason it could not keep a record, so an empty answer means
        // success. An unset path and an empty one both mean memory only, and neither is a failure.
        EXPECT_FALSE(store.record_demotion("x:y ", "why", {}));
        EXPECT_EQ(store.demotions().count("x:y "), 1u);
        EXPECT_FALSE(store.path());
    }
    Lines lines;
    // The fault is found and reported while the store is made. Each later demotion gets the same
    // reason back but is still held in memory, so the kernel stays demoted for this process.
    DemotionStore root(std::string("/"), lines.sink());
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(lines.lines[0],
              "vop-quantum landscape: the host cannot keep its demotions, and grades no kernel bit-exact: / names no "
              "file to keep demotions in");
    EXPECT_EQ(root.record_demotion("a", "b", {}).value_or(""), "/ names no file to keep demotions in");
    EXPECT_EQ(root.record_demotion("c", "d", {}).value_or(""), "/ names no file to keep demotions in");
    EXPECT_EQ(lines.lines.size(), 1u);  // said once
    EXPECT_EQ(root.demotions().size(), 2u);
}

TEST(LandscapeDemotionStore, RecordsAndWhy) {
    const std::string long_why(1500, 'w');
    EXPECT_EQ(demotion_record(long_why, {})["why"].get<std::string>().size(), 1024u);
    // The limit is 1024 bytes, not characters. Here é takes the bytes at 1023 and 1024, so a cut
    // at the limit would split it; the text ends before it, at 1023 bytes.
    const std::string straddle = std::string(1023, 'w') + "é" + "tail";
    EXPECT_EQ(demotion_record(straddle, {})["why"].get<std::string>().size(), 1023u);
    DeclaredCapacity c;
    // Only a capacity that was declared is written. With none declared the whole member becomes
    // null.
    c.cells = 8;
    EXPECT_EQ(demotion_record("w", c).dump(), R"({"why":"w","capacity":{"cells":8}})");
    EXPECT_EQ(demotion_record("w", {}).dump(), R"({"why":"w","capacity":null})");
}

TEST(LandscapeDemotionStore, FirstDemotionMakesTheFolder) {
    ScratchFolder scratch;
    // The folder "new" does not exist yet, and the store has to make it before it can place its
    // lock file.
    const fs::path p = scratch.path() / "new" / "records.json";
    Lines lines;
    DemotionStore store(p.string(), lines.sink());
    EXPECT_FALSE(store.record_demotion("m:1 ", "it lied", {}));
    // The lock file stays after the write; temporaries do not.
    EXPECT_EQ(names_in(p.parent_path()), (std::vector<std::string>{"records.json", "records.json.lock"}));
    EXPECT_EQ(file_map(p).at("m:1 ")["why"], "it lied");
    EXPECT_TRUE(lines.lines.empty());
}

TEST(LandscapeDemotionStore, MergesSideFilesAndKeepsEarlierRecords) {
    ScratchFolder scratch;
    const fs::path p = scratch.path() / "records.json";
    std::ofstream(p) << R"({"old": {"why": "from the file"}})";
    // The id "old" now has three claims: the main file's, this side file's and the new demotion's.
    // The main file's record wins, so the first reason on disk is never written over.
    std::ofstream(scratch.path() / (".records.json.demotion." + std::string(32, 'a') + ".json"))
        << R"({"old": {"why": "side"}, "waiting": {"why": "left by a timed-out writer"}})";
    ::chmod(p.c_str(), 0600);
    DemotionStore store(p.string());
    EXPECT_FALSE(store.record_demotion("old", "new why", {}));
    const auto map = file_map(p);
    EXPECT_EQ(map.at("old")["why"], "from the file");
    EXPECT_EQ(map.at("waiting")["why"], "left by a timed-out writer");
    // The side file is gone because its records are now in the main file.
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"records.json", "records.json.lock"}));
    struct stat info{};
    ::stat(p.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The merge also brings records from disk into the store's own map, so this process learns of
    // demotions made elsewhere.
    EXPECT_EQ(store.demotions().count("waiting"), 1u);
}

TEST(LandscapeDemotionStore, LockHeldPastTheWait) {
    ScratchFolder scratch;
    const fs::path p = scratch.path() / "records.json";
    // another holder of the lock file: its lock excludes this process's other handles too
    const int holder = ::open((p.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    auto now = std::chrono::steady_clock::now();
    StoreClock clock;
    // The store takes its time from here, and each sleep moves that time on by the length asked
    // for. The wait therefore runs to its end without any real time passing.
    clock.now = [&now] { return now; };
    int sleeps = 0;
    clock.sleep = [&](std::chrono::milliseconds d) {
        now += d;
        ++sleeps;
    };
    Lines lines;
    DemotionStore store(p.string(), lines.sink(), clock);
    EXPECT_FALSE(store.record_demotion("m:1 ", "why", {}));  // 6 s held: the side file waits
    // Five seconds spread over 500 sleeps is an average of 10 ms between tries for the lock.
    EXPECT_EQ(sleeps, 500);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_TRUE(lines.lines[0].starts_with("vop-quantum landscape: the lock " + p.string() +
                                           ".lock of the host's demotions was held past 5 s, so this demotion is kept in "))
        << lines.lines[0];
    EXPECT_TRUE(lines.lines[0].ends_with(", which every certification reads, until a later demotion merges it"));
    // A lock wait that runs out is reported but not remembered as a failure, so the store goes on
    // writing to disk at the next demotion.
    EXPECT_FALSE(store.failure());
    EXPECT_FALSE(fs::exists(p));
    ::close(holder);
    // Closing the holder's descriptor dropped its lock, so this demotion gets through. It also
    // merges the side file left by "m:1 ", which is why the main file then has two records and the
    // side file is gone.
    EXPECT_FALSE(store.record_demotion("m:2 ", "why", {}));
    const auto map = file_map(p);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"records.json", "records.json.lock"}));
}

TEST(LandscapeDemotionStore, FailuresAreRememberedOnce) {
    ScratchFolder scratch;
    const fs::path p = scratch.path() / "records.json";
    const fs::path bad = scratch.path() / (".records.json.demotion." + std::string(32, 'b') + ".json");
    std::ofstream(bad) << "[1]";
    Lines lines;
    DemotionStore store(p.string(), lines.sink());
    // The unreadable side file stops the merge, so the demotion is kept in a side file of its own.
    // The call succeeds, yet the store remembers the failure.
    EXPECT_FALSE(store.record_demotion("m:1 ", "why", {}));  // the side file was written: kept
    ASSERT_TRUE(store.failure());
    EXPECT_TRUE(store.failure()->starts_with(bad.string() + " does not parse as demotions: ")) << *store.failure();
    EXPECT_EQ(lines.lines.size(), 1u);
    const auto before = names_in(scratch.path());
    // Once a failure is remembered, a demotion returns that reason straight away. It goes into
    // memory only, as the unchanged folder listing and the count below show.
    EXPECT_EQ(store.record_demotion("m:2 ", "why", {}), store.failure());
    EXPECT_EQ(names_in(scratch.path()), before);  // no file touched
    EXPECT_EQ(store.demotions().count("m:2 "), 1u);
}

TEST(LandscapeDemotionStore, PoisonedLocks) {
    Lines quiet;
    // The two locks differ in what can be remembered. With the demotions lock poisoned the reason
    // is stored as the failure; with the failure lock poisoned there is nowhere to store it, so it
    // is returned to the caller and no line is reported.
    DemotionStore memory(std::nullopt, quiet.sink());
    memory.poison_demotions_lock();
    EXPECT_EQ(memory.record_demotion("a", "b", {}).value_or(""), "the store's lock was poisoned");
    EXPECT_EQ(memory.failure().value_or(""), "the store's lock was poisoned");
    Lines lines;
    DemotionStore other(std::nullopt, lines.sink());
    other.poison_failure_lock();
    EXPECT_EQ(other.record_demotion("a", "b", {}).value_or(""), "the store's lock was poisoned");
    EXPECT_TRUE(lines.lines.empty());  // not remembered
}

TEST(LandscapeDemotionStore, WritesThroughLinks) {
    ScratchFolder scratch;
    fs::create_directory(scratch.path() / "real");
    fs::create_directory(scratch.path() / "links");
    const fs::path real = scratch.path() / "real" / "real.json";
    const fs::path link = scratch.path() / "links" / "records.json";
    std::ofstream(real) << "{}";
    // A relative link target counts from the link's own folder, not from the current directory.
    fs::create_symlink("../real/real.json", link);
    DemotionStore store(link.string());
    EXPECT_FALSE(store.record_demotion("m:1 ", "why", {}));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(file_map(real).count("m:1 "), 1u);
    // The lock file lies beside the real file, so writers that come by the link and writers that
    // come by the real path wait on the same lock.
    EXPECT_TRUE(fs::exists(scratch.path() / "real" / "real.json.lock"));
    EXPECT_EQ(names_in(scratch.path() / "links"), (std::vector<std::string>{"records.json"}));

    // chains of 40 and 41 links, and a link to nothing
    const auto chain = [&](int links) {
        // Each link points at the one made before it, and the first at end.json. The last link is
        // returned, so resolving it takes exactly as many steps as there are links.
        const fs::path folder = scratch.path() / ("chain" + std::to_string(links));
        fs::create_directory(folder);
        std::ofstream(folder / "end.json") << "{}";
        fs::path next = folder / "end.json";
        for (int k = 0; k < links; ++k) {
            const fs::path l = folder / ("l" + std::to_string(k));
            fs::create_symlink(next.filename(), l);
            next = l;
        }
        return next;
    };
    // Forty links are still followed; the forty-first is one too many, and the error names the
    // path that was asked for.
    const auto forty = chain(40);
    EXPECT_EQ(resolve_links(forty).value(), forty.parent_path() / "end.json");
    const auto forty_one = chain(41);
    EXPECT_EQ(resolve_links(forty_one).error(), forty_one.string() + " is a link through more than 40 links");
    const fs::path dangling = scratch.path() / "dangling";
    fs::create_symlink("gone.json", dangling);
    EXPECT_EQ(resolve_links(dangling).error(), dangling.string() + " is a link to nothing that can be read (" +
                                                   (scratch.path() / "gone.json").string() + " is missing)");
    // A path that is no link comes back unchanged, even though no such file exists: the first
    // write will make it.
    EXPECT_EQ(resolve_links(scratch.path() / "plain.json").value(), scratch.path() / "plain.json");
}

TEST(LandscapeDemotionStore, TwoThreadsAndTwoProcesses) {
    ScratchFolder scratch;
    const fs::path p = scratch.path() / "records.json";
    DemotionStore store(p.string());
    // Each thread writes its own answer, and both are read only after the joins, so the answers
    // need no lock.
    std::optional<std::string> a, b;
    std::thread first([&] { a = store.record_demotion("thread:a ", "why", {}); });
    std::thread second([&] { b = store.record_demotion("thread:b ", "why", {}); });
    first.join();
    second.join();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    std::vector<pid_t> children;
    for (int k = 0; k < 2; ++k) {
        // The threads are joined before the fork. A child gets only the thread that forked, so a
        // lock held by another thread at that moment would stay locked in the child.
        const pid_t child = ::fork();
        if (child == 0) {
            // The child makes its own store, so the lock file is all that orders it against its
            // sibling. It leaves by _exit, which skips destructors and exit handlers, and reports
            // through its status.
            DemotionStore own(p.string(), [](const std::string&) {});
            const bool kept = !own.record_demotion("process:" + std::to_string(k) + " ", "why", {});
            ::_exit(kept ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto map = file_map(p);
    // Each writer reads, merges and rewrites the same file. A write outside the lock could drop
    // another's record, so all four ids must be there.
    for (const char* id : {"thread:a ", "thread:b ", "process:0 ", "process:1 "}) EXPECT_EQ(map.count(id), 1u) << id;
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"records.json", "records.json.lock"}));
}

TEST(LandscapeDemotionStore, TheProcessStoreReadsItsVariable) {
    // A fresh process makes its store on first use, from the variable: the check runs in the
    // test binary started again for this test alone, whatever stores this process made before.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style the death test starts the binary anew and runs this test from the top to the
    // EXPECT_EXIT, so the lines in between run in the child as well. The flag is global and is put
    // back at the end.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parent sets this variable only after reading it, so it is found only in the child. The
    // child makes no folder of its own and uses the store path it inherits.
    const bool child = std::getenv("VOP_TEST_DEMOTIONS_CHILD") != nullptr;
    std::optional<ScratchFolder> scratch;
    if (!child) scratch.emplace();
    const std::string p = child ? "" : (scratch->path() / "records.json").string();
    const char* before = std::getenv("VOP_LANDSCAPE_DEMOTIONS");
    // A copy is needed because setenv may invalidate the text getenv returned. Below, the old
    // pointer is only compared with null, to tell an unset variable from an empty one.
    const std::string kept_variable = before != nullptr ? before : "";
    if (!child) ::setenv("VOP_LANDSCAPE_DEMOTIONS", p.c_str(), 1);
    ::setenv("VOP_TEST_DEMOTIONS_CHILD", "1", 1);
    EXPECT_EXIT(
        {
            DemotionStore& store = demotion_store();
            const bool same = &store == &demotion_store() && store.path() == std::getenv("VOP_LANDSCAPE_DEMOTIONS");
            const bool kept = !store.record_demotion("process:store ", "why", {});
            std::_Exit(same && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("VOP_TEST_DEMOTIONS_CHILD");
    if (before != nullptr) {
        ::setenv("VOP_LANDSCAPE_DEMOTIONS", kept_variable.c_str(), 1);
    } else {
        ::unsetenv("VOP_LANDSCAPE_DEMOTIONS");
    }
    GTEST_FLAG_SET(death_test_style, style);
    // Only the parent gets here, since the child ends inside the block above. The record it finds
    // was written by the child, through the path in the variable.
    EXPECT_EQ(file_map(p).count("process:store "), 1u);
}

}  // namespace
}  // namespace vop::landscape
