/*
 * Checks how a saved text gets its name, its file and its folder, using real temporary folders. A
 * requested name is first cut down to its last component, then the text is written under that name
 * or the first free numbered one, and the path or an error naming the file comes back. Files
 * already there must stay as they were, and counting the folder's entries shows that no temporary
 * file is left. The default folder depends on HOME, which its test changes for a while.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "main/saving.hpp"
#include "support/process.hpp"

namespace vop::desktop {
namespace {

using testing::TempFolder;

// A slash, a backslash and a drive's colon each end a component. If what follows is empty, "." or
// "..", the name becomes "untitled", so "dir/" does not turn into "dir".
TEST(SavedFileName, LastComponentOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bell.qasm", "bell.qasm"},     {"", "untitled"},           {"..", "untitled"},
        {".", "untitled"},              {"/", "untitled"},          {"a/b/c.qasm", "c.qasm"},
        {"C:\\x\\y.qasm", "y.qasm"},    {"C:y.qasm", "y.qasm"},     {"../../etc/passwd", "passwd"},
        {"dir/", "untitled"},           {"..\\..\\z", "z"},         {".qasm", ".qasm"},
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(saved_file_name(name), file) << name;
}

TEST(SaveFileName, CountersBeforeTheExtension) {
    TempFolder folder;
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"run.job.json", {"run.job.json", "run.job-2.json", "run.job-3.json"}},
        {"", {"untitled", "untitled-2"}},
        {".qasm", {".qasm", "-2.qasm"}},
    };
    // The saves share one folder, so each one meets the files of those before it. The counter goes
    // before the last extension only, and ".qasm" counts as all extension, which makes its second
    // name "-2.qasm".
    for (const auto& [name, files] : cases) {
        for (const std::string& file : files) {
            auto path = save_file_name(folder.path(), name, "bytes\n");
            ASSERT_TRUE(path) << path.error();
            EXPECT_EQ(*path, folder.file(file));
            EXPECT_EQ(testing::read_file(*path), "bytes\n");
        }
    }
    // A folder, or a link to nowhere, of that name counts as taken; neither is followed.
    std::filesystem::create_directory(folder.file("taken.qasm"));
    std::filesystem::create_symlink(folder.file("nowhere"), folder.file("taken-2.qasm"));
    EXPECT_EQ(*save_file_name(folder.path(), "taken.qasm", "x"), folder.file("taken-3.qasm"));
    // The link's target is still missing, so nothing was written through it. The count below is 3
    // + 2 + 2 files from the cases plus the three "taken" entries: 10.
    EXPECT_FALSE(std::filesystem::exists(folder.file("nowhere")));
    // Only the saved files remain: no temporary names are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 10);
}

// Bytes this process has handed to write(2) so far, or nothing without I/O accounting.
std::optional<std::uint64_t> bytes_written() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // Each line is a name and a number. If the file cannot be opened, the first read fails and the
    // function returns nothing.
    while (io >> key >> value) {
        if (key == "wchar:") return value;
    }
    return std::nullopt;
}

TEST(SaveFileName, TakenNamesAreSkippedWithTheTextWrittenOnce) {
    TempFolder folder;
    testing::write_file(folder.file("big.qasm"), "first");
    // Together with big.qasm this takes 40 names, so the first free one is big-41.qasm.
    for (int n = 2; n <= 40; ++n) testing::write_file(folder.file("big-" + std::to_string(n) + ".qasm"), std::to_string(n));
    const std::string text(1 << 20, 'q');
    // The counter covers the whole process, so the two readings stand right around the save and
    // leave out the files written above.
    const auto before = bytes_written();
    auto path = save_file_name(folder.path(), "big.qasm", text);
    const auto after = bytes_written();
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, folder.file("big-41.qasm"));
    EXPECT_EQ(testing::read_file(*path), text);
    // Nothing taken was touched, and no temporary file stayed.
    EXPECT_EQ(testing::read_file(folder.file("big.qasm")), "first");
    for (int n = 2; n <= 40; ++n) EXPECT_EQ(testing::read_file(folder.file("big-" + std::to_string(n) + ".qasm")), std::to_string(n));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 41);
    if (!before || !after) GTEST_SKIP() << "/proc/self/io is missing: the kernel keeps no I/O accounting";
    // One copy of the text, not one for each of the 40 names taken.
    EXPECT_GE(*after - *before, text.size());
    // The upper bound leaves room for small writes by others in the process, but not for a second
    // copy of the 1 MiB text.
    EXPECT_LT(*after - *before, 2 * text.size());
}

TEST(SaveFileName, FailuresNameTheFile) {
    TempFolder folder;
    // The length is given because a plain literal would end at the zero byte.
    auto nul = save_file_name(folder.path(), std::string("a\0b", 3), "x");
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error(), folder.file(std::string("a\0b", 3)) + ": Invalid argument");
    auto missing = save_file_name(folder.file("no-folder"), "a", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), folder.file("no-folder/a") + ": No such file or directory");
}

TEST(SaveFolder, UnderHomeDocuments) {
    TempFolder home;
    const char* old_home = std::getenv("HOME");
    // HOME belongs to the whole process, so its value is kept for the tests that run later.
    const std::string kept = old_home ? old_home : "";
    setenv("HOME", home.path().c_str(), 1);
    auto folder = save_folder();
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, home.file("Documents/Caldra"));
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    // With a plain file as HOME, no folder can be made beneath it.
    testing::write_file(home.file("file"), "x");
    setenv("HOME", home.file("file").c_str(), 1);
    auto blocked = save_folder();
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error(), home.file("file/Documents/Caldra") + ": Not a directory");
    setenv("HOME", kept.c_str(), 1);
}

}  // namespace
}  // namespace vop::desktop
