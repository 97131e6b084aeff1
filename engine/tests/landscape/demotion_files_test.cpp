// The demotion store's files: names, recognition, whole writes through locked temporaries,
// reading the demotions file and side files, and the sweep of abandoned temporaries.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "landscape/member/demotion_files.hpp"
#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the caller's next line. An existing file is replaced, not appended to.
void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
std::string get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Directory iteration also yields names that begin with a dot, so a temporary left behind would be
// counted.
std::size_t entries_in(const fs::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++count;
    return count;
}

TEST(LandscapeDemotionFiles, Names) {
    const auto names = store_names("/data/records.json");
    EXPECT_EQ(names.name, "records.json");
    EXPECT_EQ(names.folder, fs::path("/data"));
    EXPECT_EQ(lock_file_path("/data/records.json"), fs::path("/data/records.json.lock"));
    // A bare file name has no parent path, so the folder falls back to the current one. A path
    // that ends in a slash has no file name, and the name falls back to "demotions".
    EXPECT_EQ(store_names("records.json").folder, fs::path("."));
    EXPECT_EQ(store_names("/data/").name, "demotions");
    // A side file's name carries exactly 32 lower-case hex digits. The cases below break that rule
    // with one capital, with 31 digits and with 33.
    const std::string hex32(32, 'a');
    struct Case {
        std::string entry;
        StoreFileClass expected;
    };
    // A temporary needs a known purpose word and then exactly two numbers. "copy" is no such word,
    // and a missing, empty, third or non-numeric part makes the name "other". So does another
    // store's name, which keeps stores that share a folder apart.
    for (const Case& c : std::vector<Case>{
             {".records.json.demotion." + hex32 + ".json", StoreFileClass::side},
             {".records.json.demotion.0123456789abcdef0123456789abcdef.json", StoreFileClass::side},
             {".records.json.demotion." + std::string(31, 'a') + "A.json", StoreFileClass::other},
             {".records.json.demotion." + std::string(31, 'a') + ".json", StoreFileClass::other},
             {".records.json.demotion." + std::string(33, 'a') + ".json", StoreFileClass::other},
             {".other.json.demotion." + hex32 + ".json", StoreFileClass::other},
             {".records.json.probe.1.2.tmp", StoreFileClass::temporary},
             {".records.json.write.4242.0.tmp", StoreFileClass::temporary},
             {".records.json.write.1.tmp", StoreFileClass::other},
             {".records.json.write.1.x.tmp", StoreFileClass::other},
             {".records.json.copy.1.2.tmp", StoreFileClass::other},
             {".records.json.write..2.tmp", StoreFileClass::other},
             {".records.json.write.1.2.3.tmp", StoreFileClass::other},
             {"records.json", StoreFileClass::other},
             {".records.json.demotion.\xff.json", StoreFileClass::other}})
        EXPECT_EQ(classify_store_name("records.json", c.entry), c.expected) << c.entry;
    // The same argument must not give the same word twice, or two side files could get one name.
    EXPECT_NE(random_name_word(1), random_name_word(1));
}

TEST(LandscapeDemotionFiles, TemporaryNamesAndWholeWrites) {
    ScratchFolder scratch;
    const fs::path p = scratch.path() / "records.json";
    auto temporary = create_locked_temporary(p, "write");
    ASSERT_TRUE(temporary.ok()) << temporary.error();
    // The process id is part of the name, so two processes do not choose the same temporary.
    const std::string prefix = ".records.json.write." + std::to_string(::getpid()) + ".";
    EXPECT_TRUE(temporary->path.filename().string().starts_with(prefix));
    EXPECT_EQ(temporary->path.parent_path(), scratch.path());
    temporary = create_locked_temporary(p, "write");  // the next counter value: another name
    ASSERT_TRUE(temporary.ok());

    ScratchFolder clean;
    const fs::path target = clean.path() / "records.json";
    put(target, "old");
    ::chmod(target.c_str(), 0600);
    // The new text is shorter or longer than "old" without mattering, because the target is
    // replaced as a whole. The mode is handed over explicitly, since a newly made file would
    // otherwise get its permissions from the umask.
    ASSERT_TRUE(write_whole(target, "write", "{\n  \"a\": 1\n}", mode_t{0600}, target).ok());
    EXPECT_EQ(get(target), "{\n  \"a\": 1\n}");
    struct stat info{};
    ::stat(target.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // the attributes carried over
    EXPECT_EQ(entries_in(clean.path()), 1u);  // no temporary left behind
    // The last argument is where the finished text goes. Its folder does not exist, so the write
    // fails, and the failure must leave the old file as it was and no temporary beside it.
    const auto failed = write_whole(target, "write", "x", std::nullopt, clean.path() / "missing" / "target");
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(get(target), "{\n  \"a\": 1\n}");
    EXPECT_EQ(entries_in(clean.path()), 1u);
}

TEST(LandscapeDemotionFiles, ReadingDemotions) {
    ScratchFolder scratch;
    const fs::path p = scratch.path() / "records.json";
    // A file that does not exist is no error: it reads as an empty map without attributes. A file
    // that exists but is empty is an error, as is JSON that is not an object, such as "[1]".
    auto missing = read_demotions_file(p);
    ASSERT_TRUE(missing.ok());
    EXPECT_TRUE(missing->map.empty());
    EXPECT_FALSE(missing->attributes);
    put(p, "");
    EXPECT_TRUE(read_demotions_file(p).error().starts_with(p.string() + " does not parse as demotions: "));
    put(p, "[1]");
    EXPECT_TRUE(read_demotions_file(p).error().starts_with(p.string() + " does not parse as demotions: "));
    // The second "b" replaces the first outright: z and a are not merged into it.
    put(p, " \t{\"b\": {\"z\": 1, \"a\": 2}, \"a\": 1, \"b\": {\"y\": 3}}\r\n");
    const auto read = read_demotions_file(p);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->map.at("b").dump(), R"({"y":3})");  // the later value of a name given twice
    EXPECT_TRUE(read->attributes);
    // The ids come out sorted, "a" before "b" though given the other way round, while the members
    // inside a record keep their order, z before a.
    DemotionMap map{{"b", nlohmann::ordered_json::parse(R"({"z":1,"a":[]})")}, {"a", 1}};
    EXPECT_EQ(demotions_text(map), "{\n  \"a\": 1,\n  \"b\": {\n    \"z\": 1,\n    \"a\": []\n  }\n}");
    EXPECT_EQ(demotions_text({}), "{}");
}

TEST(LandscapeDemotionFiles, SideFiles) {
    ScratchFolder scratch;
    const fs::path p = scratch.path() / "records.json";
    // A folder that is not there means no side files, not an error.
    const auto none = read_side_files(scratch.path() / "absent" / "records.json");
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->paths.empty());
    put(scratch.path() / (".records.json.demotion." + std::string(32, '1') + ".json"), R"({"x": 1})");
    put(scratch.path() / (".records.json.demotion." + std::string(32, '2') + ".json"), R"({"y": 2})");
    // Were this temporary read as a side file, its text would make the whole reading fail.
    put(scratch.path() / ".records.json.write.1.2.tmp", "not json");
    const auto side = read_side_files(p);
    ASSERT_TRUE(side.ok()) << side.error();
    EXPECT_EQ(side->paths.size(), 2u);
    EXPECT_EQ(side->map.size(), 2u);
    // One unreadable side file fails the reading as a whole, and the error names that file.
    const fs::path bad = scratch.path() / (".records.json.demotion." + std::string(32, '3') + ".json");
    put(bad, "nope");
    EXPECT_TRUE(read_side_files(p).error().starts_with(bad.string() + " does not parse as demotions: "));
}

TEST(LandscapeDemotionFiles, SweepRemovesOnlyAbandonedOldTemporaries) {
    ScratchFolder scratch;
    const fs::path p = scratch.path() / "records.json";
    // Ages are set against this one instant, which is also passed to the sweep, so the test
    // neither waits nor depends on how long it runs.
    const auto now = fs::file_time_type::clock::now();
    const auto aged = [&](const std::string& name, int seconds) {
        const fs::path file = scratch.path() / name;
        put(file, "x");
        fs::last_write_time(file, now - std::chrono::seconds(seconds));
        return file;
    };
    // The age limit lies between 9 and 11 seconds: the first file stays, the second goes.
    const auto nine = aged(".records.json.write.1.1.tmp", 9);
    const auto eleven = aged(".records.json.demotion.1.2.tmp", 11);
    // A time in the future gives a negative age, which must count as fresh.
    const auto future = aged(".records.json.probe.1.3.tmp", -30);
    const auto other = aged(".other.json.write.1.4.tmp", 60);
    // Old enough to be swept and rightly named, so only the lock that this handle still holds
    // keeps the file.
    auto held = create_locked_temporary(p, "write");
    ASSERT_TRUE(held.ok());
    fs::last_write_time(held->path, now - std::chrono::seconds(60));
    // A folder with a temporary's name stays whatever its age, because the sweep removes regular
    // files.
    fs::create_directory(scratch.path() / ".records.json.write.1.5.tmp");
    fs::last_write_time(scratch.path() / ".records.json.write.1.5.tmp", now - std::chrono::seconds(60));
    fs::create_symlink(eleven, scratch.path() / ".records.json.write.1.6.tmp");
    sweep_stale_temporaries(p, now);
    EXPECT_TRUE(fs::exists(nine));
    EXPECT_FALSE(fs::exists(eleven));
    EXPECT_TRUE(fs::exists(future));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(held->path));  // its writer still holds it
    EXPECT_TRUE(fs::exists(scratch.path() / ".records.json.write.1.5.tmp"));
    // The link's target has just been swept, so fs::exists, which follows links, would say false
    // here. is_symlink looks at the link itself.
    EXPECT_TRUE(fs::is_symlink(scratch.path() / ".records.json.write.1.6.tmp"));
}

}  // namespace
}  // namespace vop::landscape
